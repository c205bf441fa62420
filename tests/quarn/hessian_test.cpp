// The quasi-Newton updates (the secant condition B⁺s = y for every method, the self-scaling
// factors), the eigen-decomposition's checks and corrections, and the finite-difference Hessian.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "console_capture.hpp"
#include "test_hosts.hpp"
#include "quarn/difference_hessian.hpp"
#include "quarn/finite_differences.hpp"
#include "quarn/hessian_updates.hpp"
#include "quarn/noise_estimation.hpp"

namespace pelmo::quarn {
namespace {

using namespace testing_hosts;

// The spacing of doubles at 1, about 2.2e-16. The default condition limit expected below, 2 / eps,
// is therefore about 9e15.
constexpr double eps = std::numeric_limits<double>::epsilon();

// Storage is by columns with stride max_variables, not n, so a small matrix fills only the leading
// corner of Hesse. Element (2, 1) is at 2 + max_variables.
std::size_t element(int i, int j) { return static_cast<std::size_t>(i + j * max_variables); }

// A data set of n free variables with the symmetric matrix B as Hesse.
DataSet with_hessian(const std::vector<std::vector<double>>& B) {
  DataSet data;
  start_state(data);
  // Tests that expect a level-dependent warning raise this again after the call.
  data.stat(st::message_level) = 0;
  const int n = static_cast<int>(B.size());
  set_variable_count(data, n);
  for (int i = 0; i < n; ++i) {
    data.iFixer[i] = 1;
    for (int j = 0; j < n; ++j) data.Hesse[element(i, j)] = B[i][j];
  }
  // Must follow the loop, since the count depends on the iFixer entries set there. A test that
  // fixes a variable does so afterwards, on the returned data set.
  count_free_variables(data);
  return data;
}

// Works on the full leading n × n block, fixed variables included, and reads the current Hesse, so
// it gives Bs before an update and B⁺s after it.
std::vector<double> times_hesse(const DataSet& d, const std::vector<double>& v) {
  const int n = d.nVar();
  std::vector<double> r(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r[i] += d.Hesse[element(i, j)] * v[j];
  return r;
}

// Positive definite: the leading minors are 4, 11 and 21.29.
const std::vector<std::vector<double>> start_matrix{{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 2}};
// These give Bs = (1.25, -0.2, 1.11), <s,y> = 1.03 and <s,Bs> = 0.97. All are nonzero, and so is
// <s,y - Bs> = 0.06, the rank-one divisor, so no method meets a degenerate case.
const std::vector<double> step{0.3, -0.2, 0.5}, gradient_change{1.4, -0.3, 1.1};

TEST(HessianUpdates, EveryUpdateSatisfiesTheSecantCondition) {
  for (int method : {6, 7, 8, 9, 10, 11}) {
    DataSet d = with_hessian(start_matrix);
    d.stat(st::method) = method;
    int error = -1;
    e4hes3(d, error);  // the decomposition the self-scaling updates take H from
    ASSERT_EQ(error, 0);
    double sy = 0;
    for (int i = 0; i < 3; ++i) {
      // e4hes1 takes the step and gradient change from the data set but their product sy as an
      // argument, so the caller has to keep the three consistent.
      d.deltaX[i] = step[i];
      d.deltaG[i] = gradient_change[i];
      sy += step[i] * gradient_change[i];
    }
    e4hes1(d, sy, error);
    ASSERT_EQ(error, 0) << method;
    const std::vector<double> bs = times_hesse(d, step);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bs[i], gradient_change[i], 1e-10) << method;
    // Symmetry is compared exactly, not within a tolerance: the two triangles must hold identical
    // values, not merely values that agree up to rounding.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(d.Hesse[element(i, j)], d.Hesse[element(j, i)]);
    EXPECT_EQ(d.stat(st::hesse_defined), 1);
  }
}

TEST(HessianUpdates, SelfScalingFactorsAsTabled) {
  // On v = y × Bs (orthogonal to y, Bs and so to w) the update acts as η·B.
  DataSet base = with_hessian(start_matrix);
  const std::vector<double> bs = times_hesse(base, step);
  const std::vector<double>& y = gradient_change;
  // The cross product exists only in three dimensions and is nonzero only while y is not parallel
  // to Bs. Here v = (-0.113, -0.179, 0.095).
  const std::vector<double> v{y[1] * bs[2] - y[2] * bs[1], y[2] * bs[0] - y[0] * bs[2],
                              y[0] * bs[1] - y[1] * bs[0]};
  const std::vector<double> bv = times_hesse(base, v);
  double sy = 0, sbs = 0;
  for (int i = 0; i < 3; ++i) {
    sy += step[i] * y[i];
    sbs += step[i] * bs[i];
  }
  // <y,Hy> by solving B z = y (Cramer's rule on the 3 x 3 matrix).
  auto det = [](const std::vector<std::vector<double>>& m) {
    // Cofactor expansion along the first row.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double yhy = 0;
  for (int k = 0; k < 3; ++k) {
    // A fresh copy for each k, since Cramer's rule replaces one column at a time: z[k] = det(B
    // with column k set to y) / det(B). Summing y[k]·z[k] gives <y,Hy> ≈ 1.103 without using the
    // decomposition under test.
    auto m = start_matrix;
    for (int i = 0; i < 3; ++i) m[i][k] = y[i];
    yhy += y[k] * det(m) / det(start_matrix);
  }
  // The factors come to 1.03 / 0.97 ≈ 1.0619 for method 10, √(1.103 / 0.97) ≈ 1.0663 for method 11
  // and 1 for the unscaled method 7. They differ by far more than the tolerance of 1e-10, so a
  // mixed-up factor is caught.
  const struct {
    int method;
    double eta;
  } cases[] = {{10, sy / sbs}, {11, std::sqrt(std::abs(yhy / sbs))}, {7, 1.0}};
  for (const auto& c : cases) {
    // Each method starts from the original matrix again, because e4hes1 overwrites Hesse.
    DataSet d = with_hessian(start_matrix);
    d.stat(st::method) = c.method;
    int error = 0;
    e4hes3(d, error);
    for (int i = 0; i < 3; ++i) {
      d.deltaX[i] = step[i];
      d.deltaG[i] = y[i];
    }
    e4hes1(d, sy, error);
    ASSERT_EQ(error, 0);
    const std::vector<double> updated = times_hesse(d, v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(updated[i], c.eta * bv[i], 1e-10) << c.method;
  }
}

TEST(HessianUpdates, DegenerateUpdatesLeaveHesse) {
  DataSet d = with_hessian({{1, 0}, {0, 1}});
  d.stat(st::method) = 8;
  d.deltaX[0] = 1;
  d.deltaG[0] = 1;  // y = Bs: the rank-one correction vanishes
  int error = 0;
  // The message is expected although with_hessian set the message level to 0, so this error is
  // printed regardless of the level.
  const std::string screen = testing::console_text_of([&] { e4hes1(d, 1.0, error); });
  EXPECT_EQ(error, update_rank_one_degenerate);
  EXPECT_EQ(screen, " E4HES1 --- <DX,(DG-B*DX)> = 0. DIVISION BY ZERO.\n");
  EXPECT_EQ(d.Hesse[element(0, 0)], 1.0);
  // Now s = 0 and <s,Bs> vanishes. The product is still passed as 1.0, so the failure has to be
  // detected from the step itself and not from sy.
  d.stat(st::method) = 7;
  d.deltaX[0] = 0;
  testing::console_text_of([&] { e4hes1(d, 1.0, error); });
  EXPECT_EQ(error, update_step_degenerate);
}

TEST(HessianUpdates, DiagonalUpdateFollowsTheFullUpdate) {
  // A step s = -t·g along d = -B⁻¹g with B = I: the diagonal update equals the diagonal of the
  // full update for BFGS, DFP and the rank-one formula.
  const std::vector<double> g{0.8, -0.4, 0.3};
  const double t = 0.6;
  for (int method : {6, 7, 8}) {
    DataSet d = with_hessian({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    d.stat(st::method) = method;
    // Since B·d = -g, the product Bs = -t·g needs only gStart and the step length deltaXn, which
    // is how a diagonal can be updated without the full matrix.
    d.deltaXn = t;
    double sy = 0;
    for (int i = 0; i < 3; ++i) {
      d.gStart[i] = g[i];
      // s = (-0.48, 0.24, -0.18) gives <s,y> = -0.942. Both updates must accept negative
      // curvature, as error 0 is expected from each.
      d.deltaX[i] = -t * g[i];
      d.deltaG[i] = gradient_change[i];
      sy += d.deltaX[i] * d.deltaG[i];
      // Has to equal the diagonal of B, or the two updates would start from different matrices.
      d.Hdiag[i] = 1;
    }
    int error = -1;
    // The two results are kept apart, one in Hdiag and one in Hesse, and are compared element by
    // element below.
    e4hes2(d, d.Hdiag, sy, error);
    ASSERT_EQ(error, 0);
    e4hes1(d, sy, error);
    ASSERT_EQ(error, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.Hdiag[i], d.Hesse[element(i, i)], 1e-12) << method;
  }
  // No step or gradient change is set, which leaves the update without a usable divisor. Hdiag
  // must then keep its value of 3.
  DataSet flat = with_hessian({{1}});
  flat.stat(st::method) = 7;
  double before = flat.Hdiag[0] = 3;
  int error = 0;
  const std::string screen = testing::console_text_of([&] { e4hes2(flat, flat.Hdiag, 1, error); });
  EXPECT_EQ(error, 1);
  EXPECT_EQ(flat.Hdiag[0], before);
  EXPECT_EQ(screen, " E4HES2 --- DIVISION BY ZERO. NO HESSIAN DIAGONAL UPDATING IS POSSIBLE.\n");
}

// Exact comparisons: a well-conditioned matrix must pass without any correction and without
// turning the condition limit on.
TEST(HessianChecks, IdentityIsLeftAlone) {
  DataSet d = with_hessian({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  int error = -1;
  e4hes3(d, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(d.hCondNow, 1.0);
  EXPECT_EQ(d.stat(st::condition_switch), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.R_eigen[i], 1.0);
}

TEST(HessianChecks, NegativeEigenvalueWithTheLimitOffAndOn) {
  // With the limit off, the negative eigenvalue is only reported: its sign stays in R_eigen and
  // Hesse is untouched.
  DataSet off = with_hessian({{1, 0}, {0, -2}});
  off.stat(st::message_level) = 1;
  int error = -1;
  const std::string warned = testing::console_text_of([&] { e4hes3(off, error); });
  EXPECT_EQ(warned, " E4HES3 -W- MINIMIZED FUNCTION IS LIKELY TO HAVE LOCAL MAXIMUM.\n");
  EXPECT_EQ(off.R_eigen[0], -2.0);  // by decreasing magnitude
  EXPECT_EQ(off.R_eigen[1], 1.0);
  EXPECT_EQ(off.Hesse[element(1, 1)], -2.0);

  DataSet on = with_hessian({{1, 0}, {0, -2}});
  on.stat(st::message_level) = 1;
  // The limit takes part with both the switch and the defined flag set. With L = 2 and hCond = 10
  // the floor is τ = 2 / 10 = 0.2, and -2 is turned into +2.
  on.stat(st::condition_switch) = 1;
  on.stat(st::condition_limit_defined) = 1;
  on.hCond = 10;
  const std::string screen = testing::console_text_of([&] { e4hes3(on, error); });
  EXPECT_NE(screen.find(" E4HES3 -W- HESSIAN MATRIX IS NOT POSITIVE DEFINITE.\n"), std::string::npos);
  EXPECT_EQ(on.R_eigen[0], 2.0);
  EXPECT_EQ(on.R_eigen[1], 1.0);  // above τ = 0.2: unchanged
  EXPECT_NEAR(on.Hesse[element(1, 1)], 2.0, 1e-15);  // rebuilt from the corrected pairs
  EXPECT_NEAR(on.Hesse[element(0, 0)], 1.0, 1e-15);
  EXPECT_NEAR(on.Hesse[element(0, 1)], 0.0, 1e-15);
}

TEST(HessianChecks, NearlySingularSwitchesTheLimitOn) {
  // The ratio of the eigenvalues, 1e18, exceeds 2 / eps ≈ 9e15, so the limit comes on although
  // nobody asked for it. The small eigenvalue rises from 1e-18 to eps / 2 ≈ 1.1e-16.
  DataSet d = with_hessian({{1, 0}, {0, 1e-18}});
  int error = -1;
  e4hes3(d, error);
  EXPECT_EQ(d.stat(st::condition_switch), 1);
  EXPECT_EQ(d.stat(st::condition_limit_defined), 1);
  EXPECT_DOUBLE_EQ(d.hCond, 2 / eps);
  EXPECT_DOUBLE_EQ(d.R_eigen[1], 1 / d.hCond);  // raised to τ = L / hCond
}

TEST(HessianChecks, FixedVariableTakesItsUnitVector) {
  // The sevens and the nine lie in the row and column of the variable fixed next. If any of them
  // leaked into the decomposition, the eigenvalues below would change.
  DataSet d = with_hessian({{2, 7, 1}, {7, 9, 7}, {1, 7, 3}});
  // Unlike elsewhere, the free variables are not recounted here; the count of 2 expected below has
  // to come from e4hes3.
  d.iFixer[1] = 0;
  int error = -1;
  e4hes3(d, error);
  EXPECT_EQ(d.stat(st::free_variables), 2);
  // The fixed variable keeps its own slot 1. Ordering by magnitude applies to the free slots 0 and
  // 2, which hold about 3.618 and 1.382.
  EXPECT_EQ(d.R_eigen[1], 0.0);
  EXPECT_EQ(d.V_eigen[element(0, 1)], 0.0);
  EXPECT_EQ(d.V_eigen[element(1, 1)], 1.0);
  EXPECT_EQ(d.V_eigen[element(2, 1)], 0.0);
  EXPECT_EQ(d.V_eigen[element(1, 0)], 0.0);  // no free eigenvector reaches the fixed row
  EXPECT_EQ(d.V_eigen[element(1, 2)], 0.0);
  EXPECT_NEAR(d.R_eigen[0], 2.5 + std::sqrt(1.25), 1e-14);  // eigenvalues of ((2, 1), (1, 3))
  EXPECT_NEAR(d.R_eigen[2], 2.5 - std::sqrt(1.25), 1e-14);
}

struct HessianRun {
  // Declared first because objective is constructed from data and host.
  DataSet data;
  FunctionProblem host;
  Objective objective;
  double f = 0;
  HessianRun(std::function<double(std::span<const double>)> f, std::vector<double> start)
      : host(std::move(f), std::move(start)), objective(data, host) {
    start_state(data);
    data.MODEE4 = automatic_mode;
    data.stat(st::problem) = user_problem_code;
    testing::console_text_of([&] { this->f = objective.e4fun1(data.xStart); });
    data.stat(st::message_level) = 0;
  }
  // data.finDif is passed for reading and writing: intervals that are undefined or not positive
  // are found during the run and left there.
  int run() {
    int ierr = -1;
    testing::console_text_of([&] { e04hes4(objective, data.xStart, f, data.finDif, ierr); });
    return ierr;
  }
};

// Its Hessian ((2, 3), (3, 10)) is constant with eigenvalues 11 and 1, so the expected matrix is
// the same at every point and positive definite.
double quadratic(std::span<const double> x) {
  return x[0] * x[0] + 3 * x[0] * x[1] + 5 * x[1] * x[1];
}

TEST(DifferenceHessian, QuadraticIsRecovered) {
  HessianRun r(quadratic, {0.7, -1.3});
  const Vector x_before = r.data.xStart;
  EXPECT_EQ(r.run(), 0);
  const double expected[2][2] = {{2, 3}, {3, 10}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(r.data.Hesse[element(i, j)], expected[i][j], 1e-5);
      // The mirrored elements must be identical, while their values need only agree to 1e-5.
      EXPECT_EQ(r.data.Hesse[element(i, j)], r.data.Hesse[element(j, i)]);
    }
  EXPECT_EQ(r.data.xStart, x_before);
  EXPECT_EQ(r.data.stat(st::hesse_defined), 1);
  // The run does not stop at the matrix: its eigenvectors have to be available as well.
  EXPECT_EQ(r.data.stat(st::eigenvectors_defined), 1);
}

TEST(DifferenceHessian, FixedVariableCostsNothing) {
  HessianRun r([](std::span<const double> x) { return x[0] * x[2] + x[1] * x[1] + x[2] * x[2]; },
               {1.5, -2, 0.25});
  r.data.iFixer[1] = 0;
  count_free_variables(r.data);
  // Noise level and intervals are both given, so neither has to be estimated. Otherwise their
  // evaluations would be added to the 8 counted below.
  r.data.FrlErr = 1e-15;
  r.data.stat(st::noise_defined) = 1;
  r.data.finDif.fill(1e-8);
  r.data.stat(st::fin_dif_defined) = 1;
  const Vector x_before = r.data.xStart;
  const int before = r.data.stat(st::evaluations);
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.data.stat(st::evaluations) - before, 8);  // k + k(k + 1) with k = 2
  for (int j = 0; j < 3; ++j) {
    // x2² has second derivative 2, so the zero row and column show that the fixed variable was
    // left out.
    EXPECT_EQ(r.data.Hesse[element(1, j)], 0.0);
    EXPECT_EQ(r.data.Hesse[element(j, 1)], 0.0);
  }
  EXPECT_NEAR(r.data.Hesse[element(0, 2)], 1, 1e-5);
  EXPECT_NEAR(r.data.Hesse[element(2, 2)], 2, 1e-5);
  EXPECT_EQ(r.data.xStart, x_before);
}

TEST(DifferenceHessian, NonPositiveIntervalIsFoundAgain) {
  // A zero interval of a free variable once gave h = 0 and a division by zero.
  HessianRun r(quadratic, {0.7, -1.3});
  // The defined flag is set although this interval is zero, so the flag alone must not be trusted:
  // the run has to check the value and replace it.
  r.data.finDif[0] = 0;
  r.data.finDif[1] = 1e-8;
  r.data.stat(st::fin_dif_defined) = 1;
  EXPECT_EQ(r.run(), 0);
  EXPECT_GT(r.data.finDif[0], 0.0);
  EXPECT_NEAR(r.data.Hesse[element(0, 0)], 2, 1e-5);
  EXPECT_NEAR(r.data.Hesse[element(1, 1)], 10, 1e-5);
}

}  // namespace
}  // namespace pelmo::quarn
