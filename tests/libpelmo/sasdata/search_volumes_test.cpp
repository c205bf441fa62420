// Search volumes: the lattice edge cases of the sphere packing, the packing fraction of the
// face-centred cubic lattice (π/√18 ≈ 0.7405), symmetric ellipsoids, the symmetrizer, random
// start points and the bead envelope from scratch and after a move.
#include "sasdata/search_volumes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/geometry.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

struct Capture {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect{in, out};
};

bool has_point(const std::vector<double>& xyz, const double* p, double tolerance) {
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    if (std::fabs(xyz[i] - p[0]) < tolerance && std::fabs(xyz[i + 1] - p[1]) < tolerance &&
        std::fabs(xyz[i + 2] - p[2]) < tolerance) {
      return true;
    }
  }
  return false;
}

TEST(DamSph, LatticeEdgesAndPackingFraction) {
  const double r = 1.0, origin[3] = {0, 0, 0};
  double big_r = 2 * r;
  int n = 0;
  std::vector<double> xyz;
  ASSERT_EQ(damsph(big_r, r, n, 1000, xyz), 0);
  EXPECT_EQ(big_r, 2.0);
  EXPECT_TRUE(has_point(xyz, origin, 1e-12));
  // Layer 0 (z = 0): centre and 4 at distance 2 are not strictly inside; layers ±1 at z = ±√2
  // shifted by ∓r hold (±1, ±1) at distance 2 as well, so only the centre remains.
  EXPECT_EQ(n, 1);
  big_r = 3 * r;
  ASSERT_EQ(damsph(big_r, r, n, 1000, xyz), 0);
  EXPECT_DOUBLE_EQ(big_r, 3 + 1.0 / 6);
  EXPECT_FALSE(has_point(xyz, origin, 1e-12));
  // Nearest neighbours touch: no two centres closer than 2r.
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    for (std::size_t j = 0; j < i; j += 3) ASSERT_GE(dist2(&xyz[i], &xyz[j]), 4 - 1e-9);
  }
  // The packing fraction approaches π/√18 in a large sphere (surface loss about 3r/R).
  big_r = 40 * r;
  ASSERT_EQ(damsph(big_r, r, n, 1000000, xyz), 0);
  const double fraction = n * std::pow(r / big_r, 3);
  EXPECT_NEAR(fraction, pi / std::sqrt(18.0), 0.02);
  Capture capture;
  EXPECT_EQ(damsph(big_r, r, n, 100, xyz), 1);
  EXPECT_EQ(damsph(big_r, 0.0, n, 100, xyz), 1);
  EXPECT_NE(capture.out.str().find(" DAMSPH --E-   nAtoms exceeds"), std::string::npos);
  EXPECT_NE(capture.out.str().find(" DAMSPH --E-  non-positive rAtom\n"), std::string::npos);
}

TEST(DamEll, SymbolsAndThreeFoldPacking) {
  std::vector<double> xyz;
  int n = 0;
  struct Row {
    const char* symbol;
    double a, b;
    const char* result;
    bool warned;
  };
  for (Row row : {Row{"P4  ", 10, 12, "P1  ", true},
                  {"P222", 10, 12, "P222", false},
                  {"P3  ", 8, 8, "P3  ", false}}) {
    std::string symbol = row.symbol;
    Capture capture;
    ASSERT_EQ(damell(1.0, n, 100000, xyz, row.a, row.b, 9.0, symbol), 0);
    EXPECT_EQ(symbol, row.result);
    EXPECT_EQ(capture.out.str() == " DAMELL --W- A not equal B, P1 symmetry assumed\n", row.warned);
    for (std::size_t i = 0; i < xyz.size(); i += 3) {
      const double e = std::pow(xyz[i] / row.a, 2) + std::pow(xyz[i + 1] / row.b, 2) +
                       std::pow(xyz[i + 2] / 9.0, 2);
      ASSERT_LT(e, 1.0);
    }
  }
  // "P3" packing: every point turned by 120° about Z is again a point.
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    double turned[3];
    rotvec(&xyz[i], 2 * pi / 3, 0, 0, turned);
    ASSERT_TRUE(has_point(xyz, turned, 1e-6)) << i / 3;
  }
}

