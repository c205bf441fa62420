// The model beadshape anneals: a generated search volume of a body and symmetry, or a start
// model read from a file; the symmetry tables (mates under the working symbol, the extra
// images of cubic and icosahedral groups, the full mate lists, multiplicities and weights),
// the expected shape, the excluded volume per atom and the polar coordinates.
#pragma once

#include <string_view>

#include "bead_run.hpp"  // for BeadRun

namespace pelmo::beadshape {

// Orders n_s, m_s of a symbol as the search-volume set-up reads it (digits ending in "2" after
// the first are the dihedral form, so "P12" is the axis order 1 with a two-fold); false when
// the symbol is refused (first letter not P, n_s < m_s, m_s > 2 or n_s·m_s > 24). "P23",
// "P432" and "PICO" are taken as (2, 2), (4, 2) and (5, 2).
bool symmetry_accepted(std::string_view symbol, int& ns, int& ms);

// Builds the search volume or reads the start model, with all its questions, and sets up the
// symmetry tables, the shape, v and the polar coordinates.
void set_up_model(BeadRun& run);

// The full mate lists of Part of the cubic and icosahedral groups: the extra images, the
// working mates, the working mates of each extra image; also the multiplicities.
void build_full_mates(SearchVolume& volume);

// Polar coordinates (r, cos θ, φ) of every atom about the origin.
void compute_polar(SearchVolume& volume);

}  // namespace pelmo::beadshape
