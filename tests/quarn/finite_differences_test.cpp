// Finite-difference analysis and gradients: the intervals, gradient and Hessian diagonal of a
// quadratic, the diagnoses of a constant and a linear function, fixed variables, the revised
// step, and the gradient routine's schemes.
#include "quarn/finite_differences.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "console_capture.hpp"
#include "test_hosts.hpp"
#include "quarn/noise_estimation.hpp"

namespace pelmo::quarn {
namespace {

using namespace testing_hosts;

using Function = std::function<double(std::span<const double>)>;

// The data set after PROBLEM's set-up call on the user problem.
struct Analysis {
  // objective is built from data and host, so both must be declared before it: members are
  // constructed in declaration order.
  DataSet data;
  FunctionProblem host;
  Objective objective;
  double f = 0;
  Analysis(Function f, std::vector<double> start)
      : host(std::move(f), std::move(start)), objective(data, host) {
    start_state(data);
    data.MODEE4 = automatic_mode;
    data.stat(st::problem) = user_problem_code;
    // The parameter f hides the member and has already been moved from, hence this->f. The value
    // kept here is f at the start point, which e4fda1 and e4grd1 take as given.
    testing::console_text_of([&] { this->f = objective.e4fun1(data.xStart); });
    // The gradient tests call e4grd1 without going through analyse, so their message level is the
    // one set here.
    data.stat(st::message_level) = 0;
  }
  // e4fda1 on xStart; returns ierr and leaves the screen in `screen`.
  int analyse(int message_level = 0) {
    data.stat(st::message_level) = message_level;
    // Starting from -1 keeps an ierr that e4fda1 never sets from passing as the success code 0.
    int ierr = -1;
    screen = testing::console_text_of([&] {
      e4fda1(objective, data.xStart, f, data.finDif, data.gEnd, data.Hdiag, ierr, "TEST");
    });
    return ierr;
  }
  std::string screen;
};

// Gradient (2·x1 + 3·x2, 3·x1 + 10·x2) and constant Hessian ((2, 3), (3, 10)). At (1, 1) the value
// is 9 and the gradient (5, 13).
double quadratic(std::span<const double> x) {
  return x[0] * x[0] + 3 * x[0] * x[1] + 5 * x[1] * x[1];
}

TEST(FiniteDifferences, QuadraticGradientAndDiagonal) {
  for (const std::vector<double>& point : {std::vector<double>{1, 1}, {-2.5, 0.3}, {0, 0}}) {
    Analysis a(quadratic, point);
    // A copy, because e4fda1 is handed data.xStart itself and must leave it as it was.
    const Vector x_before = a.data.xStart;
    EXPECT_EQ(a.analyse(), 0);
    const double g1 = 2 * point[0] + 3 * point[1], g2 = 3 * point[0] + 10 * point[1];
    // The factor 1 + |g| makes the tolerance relative for large slopes yet keeps it at 1e-7 at the
    // origin, where both slopes are 0. At (1, 1), g1 = 5 gives 6e-7.
    EXPECT_NEAR(a.data.gEnd[0], g1, 1e-7 * (1 + std::abs(g1)));
    EXPECT_NEAR(a.data.gEnd[1], g2, 1e-7 * (1 + std::abs(g2)));
    EXPECT_NEAR(a.data.Hdiag[0], 2, 0.2);  // the cancellation band accepted: 10 %
    EXPECT_NEAR(a.data.Hdiag[1], 10, 1);
    EXPECT_GT(a.data.finDif[0], 0);
    EXPECT_EQ(a.data.stat(st::hdiag_defined), 1);
    EXPECT_EQ(a.data.stat(st::fin_dif_defined), 1);
    EXPECT_EQ(a.data.stat(st::gradient_estimations), 1);
    EXPECT_EQ(a.data.xStart, x_before);  // the point restored bit for bit
  }
}

TEST(FiniteDifferences, ConstantIsDiagnosed) {
  Analysis a([](std::span<const double>) { return 4.0; }, {1, 2});
  // A given noise level makes the fallback interval predictable: 10·√1e-12 = 1e-5 for both
  // variables.
  a.data.FrlErr = 1e-12;
  a.data.stat(st::noise_defined) = 1;
  a.data.xStep[0] = 0.5;
  EXPECT_EQ(a.analyse(5), interval_not_found);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(a.data.gEnd[j], 0.0);
    EXPECT_EQ(a.data.Hdiag[j], 0.0);
    EXPECT_DOUBLE_EQ(a.data.finDif[j], 10 * std::sqrt(1e-12));
  }
  // With a zero second derivative there is no Newton step g/H to revise the old step with, so 0.5
  // must survive.
  EXPECT_EQ(a.data.xStep[0], 0.5);
  EXPECT_NE(a.screen.find("            The reason: NO OPTIMUM STEP FOR THE SECOND DERIVATIVE\n"
                          "            CAN BE FOUND. Cause diagnostics:\n"
                          "            f(x) is likely to be constant.\n"),
            std::string::npos);
}

// Only the slopes are checked. The second derivatives are zero, so the return code and Hdiag are
// left open here.
TEST(FiniteDifferences, LinearGivesItsSlope) {
  Analysis a([](std::span<const double> x) { return 3 * x[0] - 7 * x[1] + 2; }, {1.5, -0.5});
  a.analyse();
  EXPECT_NEAR(a.data.gEnd[0], 3, 1e-7);
  EXPECT_NEAR(a.data.gEnd[1], -7, 1e-7);
}

TEST(FiniteDifferences, FixedVariableAndRevisedStep) {
  Analysis a([](std::span<const double> x) { return 0.5 * x[0] * x[0] + x[1] * x[1] * x[1]; },
             {1000, 2});
  a.data.iFixer[1] = 0;
  // The free-variable count is stored apart from iFixer and has to be refreshed after a variable
  // is fixed.
  count_free_variables(a.data);
  // At x1 = 1000 the slope is 1000 and the second derivative 1, so the Newton step is 1000. The
  // step expected below, √(1·1000) ≈ 31.6, is the geometric mean of old and new.
  a.data.xStep[0] = 1;
  a.data.xStep[1] = 0.25;
  a.data.stat(st::x_step_defined) = 1;
  a.analyse();
  // x2³ has slope 12 at x2 = 2, so the zeros show that the fixed variable was skipped, not that it
  // was found flat.
  EXPECT_EQ(a.data.finDif[1], 0.0);
  EXPECT_EQ(a.data.gEnd[1], 0.0);
  EXPECT_EQ(a.data.Hdiag[1], 0.0);
  EXPECT_EQ(a.data.xStep[1], 0.25);
  // The Newton step 1000 against the old 1, within the second difference's cancellation error.
  EXPECT_NEAR(a.data.xStep[0], std::sqrt(1000.0), 1e-3 * std::sqrt(1000.0));
}

// No set-up call is made here, so the routine must refuse before it evaluates anything. ierr
// starts at 0, so the refusal has to set it.
TEST(FiniteDifferences, IncompleteDataSet) {
  DataSet data;
  start_state(data);
  FunctionProblem host(quadratic, {1, 1});
  Objective objective(data, host);
  double f = 0;
  int ierr = 0;
  e4fda1(objective, data.xStart, f, data.finDif, data.gEnd, data.Hdiag, ierr, "TEST");
  EXPECT_EQ(ierr, data_set_incomplete);
  EXPECT_EQ(data.stat(st::evaluations), 0);
}

TEST(Gradient, FixedForwardStep) {
  Analysis a([](std::span<const double> x) { return x[0] * x[0] + x[1]; }, {0, 0});
  a.data.stat(st::derivative_scheme) = forward_differences;
  // The step becomes 0.1·1e-6 = 1e-7, well above 10ε. The true slope of x1² at 0 is 0, so g[0] = h
  // is pure truncation error and reveals the exact step used.
  a.data.finDif[0] = a.data.finDif[1] = 1e-6;
  a.data.stat(st::fin_dif_defined) = 1;
  std::vector<double> g(2);
  e4grd1(a.objective, a.data.xStart, a.f, g);
  EXPECT_NEAR(g[0], 1e-7, 1e-20);  // (h² - 0)/h with h = max(0.1·1e-6, 10ε)
  EXPECT_NEAR(g[1], 1.0, 1e-9);
  EXPECT_EQ(a.data.stat(st::gradient_estimations), 1);
  EXPECT_EQ(a.data.stat(st::gradient_defined), 1);
}

TEST(Gradient, AdaptiveWithoutHistoryUsesCentralOrHandsOver) {
  Analysis a([](std::span<const double> x) { return x[0] * x[0] * x[0]; }, {2});
  a.data.finDif[0] = 1e-3;
  a.data.stat(st::fin_dif_defined) = 1;
  std::vector<double> g(1);
  // The set-up call has already been counted, so only the difference tells what the gradient cost:
  // one pair of points for one variable.
  const int before = a.data.stat(st::evaluations);
  e4grd1(a.objective, a.data.xStart, a.f, g);
  // h = 0.0063, so h² is about 4e-5, far above the tolerance of 1e-9. Another step length or a
  // one-sided difference would fail the check.
  const double h = 3 * 2.1 * 1e-3;
  EXPECT_NEAR(g[0], 12 + h * h, 1e-9);  // central difference of x³: 3x² + h²
  EXPECT_EQ(a.data.stat(st::evaluations) - before, 2);

  // The same cubic without defined intervals. The tolerance of 1e-6 is tighter than the 4e-5 error
  // of the first case, so that central difference would not pass here.
  Analysis fresh([](std::span<const double> x) { return x[0] * x[0] * x[0]; }, {2});
  e4grd1(fresh.objective, fresh.data.xStart, fresh.f, g);
  EXPECT_EQ(fresh.data.stat(st::fin_dif_defined), 1);  // e4fda1 found the intervals
  EXPECT_NEAR(g[0], 12, 1e-6);
}

TEST(Gradient, MissingAnalyticGradientSwitchesToDifferences) {
  Analysis a(quadratic, {1, 1});
  a.data.stat(st::derivative_scheme) = analytic_gradient;
  a.data.stat(st::message_level) = 1;
  std::vector<double> g(2);
  const std::string screen =
      testing::console_text_of([&] { e4grd1(a.objective, a.data.xStart, a.f, g); });
  // The change of scheme is stored in the data set, so it outlasts this call.
  EXPECT_EQ(a.data.stat(st::derivative_scheme), adaptive_differences);
  EXPECT_NE(screen.find(" E4GRD1 -E- SOMETHING WRONG WITH ANALYTICAL GRADIENT CODE.\n"
                        " E4GRD1 -W- Finite-difference gradient scheme will be used.\n"),
            std::string::npos);
  EXPECT_NEAR(g[0], 5, 1e-6);
}

}  // namespace
}  // namespace pelmo::quarn
