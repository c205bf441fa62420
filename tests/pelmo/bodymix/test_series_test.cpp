// bodymix's test series: the seed of the clock's minutes and seconds, the noise of addnoise,
// and a whole series (two phases: sticky Schulz spheres R 30 Å, dR 3, Rhs 32, τ 0.5 and
// ellipsoids a 20 Å, b 2 in the fractions 0.3 and 0.7) fitted back through the optimisation
// package from a start 15 % off, with a fixed clock; and the series run as a program.
#include "test_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "answer_stream.hpp"
#include "bodymix_problem.hpp"
#include "console_capture.hpp"
#include "program_run_directory.hpp"
#include "text_files.hpp"
#include "quarn/bounded_method.hpp"
#include "quarn/objective.hpp"
#include "sys/units.hpp"

namespace pelmo::bodymix {
namespace {

namespace st = quarn::st;

TEST(TestSeries, ClockSeed) {
  struct Case {
    const char* stamp;
    int seed;  // (6000·((106t + 1283) mod 6075)) div 6075 worked by hand
  };
  const Case cases[] = {
      {"  19-Dec-2026   21:00:00", 1267},  // t = 0: r = 1283
      {"  19-Dec-2026   21:40:57", 0},     // t = 4057: r = 0
      {"  01-Jan-2027   07:12:34", 4456},  // t = 1234: r = 4512
      {"  01-Jan-2027   07:59:59", 1122},  // t = 5959: r = 1137
  };
  for (const Case& c : cases) EXPECT_EQ(clock_seed(c.stamp), c.seed) << c.stamp;
}

TEST(TestSeries, Noise) {
  const int m = 4000;
  const std::vector<double> y(m, 100.0);
  std::vector<double> i(m), again(m);
  NormalDeviates deviates;
  // Noise 0: the model exactly.
  addnoise(m, y, i, 0.0, 1267, deviates);
  EXPECT_EQ(i, y);
  // Relative noise 0.05 and counting noise (−1: σ = √Y = 10): the deviations' spread.
  for (double noise : {0.05, -1.0}) {
    addnoise(m, y, i, noise, 1267, deviates);
    double sum = 0, squares = 0;
    for (double v : i) sum += v - 100, squares += (v - 100) * (v - 100);
    const double sd = std::sqrt(squares / m - (sum / m) * (sum / m));
    EXPECT_NEAR(sd, noise > 0 ? 5.0 : 10.0, noise > 0 ? 0.25 : 0.5) << noise;
    EXPECT_NEAR(sum / m, 0, 4 * sd / std::sqrt(m));
  }
  // The same seed gives the same curve; seed 0 applies no step and differs from seed 1.
  addnoise(m, y, i, 0.05, 0, deviates);
  addnoise(m, y, again, 0.05, 0, deviates);
  EXPECT_EQ(i, again);
  addnoise(m, y, again, 0.05, 1, deviates);
  EXPECT_NE(i, again);
}

// The true model from the answer file, 101 points from 0.005 to 0.5 1/Å.
std::string series_answers(double noise) {
  return "Test series\ntwo phases\nTEST\n2\n0.5\n" + std::to_string(noise) +
         "\nSPHERE\n0.3 0 1\n0 0 0\n1 1 1\n30 20 40\n1 1 1\n3 3 3\n32 32 32\n2\n0.5 0.5 0.5\n"
         "ELLIPSOID\n0.7 0.7 0.7\n20 12 28\n2 1.2 2.8\n2\ngrid.dat\n1\n1.0\n";
}
// The fitting model at the terminal: the number of phases kept, the sphere's fraction and the
// radii 15 % off; Rhs may move between Rout's start and 32.
constexpr const char* fitting_answers =
    "\nSPHERE\n0.345 0 1\n0 0 0\n1 1 1\n25.5 20 40\n1 1 1\n3 3 3\n32 0 32\n2\n0.5 0.5 0.5\n"
    "ELLIPSOID\n0.7 0.7 0.7\n23 12 28\n2.3 1.2 2.8\n";

class SeriesRun : public testing::ProgramRunDirectory {
 protected:
  SeriesRun() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodymix") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    std::string grid;
    for (int k = 0; k < 101; ++k) grid += std::to_string(0.005 + 0.495 * k / 100) + " 1.0 0.01\n";
    testing::write_text("grid.dat", grid);
  }
  void TearDown() override {
    close_unit(answer_unit);
    ProgramRunDirectory::TearDown();
  }
};

struct Fit {
  std::vector<double> x;
  double f = 0;
  int evaluations = 0;
  double fraction = 0;
};

// The series fitted in this process with the clock at minute 0, second 0 (seed 1267).
Fit fit_series(double noise) {
  testing::write_text("series.ans", series_answers(noise));
  quarn::DataSet data;
  quarn::start_state(data);
  data.stat(st::problem) = quarn::user_problem_code;
  data.settings.switches = {"/uc=series.ans"};
  BodymixProblem problem;
  problem.set_stamp_source([] { return std::string("  19-Dec-2026   21:00:00"); });
  quarn::Objective objective(data, problem);
  int flag = 0;
  const testing::ConsoleRun run = testing::run_with_answers(fitting_answers, [&] {
    data.fStart = objective.e4fun1(data.xStart);
    data.MODEE4 = quarn::automatic_mode;
    data.stat(st::method) = 12;  // B-F-G-S with simple bounds
    data.stat(st::message_level) = 0;
    data.xEnd = data.xStart;
    e4jaf1(objective, flag);
  });
  EXPECT_EQ(run.status, 0) << run.screen;
  Fit r;
  r.x.assign(data.xEnd.begin(), data.xEnd.begin() + 11);
  r.f = data.fEnd;
  r.evaluations = data.stat(st::evaluations);
  r.fraction = r.x[0] / (r.x[0] + r.x[8]);
  std::printf("noise %g: %d evaluations, f %.3g, Vf %.5f, R %.4f, Rhs %.3f, a %.4f, b %.4f\n", noise,
              r.evaluations, r.f, r.fraction, r.x[3], r.x[6], r.x[9], r.x[10]);
  return r;
}

TEST_F(SeriesRun, TwoPhasesComeBack) {
  const Fit exact = fit_series(0);
  EXPECT_NEAR(exact.fraction, 0.3, 1e-4);
  EXPECT_NEAR(exact.x[3] / 30, 1, 1e-4);
  EXPECT_NEAR(exact.x[9] / 20, 1, 1e-4);
  EXPECT_NEAR(exact.x[10] / 2, 1, 1e-4);
  // test.dat: the true phases (normalised fractions), then s, I and σ of 101 points.
  const std::vector<std::string> data = testing::file_lines("test.dat");
  ASSERT_EQ(data.size(), 103u);
  EXPECT_EQ(data[0], " 1SPH     0.30     0.00     1.00    30.00     1.00     3.00    32.00     0.50    2");
  EXPECT_EQ(data[1], " 2ELL     0.70    20.00     2.00");
  EXPECT_EQ(data[2].substr(0, 15), "  0.5000000E-02");
  const Fit noisy = fit_series(0.01);
  EXPECT_NEAR(noisy.fraction, 0.3, 0.05);
  EXPECT_NEAR(noisy.x[3] / 30, 1, 0.02);
  EXPECT_NEAR(noisy.x[9] / 20, 1, 0.02);
  EXPECT_NEAR(noisy.x[10] / 2, 1, 0.02);
  EXPECT_LT(noisy.f, 2 * 0.01 * 0.01);
}

TEST_F(SeriesRun, ProgramRefusesAnotherModelAndNamesItsFilesTest) {
  testing::write_text("series.ans", series_answers(0.01));
  testing::write_text("quarn.inp", "\n");
  testing::write_text("run.cmd", "MODE,AUTO\nPROBLEM,USER\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n");
  // First one ellipsoid phase (3 variables, not 11): refused, asked again. Then a word of no
  // type for phase 2 keeps its ellipsoid, whose lines follow.
  std::string again = std::string("2") + fitting_answers;
  again.replace(again.find("ELLIPSOID"), 9, "SAME");
  const std::string typed = "1\nELLIPSOID\n1 1 1\n20 10 30\n2 1 3\n" + again;
  const testing::ProcessRun r = run({"/cmd=run.cmd", "/ucmd=series.ans"}, typed);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(testing::count_of(r.output,
                              " BODYMIX -E- The fitting model needs as many variables as the true model.\n"),
            1);
  EXPECT_EQ(testing::count_of(r.output, "Enter Number of phases"), 2);
  for (const char* name : {"test.dat", "test.fit", "test.pam", "test.str"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  // The summary echoes test.fit.
  const std::vector<std::string> fit = testing::file_lines("test.fit");
  ASSERT_GE(fit.size(), 2u);
  EXPECT_NE(r.output.find(fit[0].substr(0, 72) + "\n"), std::string::npos);
  EXPECT_EQ(fit[1].substr(0, 5), " 2ELL");
}

}  // namespace
}  // namespace pelmo::bodymix
