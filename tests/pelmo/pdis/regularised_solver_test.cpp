// The regularised solver of pdis against a dense solve of its normal equations
// (h_y·A_wᵀA_w + ALPHA·h_x·S) p = h_y·A_wᵀu, in modes 0, 1 and 3, with its misfit and
// incompatibility; the plain least-squares and exact-data limits; the stabiliser, the highest
// ALPHA, the measure of inconsistency and the scaling coefficient of a second run.
#include "regularised_solver.hpp"
#include "second_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "console_capture.hpp"
#include "parameter_table.hpp"
#include <sstream>
#include "design_matrix.hpp"
#include "kernel_table.hpp"
#include "num/lu.hpp"
#include "num/svd.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;

// One weighted least-squares system and the ranges the solver needs with it. The matrix aw is
// stored column by column, so the entry of datum i and unknown k is aw[k * m + i]; every loop over
// it here relies on that order.
struct Problem {
  int m = 0, nu = 0;
  RealSpaceGrid grid;
  std::vector<double> s, aw, u;
  // These four limits enter dense_solve only through the steps hx = (xn - x1)/(nu - 1) and hy =
  // (ym - y1)/(m - 1), so m and nu must both exceed 1.
  double x1 = 0, xn = 0, y1 = 0, ym = 0, c = 0;
};

// A weighted system from the monodisperse kernel on m points up to s_max and a grid of nreal
// knots on [0, 60].
Problem make_problem(int m, int nreal, int fmin, int fmax, double s_max = 0.3,
                     unsigned seed = 7) {
  Problem pr;
  pr.m = m;
  pr.grid = make_grid(nreal, 0, 60, fmin, fmax);
  pr.nu = pr.grid.unknowns();
  for (int i = 0; i < m; ++i) pr.s.push_back(0.01 + (s_max - 0.01) * i / (m - 1));
  KernelTable table;
  // The last argument is the largest product of s and radius that can occur, 0.3 · 60 = 18 for the
  // default s_max.
  fill_kernel_table(table, job_monodisperse, 0, pr.s.back() * 60);
  std::vector<double> a(static_cast<std::size_t>(m) * pr.nu);
  const std::vector<double> r = pr.grid.unknown_knots();
  // The capture only keeps what pticrk prints off the test's output; the text is dropped.
  pelmo::testing::console_text_of([&] { pticrk(a, r, pr.s, pr.nu, m, 0, m, 1, table, pr.grid); });
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> spread(0.5, 2.0);
  std::vector<double> intensity(m), sigma(m);
  for (int i = 0; i < m; ++i) {
    // The random factor between 0.5 and 2 takes the data off any smooth curve, so the part the
    // matrix cannot reproduce is not trivially zero. The constant 10 keeps the intensity, and with
    // it sigma, above zero where the exponential has died away: at s = 0.3 the exponential term is
    // only 1e5 · exp(-12), about 0.6.
    intensity[i] = (1e5 * std::exp(-std::pow(pr.s[i] * 20, 2) / 3) + 10) * spread(random);
    sigma[i] = 0.05 * intensity[i] * spread(random);
  }
  const std::vector<double> w = data_weights(pr.s, sigma, m, m);
  pr.aw.resize(a.size());
  pr.u.resize(m);
  ptic10(a, intensity, w, m, pr.nu, pr.aw, pr.u);
  // The range starts at the first unknown knot but ends at rmax, even when the upper end is fixed
  // and rmax is no unknown. The step hx is then a little wider than the grid's own dr.
  pr.x1 = r.front();
  pr.xn = pr.grid.rmax;
  pr.y1 = pr.s.front();
  // For a single run this is the last s, since data_span then gives last minus first.
  pr.ym = pr.s.front() + data_span(pr.s, m, m);
  pr.c = stabiliser_weight(pr.grid.rmax);
  return pr;
}

struct DenseSolution {
  std::vector<double> p;
  double rho, mu;
};

// The plain sum of squares in the weighted system, without the factor hy; the caller multiplies by
// it to compare with what ptimr returns.
double squared_residual(const Problem& pr, const std::vector<double>& p,
                        const std::vector<double>& u) {
  std::vector<double> fit(pr.m);
  pticr3(pr.aw, pr.m, pr.nu, p, fit);
  double sum = 0;
  for (int i = 0; i < pr.m; ++i) sum += (fit[i] - u[i]) * (fit[i] - u[i]);
  return sum;
}

