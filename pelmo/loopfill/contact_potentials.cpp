// potset: the stored contact potentials put into loopfill's residue types.
#include "contact_potentials.hpp"

#include <algorithm>

#include "num/packed.hpp"     // for indxij
#include "residue_table.hpp"  // for residue_name, residue_types

namespace pelmo::loopfill {
namespace {

// The program's type of a stored residue.
int type_of(const char* name) {
  for (int t = 1; t < residue_types; ++t) {
    if (residue_name(t) == name) return t;
  }
  return 0;
}

}  // namespace

void potset(char answer, std::vector<double>& potential) {
  const std::array<float, contact_pairs>& stored =
      answer == 'N' || answer == 'n' ? alternative_potentials : miyazawa_potentials;
  potential.assign(contact_pairs, 0.0);
  for (int p = 1; p <= 20; ++p) {
    for (int q = 1; q <= p; ++q) {
      const int u = type_of(stored_residue_order[p - 1]), v = type_of(stored_residue_order[q - 1]);
      potential[indxij(std::max(u, v), std::min(u, v)) - 1] = stored[indxij(p, q) - 1];
    }
  }
}

}  // namespace pelmo::loopfill
