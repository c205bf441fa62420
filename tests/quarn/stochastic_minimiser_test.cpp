// The Monte-Carlo minimiser: its input checks, the unconditional single trial, the cooling of
// the temperature and a cooling period below one.
// (Named to run after the random-number tests in one process: the generators keep their
// first-call state for the whole run.)
#include "quarn/monte_carlo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console_capture.hpp"

namespace pelmo::quarn {
namespace {

// Σ x_i² of three variables from (1, 2, 3).
class SquaresProblem : public UserProblem {
 public:
  double userf(DataSet& data, std::span<double> x) override {
    if (data.stat(st::evaluations) == 0) {
      set_variable_count(data, 3);
      for (int i = 0; i < 3; ++i) {
        data.iFixer[i] = 1;
        x[i] = i + 1.0;
      }
      count_free_variables(data);
      data.stat(st::x_start_defined) = 1;
    }
    return x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
  }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    flag = 1;
  }
};

struct CarloRun {
  DataSet data;
  SquaresProblem host;
  Objective objective{data, host};
  MonteCarloState state;
  int iFlag = -1;
  std::string screen;
  CarloRun() {
    start_state(data);
    data.MODEE4 = automatic_mode;
    data.stat(st::problem) = user_problem_code;
    data.stat(st::method) = 16;
    testing::console_text_of([&] { data.fStart = objective.e4fun1(data.xStart); });
    data.stat(st::message_level) = 0;
    data.deviat.fill(0.5);
    data.stat(43) = 1;
  }
  void run() { screen = testing::console_text_of([&] { e4mcm1(objective, state, iFlag); }); }
};

TEST(MonteCarlo, InputChecks) {
  CarloRun none;
  none.data.stat(st::max_evaluations) = 0;
  none.run();
  EXPECT_EQ(none.iFlag, 1);
  CarloRun no_deviations;
  no_deviations.data.stat(st::max_evaluations) = 10;
  no_deviations.data.stat(43) = 0;
  no_deviations.run();
  EXPECT_EQ(no_deviations.iFlag, 1);
}

TEST(MonteCarlo, SingleTrialIsTakenWhateverItsValue) {
  CarloRun r;
  r.data.stat(st::max_evaluations) = 1;
  r.data.deviat.fill(100.0);  // a trial far worse than the start, almost surely
  r.run();
  EXPECT_EQ(r.iFlag, 0);
  EXPECT_NE(r.data.xStart[0], 1.0);
  EXPECT_EQ(r.data.xEnd[0], r.data.xStart[0]);
  EXPECT_EQ(r.data.fEnd, r.data.fStart);
  EXPECT_GT(r.data.fStart, 14.0);
}

TEST(MonteCarlo, ImprovesAndCools) {
  CarloRun r;
  r.data.stat(st::max_evaluations) = 200;
  r.data.stat(65) = 1;
  r.data.temper = 1.0;
  r.data.Tsced = 0.9;
  r.data.stat(st::tries_per_temperature) = 1;
  r.run();
  EXPECT_EQ(r.iFlag, 0);
  EXPECT_LT(r.data.fStart, 14.0);
  EXPECT_NEAR(r.data.temper, std::pow(0.9, 200), 1e-15);  // cooled after every evaluation
  EXPECT_EQ(r.data.stat(st::method_executed), 16);
}

TEST(MonteCarlo, CoolingPeriodBelowOneKeepsTheTemperature) {
  // Once a remainder by zero; now the cooling step is skipped.
  CarloRun r;
  r.data.stat(st::max_evaluations) = 20;
  r.data.stat(65) = 1;
  r.data.temper = 0.5;
  r.data.Tsced = 0.9;
  r.data.stat(st::tries_per_temperature) = 0;
  r.run();
  EXPECT_EQ(r.iFlag, 0);
  EXPECT_EQ(r.data.temper, 0.5);
}

}  // namespace
}  // namespace pelmo::quarn
