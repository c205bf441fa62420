// The window builds of beadchain and beadchainp run offscreen from an answer file and a
// window script: the file dialog (cancelled, so the name is asked), one plot before the first
// temperature and one after each with every residue as a bead, one closing wait; a run that
// nothing answers ends at once; and the console programs need neither Qt nor a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdis_out_fixtures.hpp"
#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmo::test;
using pelmo::testing::trace_lines;
using pelmo::testing::WindowBuildRun;

std::size_t lines_starting(const std::string& text, const std::string& prefix) {
  return trace_lines(text, prefix).size();
}

class WindowBuild : public WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    script("file -> cancel\nkey Enter\n");
    write_pdis_out((dir_ / "win.out").string(), sphere_fixture(16.0, 120, 0.4));
  }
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
    const std::string trace = this->trace();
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

// Without a script and with standard input closed the dialogue in the command window has no
// answer: the run ends at once with status 1 and names the question, instead of waiting.
TEST_F(WindowBuild, UnansweredQuestionEndsTheRun) {
  for (const char* program : {"beadchainqw", "beadchainpqw"}) {
    if (!fs::exists(program_path(program))) GTEST_SKIP() << "no window build";
    expect_unanswered_end(program, 20,
                          "Computation mode (User or Expert) ...... <         User >:");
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
