// The bins of the distribution analysis: the default width from Rg 10, 20 and 35, a value on
// an edge, the rows with and without smoothing (the ramp of a single occupied bin) and the
// refused grids.
#include "size_distribution.hpp"

#include <gtest/gtest.h>

namespace pelmo::poolselect {
namespace {

TEST(BinGrid, WidthsEdgesAndRefusals) {
  // Rg 10, 20, 35: w = 0.02 (35 - 10) = 0.5, 2000 Rg bins; maximum size 4w = 2.0, 500 bins.
  BinGrid rg, size;
  ASSERT_TRUE(make_bin_grid(0.02 * (35.0 - 10.0), rg));
  ASSERT_TRUE(make_bin_grid(4 * 0.02 * (35.0 - 10.0), size));
  EXPECT_EQ(rg.bins, 2001);
  EXPECT_EQ(size.bins, 501);
  // Rg 20.3 lies in the bin whose row shows x = 20.00.
  EXPECT_DOUBLE_EQ(rg.left_edge(rg.bin_of(20.3)), 20.0);
  struct Case {
    double width, value;
    int bin;
    const char* why;
  };
  for (const Case& c : {Case{0.5, 20.0, 41, "on an edge: the bin that starts there"},
                        Case{0.1, 3 * 0.1, 4, "the edge 3 w itself, whatever its quotient"},
                        Case{0.1, 0.3, 3, "0.3 lies below the edge 3 w = 0.30000000000000004"},
                        Case{0.5, 0.0, 1, "0 opens bin 1"},
                        Case{0.5, 999.99, 2000, "the last filled bin"},
                        Case{0.5, 1000.0, 0, "from nbins w on no bin"},
                        Case{0.5, -1.0, 0, "below 0 no bin"}}) {
    BinGrid grid;
    ASSERT_TRUE(make_bin_grid(c.width, grid));
    EXPECT_EQ(grid.bin_of(c.value), c.bin) << c.why;
  }
  BinGrid refused;
  EXPECT_FALSE(make_bin_grid(0.0, refused)) << "zero width (all Rg equal)";
  EXPECT_FALSE(make_bin_grid(-0.5, refused));
  EXPECT_FALSE(make_bin_grid(1000.0 / 110000.0, refused)) << "110001 bins";
  EXPECT_TRUE(make_bin_grid(1000.0 / 109999.0, refused));
}

// Frequencies of one occupied bin and an empty one between two values.
TEST(DistributionRows, WithAndWithoutSmoothing) {
  BinGrid grid;
  ASSERT_TRUE(make_bin_grid(1.0, grid));
  const std::vector<double> single = {10.5};
  const std::vector<double> pool = bin_frequencies(grid, single, 1.0);
  const std::vector<double> selected = bin_frequencies(grid, single, 1.0);
  const std::vector<DistributionRow> plain = distribution_rows(grid, pool, selected, false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_DOUBLE_EQ(plain[0].edge, 10.0);
  EXPECT_DOUBLE_EQ(plain[0].pool, 1.0);
  // The smoothing ramp of bins f - 3 .. f + 3: 0, 0.2, 0.2, 0.2, 0.2, 0.2, 0.
  const std::vector<DistributionRow> smooth = distribution_rows(grid, pool, selected, true);
  ASSERT_EQ(smooth.size(), 7u);
  const double ramp[7] = {0.0, 0.2, 0.2, 0.2, 0.2, 0.2, 0.0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(smooth[i].edge, 7.0 + i);
    EXPECT_DOUBLE_EQ(smooth[i].pool, ramp[i]);
    EXPECT_DOUBLE_EQ(smooth[i].selected, ramp[i]);
  }
  // Without smoothing the empty bins between the first and the last are listed.
  const std::vector<double> two = {3.2, 6.7};
  const std::vector<double> spread = bin_frequencies(grid, two, 2.0);
  const std::vector<DistributionRow> gap = distribution_rows(grid, spread, spread, false);
  ASSERT_EQ(gap.size(), 4u);
  EXPECT_DOUBLE_EQ(gap[1].pool, 0.0);
  EXPECT_DOUBLE_EQ(gap[3].pool, 0.5);
  // Rows before bin 1 are left out: the first occupied bin 1 starts the smoothed table.
  const std::vector<double> low = {0.5};
  const std::vector<double> first = bin_frequencies(grid, low, 1.0);
  const std::vector<DistributionRow> clipped = distribution_rows(grid, first, first, true);
  ASSERT_EQ(clipped.size(), 4u);
  EXPECT_DOUBLE_EQ(clipped[0].edge, 0.0);
  EXPECT_DOUBLE_EQ(clipped[0].pool, 0.2 * 1.0);
  // No occupied bin: no rows.
  const std::vector<double> none = {5000.0};
  EXPECT_TRUE(distribution_rows(grid, bin_frequencies(grid, none, 1.0), pool, false).empty());
  // The histogram average: Σ frequency × centre.
  EXPECT_DOUBLE_EQ(histogram_average(grid, spread), 0.5 * 3.5 + 0.5 * 6.5);
}

}  // namespace
}  // namespace pelmo::poolselect
