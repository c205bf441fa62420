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

// The s (1/Å) above which harmonics up to `order` no longer describe a subunit of radius of
// gyration `radius` whose centre lies `distance` Å from the expansion centre: order over
// distance plus radius (none for a subunit at the centre).
double order_limit(int order, double distance, double radius);
// The two warning lines of part `number` (in 3 digits, or 5 when `width` is above 3) lying
// `distance` Å from the expansion centre, which harmonics to `order` hold up to s_limit only.
std::vector<std::string> reach_warning(std::string_view program, std::string_view part,
                                       int number, int width, double distance, int order,
                                       double s_limit);
// The warning lines (two each) of the subunits whose centres (`positions`, with their radii of
// gyration) lie so far from the expansion centre that the order falls short below s_used,
// headed by the program's word; `part` names what is numbered (the subunits of rigidfit).
std::vector<std::string> distance_warnings(std::string_view program,
                                           const std::array<double, 3>& centre,
                                           const std::vector<std::array<double, 3>>& positions,
                                           const std::vector<double>& radii, int order,
                                           double s_used, std::string_view part = "Subunit");

// How far an expansion of a finite order holds the subunits: the order, the largest s of the
// curves and each subunit's radius of gyration (Å).
struct ExpansionReach {
  int order = 0;
  double s_used = 0;
  std::vector<double> radii;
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

}  // namespace pelmo::rigidfit
