// The objective: every test problem's start and value against numpy's evaluation of the
// textbook formulas, the analytic gradients against central differences, and the set-up rules
// (dimensions, Rosenbrock factor, limits, scaling, the quadratic's dialogue, trace lines).
#include "quarn/objective.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "console_capture.hpp"
#include "test_hosts.hpp"
#include "subprocess.hpp"

namespace pelmo::quarn {
namespace {

using namespace testing_hosts;

// A fresh data set on problem `code` in the given mode.
DataSet data_on(int code, int mode = interactive_mode) {
  DataSet data;
  start_state(data);
  data.MODEE4 = mode;
  data.stat(st::problem) = code;
  return data;
}

// The set-up call as PROBLEM makes it, on the answers; returns F and the screen.
struct FirstEvaluation {
  double f = 0;
  testing::ConsoleRun run;
};
// Passing data.xStart itself lets the set-up leave its start in the data set. f keeps its 0 unless
// e4fun1 returns, so run.status has to be checked along with it.
FirstEvaluation first_evaluation(DataSet& data, Objective& objective, const std::string& answers) {
  FirstEvaluation result;
  result.run = testing::run_with_answers(answers, [&] { result.f = objective.e4fun1(data.xStart); });
  return result;
}

struct ValueCase {
  std::string label;
  int code;
  std::string answers;  // number of variables, the problem's questions, the constant
};

TEST(Objective, StartsAndValuesMatchNumpy) {
  // The rows must stay in the order of the reference script's output, which is read as one stream
  // in step with them. An empty answer line takes the default.
  const ValueCase cases[] = {
      {"rosenbrock2", 1, "\n\n\n\n"},       {"rosenbrock4orv", 1, "4\nO\n2\n\n"},
      {"rosenbrock6", 1, "6\n\n3\n\n"},     {"powell4", 2, "\n\n"},
      {"powell8", 2, "8\n\n"},              {"wood", 3, "\n"},
      {"trig10", 4, "\n\n"},                {"helix", 5, "\n"},
      {"skokov", 6, "\n"},                  {"frieden", 7, "\n"},
      {"quadratic", 8, "\n2 1\n4\n\n3\n1 -2\n\n"},
      {"chute2", 9, "\n\n"},                {"chute3", 9, "3\n\n"},
      {"onedim", 10, "\n"},                 {"expfit", 11, "\n"},
      {"poly2", 12, "\n\n"},                {"poly5", 12, "5\n\n"},
      {"nonsmooth5", 13, "5\n\n"},          {"constant", 14, "\n\n"},
  };
  const auto python = testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/test_function_reference.py"});
  ASSERT_EQ(python.exit_status, 0) << python.errors;
  std::istringstream reference(python.output);
  NoUserProblem host;
  for (const ValueCase& c : cases) {
    std::string label;
    int n = 0;
    double f = 0;
    reference >> label >> n >> f;
    // A mismatch stops the test, because a record skipped or read short would shift all later
    // reads. The n start values after F must be read in full for the same reason.
    ASSERT_EQ(label, c.label);
    DataSet data = data_on(c.code);
    Objective objective(data, host);
    const FirstEvaluation result = first_evaluation(data, objective, c.answers);
    ASSERT_EQ(result.run.status, 0) << c.label << result.run.screen;
    ASSERT_EQ(data.nVar(), n) << c.label;
    for (int i = 0; i < n; ++i) {
      double x = 0;
      reference >> x;
      EXPECT_NEAR(data.xStart[i], x, 1e-15 * (1 + std::abs(x))) << c.label << " x" << i + 1;
    }
    // The tolerance is relative to F: for Wood's 15592 a difference of 1.5e-8 passes, while for F
    // = 0 practically none does.
    EXPECT_NEAR(result.f, f, 1e-12 * std::abs(f) + 1e-300) << c.label;
    EXPECT_EQ(data.stat(st::evaluations), 1) << c.label;
  }
}

TEST(Objective, AnalyticGradientsMatchCentralDifferences) {
  struct GradientCase {
    int code;
    std::string answers;
    std::vector<double> point;
  };
  const GradientCase cases[] = {
      {1, "6\n\n3\n\n", {-1.2, 1.1, 0.7, 0.4, -0.3, 2.1}},
      {1, "6\nOrv\n2.5\n\n", {-1.2, 1.1, 0.7, 0.4, -0.3, 2.1}},
      {2, "8\n\n", {3, -1, 0.2, 1, 0.5, 0.3, -0.7, 1.4}},
      {3, "\n", {-3, -1, -3, -1}},
      {3, "\n", {0.3, 1.7, -0.4, 0.9}},
  };
  NoUserProblem host;
  for (const GradientCase& c : cases) {
    DataSet data = data_on(c.code);
    Objective objective(data, host);
    // The set-up must come first: it takes the dimension and the Rosenbrock factor from the
    // answers, and objective.state() hands that factor to test_function_value below.
    ASSERT_EQ(first_evaluation(data, objective, c.answers).run.status, 0);
    const int n = data.nVar();
    ASSERT_EQ(n, static_cast<int>(c.point.size()));
    std::vector<double> g(n);
    int ifail = -1;
    objective.e4tfg1(c.point, 0, g, ifail);
    ASSERT_EQ(ifail, 0);
    for (int i = 0; i < n; ++i) {
      std::vector<double> x = c.point;
      // The step grows with |x|: x = -1.2 gives h = 2.2e-5. The truncation error of a central
      // difference falls as h², which leaves the quotient accurate enough for the 1e-6 comparison.
      const double h = 1e-5 * (1 + std::abs(x[i]));
      x[i] = c.point[i] + h;
      const double up = test_function_value(c.code, x, n, objective.state());
      x[i] = c.point[i] - h;
      const double down = test_function_value(c.code, x, n, objective.state());
      const double central = (up - down) / (2 * h);
      EXPECT_NEAR(g[i], central, 1e-6 * (1 + std::abs(central))) << c.code << " g" << i + 1;
    }
  }
}

TEST(Objective, GradientMissingFallsBackOnDifferences) {
  NoUserProblem host;
  DataSet data = data_on(5, automatic_mode);
  data.stat(st::derivative_scheme) = 3;
  Objective objective(data, host);
  // The 7s show whether g was touched, and ifail starts at 0 so that the 1 must come from the
  // call. On this failure the scheme drops from 3 to 0 but g stays unfilled, so the caller still
  // has no gradient.
  std::vector<double> g(3, 7.0);
  int ifail = 0;
  const std::string screen =
      testing::console_text_of([&] { objective.e4tfg1(data.xStart, 0, g, ifail); });
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(data.stat(st::derivative_scheme), 0);
  EXPECT_EQ(g[0], 7.0);
  EXPECT_EQ(screen, " E4TFG1 -E- Analytical gradient is not available for this function!\n");
}

TEST(Objective, SetUpCases) {
  struct Case {
    std::string what;
    int code;
    int mode;
    // A 0 here leaves the variable count as start_state left it. In automatic mode problem 4
    // overrules the preset 7 with 10, while the quadratic keeps its preset 3 and still reads its
    // matrix from the answers.
    int preset_n;
    std::string answers;
    int n;
    int max_iterations;
    int max_evaluations;
  };
  // Apart from Frieden and the one-dimensional problem, these rows allow 20 iterations per
  // variable. The evaluation limit is the iteration limit times n + n/3 + 15 in whole numbers: n =
  // 8 gives (8 + 2 + 15)·160 = 4000, n = 4 gives 20·80 = 1600. Frieden's 102 is 17·6 by the same
  // rule; the one-dimensional 30 and 200 do not follow it.
  const Case cases[] = {
      {"Rosenbrock asked 5 runs with 4", 1, interactive_mode, 0, "5\n\n\n\n", 4, 80, 1600},
      {"Powell-Wood 10 gives 8", 2, interactive_mode, 0, "10\n\n", 8, 160, (8 + 2 + 15) * 160},
      {"Powell-Wood 3 gives 4", 2, interactive_mode, 0, "3\n\n", 4, 80, 1600},
      {"problem 4 automatic keeps 10", 4, automatic_mode, 7, "", 10, 200, (10 + 3 + 15) * 200},
      {"Wood fixed", 3, automatic_mode, 0, "", 4, 80, 1600},
      {"Frieden limits", 7, automatic_mode, 0, "", 2, 6, 102},
      {"one-dimensional limits", 10, automatic_mode, 0, "", 1, 30, 200},
      {"quadratic keeps n in automatic mode", 8, automatic_mode, 3,
       "1 0 0\n1 0\n1\n\n0\n1 1 1\n", 3, 60, (3 + 1 + 15) * 60},
  };
  NoUserProblem host;
  for (const Case& c : cases) {
    DataSet data = data_on(c.code, c.mode);
    if (c.preset_n > 0) data.stat(st::variables) = c.preset_n;
    Objective objective(data, host);
    const FirstEvaluation result = first_evaluation(data, objective, c.answers);
    ASSERT_EQ(result.run.status, 0) << c.what << result.run.screen;
    EXPECT_EQ(data.nVar(), c.n) << c.what;
    EXPECT_EQ(data.stat(st::free_variables), c.n) << c.what;
    EXPECT_EQ(data.stat(st::max_iterations), c.max_iterations) << c.what;
    EXPECT_EQ(data.stat(st::max_evaluations), c.max_evaluations) << c.what;
    EXPECT_EQ(data.stat(st::lower_bounds_defined), 1) << c.what;
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(data.iFixer[i], 1) << c.what;
  }
}

TEST(Objective, RosenbrockStartFactorAndBounds) {
  NoUserProblem host;
  DataSet data = data_on(1);
  Objective objective(data, host);
  const FirstEvaluation result = first_evaluation(data, objective, "5\n\n2.0\n\n");
  ASSERT_EQ(result.run.status, 0);
  ASSERT_EQ(data.nVar(), 4);
  EXPECT_EQ(data.xStart[0], -1.0);
  EXPECT_DOUBLE_EQ(data.xStart[1], 0.8);
  // The factor 2 multiplies the third variable's start and bounds, giving 0.88 and ±2e20, while
  // the second's upper bound stays at 1e20. The even starts follow from the unscaled odd ones:
  // (-1)² - 0.2 = 0.8 and 0.44² - 0.2 = -0.0064.
  EXPECT_DOUBLE_EQ(data.xStart[2], 0.44 * 2.0);
  EXPECT_NEAR(data.xStart[3], -0.0064, 1e-15);  // 0.44² - 0.2, rounded
  EXPECT_EQ(data.BL[2], -2.0e20);
  EXPECT_EQ(data.BU[2], 2.0e20);
  EXPECT_EQ(data.BU[1], 1.0e20);
  EXPECT_NE(result.run.screen.find(" Welcome to Rosenbrock function\n"), std::string::npos);
  EXPECT_NE(result.run.screen.find(" 4-dimensional Rosenbrock function\n"), std::string::npos);
  EXPECT_NE(result.run.screen.find(" 4-dimensional classical Rosenbrock function\n"),
            std::string::npos);

  // A factor below 1e-10 is taken as 1; an unreadable one is asked again.
  DataSet tiny = data_on(1);
  Objective tiny_objective(tiny, host);
  // The unreadable x costs one extra answer line: x is refused, 1.0E-11 is read in its place, and
  // the final empty line answers the constant.
  ASSERT_EQ(first_evaluation(tiny, tiny_objective, "\n\nx\n1.0E-11\n\n").run.status, 0);
  EXPECT_EQ(tiny_objective.state().rosenbrock_scale, 1.0);
  EXPECT_EQ(tiny.xStart[1], 0.8);
}

TEST(Objective, ProblemWithoutFunctionChangesNothing) {
  NoUserProblem host;
  DataSet data = data_on(17);
  data.stat(st::variables) = 2;
  data.xStart[0] = 3;
  Objective objective(data, host);
  const FirstEvaluation result = first_evaluation(data, objective, "");
  EXPECT_EQ(result.f, 0.0);
  EXPECT_EQ(result.run.screen, " E4FUN1 -E- No target function specified!\n");
  EXPECT_EQ(data.stat(st::evaluations), 0);
  EXPECT_EQ(data.stat(st::f_start_defined), 0);
  EXPECT_EQ(data.xStart[0], 3.0);
}

TEST(Objective, ScaledArgumentsAreUnscaledForEvaluation) {
  NoUserProblem host;
  DataSet data = data_on(3, automatic_mode);
  // Element 54 marks xScale as defined and 57 marks the arguments as scaled, so xStart holds
  // x·xScale: Wood's start -3 comes back as -6 and -1 as -2.
  data.stat(54) = 1;
  data.stat(57) = 1;
  data.xScale.fill(2.0);
  Objective objective(data, host);
  ASSERT_EQ(first_evaluation(data, objective, "").run.status, 0);
  EXPECT_EQ(data.xStart[0], -6.0);  // the start handed back scaled
  EXPECT_EQ(data.xStart[3], -2.0);
  // The copy holds scaled values. e4fun1 has to divide them by 2 for the evaluation and hand x
  // back scaled, so F is that of the unscaled point while x[0] still reads -6.
  Vector x = data.xStart;
  double f = 0;
  testing::console_text_of([&] { f = objective.e4fun1(x); });
  EXPECT_EQ(f, 15592.0);  // Wood at (-3, -1, -3, -1)
  EXPECT_EQ(x[0], -6.0);
  EXPECT_EQ(data.stat(st::evaluations), 2);
}

TEST(Objective, QuadraticDeclinedIsAskedAgain) {
  NoUserProblem host;
  DataSet data = data_on(8);
  Objective objective(data, host);
  // The answers give the default dimension, the upper triangle row by row (2 1, then 4) and n to
  // refuse the matrix. The call then returns 0 with no evaluation counted, so the next call sets
  // up again.
  const FirstEvaluation declined = first_evaluation(data, objective, "\n2 1\n4\nn\n");
  ASSERT_EQ(declined.run.status, 0) << declined.run.screen;
  EXPECT_EQ(declined.f, 0.0);
  EXPECT_EQ(data.stat(st::evaluations), 0);
  EXPECT_EQ(data.stat(st::lower_bounds_defined), 0);
  EXPECT_NE(declined.run.screen.find("Hessian matrix:"), std::string::npos);
  EXPECT_NE(declined.run.screen.find("Eigenvalues:"), std::string::npos);
  // The dimension is not asked again, so the answers start with the matrix. Then y accepts it, 3
  // is f* and (1, -2) is x*.
  const FirstEvaluation accepted = first_evaluation(data, objective, "2 1\n4\ny\n3\n1 -2\n\n");
  ASSERT_EQ(accepted.run.status, 0) << accepted.run.screen;
  // With rows (2, 1) and (1, 4) in A, x*ᵀA x* is 2 - 4 + 16 = 14, so F at 0 is 7 + 3 = 10.
  EXPECT_EQ(accepted.f, 10.0);  // ½ x*ᵀA x* + f* at the start 0
  EXPECT_EQ(data.stat(st::evaluations), 1);
  Vector x{};
  x[0] = 1;
  x[1] = -2;
  double f = 0;
  testing::console_text_of([&] { f = objective.e4fun1(x); });
  EXPECT_DOUBLE_EQ(f, 3.0);
}

TEST(Objective, TraceAndDimensionLinesByLevel) {
  NoUserProblem host;
  struct Case {
    int level;
    std::string later_screen;
  };
  const Case cases[] = {
      {4, ""},
      {5, " Function no.  3,       2 value =  1.5592000000000000E+04\n"},
      {6, " 4-dimensional Wood function\n"
          " Function no.  3,       2 value =  1.5592000000000000E+04\n"},
  };
  for (const Case& c : cases) {
    DataSet data = data_on(3, automatic_mode);
    Objective objective(data, host);
    const FirstEvaluation first = first_evaluation(data, objective, "");
    EXPECT_EQ(first.run.screen, " 4-dimensional Wood function\n");
    // The level is set after the first evaluation, so the first screen is the same in all cases.
    // Level 5 adds the trace line, and level 6 also repeats the dimension line before it; the 2 in
    // the trace is the evaluation count.
    data.stat(st::message_level) = c.level;
    const std::string later = testing::console_text_of([&] { objective.e4fun1(data.xStart); });
    EXPECT_EQ(later, c.later_screen) << c.level;
  }
  // Problem 10 writes its dimension line only above level 5.
  DataSet data = data_on(10, automatic_mode);
  Objective objective(data, host);
  EXPECT_EQ(first_evaluation(data, objective, "").run.screen, " Welcome to one-dimensional problem\n");
}

}  // namespace
}  // namespace pelmo::quarn
