// The automatic Guinier interval search: from one curve it picks the interval of low-angle
// points where ln I(s) = ln I(0) − Rg²·s²/3 holds best and reports Rg, I(0), their deviations,
// the interval, the searched range and an aggregation flag; the quality figure derives from it.
// This folder uses only the standard library: it is compiled into libpelmo and into the guinfit
// program, which does not link libpelmo (its file form is pelmo/guinfit/guinier_estimate.hpp).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pelmo::guinfit {

// Defaults of the three settings of the search (stated once, here).
inline constexpr std::int32_t default_min_interval = 10;  // fewest points of an interval
inline constexpr double default_sminrg = 1.0;             // limit (exclusive) of s_min·Rg
inline constexpr double default_smaxrg = 1.304999;        // limit (exclusive) of s_max·Rg
// Fewest points the search accepts as minimum interval length: its boundary test reads three
// residual pairs inside each end of an interval, which needs intervals of 3 points or more.
inline constexpr std::int32_t smallest_min_interval = 3;

// One selected curve point (selpoint); row is its 1-based position in its data block.
struct SelPoint {
  double s = 0;  // 1/Å (or the file's unit)
  double intensity = 0;
  double sigma = 0;  // 0 or not-a-number when unknown
  std::int32_t row = 0;
};

// One point in Guinier coordinates (lnpoint): x = s², y = ln I, weight w.
struct LnPoint {
  double x = 0;
  double y = 0;
  double w = 0;
  std::int32_t row = 0;
};

// One accepted interval (intervalrec): the points first .. end−1 of the Guinier points.
struct IntervalRec {
  std::int32_t length = 0;
  double msr = 0;        // mean squared (unweighted) residual
  double slope = 0;      // b of y = b·x + c
  double intercept = 0;  // c
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last point
  double score = 0;
};

// What an estimate returns (guinierresult); rows are 1-based rows of the loaded data block.
struct GuinierResult {
  std::uint64_t interval_count = 0;  // K, accepted intervals
  std::int32_t first = 0;            // row of the chosen interval's first point
  std::int32_t last = -1;            // row of the chosen interval's last point
  std::int32_t first_searched = -1;  // row of the first point of the searched range
  std::int32_t last_searched = -1;   // row of the last point of the searched range
  std::uint8_t aggregated = 0;       // 1 when ln I is convex near the maximum
  double rg = std::numeric_limits<double>::quiet_NaN();  // in the reciprocal unit of s
  double rg_sigma = std::numeric_limits<double>::quiet_NaN();
  double i0 = std::numeric_limits<double>::quiet_NaN();
  double i0_sigma = std::numeric_limits<double>::quiet_NaN();
};

// The object that runs one estimate (guinierestimator); a new one holds the initial values.
struct GuinierEstimator {
  std::string file_name;
  std::vector<SelPoint> points;
  std::vector<LnPoint> ln_points;
  std::vector<IntervalRec> intervals;
  GuinierResult current;
  // The reason the file could not be read (empty when it was read, also without data).
  std::string read_error;
  // Rows of the file's block left out because their s or I is not a number or infinite.
  std::int32_t non_finite_rows = 0;
};

// Runs the search on the selected points; 0 (also when no interval is accepted), or −1 when
// there is no point, the minimum interval length is below 3 or above the number of points, or
// the searched range is shorter.
int guiniersearch(GuinierEstimator& estimator, std::int32_t min_interval, double sminrg,
                  double smaxrg);
// A copy of the estimator's result fields.
GuinierResult result(const GuinierEstimator& estimator);
// Data quality as a fraction: 0 without intervals, else 1 − 0.5·(last searched)/K −
// first/(last searched) − σRg/Rg, negative values raised to 0 (not-a-number is kept).
double guinier_quality(const GuinierResult& result);

// The fewest residual sign changes among `pairs` neighbour pairs that pass the sign-change test
// of an interval (a fraction of changes above 0.23; exactly 0.23 fails).
std::int64_t least_sign_changes(std::int64_t pairs);

// The curvature c2 of y = c0 + c1·s + c2·s² fitted to y = ln I over the points
// [begin, end) by unweighted least squares; not-a-number with fewer than 3 points or when the
// fit is singular.
double aggregation_curvature(const std::vector<SelPoint>& points, std::size_t begin,
                             std::size_t end);

}  // namespace pelmo::guinfit
