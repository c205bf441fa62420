// The goal of the dummy-atom annealing: the weighted misfit R² between the scattering of the
// particle atoms and the curve at the knots, plus the looseness, discontiguity, peripheral and
// anisometry penalties; their set-up with its questions, and the evaluation of a model.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "bead_run.hpp"  // for BeadRun, Score

namespace pelmo::beadshape {

// Shape measures of a set of atoms from their inertia tensor.
struct Anisometry {
  double shape = 0.0, non_prolate = 0.0, non_oblate = 0.0;
};

// General anisometry of the atoms of phase 1 (λ1 ≥ λ2 ≥ λ3 of the inertia tensor).
Anisometry damani(const DummyAtomModel& model);
// Anisometry about the z axis (direction 1 along, 2 across).
Anisometry damanz(const DummyAtomModel& model, int direction);
// The centre of the particle atoms (code 1); the origin when there is none.
std::array<double, 3> particle_centre(const DummyAtomModel& model);
// Σ r_j² over the particle atoms divided by N_p·R² (0 without particle atoms).
double phaserg2(const DummyAtomModel& model, std::span<const double> polar, double radius);

// Steps of the set-up before the randomisation: contacts, looseness and disconnectivity
// weights, the initial penalties and centre, the peripheral weight.
void set_up_penalties(BeadRun& run);
// Steps after it: amplitudes, anisometry weight and direction, curve weights, scale, the
// initial R² and fVal, returned as the current score.
Score set_up_fit(BeadRun& run);

// Evaluates the current states with the given amplitudes: κ (unless fixed), R² with the
// logarithm offset eps_log in weight mode 2, every penalty and fVal.
Score evaluate(const BeadRun& run, const PhaseAmplitudes& amplitudes, double eps_log);
// The same from the model intensity at the knots alone.
Score evaluate_intensity(const BeadRun& run, const std::vector<double>& model_intensity,
                         double eps_log);
// The penalties of the current states alone: Los, Dis, the graphs, Per, Ani and the number
// of particle atoms (the rest of the score left at its defaults).
Score penalty_score(const BeadRun& run);
// evaluate_intensity from the penalties of the current states, as penalty_score gives them.
Score evaluate_with_penalties(const BeadRun& run, Score penalties,
                              const std::vector<double>& model_intensity, double eps_log);
// The same with the penalties recomputed but R² and κ from the model intensity only.
double penalty_of(const Goal& goal, const Score& score);

// Full amplitudes of the current model into run.amplitudes (a new Bessel table when the
// largest atom distance outgrew it).
void compute_amplitudes(BeadRun& run);

}  // namespace pelmo::beadshape
