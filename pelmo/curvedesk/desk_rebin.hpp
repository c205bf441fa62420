// The desk's regridding of a curve onto another abscissa (rebin), on which Merge and Scale
// bring their curves onto one grid: every input point spreads a unit weight over the triangle
// between its neighbours, and every target point averages the points by the shares of their
// triangles that fall into its cell.
#pragma once

#include <span>

namespace pelmo::curvedesk {

// The most cell edges the regridding holds: the target's cells and those added at both ends.
inline constexpr int rebin_edge_capacity = 5000;

// Carries (s, I, σ) of n points onto the m abscissae t: I'(j) and σ'(j) = √V/W of the weights
// W, intensities and variances that the input triangles put into cell j (0 and 0 where none
// does). Unlike the library's rebin, the cells are extended by the first and last target
// steps until they hold the extrapolated neighbours 2s(1) − s(2) and 2s(n) − s(n−1), and a
// point is left out whole when its left neighbour is not above the lowest edge used (with two
// or more steps down, the lowest one is dropped, so the first point never counts) or its own
// abscissa lies outside the edges; the centre cell takes the rest of the unit weight.
// n < 2, m < 2 or an abscissa that is not finite and rising give zeros. Returns false, the
// results untouched, when more than rebin_edge_capacity edges would be needed.
bool rebin(int n, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int m, std::span<const double> t,
           std::span<double> intensity_out, std::span<double> sigma_out);

}  // namespace pelmo::curvedesk
