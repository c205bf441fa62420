// The linear search along one direction: a minimum ahead and behind, termination mode 5, the
// clipped step, a function unbounded below and a flat one.
#include "quarn/linear_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "console_capture.hpp"
#include "quarn/noise_estimation.hpp"

namespace pelmo::quarn {
namespace {

// A one-variable user problem of the given function, started at 0.
class LineProblem : public UserProblem {
 public:
  explicit LineProblem(std::function<double(double)> f) : f_(std::move(f)) {}
  double userf(DataSet& data, std::span<double> x) override {
    // No evaluation counted yet marks the set-up call, which fixes the dimension and start point
    // before the value at 0 is returned. Later calls must not reset x.
    if (data.stat(st::evaluations) == 0) {
      set_variable_count(data, 1);
      data.iFixer[0] = 1;
      count_free_variables(data);
      x[0] = 0;
      data.stat(st::x_start_defined) = 1;
    }
    return f_(x[0]);
  }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    // A nonzero flag reports that no analytic gradient is available.
    flag = 1;
  }

 private:
  std::function<double(double)> f_;
};

struct Search {
  // data and host come before objective, which is constructed from them.
  DataSet data;
  LineProblem host;
  Objective objective;
  Vector x0{}, x{}, d{}, tol{};
  // t_best and df start at -1 so that the zeros expected when the start point is kept must have
  // been written by the search.
  double f = 0, step = 1, t_best = -1, df = -1;
  int mode = 0, evaluations = 0;
  std::string screen;

