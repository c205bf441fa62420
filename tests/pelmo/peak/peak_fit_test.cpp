// peak's computations: the axis rows, the range pick table, start values, solver defaults,
// the derived quantities, file names and records, the calibration line; and, as independent
// truth, a silver behenate frame written as a KALEP set whose fitted peaks and axis come back
// at the channels and momentum transfers they were made with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "behenate_frame.hpp"
#include "peak_fit.hpp"
#include "plot/windows/window_plot.hpp"  // for axis_exponent
#include "program_run_directory.hpp"
#include "sasdata/legacy_frames.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo::peak {
namespace {

TEST(PeakAxes, TheFourRows) {
  struct Case {
    double low, high;
    int exponent;
    std::vector<double> ticks;  // in units of 10^exponent when |exponent| > 2, as plotdata divides
    const char* format;
  } cases[] = {
      {0, 1000, 3, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, "(F6.2)"},  // X*E3
      {1, 1024, 3, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, "(F4.1)"},  // channels: first tick moved to 0
      {0, 0.5, 0, {0, 0.1, 0.2, 0.3, 0.4, 0.5}, "(F6.2)"},
      {-16, 3, 1, {-1.5, -1.0, -0.5, 0}, "(F4.0)"},  // log scale with zero intensities
  };
  for (const Case& c : cases) {
    const int e = axis_exponent(c.low, c.high);
    EXPECT_EQ(e, c.exponent) << c.low << ".." << c.high;
    const double p = static_cast<float>(std::pow(10.0, e));
    double a = c.low / p, b = c.high / p;
    const AxisTicks t = axisscale(a, b, e);
    EXPECT_EQ(t.format, c.format) << c.low << ".." << c.high;
    ASSERT_EQ(t.ticks.size(), c.ticks.size()) << c.low << ".." << c.high;
    for (std::size_t i = 0; i < t.ticks.size(); ++i) EXPECT_NEAR(t.ticks[i], c.ticks[i], 1e-12);
  }
}

TEST(PeakPick, RangesOfClickPairs) {
  std::vector<double> x;
  for (int k = 1; k <= 30; ++k) x.push_back(k / 10.0);
  struct Case {
    double x1, x2;
    double first, last;
    const char* where;
  } cases[] = {
      {1.05, 2.05, 1.1, 2.0, "between points"},
      {1.0, 2.0, 1.1, 2.0, "exact points: first left out, second kept"},
      {2.05, 1.05, 1.1, 2.0, "reversed clicks"},
      {1.05, 9.0, 1.1, 3.0, "second click beyond the curve"},
      {-1.0, 0.55, 0.1, 0.5, "first click before the curve"},
  };
  for (const Case& c : cases) {
    const RangeIndices r = pick_range(x, c.x1, c.x2, {});
    EXPECT_DOUBLE_EQ(x[r.first - 1], c.first) << c.where;
    EXPECT_DOUBLE_EQ(x[r.last - 1], c.last) << c.where;
  }
  // A range wholly beyond the curve clamps to its end: no stale index from the last range.
  const RangeIndices beyond = pick_range(x, 5.0, 6.0, {3, 9});
  EXPECT_EQ(beyond.first, 30);
  EXPECT_EQ(beyond.last, 30);
}

TEST(PeakFit, StartValuesForBothSlopesAndTheLastMaximum) {
  const std::vector<double> s = {1, 2, 3, 4, 5};
  // Rising: line 1 + s through the ends (2 and 6); falling: 7 − s through 6 and 2.
  const std::vector<double> rising = {2, 3, 9, 9, 6}, falling = {6, 9, 9, 3, 2};
  std::size_t u = 0;
  const PeakParameters up = start_values(s, rising, u);
  EXPECT_EQ(u, 3u);  // equal maxima: the last wins
  EXPECT_DOUBLE_EQ(up[0], 1.0);
  EXPECT_DOUBLE_EQ(up[1], 1.0);
  EXPECT_DOUBLE_EQ(up[2], 9 - 1 - 4.0);
  EXPECT_DOUBLE_EQ(up[3], 4.0);
  EXPECT_DOUBLE_EQ(up[4], 0.8);
  const PeakParameters down = start_values(s, falling, u);
  EXPECT_EQ(u, 2u);
  EXPECT_DOUBLE_EQ(down[0], 7.0);
  EXPECT_DOUBLE_EQ(down[1], -1.0);
  EXPECT_DOUBLE_EQ(down[2], 9 - 7 + 3.0);
}

TEST(PeakFit, SolverDefaults) {
  std::vector<int> iv(70, -7);
  std::vector<double> v(100, -7);
  peak_dfault(iv.data(), v.data());
  const double eps = 2.220446049250313e-16;
  struct IvCase { int index, value; } ivs[] = {{1, 12}, {14, 0}, {15, 1}, {17, 10000}, {18, 50},
                                               {19, 0}, {21, 0}, {25, 0}};
  for (const IvCase& c : ivs) EXPECT_EQ(iv[c.index - 1], c.value) << "IV(" << c.index << ")";
  struct VCase { int index; double value; } vs[] = {
      {19, 0.1}, {20, -0.1}, {25, 4.0}, {31, 1e-20}, {32, 1e-10}, {33, std::sqrt(0.999 * eps)},
      {34, 10 * eps}, {36, std::sqrt(0.999 * eps)}, {40, std::cbrt(eps)}, {43, 1e-7}, {45, 1.5}};
  for (const VCase& c : vs) EXPECT_DOUBLE_EQ(v[c.index - 1], c.value) << "V(" << c.index << ")";
}

TEST(PeakFit, ExactGaussianOnALine) {
  const PeakParameters truth = {10.0, -0.02, 50.0, 101.3, 2.5};
  PeakRange range;
  for (int k = 0; k < 200; ++k) {
    range.s.push_back(90.0 + 0.11 * k);
    range.y.push_back(peak_model(truth, range.s.back()));
  }
  const int code = fit_range(range, false);
  EXPECT_TRUE(converged(code)) << code;
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(range.parameters[i] / truth[i], 1.0, 1e-6) << i;
  EXPECT_NEAR(range.y[100], peak_model(truth, range.s[100]), 1e-6);
}

TEST(PeakTable, DerivedQuantitiesOfTheExample) {
  const DerivedQuantities q = derived_quantities(1.54, 0.1, 0.01);
  EXPECT_NEAR(q.delta, 0.0024511708, 1e-10);
  EXPECT_EQ(format_text("(F10.4)", {q.order_length}), "  628.2717");
  EXPECT_EQ(format_text("(F10.4)", {q.spacing}), "   62.8319");
  EXPECT_EQ(format_text("(F10.4)", {q.interaction_radius}), "  992.1261");
  EXPECT_EQ(format_text("(F10.4)", {q.disorder}), "    0.1007");
  // A wide peak: the lower arcsine argument below −1 is clamped, no NaN.
  EXPECT_FALSE(std::isnan(derived_quantities(1.54, 1.0, 20.0).order_length));
}

TEST(PeakTable, RecordsOfTwoRanges) {
  PeakRange a, b;
  a.s = {1, 2, 3};
  a.y = {1, 2, 1};
  a.parameters = {1, 0, 2, 0.1, -0.01};  // a negative width shows as its absolute value
  b = a;
  b.parameters[3] = 0.2;
  const std::vector<PeakRange> ranges = {a, b};
  const auto table = parameter_table("sample.dat", 1, ranges, 1.54);
  ASSERT_EQ(table.size(), 16u);
  EXPECT_EQ(table[0], "     Data file  sample.dat" + std::string(70, ' '));
  EXPECT_EQ(table[1].substr(0, 18), "Logarithmic scale ");
  EXPECT_EQ(table[2], "Peak numbers             " + std::string("         1         2"));
  EXPECT_EQ(table[9], std::string("Peak Width      : ") + std::string(7, ' ') + "    0.0100    0.0100");
  EXPECT_EQ(table[10].substr(25, 10), "  628.2717");
  EXPECT_EQ(table[15], "  ");
  const auto empty = parameter_table("", 2, {}, 1.54);
  EXPECT_EQ(empty[1].substr(0, 15), "Absolute scale ");
  EXPECT_EQ(empty[4], "Smax            :        ");
}

TEST(PeakFiles, NamesAndFitRecords) {
  struct Case {
    const char* data;
    std::size_t kept;
    const char* suffix;
    const char* name;
  } cases[] = {
      {"sample.dat", 20, "out", "sample.out"},     {"sample.dat", 12, "fit", "sample.fit"},
      {"measurement01.dat", 12, "fit", "measuremefit"}, {"data", 20, "out", "dout"},
      {"data", 12, "fit", "dfit"},                  {"ab", 20, "out", "ab.out"},
      {"", 12, "fit", ".fit"},
  };
  for (const Case& c : cases) EXPECT_EQ(output_file_name(c.data, c.kept, c.suffix), c.name);
  PeakRange r;
  r.s = {1, 2};
  r.y = {3, 4};
  const std::vector<PeakRange> three = {r, r, r};
  const std::vector<double> x = {1, 2, 3}, y = {5, 6, 7};
  const auto records = fit_file_records(x, y, three, 1);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_NE(records[0].find("Exp. data and"), std::string::npos);
  EXPECT_NE(records[0].find("3   fit curves (Log scale)"), std::string::npos);
  EXPECT_EQ(records[1], "   1.000   5.000   1.000   3.000   1.000   3.000   1.000   3.000");
  EXPECT_EQ(records[3], "   3.000   7.000   0.000   0.000   0.000   0.000   0.000   0.000");
}

TEST(PeakCalibration, LinesAndTheAxisFileLine) {
  const double positions[5] = {100, 200, 300, 999, 999};
  const double corrections[5] = {0, 0, 0, 0, 0};
  const int orders[5] = {1, 2, 3, 4, 5};
  // Collagen 67: three orders on a line through 0.
  auto line = calibration_line(positions, corrections, orders, 67.0, 3);
  ASSERT_TRUE(line);
  EXPECT_EQ(axis_file_line(300, *line), "  0.300000E+03   0.281337E+00");
  EXPECT_EQ(axis_file_line(300, *line).size(), 29u);
  // Two points: the line through both; stale entries beyond npeak stay out.
  line = calibration_line(positions, corrections, orders, 67.0, 2);
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->c, 1.0 / 6700, 1e-15);
  // Fewer than two points: no line.
  EXPECT_FALSE(calibration_line(positions, corrections, orders, 67.0, 1));
  // More than five ranges use the first five.
  EXPECT_TRUE(calibration_line(positions, corrections, orders, 67.0, 7));
}

