// The contact graph of rigid bodies from their CA (or P) atoms: the overlap value of atoms
// closer than d0, the contacts of bodies whose atoms lie within 2·d0 of each other, and the
// disconnectivity of the graph they form.
#pragma once

#include <span>
#include <vector>

namespace pelmo {

// CA atoms per body slot, bodies a contact list holds, and the contact distance d0 in Å.
inline constexpr int body_slot_atoms = 5000;
inline constexpr int max_body_contacts = 600;
inline constexpr double contact_distance = 3.8;

// Contacts and penalties of NB bodies.
struct ContactGraph {
  std::vector<int> count;               // contacts per body
  std::vector<std::vector<int>> list;   // touching bodies (1-based), increasing
  double overlap = 0;                   // X
  double disconnectivity = 0;           // D
};

// Fills the graph of nb bodies with ca_count[b] atoms each, atom i of body b at
// xyz[3·(b·5000 + i)] (Å): X = Σ (1/max(v, 0.01) − 1/d0) over atom pairs of two bodies
// closer than d0, divided by nb; bodies touch when Σ 1/v over their pairs in [d0, 2·d0)
// exceeds 0.25; D = ln(bodies / bodies of the largest connected group).
void contactgraph(int nb, std::span<const int> ca_count, std::span<const double> xyz, double d0,
                  ContactGraph& graph);

namespace detail {
// The same by comparing every atom pair of every body pair (the reference of contactgraph's
// cell search).
void contactgraph_exhaustive(int nb, std::span<const int> ca_count, std::span<const double> xyz,
                             double d0, ContactGraph& graph);
}  // namespace detail

}  // namespace pelmo
