// The bounded least-squares solver against its edge cases, the Kuhn-Tucker conditions, a brute
// force over all active sets for small problems and the unconstrained solution inside the box;
// also the Householder solver and the unrolled dot product it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "num/bounded_least_squares.hpp"
#include "num/dot_product.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// A problem and the work arrays of one call.
struct Bvls {
  int m, n;
  std::vector<double> a, b, bl, bu;
  std::vector<double> x, w, act, zz;
  std::vector<int> istate;
  int loopa = -1, ifail = 99;
  std::string printed;

  Bvls(int m_, int n_, std::vector<double> a_, std::vector<double> b_, std::vector<double> bl_,
       std::vector<double> bu_)
      : m(m_), n(n_), a(std::move(a_)), b(std::move(b_)), bl(std::move(bl_)), bu(std::move(bu_)),
        x(n), w(n), act(m * (std::min(m, n) + 2)), zz(m), istate(n + 1) {}

  void run(int key = 0) {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    f04bvlls(key, m, m, n, a.data(), b.data(), bl.data(), bu.data(), x.data(), w.data(),
             act.data(), zz.data(), istate.data(), loopa, ifail);
    printed = out.str();
  }
  double misfit_at(const std::vector<double>& v) const {
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      double r = -b[i];
      for (int j = 0; j < n; ++j) r += a[i + j * m] * v[j];
      sum += r * r;
    }
    return std::sqrt(sum);
  }
  // A^T (b - A v), the negative gradient.
  std::vector<double> negative_gradient(const std::vector<double>& v) const {
    std::vector<double> g(n, 0.0);
    for (int i = 0; i < m; ++i) {
      double r = b[i];
      for (int j = 0; j < n; ++j) r -= a[i + j * m] * v[j];
      for (int j = 0; j < n; ++j) g[j] += a[i + j * m] * r;
    }
    return g;
  }
};

// Solves the normal equations of the free columns by Gaussian elimination (independent of the
// solver under test); false when they are singular.
bool solve_free(const Bvls& p, const std::vector<int>& state, std::vector<double>& v) {
  std::vector<int> free;
  for (int j = 0; j < p.n; ++j) {
    if (state[j] == 0) v[j] = p.bl[j];
    else if (state[j] == 1) v[j] = p.bu[j];
    else free.push_back(j);
  }
  const int k = static_cast<int>(free.size());
  std::vector<double> rhs(p.m);
  for (int i = 0; i < p.m; ++i) {
    rhs[i] = p.b[i];
    for (int j = 0; j < p.n; ++j)
      if (state[j] != 2) rhs[i] -= p.a[i + j * p.m] * v[j];
  }
  std::vector<double> nm(k * (k + 1), 0.0);
  for (int r = 0; r < k; ++r) {
    for (int c = 0; c < k; ++c)
      for (int i = 0; i < p.m; ++i)
        nm[r * (k + 1) + c] += p.a[i + free[r] * p.m] * p.a[i + free[c] * p.m];
    for (int i = 0; i < p.m; ++i) nm[r * (k + 1) + k] += p.a[i + free[r] * p.m] * rhs[i];
  }
  for (int c = 0; c < k; ++c) {
    int pivot = c;
    for (int r = c + 1; r < k; ++r)
      if (std::abs(nm[r * (k + 1) + c]) > std::abs(nm[pivot * (k + 1) + c])) pivot = r;
    if (std::abs(nm[pivot * (k + 1) + c]) < 1e-12) return false;
    for (int q = 0; q <= k; ++q) std::swap(nm[c * (k + 1) + q], nm[pivot * (k + 1) + q]);
    for (int r = 0; r < k; ++r) {
      if (r == c) continue;
      const double f = nm[r * (k + 1) + c] / nm[c * (k + 1) + c];
      for (int q = 0; q <= k; ++q) nm[r * (k + 1) + q] -= f * nm[c * (k + 1) + q];
    }
  }
  for (int r = 0; r < k; ++r) v[free[r]] = nm[r * (k + 1) + k] / nm[r * (k + 1) + r];
  return true;
}

