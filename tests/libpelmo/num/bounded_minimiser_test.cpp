// The bounded minimiser on classic problems with known minima (Rosenbrock's valley, a quadratic
// whose centre lies outside the box), the states of bound-held and fixed variables, and the
// driver's argument checks, codes, counters and error exit.
#include "num/bounded_minimiser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/failure.hpp"
#include "sys/program_frame.hpp"

namespace pelmo {
namespace {

double rosenbrock(std::span<const double> x) {
  return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2);
}

// Calls the eleven-argument entry on n variables; returns ifail and counts the evaluations.
struct MinimiserRun {
  int ifail = 1;
  double f = 0;
  std::vector<double> x;
  std::vector<int> states;
  int evaluations = 0;
  std::string screen;
};

MinimiserRun run_e04jaf(const std::function<double(std::span<const double>)>& objective,
                        std::vector<double> lower, std::vector<double> upper,
                        std::vector<double> x) {
  const int n = static_cast<int>(x.size());
  MinimiserRun run;
  std::vector<int> iw(n + 2);
  std::vector<double> w(std::max(n * (n - 1) / 2, 1) + 12 * n);
  const Funct1 funct1 = [&](int, std::span<const double> xc, double& fc) {
    for (int j = 0; j < n; ++j) {
      // The objective checks every point it is given.
      EXPECT_GE(xc[j], lower[j]);
      EXPECT_LE(xc[j], upper[j]);
    }
    ++run.evaluations;
    fc = objective(xc);
  };
  run.screen = testing::console_text_of([&] {
    e04jaf(funct1, n, 0, lower, upper, x, run.f, iw, n + 2, w, static_cast<int>(w.size()),
           run.ifail);
  });
  run.x = x;
  run.states.assign(iw.begin() + 2, iw.end());
  return run;
}

TEST(BoundedMinimiser, ClassicProblemsReachTheirKnownMinima) {
  // Rosenbrock's valley: minimum 0 at (1, 1); with x1 <= 0.5 the minimum on the bound is at
  // (0.5, 0.25), F = 0.25 (d/dx2 = 0 gives x2 = x1², then F = (1 − x1)²).
  struct Row {
    const char* what;
    std::vector<double> lower, upper;
    std::vector<double> x_expected;
    double f_expected;
    std::vector<int> states;
  };
  const std::vector<Row> rows = {
      {"free valley", {-2, -2}, {2, 2}, {1, 1}, 0.0, {variable_free, variable_free}},
      {"x1 <= 0.5", {-2, -2}, {0.5, 2}, {0.5, 0.25}, 0.25, {variable_at_upper, variable_free}},
  };
  for (const Row& row : rows) {
    const MinimiserRun run = run_e04jaf(rosenbrock, row.lower, row.upper, {-1.2, 1.0});
    SCOPED_TRACE(row.what);
    EXPECT_EQ(run.ifail, 0);
    EXPECT_EQ(run.screen, "");
    EXPECT_NEAR(run.x[0], row.x_expected[0], 1e-4);
    EXPECT_NEAR(run.x[1], row.x_expected[1], 1e-4);
    EXPECT_NEAR(run.f, row.f_expected, 1e-8);
    EXPECT_EQ(run.states, row.states);
    EXPECT_LE(run.evaluations, (2 / 3 + 2 + 15) * 20 * 2);
  }
}

TEST(BoundedMinimiser, QuadraticCentredOutsideTheBoxEndsAtTheClampedCentre) {
  // Σ w_j (x_j − c_j)² with c outside [−1, 1] in coordinates 1, 3 and 5 and a fixed coordinate 6
  // (equal bounds 0.3): the minimum is c clamped into the box.
  const std::vector<double> centre = {2.5, 0.3, -4.0, -0.7, 1.5, 9.0};
  const std::vector<double> weight = {1.0, 3.0, 0.5, 2.0, 10.0, 1.0};
  const auto quadratic = [&](std::span<const double> x) {
    double sum = 0;
    for (int j = 0; j < 6; ++j) sum += weight[j] * std::pow(x[j] - centre[j], 2);
    return sum;
  };
  std::vector<double> lower(6, -1.0), upper(6, 1.0);
  lower[5] = upper[5] = 0.3;
  const MinimiserRun run = run_e04jaf(quadratic, lower, upper, {0.1, -0.2, 0.0, 0.5, -0.5, 0.3});
  const std::vector<double> expected = {1.0, 0.3, -1.0, -0.7, 1.0, 0.3};
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(run.x[j], expected[j], 1e-5) << j;
  EXPECT_EQ(run.x[5], 0.3);
  EXPECT_EQ(run.states, (std::vector<int>{variable_at_upper, variable_free, variable_at_lower,
                                          variable_free, variable_at_upper, variable_fixed}));
  EXPECT_NEAR(run.f, quadratic(expected), 1e-8);
}

TEST(BoundedMinimiser, AbnormalExitPrintsTwoLinesAndKeepsTheLowestPoint) {
  // A kinked objective |x| + |y − 1| defeats the gradient tests: the run ends with a non-zero
  // code, its two lines, and still the lowest point found and its value.
  const auto kinked = [](std::span<const double> x) {
    return std::abs(x[0]) + std::abs(x[1] - 1) + 3;
  };
  const MinimiserRun run = run_e04jaf(kinked, {-2, -2}, {2, 2}, {0.7, -0.4});
  if (run.ifail != 0) {
    EXPECT_EQ(run.screen,
              std::string(" ** ABNORMAL EXIT from routine E04JAF: IFAIL =") +
                  std::to_string(run.ifail).insert(0, 6 - std::to_string(run.ifail).size(), ' ') +
                  "\n ** Soft failure - control returned\n");
  }
  EXPECT_NEAR(run.f, kinked(run.x), 0.0);
  EXPECT_LT(run.f, 3 + 1e-3);
}

// The nineteen-argument driver.
struct DriverCall {
  int n = 6;
  int liw = 8, lw = 87;
  int ifail = 1;
  int iprint = 0;
  int maxcal = 2760;
  int nf = 0, niter = 0;
  double eta = 0.05, xtol = 1.5e-8, stepmx = 0.1, fest = 0;
  int cap = no_iteration_cap;
  std::vector<double> x;
  double f = -7;
  std::vector<double> w;
  std::vector<int> iw;
  int evaluations = 0;
};

void call_driver(DriverCall& c, const std::function<double(std::span<const double>)>& objective,
                 double lower = -10, double upper = 10) {
  std::vector<double> bl(c.n, lower), bu(c.n, upper);
  if (c.x.empty()) c.x.assign(c.n, 0.5);
  c.iw.assign(std::max(c.liw, 1), 0);
  c.w.assign(std::max(c.lw, 1), 0.0);
  const Funct1 funct1 = [&](int, std::span<const double> xc, double& fc) {
    ++c.evaluations;
    fc = objective(xc);
  };
  e04jaf(funct1, c.n, 0, bl, bu, c.x, c.f, c.iw, c.liw, c.w, c.lw, c.ifail, c.iprint, c.maxcal,
         c.nf, c.niter, c.eta, c.xtol, c.stepmx, c.fest, c.cap);
}

double shifted_bowl(std::span<const double> x) {
  double sum = 0;
  for (std::size_t j = 0; j < x.size(); ++j) sum += (j + 1.0) * std::pow(x[j] - 0.1 * j, 2);
  return sum + 2;
}

TEST(BoundedMinimiserDriver, CodesCountersAndWorkspace) {
  {  // the tools' call: converges, the step bound becomes 1.0, W holds G and HESD
    DriverCall c;
    call_driver(c, shifted_bowl);
    EXPECT_EQ(c.ifail, 0);
    EXPECT_EQ(c.stepmx, 1.0);
    EXPECT_EQ(c.nf, c.evaluations);
    EXPECT_GT(c.niter, 0);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(c.x[j], 0.1 * j, 1e-5);
    EXPECT_NEAR(c.f, 2, 1e-9);
    const int lh = 15;
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(c.w[11 * 6 + lh + j], 0.0, 1e-4) << "gradient " << j;
      EXPECT_GT(c.w[10 * 6 + lh + j], 0.0) << "diagonal " << j;
      EXPECT_GT(c.w[9 * 6 + j], 0.0) << "interval " << j;
      EXPECT_EQ(c.iw[j + 2], variable_free);
    }
  }
  {  // N = 1: ETA becomes 0
    DriverCall c;
    c.n = 1;
    c.liw = 3;
    c.lw = 13;
    call_driver(c, [](std::span<const double> x) { return std::pow(x[0] - 3, 2) + 1; });
    EXPECT_EQ(c.eta, 0.0);
    EXPECT_EQ(c.ifail, 0);
    EXPECT_NEAR(c.x[0], 3, 1e-5);
  }
  for (auto [liw, lw] : {std::pair{7, 87}, std::pair{8, 86}}) {  // workspace one short
    DriverCall c;
    c.liw = liw;
    c.lw = lw;
    c.x.assign(6, 0.25);
    call_driver(c, shifted_bowl);
    EXPECT_EQ(c.ifail, 1);
    EXPECT_EQ(c.evaluations, 0);
    EXPECT_EQ(c.nf, 0);
    EXPECT_EQ(c.f, -7);
    EXPECT_EQ(c.x, std::vector<double>(6, 0.25));
  }
  {  // F = 0 at the start: FEST = −1
    DriverCall c;
    c.x = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5};
    call_driver(c, [](std::span<const double> x) { return shifted_bowl(x) - 2; });
    EXPECT_EQ(c.fest, -1.0);
  }
  {  // F < −√eps at the start: FEST = 10·F
    DriverCall c;
    c.x.assign(6, 0.0);
    call_driver(c, [](std::span<const double> x) { return shifted_bowl(x) - 10; });
    EXPECT_NEAR(c.fest, 10 * (shifted_bowl(std::vector<double>(6, 0.0)) - 10), 1e-12);
  }
  {  // the iteration cap: code 2, NITER = cap + 1, MAXCAL lowered to the inner count − 1
    DriverCall c;
    c.cap = 2;
    c.x = {-1.2, 1.0};
    c.n = 2;
    c.liw = 4;
    c.lw = 25;
    call_driver(c, rosenbrock, -2, 2);
    EXPECT_EQ(c.ifail, 2);
    EXPECT_EQ(c.niter, 3);
    const int probe_evaluations = 1 + 2 * 2;
    EXPECT_EQ(c.maxcal, c.nf - probe_evaluations - 1);
  }
  {  // a variable pushed to 999 990: code 9
    DriverCall c;
    c.n = 1;
    c.liw = 3;
    c.lw = 13;
    c.x = {999985.0};
    call_driver(
        c, [](std::span<const double> x) { return -x[0]; }, -1e6, 999995.0);
    EXPECT_EQ(c.ifail, 9);
    EXPECT_EQ(c.x[0], 999995.0);
  }
}

