// The neighbour lists of the averaging and filtering programs, found on a cell grid: the same
// table as the library's every-pair nbrcount, and the table of the leading points of a set
// (the first n beads of a map, most occupied first) cut from the table of the whole set.
#pragma once

#include <cstddef>
#include <span>

#include "sasdata/dummy_atom_contacts.hpp"  // for NeighbourTable

namespace pelmo::mapavg {

// nbrcount's table of the first n points: for each, the first 20 other points in index order
// with every coordinate difference at most d and squared distance below d².
NeighbourTable neighbour_table(std::span<const double> xyz, std::size_t n, double d);

// The table nbrcount gives over the first n points of the set whose table is `all`: each list
// ascends, so it holds every listed neighbour below n before any other, and the lists over the
// first n points are its entries up to n.
NeighbourTable leading_table(const NeighbourTable& all, std::size_t n);

}  // namespace pelmo::mapavg
