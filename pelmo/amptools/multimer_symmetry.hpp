// The point symmetry Pn or Pn2 of a multimer (n-fold axis along Z, the first two-fold axis
// along Y) as the multimer tools read it: the symmetry word, and the multimer's amplitudes
// formed from those of its first subunit.
#pragma once

#include <string_view>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo::amptools {

// A symmetry word: "P", the axis order n (second character) and the factor q (third), each 1
// when 0, not a digit or not given; valid for n ≤ 6, q ≤ 2 and n ≥ q ("P222" is n = 2, q = 2);
// the fourth character is not looked at. N = n·q subunits.
struct MultimerSymmetry {
  int n = 1, q = 1;
  bool valid = false;
  int subunits() const { return n * q; }
};
MultimerSymmetry parse_symmetry(std::string_view word);

// The multimer's amplitudes from the placed first subunit A′ for 0 ≤ m ≤ l ≤ order on points
// 1..points: B_lm = 0 unless n divides m, then N·A′_lm (Pn) or N·Re A′_lm with a zero
// imaginary part (Pn2). `placed` and `multimer` may be the same set.
void symmetrise(const AmplitudeSet& placed, int order, int points, const MultimerSymmetry& symmetry,
                AmplitudeSet& multimer);

}  // namespace pelmo::amptools