// The normal equations built and solved densely, independently of the bidiagonal path.
DenseSolution dense_solve(const Problem& pr, double alpha, const std::vector<double>& u) {
  const int nu = pr.nu, m = pr.m;
  const double hx = (pr.xn - pr.x1) / (nu - 1), hy = (pr.ym - pr.y1) / (m - 1);
  // The weight of the difference term relative to the identity in the stabiliser. The cap of 1e6
  // takes effect once c exceeds 1e6 · hx², that is, on fine grids.
  const double cp = std::min(pr.c / (hx * hx), 1e6);
  auto solve = [&](double a) {
    std::vector<double> matrix(static_cast<std::size_t>(nu) * nu), rhs(nu);
    std::vector<double> diagonal(nu), off(nu);
    ptimrc(nu, cp, pr.grid.fmin, pr.grid.fmax, diagonal, off);
    for (int k = 0; k < nu; ++k) {
      for (int l = 0; l < nu; ++l) {
        double sum = 0;
        for (int i = 0; i < m; ++i) sum += pr.aw[k * m + i] * pr.aw[l * m + i];
        // The factor hy has to stand on both the matrix and the right-hand side. The stabiliser
        // carries hx instead, so leaving hy out would shift the balance and the same ALPHA would
        // mean another solution.
        matrix[l * nu + k] = hy * sum;
      }
      double sum = 0;
      for (int i = 0; i < m; ++i) sum += pr.aw[k * m + i] * u[i];
      rhs[k] = hy * sum;
    }
    // Adds the tridiagonal stabiliser. Each off[k] couples knots k and k + 1 and goes into both
    // mirrored entries, which keeps the matrix symmetric; the last knot has no right neighbour.
    for (int k = 0; k < nu; ++k) {
      matrix[k * nu + k] += a * hx * diagonal[k];
      if (k + 1 < nu) {
        matrix[(k + 1) * nu + k] += a * hx * off[k];
        matrix[k * nu + k + 1] += a * hx * off[k];
      }
    }
    std::vector<int> index(nu);
    double parity = 0;
    // ludcmp replaces the matrix by its factors and notes the row exchanges in index; lubksb needs
    // both, and turns rhs into the solution in place.
    pelmo::ludcmp(matrix, nu, nu, index, parity);
    pelmo::lubksb(matrix, nu, nu, index, rhs);
    return rhs;
  };
  DenseSolution dense;
  dense.p = solve(alpha);
  // The part of u outside the column space, from the left singular vectors (orthonormal even
  // where the singular values are tiny, unlike a least-squares solve of this kernel).
  std::vector<double> left = pr.aw, values(nu), right(static_cast<std::size_t>(nu) * nu),
                      work(nu);
  int ifail = 0;
  pelmo::f05svd(left, values, right, work, m, nu, m, nu, 1, 0, ifail);
  // By Pythagoras, |u|² less the squared projections on the orthonormal columns of left is the
  // squared length of what no p can fit. With u = (3, 4) and the single column (1, 0) that is 25 -
  // 9 = 16.
  double outside = 0;
  for (int i = 0; i < m; ++i) outside += u[i] * u[i];
  for (int k = 0; k < nu; ++k) {
    double dot = 0;
    for (int i = 0; i < m; ++i) dot += left[k * m + i] * u[i];
    outside -= dot * dot;
  }
  // With as many unknowns as data there is nothing left over, so zero is set outright instead of
  // the rounding remainder of the subtraction.
  dense.mu = m > nu ? hy * outside : 0.0;
  // The whole residual splits into mu, which no ALPHA can lower, and rho, which regularisation
  // adds. Only the sum is measured directly, so rho comes out by subtraction.
  dense.rho = hy * squared_residual(pr, dense.p, u) - dense.mu;
  return dense;
}

double largest(const std::vector<double>& x) {
  double value = 0;
  for (double v : x) value = std::max(value, std::fabs(v));
  return value;
}

