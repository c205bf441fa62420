// Merge and Scale: the reference and grid rules on small tables, and the measured lysozyme
// curve cut into two overlapping pieces, the second scaled by 2.5, against numpy's merge
// (tests/pelmo/curvedesk/data/merge_numpy.py, written from the operation's description).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "operation_run.hpp"
#include "overlap_operations.hpp"
#include "sasdata/curve_files.hpp"
#include "subprocess.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;

TEST(OverlapReference, ChoicesForTwoThreeAndFourCurves) {
  const struct {
    std::vector<double> first, last;
    std::optional<std::size_t> reference;
    const char* why;
  } cases[] = {
      {{0.0}, {1.0}, 0, "one curve is its own reference"},
      {{0.5, 0.1}, {0.9, 0.6}, 1, "two: the second starts lower"},
      {{0.1, 0.1}, {0.9, 0.6}, 0, "two with equal starts: the first"},
      {{0.0, 2.0}, {1.0, 3.0}, 0, "two that do not overlap: the lower start"},
      {{0.0, 0.8, 1.8}, {1.0, 2.0, 3.0}, 1, "three in a chain: the middle one meets both"},
      {{0.3, 0.0, 0.2}, {1.0, 1.0, 1.0}, 1, "all meet all: the lowest start"},
      {{0.0, 0.5, 0.0}, {1.0, 1.0, 2.0}, 0, "equal lowest starts: the first in row order"},
      {{0.0, 0.5, 2.0, 2.5}, {1.0, 1.5, 3.0, 3.5}, std::nullopt,
       "four in two pairs: no count exceeds the first's"},
      {{0.0, 0.5, 0.9, 2.0}, {0.6, 1.0, 2.5, 3.0}, 1, "none meets all: the first count above c(1)"},
      {{0.0, 1.0, 1.0}, {1.0, 2.0, 1.5}, 0, "ranges that only touch at 1.0 meet"},
  };
  for (const auto& c : cases) EXPECT_EQ(overlap_reference(c.first, c.last), c.reference) << c.why;
}

TEST(MergedGrid, LowCurveReferenceAndHighCurve) {
  const std::vector<std::vector<double>> curves = {{1, 2, 3, 4}, {3.5, 4.5, 5.5, 6.5}, {6, 7, 8, 9}};
  EXPECT_EQ(merged_grid(curves, 1), (std::vector<double>{1, 2, 3, 3.5, 4.5, 5.5, 6.5, 7, 8, 9}));
  EXPECT_EQ(merged_grid(std::span(curves).first(1), 0), curves[0]);
}

struct OverlapRun : OperationRun {
  // Row r active on points from to to of the file, s in the unit code given.
  void row(int r, const std::string& name, double multiplier, int from = 1, int to = 9999, int units = 1) {
    OperationRun::row(r, name, multiplier);
    SlotRow& slot = state.row(r);
    slot.nbeg = from;
    slot.nend = to;
    slot.units = units;
  }
  // numpy writes lysozyme times 2.5, its s times the factor given.
  void write_scaled_lysozyme(const std::string& name, double s_factor) {
    const std::string script =
        "import numpy as np, sys\n"
        "a = np.loadtxt('lys.dat', skiprows=2)\n"
        "np.savetxt(sys.argv[1], np.column_stack([a[:, 0] * float(sys.argv[2]), 2.5 * a[:, 1], 2.5 * a[:, 2]]),"
        " fmt='%.17e', header='lysozyme times 2.5\\n s I e', comments='')\n";
    const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script, name, std::to_string(s_factor)});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
  }
};

