// Curve conditioning and resampling: sortmer's modes and merge rule, joipts' group sizes and
// message, chicmp, the smoother on exact cubics, errest's windows, its estimate on a curve
// with random noise and its 3 % fallback, and regrid/respline against exact polynomials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "num/random.hpp"
#include "num/sorting.hpp"
#include "sasdata/curve_conditioning.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// Console text written while f runs.
template <typename F>
std::string console_of(F f) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect console(in, out);
  f();
  return out.str();
}

TEST(Sortmer, ModesAndMerge) {
  struct Row {
    const char* what;
    std::vector<double> s, i, sigma;
    int columns, mode;
    std::vector<double> s_out, i_out, sigma_out;
    int status;
    std::string console;
  };
  const Row rows[] = {
      {"mode 1 sorts all three", {3, 1, 2}, {30, 10, 20}, {0.3, 0.1, 0.2}, 3, 1, {1, 2, 3},
       {10, 20, 30}, {0.1, 0.2, 0.3}, 0, ""},
      {"two columns leave σ alone", {3, 1, 2}, {30, 10, 20}, {7, 8, 9}, 2, 1, {1, 2, 3},
       {10, 20, 30}, {7, 8, 9}, 0, ""},
      {"mode 2 merges two equal s", {2, 1, 1}, {5, 1, 3}, {1, 3, 4}, 3, 2, {1, 2}, {2, 5},
       {2.5, 1}, 0, ""},  // sqrt(3² + 4²)/2
      {"mode 0 changes nothing", {3, 1}, {1, 2}, {1, 1}, 3, 0, {3, 1}, {1, 2}, {1, 1}, 99, ""},
      {"mode 3 changes nothing", {3, 1}, {1, 2}, {1, 1}, 3, 3, {3, 1}, {1, 2}, {1, 1}, 99, ""},
      {"no columns", {3, 1}, {1, 2}, {1, 1}, 0, 1, {3, 1}, {1, 2}, {1, 1}, -4,
       " SORTMER --E- Zero number of output data columns\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<double> s = row.s, i = row.i, sigma = row.sigma;
    int n = static_cast<int>(s.size()), status = 99;
    const std::string text = console_of(
        [&] { sortmer(s, i, sigma, n, row.columns, 1.0e-4, row.mode, status); });
    ASSERT_EQ(n, static_cast<int>(row.s_out.size()));
    s.resize(n);
    i.resize(n);
    sigma.resize(n);
    EXPECT_EQ(s, row.s_out);
    EXPECT_EQ(i, row.i_out);
    EXPECT_EQ(sigma, row.sigma_out);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(text, row.console);
  }
  // Mode 0 with n = 0 is untouched too; mode 1 with n = 0 is refused.
  std::vector<double> none(1);
  int n = 0, status = 99;
  sortmer(none, none, none, n, 3, 1e-4, 0, status);
  EXPECT_EQ(status, 99);
  const std::string text = console_of([&] { sortmer(none, none, none, n, 3, 1e-4, 1, status); });
  EXPECT_EQ(status, sortmer_no_lines);
  EXPECT_EQ(text, " SORTMER --E- Zero number of output data lines\n");
  // Points closer than tol·span merge; the group is measured from its first point.
  std::vector<double> s{1.0, 1.00005, 1.0001, 2.0}, i{1, 2, 3, 4}, sigma{0, 0, 0, 0};
  n = 4;
  sortmer(s, i, sigma, n, 2, 1.0e-4, 2, status);
  ASSERT_EQ(n, 3);  // threshold 1e-4: 1 and 1.00005 merge, 1.0001 stays
  EXPECT_DOUBLE_EQ(s[0], 1.000025);
  EXPECT_EQ(i[0], 1.5);
  EXPECT_EQ(s[1], 1.0001);
}

// Values near the largest double merge into finite means: a sum of intensities or of squared
// errors that overflows is not the answer (a fuzzed curve with σ = 1e303 gave σ = inf).
TEST(Sortmer, MergesHugeValuesWithoutOverflow) {
  std::vector<double> s{1.5e308, 1.5e308}, i{1.7e308, 1.7e308}, sigma{1e303, 1e303};
  int n = 2, status = 99;
  sortmer(s, i, sigma, n, 3, 1.0e-4, 2, status);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s[0], 1.5e308);
  EXPECT_EQ(i[0], 1.7e308);
  EXPECT_DOUBLE_EQ(sigma[0], 1e303 / std::sqrt(2.0));  // sqrt(2σ²)/2
  // Within range the error is the plain sqrt(Σσ²)/m, as in the table above.
  std::vector<double> s2{1, 1, 1}, i2{1, 2, 3}, e2{1e150, 1e150, 1e150};
  n = 3;
  sortmer(s2, i2, e2, n, 3, 1.0e-4, 2, status);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(i2[0], 2);
  EXPECT_DOUBLE_EQ(e2[0], 1e150 / std::sqrt(3.0));
}

