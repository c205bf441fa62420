// The window plots of beadchain through the plotting routines, on window
// services that record what is drawn: a plot before the first temperature and after every one,
// the titles, every residue drawn as a bead, and no batch hint or command line in a window
// build. Without services (the console form) nothing is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "beadchain.hpp"
#include "console_capture.hpp"  // for run_with_answers
#include "pdis_out_fixtures.hpp"
#include "recording_window_services.hpp"
#include "residue_scattering.hpp"  // for set_update_threads
#include "sys/sysinf.hpp"          // for fill_sysinf

namespace pelmo::beadchain {
namespace {

using namespace pelmo::test;

using Replayed = testing::ConsoleRun;

Replayed replay(const std::string& answers, const std::vector<std::string>& arguments = {}) {
  fill_sysinf();
  set_update_threads(1);
  return testing::run_with_answers(answers, [&] {
    if (!arguments.empty()) {
      run_beadchain(arguments);
      return;
    }
    ChainRun run;
    run.settings.seed = 4;
    run_beadchain(run);
  });
}

// Expert, 20 residues in P1, three temperatures of 100 iterations.
std::string answers(const std::string& stem) {
  return "E\n" + stem + ".log\nplot.out\nplotted\n\n\n\n\nP1\n20\n\n\n\n\n\n\n\n\n\n\nN\n\n\n\n\n" +
         "\n\n\n100\n\n0\n3\n";
}

TEST(BeadchainPlots, CurveFitAndBeadsAfterEveryTemperature) {
  write_pdis_out("plot.out", sphere_fixture(16.0, 120, 0.4));
  struct Row {
    const char* stem;
    std::vector<std::string> titles;
  } rows[] = {
      {"cplot", {"Log file :  cplot.log", " Rf:", "s, 1/Ac", "lg I"}},
  };
  for (const Row& row : rows) {
    RecordingServices services;
    Replayed r;
    {
      InstalledServices installed(&services);
      r = replay(answers(row.stem));
    }
    ASSERT_EQ(r.status, 0) << r.screen;
    const int steps = 3;
    EXPECT_EQ(services.windows_opened, steps + 1) << row.stem;
    EXPECT_EQ(services.beads, (steps + 1) * 20) << row.stem;  // the residues, not the waters
    EXPECT_GT(services.lines, 0);
    EXPECT_EQ(services.waits, 1) << "only the last plot waits";
    EXPECT_EQ(services.dialogs, 1) << "the input file is offered through the dialog first";
    for (const std::string& title : row.titles) {
      EXPECT_TRUE(services.drew(title)) << row.stem << ": " << title;
    }
    EXPECT_EQ(r.screen.find("/help for batch mode use"), std::string::npos);
  }
}

// A window build takes no command line: the arguments are ignored and the dialogue starts.
TEST(BeadchainPlots, WindowBuildIgnoresTheCommandLine) {
  write_pdis_out("plot.out", sphere_fixture(16.0, 120, 0.4));
  RecordingServices services;
  Replayed r;
  {
    InstalledServices installed(&services);
    r = replay("", {"plot.out", "10"});
  }
  EXPECT_EQ(r.status, 0) << r.screen;  // the end of input at the first question
  EXPECT_NE(r.screen.find("Computation mode (User or Expert)"), std::string::npos) << r.screen;
}

// The console form draws nothing and keeps its hint.
TEST(BeadchainPlots, ConsoleFormDrawsNothing) {
  write_pdis_out("plot.out", sphere_fixture(16.0, 120, 0.4));
  RecordingServices unused;
  const Replayed r = replay(answers("nplot"));
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(unused.windows_opened, 0);
  // The hint names the program as it is installed.
  EXPECT_NE(r.screen.find("  Type beadchain /help for batch mode use\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(std::string(PELMO_PROGRAM_DIR) + "/beadchain"));
}

}  // namespace
}  // namespace pelmo::beadchain