// The tolerance is a fraction of the largest expected value, not of each knot's own, so knots near
// zero are not held to an impossible accuracy: 1e-8 with a peak of 1000 allows 1e-5 everywhere.
// The vector p must be at least as long as expected.
void expect_close(const std::vector<double>& p, const std::vector<double>& expected,
                  double relative, const std::string& what) {
  const double scale = largest(expected);
  for (std::size_t j = 0; j < expected.size(); ++j) {
    EXPECT_NEAR(p[j], expected[j], relative * scale) << what << " knot " << j;
  }
}

TEST(Ptimr, AgreesWithDenseNormalEquationsInEveryMode) {
  for (auto [fmin, fmax] : {std::pair{2, 2}, {1, 1}, {1, 2}}) {
    Problem pr = make_problem(80, 21, fmin, fmax);
    const std::string flags = std::to_string(fmin) + std::to_string(fmax);
    const double amax = alfa1(pr.aw, pr.m, pr.nu, pr.grid.dr, pr.c);
    PtimrWork work;
    std::vector<double> p(pr.nu);
    double rho = 0, mu = 0;
    // Mode 0 at 1000·AMAX, then new ALPHAs down the search grid.
    int mode = ptimr_full;
    // Only the first pass runs in mode 0 and fills work; the later ones take the transformed
    // matrix from it and change ALPHA alone. The ladder spans seven decades, from nearly all
    // stabiliser to nearly plain least squares.
    for (double alpha : {1000 * amax, amax, 0.01 * amax, 1e-4 * amax}) {
      ASSERT_EQ(ptimr(pr.aw, pr.u, pr.x1, pr.xn, pr.y1, pr.ym, pr.nu, pr.m, fmin, fmax, p, rho,
                      alpha, work, mode, pr.c, mu),
                ptimr_ok);
      const DenseSolution dense = dense_solve(pr, alpha, pr.u);
      expect_close(p, dense.p, 1e-8, "mode " + std::to_string(mode) + " flags " + flags);
      // Both parts are judged against their sum, because each is a difference of larger numbers
      // and may be tiny itself.
      EXPECT_NEAR(rho, dense.rho, 1e-8 * (dense.rho + dense.mu)) << flags;
      EXPECT_NEAR(mu, dense.mu, 1e-8 * (dense.rho + dense.mu)) << flags;
      mode = ptimr_new_alpha;
    }
    // New data on the same matrix (mode 3) equals a fresh transformation (mode 0).
    std::vector<double> u2 = pr.u;
    // Each datum changes by at most 10 %, and datum 0 not at all since sin(0) = 0.
    for (int i = 0; i < pr.m; ++i) u2[i] *= 1 + 0.1 * std::sin(i);
    std::vector<double> p3(pr.nu), p0(pr.nu);
    double rho3 = 0, mu3 = 0, rho0 = 0, mu0 = 0;
    // Here work still holds the state left by the smallest ALPHA of the loop, so this call also
    // shows that going back up to amax leaves no trace of it.
    ptimr(pr.aw, u2, pr.x1, pr.xn, pr.y1, pr.ym, pr.nu, pr.m, fmin, fmax, p3, rho3, amax, work,
          ptimr_new_data, pr.c, mu3);
    PtimrWork fresh;
    ptimr(pr.aw, u2, pr.x1, pr.xn, pr.y1, pr.ym, pr.nu, pr.m, fmin, fmax, p0, rho0, amax, fresh,
          ptimr_full, pr.c, mu0);
    // This bound is much tighter than the one against the dense solve, as both results come from
    // the same kind of transformation.
    expect_close(p3, p0, 1e-12, "mode 3 against mode 0");
    EXPECT_NEAR(rho3, rho0, 1e-10 * (rho0 + mu0));
    EXPECT_NEAR(mu3, mu0, 1e-10 * (rho0 + mu0));
    expect_close(p3, dense_solve(pr, amax, u2).p, 1e-8, "mode 3 against dense");
  }
}