  explicit Search(std::function<double(double)> f) : host(std::move(f)), objective(data, host) {
    start_state(data);
    data.MODEE4 = automatic_mode;
    data.stat(st::problem) = user_problem_code;
    testing::console_text_of([&] { objective.e4fun1(data.xStart); });
    data.stat(st::message_level) = 0;
    // Tolerances given, so that the search makes no noise estimate of its own.
    data.rFTol = 1e-12;
    data.rXTol[0] = 1e-7;
    data.stat(st::f_tolerance_defined) = 1;
    data.stat(st::x_tolerance_defined) = 1;
    // With x0 = 0 and a unit direction, the step t and the argument x[0] are the same number,
    // which lets the tests compare x[0] with t_best exactly.
    d[0] = 1;
  }
  void run(LinearSearchSettings settings) {
    settings.level = 0;
    const int before = data.stat(st::evaluations);
    // Reset on every run because the search returns its outcome in the same variable. As an input,
    // 0 makes the search evaluate f(x0) itself.
    mode = 0;
    screen = testing::console_text_of(
        [&] { e4srh1(objective, x0, x, d, step, f, t_best, df, tol, 1, mode, settings); });
    evaluations = data.stat(st::evaluations) - before;
  }
};

TEST(LinearSearch, FindsTheMinimumAheadAndBehind) {
  // With a first step of 1, the minimum 3 lies beyond it, -2 lies in the opposite direction and
  // 0.4 is overshot.
  for (const double minimum : {3.0, -2.0, 0.4}) {
    Search s([minimum](double t) { return (t - minimum) * (t - minimum) + 1; });
    s.f = 1 + minimum * minimum;
    s.run({});
    EXPECT_EQ(s.mode, search_done) << s.screen;
    EXPECT_NEAR(s.t_best, minimum, 1e-5) << minimum;
    EXPECT_EQ(s.x[0], s.t_best);
    EXPECT_NEAR(s.f, 1.0, 1e-9);
    // df is the change from the start value: for the minimum at 3, f falls from 10 to 1 and df =
    // -9.
    EXPECT_NEAR(s.df, -minimum * minimum, 1e-9);
  }
}

TEST(LinearSearch, RisingOnBothSidesKeepsTheStart) {
  // The start is already the minimum, so every trial step goes uphill and the result must be
  // exactly the start.
  Search s([](double t) { return t * t; });
  s.run({});
  EXPECT_EQ(s.t_best, 0.0);
  EXPECT_EQ(s.df, 0.0);
  EXPECT_EQ(s.x[0], 0.0);
  EXPECT_EQ(s.f, 0.0);
}

TEST(LinearSearch, ModeFiveTakesTheFirstDownhillStep) {
  // f falls from 9 at the start to 4 at t = 1, which is enough for mode 5 although the minimum at
  // 3 has not been reached.
  Search s([](double t) { return (t - 3) * (t - 3); });
  LinearSearchSettings settings;
  settings.termination_mode = 5;
  s.run(settings);
  EXPECT_EQ(s.t_best, 1.0);
  EXPECT_EQ(s.f, 4.0);
  EXPECT_EQ(s.evaluations, 2);  // f(x0), as mode 0 asks, and the one step
}

TEST(LinearSearch, ClippedStepEndsTheSearch) {
  Search s([](double t) { return (t - 3) * (t - 3); });
  LinearSearchSettings settings;
  // Half the initial step of 1. f is still falling at 0.5, so it is the bound, not a minimum, that
  // ends the search.
  settings.bound = 0.5;
  s.run(settings);
  EXPECT_EQ(s.t_best, 0.5);
  EXPECT_EQ(s.x[0], 0.5);
  EXPECT_EQ(s.screen,
            " E4SRH1 -W- Step length decreasing from  1.000000E+00 to  5.000000E-01\n");
}

TEST(LinearSearch, UnboundedBelowFailsWithTheBestPointReached) {
  Search s([](double t) { return -std::exp(t); });
  LinearSearchSettings settings;
  // Enough steps for the search to fail because no bracket exists and not because the step count
  // ran out; the message checked below tells the two apart.
  settings.step_limit = 100;
  s.run(settings);
  EXPECT_EQ(s.mode, search_failed);
  EXPECT_GT(s.t_best, 10.0);
  EXPECT_EQ(s.x[0], s.t_best);
  // An exact comparison: f must be the value computed at t_best itself, not at some other trial
  // point.
  EXPECT_EQ(s.f, -std::exp(s.t_best));
  EXPECT_NE(s.screen.find(" E4SRH1 -E- No interval bounded the minimum can be found.\n"
                          "            Linear search has failed to normally terminate.\n"),
            std::string::npos);
}

TEST(LinearSearch, TooManyStepsFails) {
  Search s([](double t) { return -t; });
  LinearSearchSettings settings;
  // The steadily falling -t never yields a bracket, so this small limit is reached first. The
  // point reached so far must still be returned.
  settings.step_limit = 5;
  s.run(settings);
  EXPECT_EQ(s.mode, search_failed);
  EXPECT_NE(s.screen.find(" E4SRH1 -E- Too many search steps has been made:  5\n"),
            std::string::npos);
  EXPECT_GT(s.t_best, 0.0);
}

TEST(LinearSearch, FlatAtTheToleranceScaleFailsKeepingItsBest) {
  // Tolerances below the spacing of the doubles near t = 1: the step stops moving the argument.
  Search s([](double t) { return std::round((t - 1) * (t - 1) * 1e2) / 1e2; });
  s.f = 1;
  s.data.rXTol[0] = 1e-20;
  s.data.rFTol = 0;
  LinearSearchSettings settings;
  settings.termination_mode = 0;
  // Large enough that the vanishing argument step, not the step count, ends the search.
  settings.step_limit = 200;
  s.run(settings);
  EXPECT_EQ(s.mode, search_failed) << s.screen;
  EXPECT_NE(s.screen.find(" E4SRH1 -W- Argument step is too small for the search to be continued.\n"),
            std::string::npos) << s.screen;
  EXPECT_EQ(s.f, 0.0);
  EXPECT_NEAR(s.t_best, 1.0, 0.1);
  EXPECT_EQ(s.x[0], s.t_best);
}

}  // namespace
}  // namespace pelmo::quarn