// The best feasible point over all 3^n assignments of lower bound, upper bound or free.
std::vector<double> brute_force(const Bvls& p) {
  std::vector<double> best;
  double best_misfit = INFINITY;
  int count = 1;
  for (int j = 0; j < p.n; ++j) count *= 3;
  for (int code = 0; code < count; ++code) {
    std::vector<int> state(p.n);
    for (int j = 0, c = code; j < p.n; ++j, c /= 3) state[j] = c % 3;
    std::vector<double> v(p.n);
    if (!solve_free(p, state, v)) continue;
    bool feasible = true;
    for (int j = 0; j < p.n; ++j)
      feasible = feasible && v[j] >= p.bl[j] - 1e-12 && v[j] <= p.bu[j] + 1e-12;
    if (feasible && p.misfit_at(v) < best_misfit) {
      best_misfit = p.misfit_at(v);
      best = v;
    }
  }
  return best;
}

TEST(BoundedLeastSquares, EdgeCases) {
  struct Row {
    int m, n;
    std::vector<double> a, b, bl, bu;
    int ifail;
    const char* message;
  };
  const std::vector<Row> rows = {
      // all bounds equal: refused before any pass
      {2, 2, {1, 0, 0, 1}, {1, 1}, {0, 1}, {0, 1}, bvls_no_free_variables,
       " F04BVLLS -E- No free variables - check input bounds.\n"},
      {2, 2, {1, 0, 0, 1}, {1, 1}, {0, 2}, {1, 1}, bvls_inconsistent_bounds,
       " F04BVLLS -E- Inconsistent bounds on X.\n"},
      {0, 2, {}, {}, {0, 0}, {1, 1}, bvls_bad_dimensions, " F04BVLLS -E- Check dimensions.\n"},
      // m < n: two free variables fit b up to rounding, which leaves a gradient that asks
      // for the third to be freed as well
      {2, 3, {0.4, 0.5, 0.6, 0.4, 0.2, 0.9}, {2.0 / 7, 8.0 / 7}, {0, 0, 0}, {100, 100, 100},
       bvls_too_many_free,
       " F04BVLLS -E- Too many free variables.\n"},
      // b = 0 with lower bounds 0: solved at once at the lower bounds
      {2, 2, {1, 2, 3, 4}, {0, 0}, {0, 0}, {1, 1}, bvls_solved, ""},
  };
  for (const Row& row : rows) {
    Bvls p(row.m, row.n, row.a, row.b, row.bl, row.bu);
    if (row.m == 0) p.act.resize(8), p.zz.resize(1);
    p.run();
    EXPECT_EQ(p.ifail, row.ifail) << row.message;
    EXPECT_EQ(p.printed, row.message);
    if (row.ifail == bvls_solved) {
      EXPECT_EQ(p.x, std::vector<double>(row.n, 0.0));
      EXPECT_EQ(p.w[0], 0.0);
      EXPECT_EQ(p.loopa, 1);
    }
  }
}

TEST(BoundedLeastSquares, WarmStartWithTooManyFree) {
  Bvls p(2, 3, {1, 0, 0, 1, 1, 1}, {1, 1}, {0, 0, 0}, {1, 1, 1});
  p.istate = {1, 2, 3, 0};  // nothing bound: three free variables for two rows
  p.run(1);
  EXPECT_EQ(p.ifail, bvls_too_many_active_at_start);
  EXPECT_EQ(p.printed, " F04BVLLS -E- Too many active variables in starting solution!\n");
}

TEST(BoundedLeastSquares, InteriorOptimumIsUnconstrained) {
  // A x = b exactly for x = (0.25, -0.5, 0.75) inside the box; a fourth row adds a residual.
  const std::vector<double> a = {2, 1, 0, 1, 1, 3, 1, 0, 0, 1, 4, 1};
  const std::vector<double> truth = {0.25, -0.5, 0.75};
  std::vector<double> b(4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) b[i] += a[i + 4 * j] * truth[j];
  b[3] += 0.1;
  Bvls p(4, 3, a, b, {-1, -1, -1}, {1, 1, 1});
  p.run();
  ASSERT_EQ(p.ifail, bvls_solved);
  std::vector<double> unconstrained(3);
  ASSERT_TRUE(solve_free(p, {2, 2, 2}, unconstrained));
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.x[j], unconstrained[j], 1e-12);
  EXPECT_EQ(p.istate[3], 0);  // every variable free
  EXPECT_NEAR(p.w[0], p.misfit_at(p.x), 1e-12);
}

