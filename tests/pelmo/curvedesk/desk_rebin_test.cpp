// The desk's regridding on small curves whose shares are worked out by hand, its skipping
// rules and refusals, and the measured lysozyme curve against numpy's exact integrals of the
// triangles over the cells.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <vector>

#include "desk_rebin.hpp"
#include "slot_files.hpp"
#include "subprocess.hpp"

namespace pelmo::curvedesk {
namespace {

struct Regridded {
  std::vector<double> intensity, sigma;
  bool done = false;
};

Regridded regrid(const std::vector<double>& s, const std::vector<double>& i, const std::vector<double>& e,
                 const std::vector<double>& t) {
  Regridded out{std::vector<double>(t.size(), -7.0), std::vector<double>(t.size(), -7.0)};
  out.done = rebin(static_cast<int>(s.size()), s, i, e, static_cast<int>(t.size()), t, out.intensity, out.sigma);
  return out;
}

std::vector<double> steps(double from, double step, int count) {
  std::vector<double> x;
  for (int k = 0; k < count; ++k) x.push_back(from + step * k);
  return x;
}

TEST(DeskRebin, OwnEvenGridSpreadsAnEighthToEachNeighbour) {
  const std::vector<double> s = steps(1.0, 1.0, 7);
  // A spike of 8 between zeros becomes 1, 6, 1 (an inner point keeps 3/4 of itself).
  const Regridded spike = regrid(s, {0, 0, 0, 8, 0, 0, 0}, std::vector<double>(7, 0.5), s);
  ASSERT_TRUE(spike.done);
  const std::vector<double> want{0, 0, 1, 6, 1, 0, 0};
  for (std::size_t j = 0; j < 7; ++j) EXPECT_NEAR(spike.intensity[j], want[j], 1e-14) << j;
  // Every inner cell collects the weight 1 and keeps σ.
  for (std::size_t j = 1; j + 1 < 7; ++j) EXPECT_NEAR(spike.sigma[j], 0.5, 1e-14) << j;
  // A straight line stays unchanged away from the ends.
  std::vector<double> line;
  for (double x : s) line.push_back(3.0 - 0.25 * x);
  const Regridded straight = regrid(s, line, std::vector<double>(7, 0.1), s);
  for (std::size_t j = 1; j + 1 < 7; ++j) EXPECT_NEAR(straight.intensity[j], line[j], 1e-14) << j;
}

TEST(DeskRebin, CoarseCellsAndTargetsOutOfReach) {
  // A constant curve stays constant; a cell four input steps wide collects about 4 and gets
  // about σ/2; target points beyond the triangles get 0 and 0.
  const std::vector<double> s = steps(0.0, 0.25, 41);
  const std::vector<double> flat(41, 5.0), sigma(41, 0.2);
  const Regridded out = regrid(s, flat, sigma, {2.0, 3.0, 4.0, 5.0});
  ASSERT_TRUE(out.done);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(out.intensity[j], 5.0, 1e-13) << j;
    EXPECT_NEAR(out.sigma[j], 0.1, 1e-13) << j;  // W = 4 exactly on these cells
  }
  const Regridded beyond = regrid(s, flat, sigma, {20.0, 21.0, 22.0});
  ASSERT_TRUE(beyond.done);
  for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(beyond.intensity[j] + beyond.sigma[j], 0.0) << j;
}

TEST(DeskRebin, FirstPointByTheStepsDown) {
  // Input 1, 2, 3, ... (s(0) = 0) with I(1) = 100 and 1 elsewhere; the first target cell holds
  // parts of points 1 and 2 only.
  const std::vector<double> s = steps(1.0, 1.0, 10);
  std::vector<double> i(10, 1.0);
  i[0] = 100.0;
  const std::vector<double> e(10, 0.1);
  const struct {
    std::vector<double> t;
    bool first_counts;
    const char* why;
  } cases[] = {
      {steps(1.2, 0.2, 20), false, "many steps down: the lowest edge used lies above s(0)"},
      {steps(1.3, 1.0, 5), true, "one step down to -0.2: s(0) is above it"},
      {steps(1.5, 1.0, 5), false, "one step down to 0 = s(0) exactly: not above the lowest edge"},
  };
  for (const auto& c : cases) {
    const Regridded out = regrid(s, i, e, c.t);
    ASSERT_TRUE(out.done) << c.why;
    EXPECT_EQ(out.intensity[0] > 1.0 + 1e-12, c.first_counts) << c.why << " " << out.intensity[0];
  }
  // One step down to -0.2: cell [0.8, 1.8] holds 0.66 of point 1 (its triangle from 0 to 2
  // without 0.32 below the cell and 0.02 above) and 0.32 of point 2.
  const Regridded one = regrid(s, i, e, steps(1.3, 1.0, 5));
  EXPECT_NEAR(one.intensity[0], (0.66 * 100 + 0.32) / 0.98, 1e-12);
}

TEST(DeskRebin, PointsOutsideTheTargetStillFeedItsEnds) {
  // Input 0..10 onto 4, 5, 6: the triangles of 3 and 7 reach into the outer cells.
  const std::vector<double> s = steps(0.0, 1.0, 11);
  std::vector<double> i;
  for (double x : s) i.push_back(x);
  const Regridded out = regrid(s, i, std::vector<double>(11, 1.0), {4.0, 5.0, 6.0});
  ASSERT_TRUE(out.done);
  for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(out.intensity[j], 4.0 + static_cast<double>(j), 1e-13) << j;
}

TEST(DeskRebin, RefusalsAndZeros) {
  const std::vector<double> s = steps(1.0, 1.0, 5), i(5, 2.0), e(5, 0.1);
  const struct {
    std::vector<double> s, t;
    const char* why;
  } zero_cases[] = {
      {{1.0}, s, "one input point"},
      {s, {3.0}, "one target point"},
      {{1.0, 2.0, 2.0, 3.0, 4.0}, s, "an input abscissa that does not rise"},
      {s, {1.0, 3.0, 2.0, 4.0, 5.0}, "a target that falls"},
      {{1.0, 2.0, NAN, 4.0, 5.0}, s, "an input abscissa that is not a number"},
      {s, {1.0, 2.0, 3.0, 4.0, INFINITY}, "an endless target"},
  };
  for (const auto& c : zero_cases) {
    const Regridded out = regrid(c.s, std::vector<double>(c.s.size(), 2.0), std::vector<double>(c.s.size(), 0.1), c.t);
    EXPECT_TRUE(out.done) << c.why;
    for (std::size_t j = 0; j < c.t.size(); ++j) EXPECT_EQ(out.intensity[j] + out.sigma[j], 0.0) << c.why;
  }
  // More than 5000 edges: a target of 5000 points, or a short fine target under a wide curve
  // (its upward extension); 4999 points that hold the curve take 5000 edges and are done.
  for (const auto& t : {steps(0.0, 0.0013, 5000), steps(2.0, 1e-4, 10)}) {
    const Regridded out = regrid(s, i, e, t);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.intensity[0], -7.0);  // untouched
  }
  const Regridded full = regrid(s, i, e, steps(0.0, 0.0013, 4999));
  EXPECT_TRUE(full.done);
  EXPECT_NEAR(full.intensity[2000], 2.0, 1e-12);
}

