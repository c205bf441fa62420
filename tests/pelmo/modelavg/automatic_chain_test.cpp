// The automatic chain over stand-in programs found first in PATH: five starts in order with
// their words, the symmetry to the first two only, the own extension, and the stop at a
// failing step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automatic_chain.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace pelmo::modelavg {
namespace {

namespace fs = std::filesystem;

TEST(AutomaticChain, CommandWords) {
  using Commands = std::vector<std::vector<std::string>>;
  EXPECT_EQ(chain_commands("p2", "/opt/suite.v3/modelavg"),
            (Commands{{"modelpick", "/b", "P2"}, {"modelalign", "/b", "P2"}, {"modelavg", "/b"},
                      {"mapprune", "/b"}, {"modelseed", "/b"}}));
  EXPECT_EQ(chain_commands("P1", "modelavg.exe"),
            (Commands{{"modelpick.exe", "/b"}, {"modelalign.exe", "/b"}, {"modelavg.exe", "/b"},
                      {"mapprune.exe", "/b"}, {"modelseed.exe", "/b"}}));
  EXPECT_EQ(chain_commands("", "modelavg")[0], (std::vector<std::string>{"modelpick", "/b"}));
  EXPECT_EQ(chain_commands("p222x", "modelavg")[1],
            (std::vector<std::string>{"modelalign", "/b", "P222"}));
}

TEST(AutomaticChain, FiveStartsAndTheStopAtAFailingStep) {
  const fs::path home = fs::current_path();
  const fs::path dir = home / "run_chain";
  fs::remove_all(dir);
  fs::create_directories(dir / "stubs");
  for (const char* word : {"modelpick", "modelalign", "modelavg", "mapprune", "modelseed"})
    fs::create_symlink(std::string(PELMO_DRIVER_DIR) + "/chain_stub_driver", dir / "stubs" / word);
  fs::current_path(dir);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((dir / "stubs").string() + ":" + old_path).c_str(), 1);
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/modelavg";

  testing::ProcessRun run = testing::run_process(program, {"/a", "p2"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(testing::file_lines("chain_calls.txt"),
            (std::vector<std::string>{"modelpick|/b|P2", "modelalign|/b|P2", "modelavg|/b",
                                      "mapprune|/b", "modelseed|/b"}));

  fs::remove("chain_calls.txt");
  std::ofstream("fail_modelalign").put('\n');
  run = testing::run_process(program, {"/A"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(testing::file_lines("chain_calls.txt"),
            (std::vector<std::string>{"modelpick|/b", "modelalign|/b"}));
  EXPECT_NE(run.output.find(" --E- Automatic averaging stopped: step 2 (modelalign) failed with "
                            "status 1"),
            std::string::npos)
      << run.output;
  setenv("PATH", old_path.c_str(), 1);
  fs::current_path(home);
}

}  // namespace
}  // namespace pelmo::modelavg
