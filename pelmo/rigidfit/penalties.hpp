// The five penalties of the rigid-body goal function: overlap of bodies (cross), the
// disconnectivity of their contact graph, the contacts conditions, the anisometry against an
// expected shape and the offset of the model's centre; their weights and the total.
#pragma once

#include <array>
#include <vector>

#include "contact_conditions.hpp"     // for ContactCondition
#include "rigid_model.hpp"            // for Bodies, Subunit, Symmetry
#include "sasdata/body_contacts.hpp"  // for ContactGraph

namespace pelmo::rigidfit {

enum class ExpectedShape { prolate, oblate, unknown };
enum class ExpectedDirection { along, across, unknown };

struct PenaltyWeights {
  double cross = 10.0;
  double disconnectivity = 10.0;
  double shift = 1.0;
  double anisometry = 1.0;
  double conditions = 10.0;
};

// The penalty values X, D, S, A, C and the model centre of the shift penalty.
struct PenaltyValues {
  double cross = 0, disconnectivity = 0, shift = 0, anisometry = 0, conditions = 0;
  std::array<double, 3> centre{};
};

// What the penalties depend on besides the model.
struct PenaltySettings {
  PenaltyWeights weights;
  ExpectedShape shape = ExpectedShape::unknown;
  ExpectedDirection direction = ExpectedDirection::unknown;
  double shift_norm = 1.0;  // R, Å
  bool conditions_on = false;
  // The point the model centre's offset is measured from: the expansion centre of the
  // amplitudes (the origin unless the run moves it).
  std::array<double, 3> origin{};
};

// P = w_X X + w_D D + w_S S + w_A A + w_C C.
double total_penalty(const PenaltyWeights& w, const PenaltyValues& v);

// The model centre Σ N_i·shift_i / Σ N_i over the subunits (atom counts, mates left out), its x
// and y set to 0 unless n_f = 1.
std::array<double, 3> model_centre(const Symmetry& symmetry, const std::vector<Subunit>& subunits,
                                   const std::vector<SubunitPose>& poses);
// The shift penalty |c − origin| / R, 0 for d_f = 2.
double shift_value(const Symmetry& symmetry, const std::array<double, 3>& centre, double norm,
                   const std::array<double, 3>& origin = {});
// The anisometry measure the expectation takes (0 for Unknown): anisopen for a direction,
// princax otherwise; the non-prolateness for Prolate, the non-oblateness for Oblate.
double anisometry_value(ExpectedShape shape, ExpectedDirection direction, const Bodies& bodies);

// All five values at the bodies' positions and the subunits' poses; the graph is refilled and
// each condition's penalty set.
PenaltyValues evaluate_penalties(const PenaltySettings& settings, const Symmetry& symmetry,
                                 const std::vector<Subunit>& subunits,
                                 const std::vector<SubunitPose>& poses, const Bodies& bodies,
                                 std::vector<ContactCondition>& conditions, ContactGraph& graph);

}  // namespace pelmo::rigidfit