// Ascending curves skip the heap sort: every kind of order gives what the heap sort gives,
// bit for bit, companions included (ties are where the sort may exchange them).
TEST(Sortmer, OrderedInputAsTheHeapSortLeavesIt) {
  struct Row {
    const char* what;
    std::vector<double> s;
  };
  const Row rows[] = {
      {"strictly ascending", {0.01, 0.02, 0.03, 0.05, 0.08, 0.13}},
      {"ascending with ties", {0.01, 0.02, 0.02, 0.02, 0.05, 0.05, 0.08}},
      {"one pair swapped", {0.01, 0.03, 0.02, 0.05, 0.08}},
      {"descending", {0.5, 0.4, 0.3, 0.2, 0.1}},
      {"minus and plus zero", {-0.0, 0.0, 0.1, 0.2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t count = row.s.size();
    std::vector<double> i(count), sigma(count);
    for (std::size_t k = 0; k < count; ++k) {
      i[k] = 100.0 + static_cast<double>(k);
      sigma[k] = 0.5 + static_cast<double>(k);
    }
    std::vector<double> heap_s = row.s, heap_i = i, heap_sigma = sigma;
    sort3(heap_s, heap_i, heap_sigma);
    std::vector<double> s = row.s;
    int n = static_cast<int>(count), status = 99;
    sortmer(s, i, sigma, n, 3, 1.0e-4, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s, heap_s);
    EXPECT_EQ(i, heap_i);
    EXPECT_EQ(sigma, heap_sigma);
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(std::signbit(s[k]), std::signbit(heap_s[k]));
  }
}

TEST(Joipts, GroupSizes) {
  struct Row { int n, nmax, nout; std::string console; };
  const Row rows[] = {
      {100, 50, 50, "    2 successive data points joined\n"},
      {101, 50, 34, "    3 successive data points joined\n"},
      {50, 50, 50, ""},
  };
  for (const Row& row : rows) {
    std::vector<double> s(row.n), i(row.n), sigma(row.n, 2.0), so(row.n), io(row.n),
        sigma_o(row.n);
    for (int k = 0; k < row.n; ++k) s[k] = i[k] = k + 1;
    int nout = 0;
    const std::string text =
        console_of([&] { joipts(row.n, s, i, sigma, row.nmax, nout, so, io, sigma_o); });
    EXPECT_EQ(nout, row.nout);
    EXPECT_EQ(text, row.console);
    const int b = (row.n - 1) / row.nmax + 1;
    EXPECT_DOUBLE_EQ(so[0], (b + 1) / 2.0);            // mean of 1..b
    EXPECT_DOUBLE_EQ(sigma_o[0], 2.0 * std::sqrt(b) / b);
    EXPECT_EQ(so[nout - 1], io[nout - 1]);
  }
}

// Joining shares the merge's means: groups of values near the largest double stay finite.
TEST(Joipts, HugeValuesJoinWithoutOverflow) {
  std::vector<double> s{1.5e308, 1.5e308, 1, 3}, i{1.7e308, 1.7e308, 2, 4},
      sigma{1e303, 1e303, 3, 4}, so(4), io(4), sigma_o(4);
  int nout = 0;
  console_of([&] { joipts(4, s, i, sigma, 2, nout, so, io, sigma_o); });
  ASSERT_EQ(nout, 2);
  EXPECT_EQ(so[0], 1.5e308);
  EXPECT_EQ(io[0], 1.7e308);
  EXPECT_DOUBLE_EQ(sigma_o[0], 1e303 / std::sqrt(2.0));
  EXPECT_EQ(so[1], 2.0);
  EXPECT_EQ(io[1], 3.0);
  EXPECT_EQ(sigma_o[1], 2.5);  // sqrt(9 + 16)/2
}

TEST(Chicmp, ChiAndProbability) {
  std::vector<double> y1{1, 2, 3, 4}, y2{2, 2, 3, 6}, s1{1, 1, 0, 1}, s2{0, 0, 0, 1};
  double chi = 0, p = 0;
  chicmp(4, y1, s1, y2, s2, chi, p);
  // Three points count: χ² = 1 + 0 + 4/2 = 3, χ = sqrt(3/2), and the probability is
  // Q(3/2, 3/2) = erfc(sqrt x) + 2 sqrt(x/π) exp(−x) at x = 3/2.
  EXPECT_DOUBLE_EQ(chi, std::sqrt(1.5));
  const double x = 1.5;
  EXPECT_NEAR(p, std::erfc(std::sqrt(x)) + 2 * std::sqrt(x / 3.141592653589793) * std::exp(-x),
              1e-10);
  std::vector<double> zero(4, 0.0);
  chicmp(4, y1, zero, y2, zero, chi, p);
  EXPECT_EQ(chi, -1);
  EXPECT_EQ(p, -1);
}

TEST(Smoerr, ExactOnCubicsAndRefusesShortCurves) {
  const int n = 30;
  std::vector<double> x(n), y(n), ones(n, 1.0), ys(n), es(n);
  for (int k = 0; k < n; ++k) {
    x[k] = 0.1 * k + 0.01 * k * k;
    y[k] = 2 - x[k] + 0.5 * x[k] * x[k] * x[k];
  }
  for (int k : {2, 5, 14}) {
    ASSERT_TRUE(smoerr(n, k, x, y, ones, ys, es));
    for (int j = 0; j < n; ++j) EXPECT_NEAR(ys[j], y[j], 1e-10) << "k " << k << " point " << j;
    EXPECT_GT(es[n / 2], 0);
  }
  EXPECT_FALSE(smoerr(n, 15, x, y, ones, ys, es));  // 31 points needed
  EXPECT_EQ(ys, y);
}

TEST(Errest, WindowsEstimateAndFallback) {
  EXPECT_EQ(errest_windows(100).k1, 10);
  EXPECT_EQ(errest_windows(100).k2, 5);
  EXPECT_EQ(errest_windows(5).k1, 1);
  EXPECT_EQ(errest_windows(5).k2, 2);
  EXPECT_EQ(errest_windows(10000).k1, 51);
  const int n = 100;
  std::vector<double> s(n), smooth(n), noisy(n), alternating(n), sigma(n);
  std::int32_t state = -7;
  for (int k = 0; k < n; ++k) {
    s[k] = 0.002 * (k + 1);
    smooth[k] = 1000 * std::exp(-s[k] * s[k] * 900 / 3);
    // 1 % uniform noise: a standard deviation of 0.01/sqrt(3) relative to I.
    noisy[k] = smooth[k] * (1 + 0.02 * (ran1(state) - 0.5));
    alternating[k] = smooth[k] * (k % 2 ? 1.05 : 0.95);
  }
  std::string text;
  double g = 0;
  text = console_of([&] { g = errest(n, s, noisy, sigma); });
  EXPECT_EQ(text, " ERREST ----- Errors estimated by polynimial smoothing\n");
  // The smoothed |residual| is the mean absolute deviation, half the 1 % half-width.
  EXPECT_GT(g, 0.1 * 0.005 * 0.005);
  EXPECT_LT(g, 4.0 * 0.005 * 0.005);
  text = console_of([&] { g = errest(n, s, alternating, sigma); });
  EXPECT_EQ(g, errest_fallback);
  EXPECT_EQ(text, "");
  for (int k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(sigma[k], 0.03 * alternating[k]);
  // Four points are too few for the windows: the 3 % errors.
  EXPECT_EQ(errest(4, s, smooth, sigma), errest_fallback);
  EXPECT_DOUBLE_EQ(sigma[3], 0.03 * smooth[3]);
}

TEST(Resampling, LinearAndSplineAgainstPolynomials) {
  const int n = 11;
  std::vector<double> x(n), line(n), square(n);
  for (int k = 0; k < n; ++k) {
    x[k] = k;  // span 10: the margin is 0.1
    line[k] = 3 - 2 * x[k];
    square[k] = 1 + x[k] * x[k];
  }
  const std::vector<double> xn{-0.05, 0.0, 2.5, 7.25, 10.05, 10.2, 12.0, -1};
  std::vector<double> yn(xn.size());
  std::string text = console_of([&] { regrid(n, x, line, 8, xn, yn); });
  EXPECT_EQ(text, " REGRID ---W- Out of abscissa range.\n");  // once for three points
  const std::vector<double> expected_line{3.1, 3, -2, -11.5, -17.1, 0, 0, 0};
  for (std::size_t k = 0; k < xn.size(); ++k) EXPECT_NEAR(yn[k], expected_line[k], 1e-12);
  text = console_of([&] { respline(n, x, square, 8, xn, yn); });
  EXPECT_EQ(text, " RESPLINE --W- Out of abscissa range.\n");
  // The clamped spline with exact end slopes reproduces a quadratic.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(yn[k], 1 + xn[k] * xn[k], 1e-10);
  EXPECT_EQ(yn[5], 0);
  std::vector<double> many(501);
  for (int k = 0; k < 501; ++k) many[k] = k;
  EXPECT_THROW(respline(501, many, many, 1, many, yn), Failure);
}

}  // namespace
}  // namespace pelmo
