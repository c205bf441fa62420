// The library's chain dihedrals against geometry built with a known dihedral (and its mirror
// image), and the map penalty's count of residues.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sasdata/chain_dihedrals.hpp"

namespace pelmo {
namespace {

// Four points with bonds of 3.8 Å, bond angles of 90° and the dihedral phi (degrees) about
// the middle bond, which lies along x.
std::vector<double> four_points(double phi_degrees) {
  const double phi = phi_degrees * std::numbers::pi / 180.0;
  return {0.0, 3.8, 0.0,  0.0, 0.0, 0.0,  3.8, 0.0, 0.0,
          3.8, 3.8 * std::cos(phi), 3.8 * std::sin(phi)};
}

TEST(ChainDihedrals, ReproduceTheBuiltAngle) {
  for (const double phi : {-150.0, -90.0, -30.0, 0.0, 45.0, 120.0, 179.0}) {
    const std::vector<double> xyz = four_points(phi);
    std::vector<double> tau(4, 7.0);
    dihedral(4, xyz, tau);
    EXPECT_NEAR(std::abs(tau[1]), std::abs(phi), 1e-4) << phi;
    if (std::abs(phi) > 1.0 && std::abs(phi) < 179.0) {
      EXPECT_EQ(tau[1], dihedral_at(xyz, 2));
      std::vector<double> mirrored(4);
      dihedral(4, four_points(-phi), mirrored);
      EXPECT_NEAR(mirrored[1], -tau[1], 1e-4) << phi;
    }
    EXPECT_EQ(tau[0], 7.0) << "position 1 untouched";
  }
}

TEST(ChainDihedrals, MapPenaltyOverResiduesTwoToNMinusTwo) {
  const std::vector<double> theta(3, 90.0), tau(3, 60.0);
  EXPECT_EQ(chainpen(theta, tau, 3), 0.0);
  // N = 4: only residue 2 counts, in a never-seen cell (code 3): sqrt(9 / 4).
  const std::vector<double> theta4(4, 0.0), tau4(4, -179.0);
  EXPECT_EQ(chain_map_code(0.0, -179.0), 3);
  EXPECT_NEAR(chainpen(theta4, tau4, 4), 1.5, 1e-15);
}

}  // namespace
}  // namespace pelmo
