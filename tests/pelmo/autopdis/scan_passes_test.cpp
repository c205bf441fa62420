// The passes of autopdis's scan over sizes, with jobs whose totals and Rg are given as functions
// of Dmax/Rg: when a second pass starts (at 3.575·Rg), when one pass is enough, and when the
// Dmax·s_first rule ends a scan that never finds a usable run.
#include "automatic_runs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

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
    ASSERT_EQ(scan.sizes.size(), 21u * c.passes) << c.name;
    EXPECT_NEAR(scan.sizes.front(), 2.0 * rg, 1e-9) << c.name;
    EXPECT_NEAR(scan.sizes[20], 3.5 * rg, 1e-9) << c.name;
    if (c.passes > 1) {
      EXPECT_NEAR(scan.sizes[21], 3.575 * rg, 1e-9) << c.name;
    }
    EXPECT_NEAR(scan.dmax, c.chosen_x * rg, 1e-9) << c.name;
  }
}

}  // namespace
