// The window builds of beadchain and beadchainp run offscreen from an answer file and a
// window script: the file dialog (cancelled, so the name is asked), one plot before the first
// temperature and one after each with every residue as a bead, one closing wait; and the
// console programs need neither Qt nor a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdis_out_fixtures.hpp"
#include "subprocess.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmo::test;

std::size_t lines_starting(const std::string& text, const std::string& prefix) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (text.compare(at, prefix.size(), prefix) == 0) ++count;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

class WindowBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::absolute("window_build");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "suite");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    for (const char* name :
         {"PELMO", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "PELMO_WINDOW_SCREEN",
          "PELMO_WINDOW_TRACE", "PELMO_WINDOW_SCRIPT", "PELMO_WINDOW_CONSOLE", "OMP_NUM_THREADS"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("PELMO", (dir_ / "suite").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    setenv("PELMO_WINDOW_SCREEN", "1024x768", 1);
    setenv("PELMO_WINDOW_TRACE", (dir_ / "trace.txt").c_str(), 1);
    setenv("PELMO_WINDOW_CONSOLE", "stdio", 1);
    setenv("OMP_NUM_THREADS", "1", 1);
    std::ofstream(dir_ / "script.txt") << "file -> cancel\nkey Enter\n";
    setenv("PELMO_WINDOW_SCRIPT", (dir_ / "script.txt").c_str(), 1);
    write_pdis_out((dir_ / "win.out").string(), sphere_fixture(16.0, 120, 0.4));
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  fs::path dir_, previous_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(WindowBuild, PlotsAfterEveryTemperature) {
  struct Row {
    const char* program;
    const char* answers;  // Expert, 20 residues, three temperatures of 100 iterations
  } rows[] = {
      {"beadchainqw",
       "E\nwin.log\nwin."
       "out\nplotted\n\n\n\n\nP1\n20\n\n\n\n\n\n\n\n\n\n\nN\n\n\n\n\n\n\n\n100\n\n0\n3\n"},
      {"beadchainpqw",
       "E\nwin.log\nwin.out\nplotted\n\n\n\n\nP1\n20\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n100\n\n0\n3\n"},
  };
  for (const Row& row : rows) {
    const std::string program = std::string(PELMO_PROGRAM_DIR) + "/" + row.program;
    if (!fs::exists(program)) GTEST_SKIP() << "no window build";
    pelmo::testing::ProcessInput input;
    input.text = row.answers;
    const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, {}, input);
    ASSERT_EQ(run.exit_status, 0) << row.program << "\n" << run.output << run.errors;
    EXPECT_NE(run.output.find("  === BEADCHAIN"), std::string::npos);
    EXPECT_EQ(run.output.find("/help for batch mode use"), std::string::npos);
    const std::string trace = pelmo::testing::detail::text_of_file((dir_ / "trace.txt").string());
    EXPECT_EQ(lines_starting(trace, "file-dialog filters \"PDIS output files (*.out)\" \"*.out\""),
              1u)
        << trace;
    EXPECT_EQ(lines_starting(trace, "open-graphics 15 "), 4u) << row.program;
    EXPECT_EQ(lines_starting(trace, "draw 15 pixels"), 4u * 20) << row.program;
    EXPECT_EQ(lines_starting(trace, "wait key 15"), 1u);
    EXPECT_EQ(lines_starting(trace, "exit 0"), 1u);
    EXPECT_TRUE(fs::exists(dir_ / "win.pdb"));
  }
}

// The console programs link no Qt library (and so run without a display).
TEST(ConsoleBuild, NoWindowLibraries) {
  const std::string ldd = "/usr/bin/ldd";
  if (!fs::exists(ldd)) GTEST_SKIP() << "no ldd";
  for (const char* program : {"beadchain", "beadchainp"}) {
    const pelmo::testing::ProcessRun run =
        pelmo::testing::run_process(ldd, {std::string(PELMO_PROGRAM_DIR) + "/" + program});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(run.output.find("libQt"), std::string::npos) << program << "\n" << run.output;
  }
}

}  // namespace