TEST(Ptimr, ExactDataAtAlphaZeroReturnTheDistribution) {
  // Up to s = 1.5 the data carry about 28 Shannon channels, well above the 13 unknowns, so
  // the plain least-squares problem is well posed.
  Problem pr = make_problem(60, 15, end_fixed, end_fixed, 1.5);
  std::vector<double> p_true(pr.nu);
  // Half a sine wave that would reach zero one knot beyond either end, as fixed ends require. With
  // 13 unknowns the peak of 1000 falls on j = 6.
  for (int j = 0; j < pr.nu; ++j) p_true[j] = std::sin(3.14159 * (j + 1) / (pr.nu + 1)) * 1e3;
  // Replaces the scattered data of make_problem by the exact image of p_true; the matrix, its
  // weights and the ranges stay.
  pticr3(pr.aw, pr.m, pr.nu, p_true, pr.u);
  PtimrWork work;
  std::vector<double> p(pr.nu);
  double rho = 0, mu = 0;
  // This call is there to fill work; its solution at ALPHA 1 is overwritten by the next call,
  // which reuses the transformation at ALPHA 0.
  ptimr(pr.aw, pr.u, pr.x1, pr.xn, pr.y1, pr.ym, pr.nu, pr.m, end_fixed, end_fixed, p, rho, 1.0,
        work, ptimr_full, pr.c, mu);
  ptimr(pr.aw, pr.u, pr.x1, pr.xn, pr.y1, pr.ym, pr.nu, pr.m, end_fixed, end_fixed, p, rho, 0.0,
        work, ptimr_new_alpha, pr.c, mu);
  expect_close(p, p_true, 1e-6, "alpha 0");
  EXPECT_LT(mu, 1e-12 * pr.u[0] * pr.u[0]);
}

TEST(Ptimr, SquareSystemHasNoIncompatibilityAndTooFewDataAreRefused) {
  Problem pr = make_problem(19, 21, end_fixed, end_fixed);  // M = NU = 19
  ASSERT_EQ(pr.nu, pr.m);
  PtimrWork work;
  std::vector<double> p(pr.nu);
  // Starting mu at 1 makes the zero below proof that ptimr has set it.
  double rho = 0, mu = 1;
  ptimr(pr.aw, pr.u, pr.x1, pr.xn, pr.y1, pr.ym, pr.nu, pr.m, 2, 2, p, rho, 1e-3, work,
        ptimr_full, pr.c, mu);
  EXPECT_EQ(mu, 0.0);
  // The report goes both to the screen and to the given unit. With the console as that unit, the
  // line is expected twice.
  const std::string text = pelmo::testing::console_text_of(
      [&] { EXPECT_DOUBLE_EQ(report_inconsistency(mu, 0.29, pelmo::console_output_unit), 0.0); });
  EXPECT_EQ(text, "  The measure of inconsistency AN1 equals to    0.0000E+00\n"
                  "  The measure of inconsistency AN1 equals to    0.0000E+00\n");
  // The buffer p can be passed on as it is, since this problem has 19 unknowns too.
  Problem small = make_problem(10, 21, end_fixed, end_fixed);  // M = 10 < NU = 19
  EXPECT_EQ(ptimr(small.aw, small.u, small.x1, small.xn, small.y1, small.ym, small.nu, small.m,
                  2, 2, p, rho, 1.0, work, ptimr_full, small.c, mu),
            ptimr_too_few_data);
}

// The expected figures fit AN1 = sqrt(|mu| / span): sqrt(2/2) = 1 and sqrt(8/2) = 2. A value of
// exactly 1 still brings no warning.
TEST(Ptimr, InconsistencyWarningNeedsMoreThanOne) {
  const std::string one = pelmo::testing::console_text_of(
      [] { report_inconsistency(2.0, 2.0, pelmo::console_output_unit); });
  EXPECT_EQ(one, "  The measure of inconsistency AN1 equals to    0.1000E+01\n"
                 "  The measure of inconsistency AN1 equals to    0.1000E+01\n");
  // A negative mu counts by its magnitude. Both value lines come before both copies of the
  // warning.
  const std::string warning = pelmo::testing::console_text_of(
      [] { report_inconsistency(-8.0, 2.0, pelmo::console_output_unit); });
  const std::string block = "\n          Warning: using the chosen range in the real space \n"
                            "             it is not possible to fit the data set within the\n"
                            "             given error band. \n";
  EXPECT_EQ(warning, "  The measure of inconsistency AN1 equals to    0.2000E+01\n"
                     "  The measure of inconsistency AN1 equals to    0.2000E+01\n" + block + block);
}

