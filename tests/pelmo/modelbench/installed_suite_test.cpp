// The suite installed with `cmake --install` into a prefix of the test's own folder and run
// from there offscreen with PELMO unset, as a user starts it: the desk's and the bench's
// Help > About show their help texts, and the bench's two-body Compute runs pairamp from the
// prefix's bin folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bench_program_run.hpp"
#include "subprocess.hpp"
#include "two_body_fixture.hpp"
#include "window_build_runs.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

class InstalledSuite : public testing::BenchProgramRun {
 protected:
  void SetUp() override {
    BenchProgramRun::SetUp();
    prefix_ = dir() / "prefix";
    const ProcessRun install = run_process(
        "/usr/bin/cmake", {"--install", PELMO_BINARY_DIR, "--prefix", prefix_.string()}, {""});
    ASSERT_EQ(install.exit_status, 0) << install.output << install.errors;
    environment_->unset("PELMO");
    environment_->unset("PELMO_WINDOW_CONSOLE");
    fs::create_directories(dir() / "work");
  }
  // A window program of the install, started from the working folder.
  ProcessRun run_installed(const std::string& program, const std::vector<std::string>& arguments) {
    const fs::path here = fs::current_path();
    fs::current_path(dir() / "work");
    ProcessRun run = run_process((prefix_ / "bin" / program).string(), arguments, {""});
    fs::current_path(here);
    return run;
  }
  fs::path prefix_;
};

TEST_F(InstalledSuite, ProgramsAndTheirFilesStandTogether) {
  for (const char* file : {"curvedesk", "modelbench", "pdisqw", "pairamp", "guinfit",
                           "factorview", "bodymixqw", "framered", "libseriescoef.so",
                           "curvedesk.txt", "Doc/Modelbench/modelbench.txt", "quarn.hlp"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / file)) << file;
}

TEST_F(InstalledSuite, DeskHelpAboutFromThePrefix) {
  script("menu \"Help\" \"About\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_installed("curvedesk", {});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_NE(text.find("unit 17 text:\n|   CURVEDESK - the curve processing desk"), std::string::npos)
      << text;
  EXPECT_TRUE(trace_lines(text, "box ").empty()) << text;
}

TEST_F(InstalledSuite, BenchHelpAboutAndTwoBodyComputeFromThePrefix) {
  pelmo::modelbench::testing::write_two_body_fixture(dir() / "work");
  script("menu \"Version 2.3\"\n"
         "menu \"Modelling\" \"Heterodimer\"\nset \"p101_1003\" \"lyz\"\nset \"p101_1005\" \"lyz\"\n"
         "set \"p101_1002\" \"0.5\"\nclick \"p101_1014\"\nfile -> " +
         (dir() / "work" / "lyz.dat").string() + "\nclick \"p101_1020\"\n"
         "click \"p101_1007\"\nkey 255\n");
  const ProcessRun run = run_installed("modelbench", {"lyz.pdb", "lyz.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_NE(text.find("unit 17 text:\n|   MODELBENCH, version 2.3"), std::string::npos) << text;
  // Compute ran the installed pairamp: its answers and its fit, no status file, no box.
  EXPECT_TRUE(fs::exists(dir() / "work" / "pairamp.cmd"));
  EXPECT_FALSE(fs::exists(dir() / "work" / "pairamp.err"));
  EXPECT_TRUE(fs::exists(dir() / "work" / "lyz.fit"));
  EXPECT_TRUE(trace_lines(text, "box ").empty()) << text;
}

}  // namespace
}  // namespace pelmo::modelbench
