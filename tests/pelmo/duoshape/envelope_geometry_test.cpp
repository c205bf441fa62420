// Envelope geometry against a sphere's exact values, the grid triangulation's topology, and
// the entropy's floor at a zero radius.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "envelope_geometry.hpp"
#include "grid_hull_table.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "shape_coefficients.hpp"

namespace pelmo::duoshape {
namespace {

class EnvelopeGeometryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cfact(MaxOrder::order20);
    agrid(20, 14);
  }
};

TEST_F(EnvelopeGeometryTest, SphereOnTheGrid) {
  const double rho = 17.0;
  std::vector<double> radius(611, rho);
  const GridParameters g = gridpar(radius);
  EXPECT_NEAR(g.volume, 4.0 / 3.0 * M_PI * rho * rho * rho, 1e-9);
  EXPECT_NEAR(g.rg, std::sqrt(0.6) * rho, 1e-6);  // the grid centre is off 0 by rounding
  EXPECT_NEAR(g.sort, 4.0 * M_PI * rho * rho, 1e-9);
  EXPECT_EQ(g.negativity, 0.0);
  EXPECT_EQ(g.rmax, rho);
  EXPECT_NEAR(std::hypot(g.xc, g.yc, g.zc), 0.0, 1e-2 * rho);
  EXPECT_NEAR(g.entropy, -611 * std::log(rho * rho), 1e-9);
  EXPECT_NEAR(surfcurv(radius), 0.0, 1e-15);
  // The inscribed polyhedron is slightly smaller than the sphere.
  const double area = surftri(radius);
  EXPECT_LT(area, 4.0 * M_PI * rho * rho);
  EXPECT_GT(area, 0.99 * 4.0 * M_PI * rho * rho);
  // A zero radius is floored in both factors of the entropy, a negative one counts in Q−.
  radius[10] = 0.0;
  radius[20] = -rho;
  const GridParameters z = gridpar(radius);
  EXPECT_TRUE(std::isfinite(z.entropy));
  EXPECT_NEAR(z.entropy, -609 * std::log(rho * rho) - std::log(1e-14) - std::log(rho * rho), 1e-6);
  EXPECT_NEAR(z.negativity, std::sqrt(1.0 / 610.0), 1e-12);
}

TEST_F(EnvelopeGeometryTest, SpherePowerParameters) {
  ShapeCoefficients c = genflm("P1", 5000.0, 2, "  17-Dec-2026   14:05:09");
  for (int j = 1; j < 231; ++j) c.f[j] = Complex();
  PowerCoefficients fp(c.series_count);
  fp.set_shape(c);
  ThreeJTable table;
  pelmo::testing::console_text_of([&] {
    wigrid(table, 2, 7, c.active);
    powflm(fp, 2, 7, c.active, table);
  });
  const EnvelopeParameters p = envpar(fp, c.r0, 0.0);
  EXPECT_NEAR(p.sharp.volume, 5000.0, 1e-8);
  EXPECT_NEAR(p.sharp.rg, std::sqrt(0.6) * c.r0, 1e-12);
  EXPECT_EQ(p.sharp.xc, 0.0);
  EXPECT_EQ(p.sharp.zc, 0.0);
  EXPECT_EQ(p.layer.volume, p.sharp.volume);
  // A shifted sphere: r(ω) ≈ R + z0·cos θ puts the centre at z0 (first order).
  c.f[indxlm(1, 0) - 1] = Complex(0.01 * std::sqrt(4.0 * M_PI / 3.0), 0.0);
  fp.set_shape(c);
  powflm(fp, 2, 7, c.active, table);
  EXPECT_NEAR(envpar(fp, c.r0, 0.0).sharp.zc, 0.01 * c.r0, 1e-3 * 0.01 * c.r0);
}

TEST(GridHull, TriangulationTopology) {
  std::map<std::pair<int, int>, int> edges;
  for (const auto& f : hull_triangles) {
    for (int e = 0; e < 3; ++e) {
      int a = f[e], b = f[(e + 1) % 3];
      ASSERT_TRUE(a >= 1 && a <= 611 && a != b);
      if (a > b) std::swap(a, b);
      ++edges[{a, b}];
    }
  }
  for (const auto& [edge, count] : edges) EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;
  EXPECT_EQ(611 - static_cast<int>(edges.size()) + hull_triangle_count, 2);
  std::vector<std::set<int>> around(612);
  for (const auto& [edge, count] : edges) {
    around[edge.first].insert(edge.second);
    around[edge.second].insert(edge.first);
  }
  for (int i = 1; i <= 611; ++i) {
    const HullNeighbours& nb = hull_neighbours[i - 1];
    EXPECT_GE(nb.count, 5);
    EXPECT_LE(nb.count, 7);
    EXPECT_EQ(std::set<int>(nb.of.begin(), nb.of.begin() + nb.count), around[i]) << i;
  }
}

}  // namespace
}  // namespace pelmo::duoshape
