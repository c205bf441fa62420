// The passes of autopdis's scan over sizes, with jobs whose totals and Rg are given as functions
// of Dmax/Rg: when a second pass starts (at 3.575·Rg), when one pass is enough, and when the
// Dmax·s_first rule ends a scan that never finds a usable run. Then a curve made so that the
// Guinier Rg exceeds what the first pass's largest size gives: autopdis runs a second pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "automatic_runs.hpp"
#include "console_capture.hpp"
#include "sys/format.hpp"

namespace {

using namespace pelmo::pdis;

constexpr double rg = 30;  // the Guinier Rg, Å

struct Case {
  std::string name;
  std::function<double(double)> total, rg_ratio;  // of x = Dmax/Rg
  double s_first;
  int passes;
  double chosen_x;  // Dmax/Rg of the chosen run
};

// A total peaked at x = peak, 0.5 there and 0.3 two units of x away.
std::function<double(double)> peaked_at(double peak) {
  return [peak](double x) { return 0.5 - 0.05 * (x - peak) * (x - peak); };
}

std::function<double(double)> constant(double value) {
  return [value](double) { return value; };
}

TEST(AutopdisScan, PassesOverSizes) {
  const std::vector<Case> cases = {
      // The best of the first pass is its last size (3.5·Rg) with Rg below 0.95·Rg: the sizes
      // go on from 3.575·Rg, and the second pass's best (4.025·Rg, inside it) ends the scan.
      {"short Rg at the last size", peaked_at(4.0), constant(0.9), 0.001, 2, 4.025},
      // The same totals with Rg above 0.95·Rg: the first pass is enough.
      {"full Rg at the last size", peaked_at(4.0), constant(0.96), 0.001, 1, 3.5},
      // A best inside the first pass ends it whatever its Rg.
      {"best inside the first pass", peaked_at(2.975), constant(0.5), 0.001, 1, 2.975},
      // The second pass finds nothing better: the best is still the last of its pass, with its
      // short Rg, so the scan goes on until the largest size times s_first passes 6.28
      // (8.225·30·0.03 = 7.4 after the fourth pass).
      {"nothing better later", [](double x) { return x <= 3.5 ? 0.2 + 0.01 * x : 0.15; },
       constant(0.9), 0.03, 4, 3.5},
      // No total above 0.11: passes until 6.28 (11.375·30·0.02 = 6.8 after the sixth).
      {"no usable total", constant(0.1), constant(1.0), 0.02, 6, 2.0},
  };
  for (const Case& c : cases) {
    const ScanResult scan = scan_sizes(rg, c.s_first, [&](double dmax) {
      JobResult job;
      job.status = job_done;
      job.total = c.total(dmax / rg);
      job.rg_reciprocal = c.rg_ratio(dmax / rg) * rg;
      return job;
    });
    EXPECT_EQ(scan.passes, c.passes) << c.name;
    ASSERT_EQ(scan.runs.size(), 21u * c.passes) << c.name;
    EXPECT_NEAR(scan.runs.front().dmax, 2.0 * rg, 1e-9) << c.name;
    EXPECT_NEAR(scan.runs[20].dmax, 3.5 * rg, 1e-9) << c.name;
    if (c.passes > 1) {
      EXPECT_NEAR(scan.runs[21].dmax, 3.575 * rg, 1e-9) << c.name;
    }
    EXPECT_NEAR(scan.dmax, c.chosen_x * rg, 1e-9) << c.name;
  }
}

// A distribution with a long thin tail, p(r) = x²(1 - x)⁸ with x = r/100 Å (Rg 19.6 Å, Dmax
// 5.1·Rg), as 400 points to s = 0.4 with 0.2 % noise. Up to s·Rg_G = 1.3 the curve falls
// faster, as for Rg_G² = Rg² + 8.5², and its errors there are 30 times larger: the Guinier
// search reads Rg_G = 21.3 Å from those points, while the runs, which weigh them little, find a
// p(r) Rg near 19.6 Å, below 0.95·Rg_G, and totals that still rise at 3.5·Rg_G.
std::string write_tailed_curve(const std::string& name) {
  const double dmax = 100, delta = 8.5;
  constexpr int knots = 2000;
  std::vector<double> r(knots + 1), p(knots + 1);
  double mass = 0, second = 0;
  for (int j = 0; j <= knots; ++j) {
    const double x = static_cast<double>(j) / knots;
    r[j] = x * dmax;
    p[j] = x * x * std::pow(1 - x, 8);
    mass += p[j];
    second += p[j] * r[j] * r[j];
  }
  const double rg = std::sqrt(second / (2 * mass));
  const double rg_guinier = std::sqrt(rg * rg + delta * delta), s_kink = 1.3 / rg_guinier;
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1);
  std::ofstream file(name);
  file << "p(r) with a long tail, steeper Guinier region\n";
  for (int i = 0; i < 400; ++i) {
    const double s = 0.002 + (0.4 - 0.002) * i / 399;
    double sum = 0;  // ∫p(r) sin(sr)/(sr) dr by the trapezoid rule, p(Dmax) = 0
    for (int j = 0; j < knots; ++j) {
      const double x = s * r[j];
      sum += (j == 0 ? 0.5 : 1.0) * p[j] * (x == 0 ? 1.0 : std::sin(x) / x);
    }
    const double t = std::min(s, s_kink);
    const double intensity =
        1e6 * sum / mass * std::exp(-(t * t - s_kink * s_kink) * delta * delta / 3);
    const double x = s * rg_guinier;
    const double sigma = 0.002 * 1e6 / (1 + x * x * x * x / 9);
    file << pelmo::format_text(
                "(3E16.8)", {s, intensity + sigma * noise(random), (s < s_kink ? 30 : 1) * sigma})
         << "\n";
  }
  return name;
}