TEST(BoundedLeastSquares, KuhnTuckerAndBruteForce) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 4;
    const int m = n + trial % 3;
    std::vector<double> a(m * n), b(m), bl(n), bu(n);
    for (double& v : a) v = uniform(random);
    for (double& v : b) v = 3.0 * uniform(random);
    for (int j = 0; j < n; ++j) {
      bl[j] = 0.5 * uniform(random) - 0.5;
      bu[j] = bl[j] + 0.2 + std::abs(uniform(random));
    }
    Bvls p(m, n, a, b, bl, bu);
    p.run();
    ASSERT_EQ(p.ifail, bvls_solved) << "trial " << trial;
    const std::vector<double> g = p.negative_gradient(p.x);
    for (int j = 0; j < n; ++j) {
      const double scale = 1e-9;
      // free: zero gradient; at a bound: only a step out of the box would lower the misfit
      if (p.x[j] > bl[j] && p.x[j] < bu[j]) {
        EXPECT_NEAR(g[j], 0.0, scale) << trial;
      } else if (p.x[j] == bl[j]) {
        EXPECT_LE(g[j], scale) << trial;
      } else {
        EXPECT_EQ(p.x[j], bu[j]) << trial;
        EXPECT_GE(g[j], -scale) << trial;
      }
    }
    const std::vector<double> best = brute_force(p);
    ASSERT_EQ(best.size(), static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) EXPECT_NEAR(p.x[j], best[j], 1e-9) << "trial " << trial;
    EXPECT_NEAR(p.w[0], p.misfit_at(p.x), 1e-12);
  }
}

TEST(BoundedLeastSquares, WarmStartFromTheSolution) {
  // The active sets of a solution, passed back with key != 0, give the same solution at once.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    const int m = 6, n = 4;
    std::vector<double> a(m * n), b(m);
    for (double& v : a) v = uniform(random);
    for (double& v : b) v = 3.0 * uniform(random);
    Bvls cold(m, n, a, b, {-0.3, -0.3, -0.3, -0.3}, {0.3, 0.3, 0.3, 0.3});
    cold.run();
    ASSERT_EQ(cold.ifail, bvls_solved);
    Bvls warm = cold;
    warm.run(1);
    ASSERT_EQ(warm.ifail, bvls_solved);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(warm.x[j], cold.x[j], 1e-12) << trial;
    EXPECT_LE(warm.loopa, 2) << trial;
  }
}

TEST(HouseholderSolver, StatusesAndSolution) {
  // Overdetermined fit of a line through (0, 1), (1, 3), (2, 5.5): normal equations give
  // slope 2.25, intercept 0.9166..., residuals (0.0833, -0.1667, 0.0833).
  std::vector<double> a = {1, 1, 1, 0, 1, 2}, b = {1, 3, 5.5}, x(2);
  double resq = 0.0;
  int ifail = 5;
  f04qr(3, 3, 2, a.data(), b.data(), x.data(), resq, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_NEAR(x[0], 11.0 / 12.0, 1e-14);
  EXPECT_NEAR(x[1], 2.25, 1e-14);
  EXPECT_NEAR(resq, 1.0 / 144 + 4.0 / 144 + 1.0 / 144, 1e-14);
  std::vector<double> wide = {1, 2, 3, 4, 5, 6};
  f04qr(2, 2, 3, wide.data(), b.data(), x.data(), resq, ifail);
  EXPECT_EQ(resq, -2.0);
  EXPECT_EQ(ifail, -2);
  std::vector<double> zero_column = {1, 2, 0, 0};
  f04qr(2, 2, 2, zero_column.data(), b.data(), x.data(), resq, ifail);
  EXPECT_EQ(resq, -1.0);
  EXPECT_EQ(ifail, -1);
}

TEST(DotProduct, UnrolledSums) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7}, y = {1, 1, 1, 1, 1, 1, 2};
  struct Row {
    int n;
    double expected;
  };
  for (const Row& row : std::vector<Row>{{0, 0.0}, {-3, 0.0}, {1, 1.0}, {5, 15.0}, {7, 35.0}})
    EXPECT_EQ(f01dot1(x.data(), y.data(), row.n), row.expected) << row.n;
  // The remainder (one product) goes first, then the block left to right: 1 + 1 is lost
  // against 1e17, so the sum is 2, where a pairwise order would give 4.
  const std::vector<double> big = {1, 1, 1e17, -1e17, 1, 1}, ones(6, 1.0);
  EXPECT_EQ(f01dot1(big.data(), ones.data(), 6), 2.0);
}

}  // namespace
}  // namespace pelmo