// Lysozyme onto every third of its own points: each cell equals numpy's exact integrals of the
// triangles over it where they all lie inside the target's cells; a constant curve with one σ
// stays constant with σ/√W.
TEST(DeskRebin, MeasuredCurveAgreesWithNumpysExactShares) {
  const RowCurve lys = load_row_curve(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat");
  ASSERT_EQ(lys.count, 430);
  const std::vector<double> s(lys.s.begin(), lys.s.begin() + 430);
  const std::vector<double> i(lys.intensity.begin(), lys.intensity.begin() + 430);
  const std::vector<double> e(lys.sigma.begin(), lys.sigma.begin() + 430);
  std::vector<double> t;
  for (std::size_t k = 1; k < 430; k += 3) t.push_back(s[k]);
  const Regridded measured = regrid(s, i, e, t);
  const Regridded constant = regrid(s, std::vector<double>(430, 5.0), std::vector<double>(430, 0.2), t);
  ASSERT_TRUE(measured.done && constant.done);
  {
    std::ofstream out("rebinned.txt");
    out << std::setprecision(17);
    for (std::size_t j = 0; j < t.size(); ++j)
      out << measured.intensity[j] << " " << measured.sigma[j] << " " << constant.intensity[j] << " "
          << constant.sigma[j] << "\n";
  }
  const std::string script =
      "import numpy as np, sys\n"
      "a = np.loadtxt(sys.argv[1], skiprows=2)\n"
      "s, I, e = a[:, 0], a[:, 1], a[:, 2]\n"
      "t = s[1::3]\n"
      "got = np.loadtxt('rebinned.txt')\n"
      "d = np.diff(t)\n"
      "edges = np.concatenate([t[:-1] - d / 2, [t[-1] - d[-1] / 2, t[-1] + d[-1] / 2]])\n"
      "lo = np.concatenate([[2 * s[0] - s[1]], s[:-1]])\n"
      "hi = np.concatenate([s[1:], [2 * s[-1] - s[-2]]])\n"
      "h = 2 / (hi - lo)\n"
      "def share(x1, x2):\n"
      "    r1, r2 = np.clip(x1, lo, s), np.clip(x2, lo, s)\n"
      "    f1, f2 = np.clip(x1, s, hi), np.clip(x2, s, hi)\n"
      "    rise = h / (2 * (s - lo)) * ((r2 - lo)**2 - (r1 - lo)**2)\n"
      "    fall = h / (2 * (hi - s)) * ((hi - f1)**2 - (hi - f2)**2)\n"
      "    return rise + fall\n"
      "inside = (lo >= edges[0]) & (hi <= edges[-1])\n"
      "compared = 0\n"
      "worst = 0.0\n"
      "for j in range(len(t)):\n"
      "    w = share(edges[j], edges[j + 1])\n"
      "    if np.any((w > 0) & ~inside):\n"
      "        continue\n"
      "    W = w.sum()\n"
      "    want = np.array([np.dot(w, I) / W, np.sqrt(np.dot(w, e**2)) / W, 5.0, 0.2 / np.sqrt(W)])\n"
      "    worst = max(worst, np.max(np.abs(got[j] - want) / np.abs(want)))\n"
      "    compared += 1\n"
      "if compared < len(t) - 2:\n"
      "    sys.exit('only %d of %d cells compared' % (compared, len(t)))\n"
      "sys.exit(0 if worst <= 1e-12 else 'worst relative difference %g' % worst)\n";
  const auto run = pelmo::testing::run_process(
      "/usr/bin/python3", {"-c", script, std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
}

}  // namespace
}  // namespace pelmo::curvedesk
