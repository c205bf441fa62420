// How far a multipole expansion of a finite order holds the subunits placed about its centre:
// the s to which the order describes a subunit at a distance, and the warning lines of those it
// does not hold. Kept apart from the construct scattering so that programs of other models
// (domainlink) take these alone.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "rigid_model.hpp"  // for Subunit, SubunitPose

namespace pelmo::rigidfit {

// The size of a subunit about its centre (Å): the radius of gyration of its atoms and the
// distance within which all but its outermost twentieth lie (both 0 for a point).
struct BodyExtent {
  double gyration = 0;
  double outer = 0;
};
// The s (1/Å) above which harmonics up to `order` no longer describe a subunit of that extent
// whose centre lies `distance` Å from the expansion centre: order over the larger of distance
// plus radius of gyration and the outer radius (none for a point at the centre).
// An atom at r loses 4 % of its own scattering to the orders past L at s = L/r, so the order
// must hold the subunit's own atoms, even at the centre. Measured at the centre against Debye
// sums of point atoms, where the intensity leaves the exact sum by 1 %: order over the outer
// radius gives 0.90-1.03 of that s for globular, prolate, bilobed and rod-like bodies and
// lysozyme (orders 8 and 14); over the farthest atom itself it gives 0.75-0.96, the outermost
// atoms being too few to count at first. Farther out the bulk of the atoms decides, and
// distance plus radius of gyration keeps lysozyme re-expanded 20-70 Å away within 1 %; there
// a rod turned along the shift goes up to a fifth past it.
double order_limit(int order, double distance, const BodyExtent& extent);
// The two warning lines of part `number` (in 3 digits, or 5 when `width` is above 3) lying
// `distance` Å from the expansion centre, which harmonics to `order` hold up to s_limit only.
std::vector<std::string> reach_warning(std::string_view program, std::string_view part,
                                       int number, int width, double distance, int order,
                                       double s_limit);
// The warning lines (two each) of the subunits whose centres (`positions`, with their extents)
// lie so far from the expansion centre, or that are so large, that the order falls short
// below s_used, headed by the program's word; `part` names what is numbered (the subunits of
// rigidfit).
std::vector<std::string> distance_warnings(std::string_view program,
                                           const std::array<double, 3>& centre,
                                           const std::vector<std::array<double, 3>>& positions,
                                           const std::vector<BodyExtent>& extents, int order,
                                           double s_used, std::string_view part = "Subunit");

// How far an expansion of a finite order holds the subunits: the order, the largest s of the
// curves and each subunit's extent.
struct ExpansionReach {
  int order = 0;
  double s_used = 0;
  std::vector<BodyExtent> radii;
  // The s to which subunit i (0-based) at `shift` is held by an expansion about `centre`.
  double holds_to(int i, const std::array<double, 3>& shift,
                  const std::array<double, 3>& centre) const;
  bool holds(int i, const std::array<double, 3>& shift, const std::array<double, 3>& centre) const {
    return holds_to(i, shift, centre) >= s_used;
  }
  // The warning lines of the subunits at `poses` that an expansion about `centre` does not hold.
  std::vector<std::string> warnings(const std::vector<SubunitPose>& poses,
                                    const std::array<double, 3>& centre) const;
};
// The reach of an expansion of `order` for the subunits up to s_used.
ExpansionReach expansion_reach(int order, double s_used, const std::vector<Subunit>& subunits);
// The fraction of a subunit's atoms that its outer radius holds.
inline constexpr double outer_atom_fraction = 0.95;
// The extent of atoms held relative to their centre (unit weights).
BodyExtent atom_extent(const AtomList& atoms);

}  // namespace pelmo::rigidfit
