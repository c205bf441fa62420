// The contact test of the subunits of a multimer on their contact points (CA and P atoms):
// the clash penalty of points of different subunits closer than the contact distance D, and
// whether the subunits form one connected group, two subunits touching when the sum of 1/δ
// over their point pairs with D ≤ δ < 2D exceeds 0.25. The library's contact graph does the
// work; subunits of any number of points are taken.
#pragma once

#include <vector>

namespace pelmo::symduo {

struct SubunitContacts {
  double clash = 0;         // P, divided by the number of subunits
  double connectivity = 0;  // C: 0 when all subunits form one group, positive otherwise
  // A configuration passes when no two points of different subunits are closer than D and
  // the subunits form one group.
  bool passes() const { return clash <= 0 && connectivity <= 0; }
};

// subcon of d subunits (one list of x, y, z per point each) at the contact distance D (Å).
// `work` is room the calls of a search reuse.
SubunitContacts subcon(const std::vector<std::vector<double>>& subunits, double distance,
                       std::vector<double>& work);

// Whether a configuration passes subcon's test, the same answer sooner: a pair of points of
// different subunits closer than D (looked for first, among the points that lie within D of
// the other subunit's bounding box) fails it at once; otherwise subcon decides.
bool passes_contact_test(const std::vector<std::vector<double>>& subunits, double distance,
                         std::vector<double>& work);

// The same test with the reason of a failure: two points of different subunits closer than D
// (a clash), or subunits that do not form one group (apart).
enum class ContactVerdict { passes, clash, apart };
ContactVerdict contact_verdict(const std::vector<std::vector<double>>& subunits, double distance,
                               std::vector<double>& work);

}  // namespace pelmo::symduo
