// The goal of phasebead: every curve's model from the phase-pair functions and its contrasts,
// smeared by its setting's resolution, the scale factors, the discrepancy over all curves and
// the looseness, discontiguity, volume-fraction, Rg and centre penalties of the states.
#pragma once

#include <span>
#include <vector>

#include "phase_run.hpp"  // for Run, Score, PhaseMeasures

namespace pelmo::phasebead {

// out(i) = Σ_{j=1..m} A(j, i)·B(j, i), i = 1..n, columns of leading dimension ld.
void coldot(int n, int m, std::span<const double> a, std::span<const double> b, int ld,
            std::span<double> out);

// The looseness of one atom with n_nb contacts, c_same and c_other of them:
// exp(−0.5·(c_same + π·c_other)/(1 + κ·(n_nb/12 − 1))) − e^(−6).
double looseness_term(double kappa, double preference, int neighbours, int same, int other);
// Looseness of the states: each non-solvent atom gets its term, solvent atoms 0; returns the
// mean over the non-solvent atoms (their number, at least 1), their number in count.
double phaseloose(const NeighbourTable& table, const DummyAtomModel& model, double kappa,
                  double preference, std::vector<double>& values, int& count);

// The unsmeared intensity on the knots of contrasts c from the phase-pair functions.
std::vector<double> contrast_curve(const PhaseAmplitudes& amplitudes, int phases,
                                   const std::array<double, max_phases>& contrast);

// The model of point p on the scale of the data, I_c/k (0 when k is 0).
double model_on_data(const Curve& c, int p, double k);

// Counts, centres, radii of gyration, graphs and discontiguity measures of the phases.
PhaseMeasures measure_phases(const Run& run);

// The same measures, and phaseloose's mean with κ = 0, kept with the states in run.penalties
// (measure_phases and phaseloose but for the rounding of the looseness, centres and radii,
// which come from exact sums rounded once: the same for the same states whatever the moves).
PhaseMeasures kept_measures(Run& run);
double kept_looseness(Run& run, int& count);

// Discontiguity P of the measures with the expected graph counts of the master file.
double discontiguity(const Run& run, const PhaseMeasures& m);

// The penalty measures of the model's current states: kept_looseness's mean with the number
// of non-solvent atoms, and kept_measures.
struct PenaltyTerms {
  double loose = 0.0;
  int non_solvent = 0;
  PhaseMeasures measures;
};
PenaltyTerms penalty_terms(Run& run);

// The goal of the model's current states with the given phase-pair functions; fills the
// curves' models and (unless they are fixed) scale factors.
Score evaluate(Run& run, const PhaseAmplitudes& amplitudes);
// The same with the penalty measures of the current states taken already.
Score evaluate(Run& run, const PhaseAmplitudes& amplitudes, const PenaltyTerms& terms);

// The curve synthesis of evaluate for a trial, done on the threads that sum the trial's
// columns into `columns`: each block of knots forms there every curve's knot curve, the
// regridding plans are brought up to date beside the job of the move, and each part smears
// its share of the s points of the curves whose knot curve changed. The next evaluate of those
// columns takes the models made.
ColumnFollowUp synthesis_follow_up(Run& run, const PhaseAmplitudes& columns);

// The full amplitudes and phase-pair functions of the current states.
void compute_amplitudes(Run& run, PhaseAmplitudes& amplitudes);

}  // namespace pelmo::phasebead
