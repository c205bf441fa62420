// Chains the loopfill tests score: the packed CA–CA distance table of a set of points, and
// lysozyme's CA trace (examples/lysozyme.pdb) with its residue types.
#pragma once

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "residue_table.hpp"             // for residue_name, residue_types
#include "sasdata/multipole_tables.hpp"  // for indxpr

namespace pelmo::loopfill::testing {

// The distances of n points, pair i > j at indxpr(i, j) − 1.
inline std::vector<double> pair_table(int n, const std::vector<double>& xyz) {
  std::vector<double> d(n * (n - 1) / 2);
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      double s = 0;
      for (int c = 0; c < 3; ++c) s += std::pow(xyz[3 * (i - 1) + c] - xyz[3 * (j - 1) + c], 2);
      d[indxpr(i, j) - 1] = std::sqrt(s);
    }
  }
  return d;
}

// The changed pairs of one moved residue among n: their 1-based pair indices and distances
// from the table of the moved chain.
struct MovedPairs {
  std::vector<int> index;
  std::vector<double> distance;
};
inline MovedPairs pairs_of(int moved, int n, const std::vector<double>& moved_table) {
  MovedPairs pairs;
  for (int j = 1; j <= n; ++j) {
    if (j == moved) continue;
    pairs.index.push_back(moved > j ? indxpr(moved, j) : indxpr(j, moved));
    pairs.distance.push_back(moved_table[pairs.index.back() - 1]);
  }
  return pairs;
}

// Lysozyme's 129 CA positions and residue types 1..20.
inline void lysozyme_trace(std::vector<double>& xyz, std::vector<int>& types) {
  std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  for (std::string line; std::getline(pdb, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    for (int c = 0; c < 3; ++c) xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    for (int t = 1; t < residue_types; ++t) {
      if (residue_name(t) == line.substr(17, 3)) types.push_back(t);
    }
  }
}

}  // namespace pelmo::loopfill::testing
