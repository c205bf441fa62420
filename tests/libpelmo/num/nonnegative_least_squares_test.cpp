// f04nnls1: the edge cases of its interface, and 200 random systems up to 300 x 20 against
// scipy.optimize.nnls (run by /usr/bin/python3) and against f04bvlls with bounds [0, inf).
#include "num/nonnegative_least_squares.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "num/bounded_least_squares.hpp"
#include "subprocess.hpp"  // for run_process
#include "sys/format.hpp"

namespace pelmo {
namespace {

// One system with its solution; a and b are the caller's copies (the routine overwrites them).
struct System {
  int m = 0, n = 0;
  std::vector<double> a, b;  // a column-major, leading dimension m
};

struct Solution {
  std::vector<double> x, w;
  std::vector<int> index;
  double rnorm = -1;
  int p = -1, code = 99;
  std::string screen;
};

Solution solve(const System& sys, int mda = 0) {
  if (mda == 0) mda = sys.m;
  std::vector<double> a(static_cast<std::size_t>(std::max(mda, sys.m)) * sys.n);
  for (int j = 0; j < sys.n; ++j)
    for (int i = 0; i < sys.m; ++i) a[i + j * static_cast<std::size_t>(mda)] = sys.a[i + j * sys.m];
  std::vector<double> b = sys.b, zz(sys.m);
  Solution s;
  s.x.assign(sys.n, -7.0);
  s.w.assign(sys.n, 0.0);
  s.index.assign(sys.n, 0);
  s.screen = testing::console_text_of([&] {
    f04nnls1(a.data(), mda, sys.m, sys.n, b.data(), s.x.data(), s.rnorm, s.index.data(), s.p,
             s.w.data(), zz.data(), s.code);
  });
  return s;
}

double residual_norm(const System& sys, const std::vector<double>& x) {
  double sum = 0;
  for (int i = 0; i < sys.m; ++i) {
    double r = -sys.b[i];
    for (int j = 0; j < sys.n; ++j) r += sys.a[i + j * sys.m] * x[j];
    sum += r * r;
  }
  return std::sqrt(sum);
}

TEST(Nnls, EdgeCases) {
  // M = N = 1: A = (2), b = (4) gives x = 2 exactly.
  Solution one = solve({1, 1, {2.0}, {4.0}});
  EXPECT_EQ(one.code, nnls_solved);
  EXPECT_DOUBLE_EQ(one.x[0], 2.0);
  EXPECT_EQ(one.p, 1);
  EXPECT_EQ(one.rnorm, 0.0);
  // b with a negative projection on every column: x = 0, P = 0, RNORM = ||b|| = 5.
  Solution negative = solve({3, 2, {1, 0, 0, 0, 1, 0}, {-3, -4, 0}});
  EXPECT_EQ(negative.p, 0);
  EXPECT_EQ(negative.x, (std::vector<double>{0, 0}));
  EXPECT_DOUBLE_EQ(negative.rnorm, 5.0);
  EXPECT_LE(negative.w[0], 0.0);
  EXPECT_LE(negative.w[1], 0.0);
  // An exact non-negative combination 2 c1 + 0.5 c3 of a full-rank A comes back.
  const System exact{4, 3, {1, 2, 0, 1, 0, 1, 3, 1, 2, 0, 1, 5}, {}};
  System with_b = exact;
  with_b.b = {2 * 1 + 0.5 * 2, 2 * 2 + 0.5 * 0, 2 * 0 + 0.5 * 1, 2 * 1 + 0.5 * 5};
  Solution combination = solve(with_b);
  EXPECT_NEAR(combination.x[0], 2.0, 1e-14);
  EXPECT_NEAR(combination.x[1], 0.0, 1e-14);
  EXPECT_NEAR(combination.x[2], 0.5, 1e-14);
  EXPECT_LT(combination.rnorm, 1e-14);
  // MDA < M: code -1 with the message, outputs untouched.
  const System bad{3, 1, {1, 1, 1}, {1, 1, 1}};
  std::vector<double> a = bad.a, b = bad.b, x{-7}, w{0}, zz(3);
  std::vector<int> index{0};
  double rnorm = -1;
  int p = -1, code = 99;
  const std::string screen = testing::console_text_of([&] {
    f04nnls1(a.data(), 2, 3, 1, b.data(), x.data(), rnorm, index.data(), p, w.data(), zz.data(),
             code);
  });
  EXPECT_EQ(code, nnls_bad_dimensions);
  EXPECT_EQ(screen, " F04NNLS1 -E- Wrong dimensions.\n");
  EXPECT_EQ(x[0], -7.0);
  EXPECT_EQ(p, -1);
}

TEST(Nnls, LeadingDimensionLargerThanRows) {
  const System sys{3, 2, {1, 1, 0, 0, 1, 1}, {1, 3, 2}};
  Solution tight = solve(sys), loose = solve(sys, 50);
  EXPECT_EQ(tight.x, loose.x);
  EXPECT_EQ(tight.rnorm, loose.rnorm);
}

// 200 seeded systems; every fifth is rank-deficient (a repeated column, or fewer rows than
// columns), where only the residual norm is unique.
std::vector<System> random_systems() {
  std::mt19937 generator(48);
  std::normal_distribution<double> normal;
  std::uniform_int_distribution<int> rows(1, 300), columns(1, 20);
  std::vector<System> systems;
  for (int k = 0; k < 200; ++k) {
    System sys;
    sys.n = columns(generator);
    sys.m = k % 10 == 4 ? std::max(1, sys.n - 1 - k % 3) : std::max(rows(generator), sys.n);
    sys.a.resize(static_cast<std::size_t>(sys.m) * sys.n);
    for (double& v : sys.a) v = normal(generator);
    if (k % 10 == 9 && sys.n > 1)
      for (int i = 0; i < sys.m; ++i) sys.a[i + (sys.n - 1) * sys.m] = sys.a[i];
    sys.b.resize(sys.m);
    for (double& v : sys.b) v = normal(generator);
    systems.push_back(std::move(sys));
  }
  return systems;
}

bool rank_deficient(int k, const System& sys) {
  return sys.m < sys.n || (k % 10 == 9 && sys.n > 1) || k % 10 == 4;
}

TEST(Nnls, AgreesWithScipyAndBvls) {
  const std::vector<System> systems = random_systems();
  {
    std::ofstream out("nnls_systems.txt");
    for (const System& sys : systems) {
      out << sys.m << ' ' << sys.n << '\n';
      for (int i = 0; i < sys.m; ++i) {
        for (int j = 0; j < sys.n; ++j) out << format_text("(1PE25.17)", {sys.a[i + j * sys.m]});
        out << '\n';
      }
      for (double v : sys.b) out << format_text("(1PE25.17)", {v});
      out << '\n';
    }
  }
  // The systems go to python as text: read back the exact values python sees.
  std::vector<System> read = systems;
  {
    std::ifstream in("nnls_systems.txt");
    for (System& sys : read) {
      in >> sys.m >> sys.n;
      for (int i = 0; i < sys.m; ++i)
        for (int j = 0; j < sys.n; ++j) in >> sys.a[i + j * sys.m];
      for (double& v : sys.b) in >> v;
    }
  }
  const auto python = testing::run_process("/usr/bin/python3",
                                           {std::string(PELMO_TEST_DATA_DIR) + "/nnls_reference.py",
                                            "nnls_systems.txt", "nnls_scipy.txt"});
  ASSERT_EQ(python.exit_status, 0) << python.errors;
  std::ifstream reference("nnls_scipy.txt");
  for (std::size_t k = 0; k < read.size(); ++k) {
    const System& sys = read[k];
    double scipy_rnorm = 0;
    std::vector<double> scipy_x(sys.n);
    reference >> scipy_rnorm;
    for (double& v : scipy_x) reference >> v;
    ASSERT_TRUE(reference) << k;
    const Solution ours = solve(sys);
    ASSERT_EQ(ours.code, nnls_solved) << k;
    // x >= 0, and the dual vector is not positive on the zero set (optimality).
    for (int j = 0; j < sys.n; ++j) EXPECT_GE(ours.x[j], 0.0);
    for (int z = ours.p; z < sys.n; ++z) EXPECT_LE(ours.w[ours.index[z] - 1], 1e-10) << k;
    EXPECT_NEAR(ours.rnorm, residual_norm(sys, ours.x), 1e-9 * (1 + ours.rnorm)) << k;
    EXPECT_NEAR(ours.rnorm, scipy_rnorm, 1e-9 * (1 + scipy_rnorm)) << k;
    // BVLS with bounds [0, inf) on the same system.
    std::vector<double> bl(sys.n, 0.0), bu(sys.n, std::numeric_limits<double>::max());
    std::vector<double> bx(sys.n), bw(sys.n),
        act(static_cast<std::size_t>(sys.m) * (std::min(sys.m, sys.n) + 2)), bzz(sys.m);
    std::vector<int> istate(sys.n + 1);
    int loopa = 0, ifail = 0;
    testing::console_text_of([&] {
      f04bvlls(0, sys.m, sys.m, sys.n, sys.a.data(), sys.b.data(), bl.data(), bu.data(), bx.data(),
               bw.data(), act.data(), bzz.data(), istate.data(), loopa, ifail);
    });
    const double bvls_rnorm = residual_norm(sys, bx);
    if (rank_deficient(static_cast<int>(k), sys)) {
      if (ifail == bvls_solved) {
        EXPECT_NEAR(ours.rnorm, bvls_rnorm, 1e-9 * (1 + ours.rnorm)) << k;
      }
      continue;
    }
    ASSERT_EQ(ifail, bvls_solved) << k;
    for (int j = 0; j < sys.n; ++j) {
      const double scale = 1e-9 * std::max(1.0, std::abs(scipy_x[j]));
      EXPECT_NEAR(ours.x[j], scipy_x[j], scale) << k << " " << j;
      EXPECT_NEAR(ours.x[j], bx[j], scale) << k << " " << j;
    }
  }
  std::filesystem::remove("nnls_systems.txt");
  std::filesystem::remove("nnls_scipy.txt");
}

}  // namespace
}  // namespace pelmo