TEST(SmmTrzer, AddsMissingMates) {
  std::vector<double> xyz = {1, 0, 0};
  int n = 1;
  MateTable mates;
  Capture capture;
  smmtrzer("P2  ", 1.0, n, xyz, 10, mates);
  EXPECT_EQ(n, 2);
  EXPECT_NEAR(xyz[3], -1.0, 1e-15);
  EXPECT_NEAR(xyz[4], 0.0, 1e-15);
  EXPECT_EQ(mates[0][0], 2);
  EXPECT_EQ(mates[1][0], 1);
  // The blanks between the descriptors of the suite's format are not output.
  EXPECT_EQ(capture.out.str(), " SYMMTRZER --W-: Atom#     1 does not have symmetry mate\n");
}

TEST(SmmTrzer, FullCapacityStopsWithTheWarning) {
  std::vector<double> xyz = {1, 0, 0};
  int n = 1;
  MateTable mates;
  Capture capture;
  smmtrzer("P2  ", 1.0, n, xyz, 1, mates);
  EXPECT_EQ(n, 1);
  EXPECT_NE(capture.out.str().find(" SMMTRZER : -W-- Number of atoms exceeds"), std::string::npos)
      << capture.out.str();
}

TEST(RndSph, InsideTheEquivalentSphere) {
  agrid(2, 10);
  const AngularTables& t = angular_tables();
  std::vector<double> theta(t.count), phi(t.phi);
  for (int k = 0; k < t.count; ++k) theta[k] = std::acos(t.cos_theta[k]);
  std::int32_t state = -3;
  std::vector<double> xyz;
  rndsph(500, xyz, 10.0, theta, phi, t.count, state);
  double largest = 0;
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    largest = std::max(
        largest, std::sqrt(xyz[i] * xyz[i] + xyz[i + 1] * xyz[i + 1] + xyz[i + 2] * xyz[i + 2]));
  }
  EXPECT_LE(largest, 10.0 * std::sqrt(5.0 / 3));
  EXPECT_GT(largest, 10.0);
}

void polar_of(const std::vector<double>& xyz, std::vector<double>& polar) {
  polar.assign(xyz.size(), 0.0);
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    double theta;
    car2sph(&xyz[i], polar[i], theta, polar[i + 2]);
    polar[i + 1] = std::cos(theta);
  }
}

TEST(DirShape, ConeOfABeadAndUpdateAfterMove) {
  agrid(2, 12);
  const AngularTables& t = angular_tables();
  const double rb = 1.0;
  std::vector<double> xyz = {0, 0, 5}, polar;
  polar_of(xyz, polar);
  BeadEnvelope envelope;
  dirshape2(1, xyz, polar, rb, envelope);
  ASSERT_GT(envelope.count[0], 0);
  for (int j = 0; j < envelope.count[0]; ++j) {
    const int i = envelope.list[0][j] - 1;
    EXPECT_LE(std::acos(t.cos_theta[i]), std::asin(rb / 5.0) + 1e-12);
  }
  // After moving beads, the updated extents equal a fresh envelope of the new positions.
  std::vector<double> beads = {0, 0, 5, 3, 1, 0, -2, -2, 2, 0, 4, -3, 1, 1, 1};
  polar_of(beads, polar);
  dirshape2(5, beads, polar, rb, envelope);
  std::vector<double> moved = beads;
  moved[0] = 0.5, moved[2] = 6.5;   // bead 1 further out
  moved[9] = 0.0, moved[10] = 1.0;  // bead 4 inwards
  std::vector<int> count;
  std::vector<std::array<int, max_bead_directions>> list;
  dirshape(5, beads, moved, std::vector<int>{1, 4}, rb, envelope, count, list);
  BeadEnvelope fresh;
  polar_of(moved, polar);
  dirshape2(5, moved, polar, rb, fresh);
  for (int i = 0; i < t.count; ++i) EXPECT_NEAR(envelope.extent[i], fresh.extent[i], 1e-12) << i;
  EXPECT_EQ(count, fresh.count);
}

}  // namespace
}  // namespace pelmo
