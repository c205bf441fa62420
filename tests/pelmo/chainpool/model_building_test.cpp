// Models of lysozyme with residues 1-40 and 60-129 as rigid domains: the domains keep their
// inner distances and their recorded moves, flexible residues keep 3.8 Å from everything, and
// the construct without domains and the one that cannot be built.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "failure_text.hpp"  // for failure_of
#include "lysozyme_construct.hpp"  // for write_lysozyme_construct
#include "model_building.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/residues.hpp"
#include "text_files.hpp"  // for write_text

namespace pelmo::chainpool {
namespace {

using testing::failure_of;
using testing::write_text;

// The distance between residues i and j (1-based) of the positions.
double distance(const std::vector<double>& x, int i, int j) {
  return std::sqrt(dist2(&x[3 * (i - 1)], &x[3 * (j - 1)]));
}

// Writes lysozyme's sequence and its two domains (residues 1-40, 60-129) from the example.
class LysozymeModels : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_lysozyme_construct(); }
};

TEST_F(LysozymeModels, DomainsStayRigidAndFlexibleResiduesKeepApart) {
  ChainResidues residues = read_sequence("lysozyme.seq");
  ASSERT_EQ(residues.count(), 129);
  std::vector<RigidDomain> domains;
  domains.push_back(read_domain("first.pdb", 1, 0, residues));
  domains.push_back(read_domain("second.pdb", 2, domains[0].end, residues));
  ASSERT_EQ(domains[1].start, 60);
  const std::vector<double> input = residues.reference;
  for (ChainType type : {ChainType::random_coil, ChainType::native_like}) {
    ModelBuilder builder(type);
    std::int32_t seed = -20261219;
    std::vector<DomainPlacement> placements;
    for (int structure = 1; structure <= 3; ++structure) {
      builder.build(residues, domains, placements, seed, structure);
      for (int i = 1; i <= 129; ++i) {
        for (int j = i + 1; j <= 129; ++j) {
          if (residues.domain[i - 1] != 0 && residues.domain[i - 1] == residues.domain[j - 1]) {
            EXPECT_NEAR(distance(residues.xyz, i, j), distance(input, i, j), 1e-9) << i << ' ' << j;
          } else if (j > i + 1) {
            EXPECT_GE(distance(residues.xyz, i, j), 3.8 * (1 - 1e-12)) << i << ' ' << j;
          } else {
            EXPECT_NEAR(distance(residues.xyz, i, j), 3.8, 1e-9) << i;
          }
        }
      }
      // Each domain's recorded move takes its input positions to the model's.
      for (int i = 1; i <= 129; ++i) {
        const int d = residues.domain[i - 1];
        if (d == 0) continue;
        const DomainPlacement& p = placements[d - 1];
        double moved[3];
        rotvec(&input[3 * (i - 1)], p.alpha, p.beta, p.gamma, moved);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(moved[a] + p.shift[a], residues.xyz[3 * (i - 1) + a], 1e-9);
      }
    }
  }
}

TEST(Models, WithoutDomainsStartOneBondFromTheOrigin) {
  write_text("chain.seq", std::string(60, 'A') + "\n");
  ChainResidues residues = read_sequence("chain.seq");
  std::vector<RigidDomain> none(1);  // the empty domain before residue 1
  none[0].start = 1;
  ModelBuilder builder(ChainType::random_coil);
  std::vector<DomainPlacement> placements;
  std::int32_t seed = -3;
  builder.build(residues, none, placements, seed, 1);
  EXPECT_NEAR(std::hypot(residues.xyz[0], residues.xyz[1], residues.xyz[2]), 3.8, 1e-12);
  for (int i = 1; i < 60; ++i) EXPECT_NEAR(distance(residues.xyz, i, i + 1), 3.8, 1e-12);
}

// A residue buried in a dense shell of its domain at 4.5 Å leaves no room for a tail residue
// 3.8 Å from it: the model start is tried 1000 times, then the run stops naming the structure.
TEST(Models, AConstructThatCannotBeBuiltStops) {
  std::string pdb;
  const DirectionGrid shell = [] {
    DirectionGrid g;
    const int n = 60;
    for (int i = 0; i < n; ++i) {
      g.theta.push_back(std::acos(1 - 2 * (i + 0.5) / n));
      g.phi.push_back(2.399963229728653 * i);
    }
    return g;
  }();
  char line[100];
  std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f\n", 1, 1, 0.0, 0.0, 0.0);
  pdb += line;
  for (int i = 0; i < shell.count(); ++i) {
    double x[3];
    poldec(4.5, shell.theta[i], shell.phi[i], x);
    std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f\n", i + 2, i + 2, x[0], x[1], x[2]);
    pdb += line;
  }
  write_text("buried.pdb", pdb);
  std::string sequence(shell.count() + 2, 'A');
  sequence[0] = 'G';
  write_text("buried.seq", sequence + "\n");
  ChainResidues residues = read_sequence("buried.seq");
  const std::vector<RigidDomain> domains = {read_domain("buried.pdb", 1, 0, residues)};
  ModelBuilder builder(ChainType::random_coil);
  std::vector<DomainPlacement> placements;
  std::int32_t seed = -8;
  EXPECT_EQ(failure_of([&] { builder.build(residues, domains, placements, seed, 17); }),
            std::string(unbuildable_text) + "17");
}

}  // namespace
}  // namespace pelmo::chainpool