TEST(Stabiliser, DiagonalsWeightsAndHighestAlpha) {
  std::vector<double> d(4), e(4);
  // With weight 10 an inner knot gets 1 + 2 · 10 = 21. A free end has only one neighbour and gets
  // 1 + 10 = 11, while a fixed end keeps 21 because the zero knot beyond it still counts as a
  // neighbour.
  ptimrc(4, 10, end_free, end_free, d, e);
  EXPECT_EQ(d, (std::vector<double>{11, 21, 21, 11}));
  EXPECT_EQ(e[0], -10);
  ptimrc(4, 10, end_fixed, end_fixed, d, e);
  EXPECT_EQ(d, (std::vector<double>{21, 21, 21, 21}));
  // The three values fit 1000 · rmax² with a ceiling of 1e10: 5000 would give 2.5e10 and is cut,
  // 50 gives 2.5e6.
  EXPECT_DOUBLE_EQ(stabiliser_weight(1000), 1e9);
  EXPECT_DOUBLE_EQ(stabiliser_weight(5000), 1e10);
  EXPECT_DOUBLE_EQ(stabiliser_weight(50), 2.5e6);
  // Two columns of squared norms 4 and 9: dr²·13/(2·C).
  const std::vector<double> aw = {2, 0, 0, 3};
  EXPECT_DOUBLE_EQ(alfa1(aw, 2, 2, 0.5, 10), 0.25 * 13 / 20);
  // The formula would give 1e6 · 2e40 / 2e-3 = 1e49 here, so the expected 1e25 is an upper bound
  // at work.
  const std::vector<double> huge = {1e20, 0, 0, 1e20};
  EXPECT_DOUBLE_EQ(alfa1(huge, 2, 2, 1e3, 1e-3), 1e25);
  const std::string text = pelmo::testing::console_text_of([&] {
    // For this dr the formula of alfa1 yields 1e-20 · 13/20 = 6.5e-21, so the result is a lower
    // bound, not the formula. Unlike the inconsistency report, this line is printed once even with
    // the console as the unit.
    EXPECT_DOUBLE_EQ(highest_alpha(aw, 2, 2, 1e-10, 10, pelmo::console_output_unit), 1e-15);
  });
  EXPECT_EQ(text, "\n          Highest ALPHA is found to be   0.1000E-14\n\n");
}

TEST(DataWeights, RunsWeightedByTheirOwnMeanStep) {
  // Run 1 equidistant (step 0.1), run 2 of step 0.5 with one uneven point.
  const std::vector<double> s = {0.1, 0.2, 0.3, 1.0, 1.5, 2.5};
  const std::vector<double> sigma = {1, 2, 1, 1, 1, 4};
  const std::vector<double> w = data_weights(s, sigma, 3, 6);
  EXPECT_NEAR(w[0], std::sqrt(0.5), 1e-12);  // (s2 - s1)/(2·h)
  EXPECT_NEAR(w[1], 0.5, 1e-12);             // (s3 - s1)/(2·h) = 1, over σ = 2
  EXPECT_NEAR(w[2], std::sqrt(0.5), 1e-12);
  // The mean step of run 2 is (2.5 - 1.0)/2. Its first and last points have one neighbour each, so
  // they count half a single gap, 0.5 and 1.0, while the middle one counts half of 2.5 - 1.0. Each
  // root is then divided by sigma, which is 4 only at the last point.
  const double h2 = 0.75;
  EXPECT_NEAR(w[3], std::sqrt(0.5 / (2 * h2)), 1e-12);
  EXPECT_NEAR(w[4], std::sqrt(1.5 / (2 * h2)), 1e-12);
  EXPECT_NEAR(w[5], std::sqrt(1.0 / (2 * h2)) / 4, 1e-12);
  // The gap from 0.3 to 1.0 between the runs is not counted. With n1 equal to n there is a single
  // run and the span is 2.5 - 0.1.
  EXPECT_NEAR(data_span(s, 3, 6), 0.2 + 1.5, 1e-12);
  EXPECT_NEAR(data_span(s, 6, 6), 2.4, 1e-12);
}

