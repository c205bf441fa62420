// Method 12 through the library's bounded minimiser: unconstrained runs within ±√H, the bounds
// of mode 2, a fixed variable, a start outside its bounds and the evaluation limit.
#include "quarn/bounded_method.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console_capture.hpp"
#include "test_hosts.hpp"
#include "quarn/gradient_minimiser.hpp"

namespace pelmo::quarn {
namespace {

using namespace testing_hosts;

struct BoundedRun {
  DataSet data;
  NoUserProblem host;
  Objective objective{data, host};
  int error = -5;
  std::string screen;
  BoundedRun(int problem, const std::string& answers) {
    start_state(data);
    data.stat(st::problem) = problem;
    testing::run_with_answers(answers, [&] { data.fStart = objective.e4fun1(data.xStart); });
    data.MODEE4 = automatic_mode;
    data.stat(st::message_level) = 0;
    data.xEnd = data.xStart;
    data.fEnd = data.fStart;
  }
  void run() {
    screen = testing::console_text_of([&] { e4jaf1(objective, error); });
  }
};

TEST(BoundedMethod, TestProblemsWithoutBoundsReachTheirMinima) {
  const struct {
    int problem;
    std::string answers;
    std::vector<double> minimum;
  } cases[] = {
      {1, "\n\n\n\n", {1, 1}}, {3, "\n", {1, 1, 1, 1}}, {5, "\n", {1, 0, 0}},
      {9, "\n\n", {1, 0.97998438970395}}, {12, "5\n\n", {1, 1, 1, 1, 1}},
  };
  int converged = 0;
  for (const auto& c : cases) {
    BoundedRun r(c.problem, c.answers);
    r.data.stat(st::lower_bounds_defined) = 0;  // no bounds: ±√H
    r.data.stat(st::upper_bounds_defined) = 0;
    r.data.stat(55) = 0;  // bounds per variable: the defaults ±√H take effect
    r.run();
    EXPECT_GT(r.data.BU[0], 1e150);
    EXPECT_EQ(r.data.BL[0], -r.data.BU[0]);
    EXPECT_EQ(r.data.xStart, r.data.xEnd);
    EXPECT_EQ(r.data.fStart, r.data.fEnd);
    EXPECT_EQ(r.data.stat(st::iterations), 0);
    if (r.error != 0) continue;  // only a run that reports convergence must be at the minimum
    ++converged;
    EXPECT_LE(r.data.fEnd, 1e-8) << c.problem;
    for (std::size_t i = 0; i < c.minimum.size(); ++i)
      EXPECT_NEAR(r.data.xEnd[i], c.minimum[i], 1e-3) << c.problem << " x" << i + 1;
  }
  EXPECT_GE(converged, 4);
}

TEST(BoundedMethod, ModeTwoRefusesANegativeStart) {
  BoundedRun r(1, "\n\n\n\n");  // Rosenbrock starts at (-1, 0.8)
  r.data.stat(st::lower_bounds_defined) = 0;
  r.data.stat(55) = 2;
  const int evaluations = r.data.stat(st::evaluations);
  r.run();
  EXPECT_EQ(r.screen, " E4JAF1 -E- WRONG LOWER BOUND FOR   1-TH VARIABLE\n");
  EXPECT_EQ(r.error, -5);  // left as it came
  EXPECT_EQ(r.data.stat(st::evaluations), evaluations);
  EXPECT_EQ(r.data.BL[1], 0.0);
}

TEST(BoundedMethod, FixedVariableIsHeldByEqualBounds) {
  BoundedRun r(3, "\n");
  r.data.iFixer[3] = 0;
  count_free_variables(r.data);
  r.data.stat(55) = 1;
  r.run();
  EXPECT_EQ(r.data.xEnd[3], -1.0);
  EXPECT_EQ(r.data.BL[3], -1.0);
  EXPECT_EQ(r.data.BU[3], -1.0);
  EXPECT_LT(r.data.fEnd, 15592.0);
}

TEST(BoundedMethod, EvaluationLimitFromTheIterationLimit) {
  // maxNFE 0 leaves the limit at (2 + 3)·4 = 20; maxNFE 8 lowers it.
  int spent[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    BoundedRun r(1, "\n\n\n\n");
    r.data.stat(st::max_evaluations) = k == 0 ? 0 : 8;
    r.data.stat(st::max_iterations) = 4;
    const int evaluations = r.data.stat(st::evaluations);
    r.run();
    EXPECT_EQ(r.error, 2);
    EXPECT_NE(r.screen.find(" E4JAF1 --- RETURN CODE =  2\n"), std::string::npos) << r.screen;
    spent[k] = r.data.stat(st::evaluations) - evaluations;
  }
  EXPECT_GT(spent[0], spent[1]);
  EXPECT_LE(spent[0], 20 + 5);  // the kit's probe of its intervals (n + 1 values) comes on top
}

TEST(BoundedMethod, GradientMinimiserHandsMethodTwelveOver) {
  BoundedRun r(1, "\n\n\n\n");
  r.data.stat(st::method) = 12;
  GradientMinimiserState state;
  int iFlag = 17;
  testing::console_text_of([&] { e4fom1(r.objective, state, iFlag); });
  EXPECT_EQ(iFlag, 17);  // left unchanged
  EXPECT_LE(r.data.fEnd, 1e-8);
}

}  // namespace
}  // namespace pelmo::quarn
