// The steric test of two rigid groups on their CA (or P) atoms: the overlap of atom pairs
// closer than the contact distance and whether the groups touch, through the library's
// contact graph of two bodies, for contact lists of any length.
#pragma once

#include <vector>

namespace pelmo::amptools {

// Overlap X (the library's sum over close pairs, divided by the two bodies) and the
// connectivity measure D of the two-node graph (0 when the groups touch, ln 2 otherwise).
struct GroupContact {
  double overlap = 0;
  double connectivity = 0;
};

// The contact test of two atom lists (x, y, z per atom, Å) at the contact distance 3.8 Å.
// The smaller list goes into the graph's first body slot (5000 atoms); a smaller list beyond
// that is taken in parts of 5000: the overlap adds up exactly, and the groups touch when one
// part touches the other group.
GroupContact group_contact(const std::vector<double>& first, const std::vector<double>& second);

}  // namespace pelmo::amptools
