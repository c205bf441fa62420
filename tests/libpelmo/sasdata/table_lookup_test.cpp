// Table look-ups: interpolation against straight lines and the documented range edges, the
// stop on equal abscissae, and the Bessel segment table against bessph between its nodes.
#include "sasdata/table_lookup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "sasdata/spherical_bessel.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

TEST(TableLookup, UniformTableAndItsRange) {
  const int n = 1001;
  const double h = 0.00199999999;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) y[i] = 3.0 - 2.0 * i * h;  // a straight line is reproduced
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    EXPECT_NEAR(arbff(y, n, h, -0.5), 2.0, 1e-12);
    EXPECT_NEAR(arbff(y, n, h, 1.9999), 3.0 - 2 * 1.9999, 1e-9);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(arbff(y, n, h, 1000 * h), 0.0);
  }
  EXPECT_EQ(out.str(), " ARBFF ==> Warning: out of range\n");
  // Slope and intercept pairs of y = x² on 0, 1, 2, 3.
  std::vector<double> pairs = {0, 0, 1, 1, 2, 4, 3, 9};
  anglin(pairs, 4);
  EXPECT_EQ(pairs, (std::vector<double>{1, 0, 3, -2, 5, -6, 5, -6}));
  std::ostringstream out2;
  {
    ConsoleRedirect redirect(in, out2);
    EXPECT_EQ(arbff2(pairs, 4, 1.0, -1.5), 1.5 * 3 - 2);
    EXPECT_EQ(arbff2(pairs, 4, 1.0, 4.5), 0.0);
  }
  EXPECT_EQ(out2.str(), " ARBFF2 ==> Warning: out of range\n");
  std::vector<double> equal = {1, 0, 1, 2};
  try {
    anglin(equal, 2);
    ADD_FAILURE() << "no stop";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), " ANGLIN ==> Fatal error: two equal abscissae");
  }
}

TEST(BesselTable, SegmentsFollowBessph) {
  const std::vector<double> s = {0.1, 0.5};
  BesselTable table;
  numaux2(20.0, s.data(), 2, 10, table);
  // 2000 steps reach 1.0001·20·0.5.
  EXPECT_NEAR(2000 * table.h, 1.0001 * 10, 1e-6);
  for (int l : {0, 3, 10}) {
    for (double x : {0.0, 0.37, 4.2, 9.99}) {
      EXPECT_NEAR(table.value(l, x), bessph(l, x), 1e-5) << l << " " << x;
    }
  }
}

}  // namespace
}  // namespace pelmo
