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
#include "window_environment.hpp"  // for WindowEnvironment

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
    environment_.emplace("window_build");
    environment_->set("OMP_NUM_THREADS", "1");
    environment_->script("file -> cancel\nkey Enter\n");
    dir_ = environment_->dir();
    write_pdis_out((dir_ / "win.out").string(), sphere_fixture(16.0, 120, 0.4));
  }
  void TearDown() override { environment_.reset(); }
  std::optional<pelmo::testing::WindowEnvironment> environment_;
  fs::path dir_;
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
