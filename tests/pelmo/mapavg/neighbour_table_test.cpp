// The neighbour lists on the cell grid against the library's every-pair search: whole sets and
// the leading points of a set, with crowded points (more than 20 partners), points on the
// distance itself and a few far-flung points.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "neighbour_table.hpp"
#include "sasdata/dummy_atom_contacts.hpp"  // for nbrcount

namespace pelmo::mapavg {
namespace {

void expect_same(const NeighbourTable& got, const NeighbourTable& want, const char* what) {
  ASSERT_EQ(got.count.size(), want.count.size()) << what;
  for (std::size_t i = 0; i < want.count.size(); ++i) {
    ASSERT_EQ(got.count[i], want.count[i]) << what << " point " << i;
    for (int j = 0; j < want.count[i]; ++j)
      ASSERT_EQ(got.list[i][j], want.list[i][j]) << what << " point " << i << " entry " << j;
  }
}

NeighbourTable every_pair(const std::vector<double>& xyz, std::size_t n, double d) {
  NeighbourTable table;
  nbrcount(static_cast<int>(n), xyz, d, table);
  return table;
}

// Points of a lattice of pitch 1 (partners at exactly the distance 1), a crowded clump
// (dozens of partners each), uniform points and two far-flung ones.
std::vector<double> mixed_points(std::mt19937& random) {
  std::vector<double> xyz;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k) xyz.insert(xyz.end(), {1.0 * i, 1.0 * j, 1.0 * k});
  std::normal_distribution<double> clump(10, 0.6);
  for (int i = 0; i < 150; ++i) xyz.insert(xyz.end(), {clump(random), clump(random), clump(random)});
  std::uniform_real_distribution<double> uniform(-5, 15);
  for (int i = 0; i < 400; ++i) xyz.insert(xyz.end(), {uniform(random), uniform(random), uniform(random)});
  xyz.insert(xyz.end(), {1e5, -1e5, 3e4});
  xyz.insert(xyz.end(), {1e5 + 0.5, -1e5, 3e4});
  return xyz;
}

TEST(NeighbourTable, EqualsTheEveryPairSearch) {
  std::mt19937 random(4);
  const std::vector<double> xyz = mixed_points(random);
  const std::size_t n = xyz.size() / 3;
  for (double d : {0.0, 0.5, 1.0, 1.6, 2.53 * 0.75, 3.0}) {
    const NeighbourTable grid = neighbour_table(xyz, n, d);
    expect_same(grid, every_pair(xyz, n, d), "whole set");
    // The leading points, cut from the whole table.
    for (std::size_t m : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{216},
                          std::size_t{300}, n - 1, n}) {
      expect_same(leading_table(grid, m), every_pair(xyz, m, d), "leading points");
      expect_same(neighbour_table(xyz, m, d), every_pair(xyz, m, d), "first points");
    }
  }
}

}  // namespace
}  // namespace pelmo::mapavg