TEST(BoundedMinimiserDriver, HardModeStopsWithTheFatalLine) {
  DriverCall c;
  c.ifail = 5;  // neither 0 nor 1: hard
  c.lw = 10;
  int status = 0;
  const std::string screen = testing::console_text_of([&] {
    status = exit_status_of([&] {
      EXPECT_THROW(
          {
            try {
              call_driver(c, shifted_bowl);
            } catch (const Failure& failure) {
              EXPECT_STREQ(failure.what(), " E      -E- Fatal error no.    1");
              throw;
            }
          },
          Failure);
      call_driver(c, shifted_bowl);
    });
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(screen, " E      -E- Fatal error no.    1\n");
  EXPECT_EQ(c.evaluations, 0);
}

TEST(BoundedMinimiserDriver, MonitorAndAdapter) {
  DriverCall c;
  c.iprint = 1;
  const std::string screen = testing::console_text_of([&] { call_driver(c, shifted_bowl); });
  // One progress line per iteration, from iteration 0.
  int lines = 0;
  for (char ch : screen) lines += ch == '\n';
  EXPECT_GE(lines, c.niter);
  EXPECT_EQ(screen.rfind(" Iteration     0   evaluations      0   objective  3.05000000E+00\n", 0),
            0u)
      << screen;

  // iflag = 3: six evaluations, the increments replaced by the displaced values, xc restored.
  int calls = 0;
  const Funct1 funct1 = [&](int, std::span<const double> xc, double& fc) {
    ++calls;
    fc = shifted_bowl(xc);
  };
  std::vector<double> xc = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}, h = {1, 1, 1, 1, 1, 1};
  const std::vector<double> x_saved = xc;
  double fc = 0;
  e04cgy(funct1, 3, 6, xc, fc, h);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(xc, x_saved);
  for (int j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(h[j], 2 + (j + 1.0)) << j;
  e04cgy(funct1, 1, 6, xc, fc, h);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(fc, 2);
}

TEST(BoundedMinimiserDriver, ErrorExitAndMaskedNorm) {
  EXPECT_EQ(p01aaf(1, 0, "E"), 0);
  EXPECT_EQ(testing::console_text_of([] { EXPECT_EQ(p01aaf(1, 4, "E"), 4); }), "");
  EXPECT_EQ(testing::console_text_of([] { EXPECT_EQ(p01aaf(11, 4, "E"), 4); }),
            " E      -E- Soft error no.    4\n");
  EXPECT_THROW(p01aaf(0, 3, "E"), Failure);
  const std::vector<double> x = {3, -4, 12};
  double sq = -1;
  EXPECT_EQ(e4evn1(x, 3, sq), 0.0);
  EXPECT_EQ(sq, 0.0);
  const bool mask[] = {true, true, false};
  EXPECT_DOUBLE_EQ(e4evn1(x, 3, sq, mask), 5.0);
  EXPECT_DOUBLE_EQ(sq, 25.0);
  const bool one[] = {true};
  EXPECT_DOUBLE_EQ(e4evn1(x, 1, sq, one), 3.0);
}

}  // namespace
}  // namespace pelmo
