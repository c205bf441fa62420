// The automatic chain over stand-in programs: the words of the five starts, the symmetry to
// the first two only, the own extension; the programs found beside modelavg's own file with
// an empty PATH, else in PATH, a missing one named before any step, and the stop at a failing
// step.
#include <gtest/gtest.h>

#include <cstdio>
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

// A folder of programs: a copy of modelavg (a copy, since the running program's own file is
// the link's target) with the stand-in under the other four words beside it.
fs::path program_folder(const fs::path& dir, bool with_stubs) {
  fs::create_directories(dir);
  fs::copy_file(std::string(PELMO_PROGRAM_DIR) + "/modelavg", dir / "modelavg",
                fs::copy_options::overwrite_existing);
  if (with_stubs) {
    for (const char* word : {"modelpick", "modelalign", "mapprune", "modelseed"})
      fs::create_symlink(std::string(PELMO_DRIVER_DIR) + "/chain_stub_driver", dir / word);
  }
  return dir / "modelavg";
}

// The third step is modelavg itself in batch mode: two bead models listed as modelalign
// lists them, so that it writes its map.
void write_aligned_models() {
  for (const char* name : {"m1r.pdb", "m2r.pdb"}) {
    std::ofstream model(name);
    for (int i = 0; i < 27; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "ATOM  %5d  CA  ASP A%4d    %8.3f%8.3f%8.3f  1.00 20.00",
                    i + 1, i + 1, 3.8 * (i % 3), 3.8 * (i / 3 % 3), 3.8 * (i / 9));
      model << line << "\n";
    }
  }
  std::ofstream("modelalign.log") << "m1r.pdb\nm2r.pdb\n";
}

class AutomaticChainRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(home_);
    fs::remove_all(dir_);  // the copies of modelavg with it
  }
  fs::path home_, dir_;
  std::string old_path_;
};

TEST_F(AutomaticChainRun, ProgramsBesideModelavgRunWithAnEmptyPath) {
  const fs::path program = program_folder(dir_ / "bin", true);
  write_aligned_models();
  setenv("PATH", "", 1);
  testing::ProcessRun run = testing::run_process(program.string(), {"/a", "p2"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(testing::file_lines("chain_calls.txt"),
            (std::vector<std::string>{"modelpick|/b|P2", "modelalign|/b|P2", "mapprune|/b",
                                      "modelseed|/b"}));
  EXPECT_TRUE(fs::exists("modelavg.pdb")) << run.output;  // the third step, modelavg itself

  // A failing step stops the chain and is named. (The map of the first run goes first: a
  // model standing under a result's name is refused before any step.)
  fs::remove("chain_calls.txt");
  fs::remove("modelavg.pdb");
  std::ofstream("fail_modelalign").put('\n');
  run = testing::run_process(program.string(), {"/A"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(testing::file_lines("chain_calls.txt"),
            (std::vector<std::string>{"modelpick|/b", "modelalign|/b"}));
  EXPECT_NE(run.output.find(" --E- Automatic averaging stopped: step 2 (modelalign) failed with "
                            "status 1"),
            std::string::npos)
      << run.output;
}

TEST_F(AutomaticChainRun, ProgramsNotBesideAreTakenFromPath) {
  const fs::path program = program_folder(dir_ / "alone", false);
  program_folder(dir_ / "path", true);
  write_aligned_models();
  setenv("PATH", ("::" + (dir_ / "path").string()).c_str(), 1);  // empty entries are skipped
  const testing::ProcessRun run = testing::run_process(program.string(), {"/a"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(testing::file_lines("chain_calls.txt"),
            (std::vector<std::string>{"modelpick|/b", "modelalign|/b", "mapprune|/b",
                                      "modelseed|/b"}));
}

TEST_F(AutomaticChainRun, AMissingProgramIsNamedBeforeAnyStep) {
  const fs::path program = program_folder(dir_ / "alone", false);
  setenv("PATH", "", 1);
  testing::ProcessRun run = testing::run_process(program.string(), {"/a"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" --E- Automatic averaging stopped: program modelpick found neither "
                            "beside modelavg (in " + (dir_ / "alone").string() + ") nor in PATH"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists("chain_calls.txt"));

  // Only the last one missing: still nothing runs.
  fs::remove_all(dir_ / "alone");
  program_folder(dir_ / "alone", true);
  fs::remove(dir_ / "alone" / "modelseed");
  run = testing::run_process(program.string(), {"/a"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("program modelseed found neither"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists("chain_calls.txt"));
}

}  // namespace
}  // namespace pelmo::modelavg