// The behenate test works in a folder of its own.
class PeakFrame : public testing::ProgramRunDirectory {
 protected:
  PeakFrame() : ProgramRunDirectory("") {}
};

TEST_F(PeakFrame, SilverBehenateFrameGivesItsMomentumTransfers) {
  const double centre = 512.3, distance = 90.0, sigma = 3.0;
  write_behenate_set("AGB000.DAT", "AGB001.DAT", centre, distance, sigma);
  std::string header = "AGB000.DAT", title;
  std::vector<double> raw(1024), errors(1024);
  int frame = 0, count = -1;
  double factor = 0;
  const int status = kalread(3, header, 1, 1024, raw, errors, title, frame, count, factor);
  ASSERT_GE(status, 0) << status;
  std::vector<double> channels(1024);
  for (int ch = 1; ch <= 1024; ++ch) channels[ch - 1] = ch;
  // Picks half a channel beyond four σ on either side of every peak, in absolute scale.
  std::vector<PeakRange> ranges;
  RangeIndices picked;
  std::vector<double> truths;
  for (int n : {-3, -2, -1, 1, 2, 3}) {
    const double at = centre + n * distance;
    truths.push_back(at);
    picked = pick_range(channels, at - 12.5, at + 12.5, picked);
    PeakRange range;
    range.s.assign(channels.begin() + picked.first - 1, channels.begin() + picked.last);
    range.y.assign(raw.begin() + picked.first - 1, raw.begin() + picked.last);
    EXPECT_TRUE(converged(fit_range(range, false))) << n;
    ranges.push_back(range);
  }
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_NEAR(ranges[i].parameters[3], truths[i], 0.05) << i;
    EXPECT_NEAR(std::abs(ranges[i].parameters[4]) / sigma, 1.0, 0.03) << i;
  }
  for (int n = 0; n < 3; ++n)
    EXPECT_NEAR(0.5 * (ranges[2 - n].parameters[3] + ranges[3 + n].parameters[3]), centre, 0.05);
  // Ag-behenate, orders 1 to 3 on the right.
  const double positions[3] = {ranges[3].parameters[3], ranges[4].parameters[3], ranges[5].parameters[3]};
  const double corrections[3] = {0, 0, 0};
  const int orders[3] = {1, 2, 3};
  const auto line = calibration_line(positions, corrections, orders, 5.838, 3);
  ASSERT_TRUE(line);
  for (int n = 1; n <= 3; ++n) {
    const double s = two_pi * (line->b + line->c * (centre + n * distance));
    EXPECT_NEAR(s / (two_pi * n / 5.838), 1.0, 2e-4) << n;
  }
  EXPECT_NEAR(two_pi * (line->b + line->c * centre), 0.0, 1e-3);
}

}  // namespace
}  // namespace pelmo::peak
