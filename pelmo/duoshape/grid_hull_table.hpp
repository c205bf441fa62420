// The fixed triangulation of the order-14 Fibonacci grid (611 directions): the faces of the
// convex hull of the unit vectors and each direction's edge neighbours (5 to 7 of them).
#pragma once

#include <array>

namespace pelmo::duoshape {

inline constexpr int hull_direction_count = 611;
inline constexpr int hull_triangle_count = 1218;

// The neighbours of one direction (numbers 1..611).
struct HullNeighbours {
  int count;
  std::array<short, 8> of;
};

// Three direction numbers (1..611) per face.
extern const std::array<std::array<short, 3>, hull_triangle_count> hull_triangles;
// Per direction (index 0 for direction 1) its neighbours.
extern const std::array<HullNeighbours, hull_direction_count> hull_neighbours;

}  // namespace pelmo::duoshape