TEST(Clsq, SecondRunScaledByFactorGivesItsInverse) {
  // One curve from a known distribution, split into two overlapping runs; run 2 times f. The
  // runs reach s·Dmax = 72 for 9 unknowns, so the few singular values clsq keeps hold all.
  const int n1 = 40, n = 80;
  RealSpaceGrid grid = make_grid(11, 0, 60, end_fixed, end_fixed);
  const int nu = grid.unknowns();
  std::vector<double> s(n);
  // Run 1 ends at 0.4975 and run 2 starts at 0.4, which gives the overlap.
  for (int i = 0; i < n1; ++i) s[i] = 0.01 + 0.0125 * i;
  for (int i = n1; i < n; ++i) s[i] = 0.4 + 0.02 * (i - n1);
  KernelTable table;
  fill_kernel_table(table, job_monodisperse, 0, s.back() * 60);
  std::vector<double> a(static_cast<std::size_t>(n) * nu);
  const std::vector<double> r = grid.unknown_knots();
  pelmo::testing::console_text_of([&] {
    // Each call fills the rows of one run, the last number before the table choosing which.
    // Without the second call the rows from n1 on would stay zero.
    pticrk(a, r, s, nu, n, 0, n1, 1, table, grid);
    pticrk(a, r, s, nu, n, 0, n1, 2, table, grid);
  });
  std::vector<double> p(nu), intensity(n), sigma(n);
  // This distribution vanishes at 0 and at 60, in line with the fixed ends of the grid.
  for (int j = 0; j < nu; ++j) p[j] = r[j] * r[j] * (60 - r[j]);
  pticr3(a, n, nu, p, intensity);
  for (double f : {2.5, 0.1}) {
    std::vector<double> scaled = intensity;
    for (int i = 0; i < n; ++i) {
      if (i >= n1) scaled[i] *= f;
      // The share of the first intensity keeps sigma above zero where the curve comes close to
      // zero. Point 0 lies in run 1, so this floor does not change with f.
      sigma[i] = 0.01 * std::fabs(scaled[i]) + 1e-3 * std::fabs(scaled[0]);
    }
    EXPECT_NEAR(clsq(n1, n, s, scaled, sigma, a, nu), 1 / f, 1e-6 / f) << f;
  }
  // The dialogue: the coefficient found is the default of COEF; an answer replaces it, and the
  // value taken scales run 2.
  for (const std::string answer : {"", "3"}) {
    std::vector<double> scaled = intensity, errors(n);
    for (int i = 0; i < n; ++i) {
      if (i >= n1) scaled[i] *= 2.5;
      errors[i] = 0.01 * std::fabs(scaled[i]) + 1e-3 * std::fabs(scaled[0]);
    }
    const std::vector<double> before = scaled, errors_before = errors;
    ParameterTable table;
    // An empty answer sends a bare newline, which accepts the default offered in the prompt.
    std::istringstream in(answer + "\n");
    std::ostringstream out;
    double taken = 0;
    {
      pelmo::ConsoleRedirect redirect(in, out);
      taken = join_second_run(table, n1, n, s, scaled, errors, a, nu, pelmo::console_output_unit);
    }
    // The inverse of 2.5 is 0.4; the typed 3 wins over it.
    const double expected = answer.empty() ? 0.4 : 3.0;
    EXPECT_NEAR(taken, expected, 1e-6);
    // Values and errors of run 2 take the same factor, so their relative errors stay as they were,
    // and run 1 is left alone.
    EXPECT_DOUBLE_EQ(scaled[n1 + 3], before[n1 + 3] * taken);
    EXPECT_DOUBLE_EQ(errors[n - 1], errors_before[n - 1] * taken);
    EXPECT_DOUBLE_EQ(scaled[3], before[3]);
    const std::string found = " Coefficient for the second run is found to be 0.400E+00\n";
    const std::string value = answer.empty() ? " 0.400E+00" : " 0.300E+01";
    const std::string taken_line = "\n The value  " + value + "  is taken\n\n";
    EXPECT_EQ(out.str(), " Evaluating scaling coefficient. Please wait ... \n" + found + found +
                             " Coefficient for the second run        [   0.4000    ] : " + taken_line +
                             taken_line);
  }
  std::vector<double> empty_second = intensity;
  // A second run of zeros has no scale to determine, and clsq then answers exactly 1. The sigma
  // used here is left from the last factor above and is still positive.
  std::fill(empty_second.begin() + n1, empty_second.end(), 0.0);
  EXPECT_EQ(clsq(n1, n, s, empty_second, sigma, a, nu), 1.0);
}

}  // namespace