// Lysozyme points 1–260 and, scaled by 2.5, 170–430: the fitted factor is numpy's and about
// 0.4, and the merged curve is numpy's, with s of the second piece in 1/A and once more in
// 1/nm (Units 2). The result read back gives its data lines as the data block and its header
// count.
TEST_F(OverlapRun, MergeOfTwoPiecesAgreesWithNumpy) {
  write_scaled_lysozyme("times.dat", 1.0);
  write_scaled_lysozyme("times_nm.dat", 10.0);
  const struct {
    const char* second;
    int units;
    const char* unit_factor;
    const char* result;
  } runs[] = {{"times.dat", 1, "1", "Merge00.dat"}, {"times_nm.dat", 2, "0.1", "Merge01.dat"}};
  for (const auto& run : runs) {
    state = DeskState{};
    row(1, "lys.dat", 1.0, 1, 260);
    row(2, run.second, 1.0, 170, 430, run.units);
    const OperationOutcome outcome = merge(state);
    ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
    EXPECT_TRUE(outcome.replot);
    EXPECT_EQ(state.row(13).file_name, run.result);
    EXPECT_NEAR(state.row(1).multiplier, 1.0, 1e-15) << run.second;
    // Not 0.4 to 1e-9: the pieces' end points have one-sided triangles, which on the measured,
    // slightly uneven abscissa differ from the whole curve's in the cells next to the ends;
    // numpy's figures are 0.39999999727 in 1/A and 0.39999999362 in 1/nm, where the second
    // piece's last overlap point, converted, lies an ulp above the reference's and joins the grid.
    EXPECT_NEAR(state.row(2).multiplier, 0.4, 1e-8) << run.second;
    const std::vector<std::string> lines = file_lines(run.result);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], " Merge of: lys.dat " + std::string(run.second) +
                            std::string(256 - 19 - std::string(run.second).size(), ' '));
    EXPECT_EQ(lines[3].size(), 41u);
    const int points = state.row(13).nend;
    EXPECT_EQ(lines[static_cast<std::size_t>(3 + points)],
              std::string(9, '-') + state.row(1).path + std::string(19, '-'));
    EXPECT_EQ(lines[static_cast<std::size_t>(4 + points)].size(), 256u);
    const auto numpy = pelmo::testing::run_process(
        "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/curvedesk/data/merge_numpy.py",
                             "lys.dat", "1", "260", "1", run.second, "170", "430", run.unit_factor, run.result});
    ASSERT_EQ(numpy.exit_status, 0) << numpy.errors;
    std::istringstream factors(numpy.output);
    double f1 = 0, f2 = 0;
    factors >> f1 >> f2;
    EXPECT_NEAR(f2, 0.4, 1e-8) << numpy.output;
    EXPECT_NEAR(state.row(2).multiplier / f2, 1.0, 1e-12);
    std::vector<double> s(5000), i(5000), e(5000);
    std::string title(256, ' ');
    int count = 0, columns = 0, header = 0, status = 0;
    loadatfmy("READ SAS", 2, run.result, title, s, i, e, 5000, count, columns, header, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, points);
    EXPECT_EQ(header, 3);
  }
}

// Conalbumin (SANS, steps of 0.001/A) and lysozyme (SAXS, steps of 0.0013/A) merged: the
// grid changes its step where lysozyme takes over above conalbumin's last point, and no
// abscissa of one lies on the other's; the result equals numpy's merge.
TEST_F(OverlapRun, MergeOfTwoMeasuredCurvesAgreesWithNumpy) {
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "conalbumin_sans.dat", "con.dat");
  row(1, "lys.dat", 1.0);
  row(2, "con.dat", 1.0);
  const OperationOutcome outcome = merge(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_EQ(state.row(2).multiplier, 1.0);  // conalbumin starts lower: the reference
  EXPECT_GT(state.row(1).multiplier, 0.0);
  const auto numpy = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/curvedesk/data/merge_numpy.py", "lys.dat",
                           "1", "430", "1", "con.dat", "1", "395", "1", "Merge00.dat"});
  ASSERT_EQ(numpy.exit_status, 0) << numpy.errors;
  std::istringstream factors(numpy.output);
  double f1 = 0, f2 = 0;
  factors >> f1 >> f2;
  EXPECT_NEAR(state.row(1).multiplier / f1, 1.0, 1e-12) << numpy.output;
  EXPECT_NEAR(f2, 1.0, 1e-15);
}

