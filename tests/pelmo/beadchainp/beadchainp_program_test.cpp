// beadchainp end to end on the sphere of 16 Å: an Expert dialogue with a short schedule, the
// model's size and chain geometry, the .hst file's rows, and no .fit file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "beadchainp.hpp"
#include "console_capture.hpp"  // for run_with_answers
#include "dummy_residue_models.hpp"
#include "pdis_out_fixtures.hpp"
#include "recording_window_services.hpp"
#include "residue_scattering.hpp"  // for set_update_threads
#include "subprocess.hpp"
#include "sys/sysinf.hpp"  // for fill_sysinf

namespace pelmo::beadchain {
namespace {

using namespace pelmo::test;

TEST(BeadchainpProgram, SphereOfSixteenAngstrom) {
  write_pdis_out("psph.out", sphere_fixture(16.0, 120, 0.4));
  fill_sysinf();
  // Mode, log, input, description, unit, portion, knots, start model, symmetry, residues,
  // water order, radius, four weights, shape, contrast, sequence, scale, fix scale, schedule.
  const testing::ConsoleRun console = testing::run_with_answers(
      "E\npsph.log\npsph.out\nsphere\n\n\n\n\nP1\n100\n\n\n\n\n\n\n\n\n\n\n\n\n0."
      "8\n\n3000\n300\n2\n"
      "14\n",
      [] {
        ChainRun run;
        run.settings.seed = 5;
        run_beadchainp(run);
      });
  const std::string& screen = console.screen;
  ASSERT_EQ(console.status, 0) << screen;
  const std::vector<Atom> model = read_model("psph.pdb");
  ASSERT_EQ(model.size(), 190u);
  EXPECT_NEAR(scattering_rg(model), 12.4, 0.05 * 12.4);
  EXPECT_GE(chained_fraction(model), 0.95);
  EXPECT_FALSE(std::filesystem::exists("psph.fit"));
  // The usage text ends every run and names the program as it is installed.
  EXPECT_NE(screen.find(" beadchainp <Inp_File> <Num_DRs> [/key1 <key1>]..."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(std::string(PELMO_PROGRAM_DIR) + "/beadchainp"));
  // The .hst file: header, then Nr = int(2·(16 + 5) + 1.5) = 43 rows at r = 0.5, 1.5, ...;
  // the last eleven ask for zero density.
  std::istringstream hst(testing::detail::text_of_file("psph.hst"));
  std::string header;
  std::getline(hst, header);
  EXPECT_EQ(header.rfind(" T:", 0), 0u) << header;
  std::vector<double> r, target;
  double a, b, c;
  while (hst >> a >> b >> c) {
    r.push_back(a);
    target.push_back(b);
  }
  ASSERT_EQ(r.size(), 43u);
  for (std::size_t m = 0; m < r.size(); ++m) {
    EXPECT_DOUBLE_EQ(r[m], m + 0.5);
    if (m >= 32) {
      EXPECT_EQ(target[m], 0.0) << m;
    }
  }
  EXPECT_GT(target[15], 0.0);
}

// Dmax of 1200 Å: the search radius 600 Å is cut to 500.5 Å and a User-mode run is asked
// again; 700 is cut again, 300 stays. The answers end at the shape question (exit 0).
TEST(BeadchainpProgram, SearchRadiusLimit) {
  write_pdis_out("wide.out", sphere_fixture(600.0, 120, 0.02));
  fill_sysinf();
  const testing::ConsoleRun r =
      testing::run_with_answers("U\nwide.log\nwide.out\nd\n\n\n\n\n100\n\n700\n300\n", [] {
        ChainRun run;
        run.settings.seed = 3;
        run_beadchainp(run);
      });
  const std::string& screen = r.screen;
  EXPECT_EQ(r.status, 0) << screen;
  std::size_t count = 0;
  for (std::size_t at = screen.find("Radius of the search volume exceeds 500.5");
       at != std::string::npos; at = screen.find("Radius of the search volume exceeds", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u) << screen;
  const std::string log = testing::detail::text_of_file("wide.log");
  EXPECT_NE(log.find("Radius of the search volume"), std::string::npos);
  EXPECT_NE(log.find("300.0"), std::string::npos) << log;
}

using Replay = testing::ConsoleRun;

Replay replay(const std::string& answers, bool distribution_fit) {
  fill_sysinf();
  set_update_threads(1);
  return testing::run_with_answers(answers, [&] {
    ChainRun run;
    run.settings.seed = 3;
    if (distribution_fit) {
      run_beadchainp(run);
    } else {
      run_beadchain(run);
    }
  });
}

// 2000 residues: beadchainp proposes the water-grid order 15 (988 waters) where beadchain
// proposes 16 (1598). The answers end at the shape question.
TEST(BeadchainpProgram, WaterOrderLimitedToFifteen) {
  write_pdis_out("many.out", sphere_fixture(40.0, 120, 0.2));
  struct Row {
    bool distribution_fit;
    int order, waters;
  } rows[] = {{true, 15, 988}, {false, 16, 1598}};
  for (const Row& row : rows) {
    const Replay r = replay("U\nmany.log\nmany.out\nd\n\n\n\nP1\n2000\n\n", row.distribution_fit);
    EXPECT_EQ(r.status, 0) << r.screen;
    const std::regex offered("Fibonacci grid order \\.+ < +" + std::to_string(row.order) + " >");
    EXPECT_TRUE(std::regex_search(r.screen, offered)) << r.screen;
    const std::regex waters("Number of dummy waters[ .]*: *" + std::to_string(row.waters));
    EXPECT_TRUE(std::regex_search(r.screen, waters)) << r.screen;
  }
}

// A scale fixed at 0 (Expert) leaves R² = 1 in every trial and a zero model column in the
// .hst file; a User run logs the scale as not fixed.
TEST(BeadchainpProgram, ScaleFactorFixed) {
  write_pdis_out("fix.out", sphere_fixture(16.0, 120, 0.4));
  const Replay expert = replay(
      "E\nfix.log\nfix.out\nfixed\n\n\n\n\nP1\n20\n\n\n\n\n\n\n\n\n\n0\nY\n\n\n\n200\n\n\n2\n",
      true);
  ASSERT_EQ(expert.status, 0) << expert.screen;
  const std::string log = testing::detail::text_of_file("fix.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("Scale factor fixed \\(Y=Yes, N=No\\) [ .]*: Y")))
      << log;
  EXPECT_NE(log.find("  Rf2PR: 1.00000"), std::string::npos) << log;
  std::istringstream hst(testing::detail::text_of_file("fix.hst"));
  std::string header;
  std::getline(hst, header);
  double r, target, model;
  int rows = 0;
  while (hst >> r >> target >> model) {
    EXPECT_EQ(model, 0.0) << r;
    ++rows;
  }
  EXPECT_GT(rows, 0);
  // Two residues: 5000 iterations per temperature.
  const Replay user = replay("U\nfixu.log\nfix.out\nd\n\n\n\nP1\n2\n\n\n", true);
  ASSERT_EQ(user.status, 0) << user.screen;
  EXPECT_TRUE(std::regex_search(testing::detail::text_of_file("fixu.log"),
                                std::regex("Scale factor fixed \\(Y=Yes, N=No\\) [ .]*: N")));
  EXPECT_EQ(user.screen.find("Fix the scale factor"), std::string::npos);
}

// Window builds: the distribution plot with its four title lines and the residues as beads,
// before the first temperature and after each of the three; only the last plot waits.
TEST(BeadchainpProgram, WindowPlotAfterEveryTemperature) {
  write_pdis_out("pplot.out", sphere_fixture(16.0, 120, 0.4));
  RecordingServices services;
  install_window_services(&services);
  const Replay r = replay(
      "E\npplot.log\npplot.out\nplotted\n\n\n\n\nP1\n20\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n100\n\n0\n3\n",
      true);
  install_window_services(nullptr);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(services.windows_opened, 4);
  EXPECT_EQ(services.beads, 4 * 20);
  EXPECT_EQ(services.waits, 1);
  for (const char* title :
       {"Pdis file :  pplot.out", "Log file :  pplot.log", " Rf:", "plotted", "P(r)"}) {
    EXPECT_TRUE(services.drew(title)) << title;
  }
  EXPECT_EQ(r.screen.find("/help for batch mode use"), std::string::npos);
}

TEST(BeadchainpProgram, DistributionGoalRows) {
  // A model distribution equal to the experimental one divided by k: c = k and R² = 0; a
  // scale fixed at 0 gives R² = 1.
  const std::vector<double> r = {0, 10, 20, 30, 40};
  const std::vector<double> p = {0, 5, 8, 3, 0};
  const DistributionGoal goal = distribution_goal(20.0, r, p);
  EXPECT_EQ(goal.points, 51);
  std::vector<double> model(goal.target.size());
  for (std::size_t m = 0; m < model.size(); ++m) model[m] = goal.target[m] / 4.0;
  EXPECT_NEAR(distribution_scale(goal, model), 4.0, 1e-12);
  EXPECT_NEAR(distribution_r2(goal, model, 4.0), 0.0, 1e-24);
  EXPECT_NEAR(distribution_r2(goal, model, 0.0), 1.0, 1e-12);
}

}  // namespace
}  // namespace pelmo::beadchain
