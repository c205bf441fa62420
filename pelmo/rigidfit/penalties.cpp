// Penalties from the bodies' CA atoms: the contact graph and the anisometry measures of the
// library and the rigid-body core, the conditions and the centre offset here.
#include "penalties.hpp"

#include <cmath>

#include "anisometry.hpp"        // for princax, anisopen
#include "sasdata/geometry.hpp"  // for dist2

namespace pelmo::rigidfit {

// Linear in every weight, so a weight of 0 takes its penalty out of the goal: cross 0.2 and shift
// 0.5 at the default weights 10 and 1, the rest zero, give 2.5.
double total_penalty(const PenaltyWeights& w, const PenaltyValues& v) {
  return w.cross * v.cross + w.disconnectivity * v.disconnectivity + w.shift * v.shift +
         w.anisometry * v.anisometry + w.conditions * v.conditions;
}

std::array<double, 3> model_centre(const Symmetry& symmetry, const std::vector<Subunit>& subunits,
                                   const std::vector<SubunitPose>& poses) {
  std::array<double, 3> centre{};
  double atoms = 0;
  for (std::size_t i = 0; i < subunits.size(); ++i) {
    const double count = subunits[i].atoms.count;
    atoms += count;
    // The shift stands for the subunit's centre, as its atoms are held relative to old_centre.
    // With 100 atoms at z = 0 and 300 at z = 40 the centre lies at z = 30.
    for (int c = 0; c < 3; ++c) centre[c] += count * poses[i].shift[c];
  }
  for (double& c : centre) c = atoms > 0 ? c / atoms : 0.0;
  // The n-fold axis is z, and the mates around it cancel the x and y parts of the whole particle's
  // centre.
  if (symmetry.fold != 1) centre[0] = centre[1] = 0.0;
  return centre;
}

double shift_value(const Symmetry& symmetry, const std::array<double, 3>& centre, double norm,
                   const std::array<double, 3>& origin) {
  // The two-fold axes across z cancel the z part as well, so no offset is left to penalize.
  // Otherwise norm must not be zero.
  if (symmetry.dihedral == 2) return 0.0;
  return std::sqrt(dist2(centre.data(), origin.data())) / norm;
}

double anisometry_value(ExpectedShape shape, ExpectedDirection direction, const Bodies& bodies) {
  if (shape == ExpectedShape::unknown) return 0.0;
  double non_prolateness = 0, non_oblateness = 0;
  // With no direction given, princax needs none; the words passed to anisopen below are padded to
  // eight characters.
  if (direction == ExpectedDirection::unknown) {
    princax(bodies.count, bodies.ca_count, bodies.xyz, non_prolateness, non_oblateness);
  } else {
    anisopen(bodies.count, bodies.ca_count, bodies.xyz,
             direction == ExpectedDirection::along ? "Along   " : "Across  ", non_prolateness,
             non_oblateness);
  }
  return shape == ExpectedShape::prolate ? non_prolateness : non_oblateness;
}

PenaltyValues evaluate_penalties(const PenaltySettings& settings, const Symmetry& symmetry,
                                 const std::vector<Subunit>& subunits,
                                 const std::vector<SubunitPose>& poses, const Bodies& bodies,
                                 std::vector<ContactCondition>& conditions, ContactGraph& graph) {
  PenaltyValues v;
  // The graph must be filled first, since overlap and disconnectivity are read from it. The bodies
  // must already stand at the given poses: the centre comes from the poses, the other values from
  // the bodies.
  contactgraph(bodies.count, bodies.ca_count, bodies.xyz, contact_distance, graph);
  v.cross = graph.overlap;
  v.disconnectivity = graph.disconnectivity;
  v.anisometry = anisometry_value(settings.shape, settings.direction, bodies);
  v.centre = model_centre(symmetry, subunits, poses);
  v.shift = shift_value(symmetry, v.centre, settings.shift_norm, settings.origin);
  v.conditions = settings.conditions_on ? conditions_value(conditions, bodies) : 0.0;
  return v;
}

}  // namespace pelmo::rigidfit