// Scale on the same rows: its bounds take in the pieces' end cells, so the factor is 0.4 to
// a part in a thousand; a fixed −2.5 gives 2.5, 0 gives 1 whatever the fit.
TEST_F(OverlapRun, ScaleOfTwoPiecesAndFixedFactors) {
  write_scaled_lysozyme("times.dat", 1.0);
  row(1, "lys.dat", 3.0, 1, 260);
  row(2, "times.dat", 1.0, 170, 430);
  state.row(13).units = 3;
  OperationOutcome outcome = scale(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_TRUE(outcome.replot && outcome.output_row_kept);
  EXPECT_EQ(state.plot_title1, "Merged data");
  EXPECT_NEAR(state.row(1).multiplier, 1.0, 1e-12);
  EXPECT_NEAR(state.row(2).multiplier, 0.4, 1e-3);
  EXPECT_GT(std::abs(state.row(2).multiplier - 0.4), 1e-9);  // the end cells do count
  EXPECT_FALSE(fs::exists("Merge00.dat"));
  state.row(1).multiplier = 0.0;
  state.row(2).multiplier = -2.5;
  outcome = scale(state);
  EXPECT_EQ(state.row(1).multiplier, 1.0);
  EXPECT_EQ(state.row(2).multiplier, 2.5);
  // Two pieces that do not overlap: no message, the upper one's factor 0, and 1 next time.
  row(2, "times.dat", 1.0, 300, 430);
  ASSERT_TRUE(scale(state).messages.empty());
  EXPECT_EQ(state.row(2).multiplier, 0.0);
  scale(state);
  EXPECT_EQ(state.row(2).multiplier, 1.0);
}

// One curve, a fixed factor, a factor of 0 and the thinning by the output row's Units.
TEST_F(OverlapRun, MergeEdgeCases) {
  // Seven evenly spaced points with a spike: the result is the curve on its own grid
  // (1/8 to each neighbour) without its last non-zero point, its factor 1.
  {
    std::ofstream spike("spike.dat");
    spike << "spike\n s I e\n";
    const double i[] = {1, 1, 1, 9, 1, 1, 1};
    for (int k = 0; k < 7; ++k) spike << 0.01 * (k + 1) << " " << i[k] << " 0.1\n";
  }
  row(4, "spike.dat", 7.0);
  ASSERT_TRUE(merge(state).replot);
  EXPECT_EQ(state.row(4).multiplier, 1.0);
  std::vector<std::string> lines = file_lines("Merge00.dat");
  EXPECT_EQ(lines[0].substr(0, 21), " Merge of: spike.dat ");
  // The first cell holds 7/8 of a unit: σ/√0.875.
  EXPECT_EQ(lines[2], " 0.100000E-01  0.100000E+01  0.106904E+00");
  EXPECT_EQ(lines[4], " 0.300000E-01  0.200000E+01  0.100000E+00");  // 1/8 · 9 + 6/8 + 1/8
  EXPECT_EQ(lines[5], " 0.400000E-01  0.700000E+01  0.100000E+00");  // 3/4 · 9 + 2/8
  EXPECT_EQ(lines[8].substr(0, 9), "---------");  // six points: the last is dropped
  EXPECT_EQ(state.row(13).nend, 6);
  // A fixed factor of −2 scales unfitted and is written as asterisks, then turns positive
  // after the replot; a factor of 0 becomes 1 and the curve is scaled by its fitted factor.
  write_scaled_lysozyme("times.dat", 1.0);
  state = DeskState{};
  row(1, "lys.dat", -2.0, 1, 260);
  row(3, "times.dat", 0.0, 170, 430);
  OperationOutcome outcome = merge(state);
  ASSERT_TRUE(outcome.replot) << texts(outcome)[0];
  EXPECT_EQ(state.row(1).multiplier, -2.0);
  EXPECT_EQ(outcome.positive_after_replot, std::vector<int>{1});
  EXPECT_EQ(state.row(3).multiplier, 1.0);
  lines = file_lines("Merge01.dat");
  EXPECT_EQ(lines[1].substr(28, 16), "  Mult = *******");
  EXPECT_EQ(lines[2].substr(28, 16), "  Mult = .10E+01");
  const int all = state.row(13).nend;
  // The output row's Units 2 thins to at most half the points; 1 is set again by the button.
  state.row(13).units = 2;
  state.row(13).file_name.clear();
  state.row(1).multiplier = -2.0;
  ASSERT_TRUE(merge(state).replot);
  EXPECT_LE(state.row(13).nend, all / 2);
  EXPECT_GE(state.row(13).nend, all / 2 - 3);
  // Two pieces that do not overlap: the upper one's factor is 0, so with a positive
  // Multiplier (which becomes 0) or with 0 (which becomes 1) its points vanish from the mean;
  // a negative one keeps them in, scaled by its absolute value.
  const struct {
    double multiplier, after;
    bool kept;
  } apart[] = {{1.0, 0.0, false}, {0.0, 1.0, false}, {-2.5, -2.5, true}};
  int alone_points = 0;
  for (const auto& c : apart) {
    state = DeskState{};
    row(1, "lys.dat", 1.0, 1, 200);
    row(2, "times.dat", c.multiplier, 202, 430);  // one point left out between the pieces
    ASSERT_TRUE(merge(state).replot) << c.multiplier;
    EXPECT_EQ(state.row(2).multiplier, c.after);
    if (alone_points == 0) alone_points = state.row(13).nend;
    EXPECT_EQ(state.row(13).nend > alone_points, c.kept) << c.multiplier << " " << state.row(13).nend;
  }
  EXPECT_EQ(alone_points, 199);  // the reference's 200 points without its last
  // Thinning that would leave fewer than three points writes the merged curve unthinned.
  state = DeskState{};
  row(4, "spike.dat", 1.0);
  state.row(13).units = 3;  // six covered points give two
  ASSERT_TRUE(merge(state).replot);
  EXPECT_EQ(state.row(13).nend, 6);
}

TEST_F(OverlapRun, FailuresInTheirOrder) {
  for (OperationOutcome (*operation)(DeskState&) : {merge, scale}) {
    state = DeskState{};
    EXPECT_EQ(texts(operation(state)), std::vector<std::string>{"CURVEDESK: No active data"});
    row(1, "lys.dat", 1.0, 1, 100);
    row(2, "gone.dat", 1.0);
    EXPECT_EQ(texts(operation(state)), std::vector<std::string>{"CURVEDESK: Fatal Error reading data"});
    row(2, "lys.dat", 1.0, 600, 700);
    EXPECT_EQ(texts(operation(state)), std::vector<std::string>{" CURVEDESK : No data found"});
    // Four pieces in two overlapping pairs.
    row(2, "lys.dat", 1.0, 90, 150);
    row(3, "lys.dat", 1.0, 200, 300);
    row(4, "lys.dat", 1.0, 290, 400);
    EXPECT_EQ(texts(operation(state)), std::vector<std::string>{"CURVEDESK: No overlap for merging"});
    EXPECT_EQ(state.row(1).multiplier, 1.0);
  }
  // A curve of 5000 points is a grid of 5000, more cells than the regridding holds.
  {
    std::ofstream wide("wide.dat");
    wide << "wide\n s I e\n";
    for (int k = 1; k <= 5000; ++k) wide << 0.0001 * k << " 1 0.1\n";
  }
  state = DeskState{};
  row(1, "wide.dat", 1.0);
  EXPECT_EQ(texts(merge(state)), std::vector<std::string>{"CURVEDESK: Too many points for merging"});
  EXPECT_EQ(texts(scale(state)), std::vector<std::string>{"CURVEDESK: Too many points for merging"});
  EXPECT_EQ(state.row(1).nend, 5000);
  EXPECT_FALSE(fs::exists("Merge00.dat"));
  // A result that cannot be written leaves the output row as it was.
  state.row(1).nend = 4000;
  fs::create_directories("taken.dat");
  state.row(13).file_name = "taken.dat";
  state.row(13).nend = 77;
  EXPECT_EQ(texts(merge(state)), std::vector<std::string>{"CURVEDESK:  Error writing output file"});
  EXPECT_EQ(state.row(13).nend, 77);
  EXPECT_FALSE(state.row(13).active);
}

}  // namespace
}  // namespace pelmo::curvedesk