TEST(AutopdisScan, SecondPassWhenTheLargestSizeFallsShortOfTheGuinierRg) {
  const std::string data = write_tailed_curve("tailed-curve.dat");
  AutomaticResult found;
  int status = -1;
  const std::string screen = pelmo::testing::console_text_of([&] {
    status = run_automatic({"autopdis", data}, false, found);
  });
  ASSERT_EQ(status, 0) << screen;
  ASSERT_TRUE(found.found) << screen;
  EXPECT_NEAR(found.rg, 21.3, 0.3);
  const std::vector<ScanRun>& runs = found.scan.runs;
  ASSERT_EQ(found.scan.passes, 2) << screen;
  ASSERT_EQ(runs.size(), 42u);
  // The first pass: its best run is its last, at 3.5·Rg, with an Rg below 0.95·Rg.
  const auto best_of_first =
      std::max_element(runs.begin(), runs.begin() + 21,
                       [](const ScanRun& a, const ScanRun& b) { return a.total < b.total; });
  EXPECT_EQ(best_of_first - runs.begin(), 20);
  EXPECT_NEAR(runs[20].dmax, 3.5 * found.rg, 1e-9);
  EXPECT_LT(runs[20].rg, 0.95 * found.rg);
  EXPECT_GT(runs[20].total, 0.11);
  // The second pass starts at 3.575·Rg, and the chosen size is one of its own.
  EXPECT_NEAR(runs[21].dmax, 3.575 * found.rg, 1e-9);
  EXPECT_GT(found.dmax, 3.5 * found.rg);
  EXPECT_GT(found.total, runs[20].total);
  RecordProperty("second_pass", pelmo::format_text("(A,F7.2,A,F7.2,A,F6.3,A,F7.2)",
                                                   {"Guinier Rg", found.rg, " Dmax", found.dmax,
                                                    " first-pass Rg ratio", runs[20].rg / found.rg,
                                                    " final Rg", found.final_run.rg_reciprocal}));
  std::filesystem::remove(data);
  std::filesystem::remove(output_name_of(data));
}

}  // namespace
