// The loopfill program on the reconstruction skeleton: the run state (the skeleton's run for the
// dialogue, the curve, the data weights and the scale, and loopfill's own model of typed residues
// and waters on the envelope with its terms), the dialogue and the model building, the goal,
// the moves, the annealing and the output files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chain_geometry.hpp"       // for Overlaps
#include "reconstruction.hpp"       // for Run, Options, ReconstructionProgram
#include "residue_neighbours.hpp"   // for NeighbourState, HydrophobicReference, HydrophobicTerms
#include "residue_scattering.hpp"   // for SincLine, ScatteringState, ChangedPairs
#include "sasdata/search_volumes.hpp"  // for BeadEnvelope

namespace pelmo::loopfill {

// Beads of the model, residues and waters together.
inline constexpr int max_beads = 2000;
// Entries of one trial's moved list (residues, their mates and the changed waters).
inline constexpr int max_moved = 1000;

// The terms of the goal function.
struct Terms {
  double r2 = 0, dst = 0, ang = 0, pot = 0, dih = 0, ca_cb = 0, cb_cb = 0, loc = 0, bur = 0,
         hyd = 0, burial = 0;  // burial: P_bur, printed and kept but not in the goal
};

// The penalty weights (rows 18 to 27 of the dialogue).
struct LoopWeights {
  double hyd = static_cast<double>(1e-4f), bur = static_cast<double>(1e-4f),
         pot = static_cast<double>(1e-3f), ang = static_cast<double>(1e-5f),
         dih = static_cast<double>(1e-4f), dst = static_cast<double>(1e-4f),
         ca_cb = static_cast<double>(0.1f), cb_cb = static_cast<double>(0.01f),
         spr = static_cast<double>(0.01f);
};

// The annealing parameters (rows 31 to 37).
struct LoopSchedule {
  double temperature = 0.001, factor = 0.9;
  int moved = 1, iterations = 0, successes = 0, min_successes = 0, steps = 100;
};

// The model and its terms, current values; a trial holds the same fields for its copy.
struct ModelTerms {
  std::vector<double> angles, omega;   // one unit, residue i at index i − 1
  ScatteringState scattering;
  NeighbourState neighbours;
  HydrophobicTerms hydrophobic;
  std::vector<double> bond_deviations;
  Overlaps overlaps;
  Terms terms;
  double scale = 0, f = 0;
};

// The run.
struct LoopfillRun {
  reconstruction::Run base;  // dialogue, log, curve, grid, target, data weights, scale
  // The known structure and the insertion.
  std::string sequence_file;
  int known = 0, units = 1, unit_known = 0, insertion = 0, inserted = 0, unit = 0;
  int residues = 0, waters = 0;
  double packing_radius = 1.9, gap = 0;
  bool tail = false;
  // Beads: residues unit after unit, then one water per grid direction.
  std::vector<double> xyz, radius;  // 3 per bead; spherical r per bead
  std::vector<int> types, classes, burial_classes, fixed;
  std::vector<std::array<double, 3>> water_directions;
  BeadEnvelope shell;
  double amino_radius = static_cast<double>(5.0f), contrast = static_cast<double>(0.03f);
  double rs = 0;  // search radius, Å
  LoopWeights weights;
  bool loop_only = true;
  // Tables.
  std::vector<double> form_factors, potential;
  SincLine sinc;
  HydrophobicReference hydrophobic_reference;
  // Terms.
  ModelTerms now;
  LoopSchedule schedule;
  // Best state.
  Terms best;
  double best_f = 0, best_scale = 0;
  std::vector<double> best_fit, best_xyz;
  long long evaluations = 0;
  ScatteringTables tables() const;
};

// The program's texts and limits for the skeleton's start-up, dialogue and log.
const reconstruction::ReconstructionProgram& loopfill_program();

// Runs the whole program.
void run_loopfill(const reconstruction::Options& options = {});
// The run up to the annealing (log closed).
void set_up_loopfill(const reconstruction::Options& options, LoopfillRun& run);
// Anneals, writing the start model first and the model and fit after every temperature.
void anneal_loopfill(LoopfillRun& run);
// The final fit, the consistency check and the finished lines.
void finish_loopfill(LoopfillRun& run);

// Units m of a symmetry answer: the digit a of its second character times max(1, b) of its
// third (a blank counts as 0); 0 when the answer is no cyclic or dihedral symbol.
int units_of_symmetry(std::string_view answer);
// The largest K0 the move generator can serve: pairwise non-adjacent mobile residues.
int most_independent_moves(int mobile);

// Form factors on the grid: rows 1..20 of the residue types from fftable, row 0 the water's
// 12π·contrast/waters (type t at t·ns + k); and Φ, fftable's curve of letter I.
void residue_form_factors(std::span<const double> grid, double contrast, int waters,
                          std::vector<double>& form_factors, std::vector<double>& phi);
// Polar radii of the residues, the envelope of spheres of radius ra and the waters on it.
void place_envelope_waters(int residues, int waters, double ra,
                           const std::vector<std::array<double, 3>>& directions,
                           std::vector<double>& xyz, std::vector<double>& radius,
                           BeadEnvelope& shell);

// One trial of the annealing.
struct LoopTrial {
  std::vector<int> moved;            // 1-based beads
  std::vector<double> xyz;           // 3 per moved entry
  std::vector<double> residue_xyz;   // all residues at their trial places
  std::vector<double> cb;            // side-chain centroids of the trial
  std::vector<double> extent;        // trial envelope radii
  std::vector<int> direction_count;
  std::vector<std::array<int, max_bead_directions>> direction_list;
  ChangedPairs changed;
  ModelTerms terms;
};
// The move generator: K0 mobile residues of unit 1, pairwise non-adjacent, each put 3.8 Å from
// a chain neighbour along a direction of the move table inside the search sphere; false when
// the bounded draws find none.
bool resmove(LoopfillRun& run, std::vector<int>& chosen, std::vector<double>& positions);
// How a trial ended: evaluated; no move found; refused because the waters overflow the moved
// list, or because a moved residue would sit on another (refused trials change nothing).
enum class LoopTrialOutcome { evaluated, no_move, too_many_moved, residues_touch };
// Proposes and evaluates one trial (the water radii of the trial are left set; reject restores).
// A trial that puts the CA of a moved residue (or of a mate) closer than the shortest sound link
// to the CA of any other residue is refused before it is scored: the goal's terms hold such a
// pair to a few 1e-4 at their default weights, less than the curve or the burial reward can pay
// for it, so the rule keeps every residue the annealing places apart from all others.
LoopTrialOutcome propose_loop_trial(LoopfillRun& run, LoopTrial& trial);
// True when the CA of a moved residue of the trial lies closer than the shortest sound link to
// the CA of another residue (trial places of all residues).
bool moved_residue_touches_another(const LoopfillRun& run, const LoopTrial& trial);
void reject_loop_trial(LoopfillRun& run, const LoopTrial& trial);
void accept_loop_trial(LoopfillRun& run, LoopTrial& trial);
// The goal value of terms at the run's weights.
double goal_of(const LoopfillRun& run, const Terms& terms);
// The goal values of the current and the best state under the current weights, after the
// weights changed; the current state becomes the best when it is now the better one.
void rescore_under_current_weights(LoopfillRun& run);
// The CA–CA links of every unit that involve a mobile residue (0-based residues).
std::vector<reconstruction::ChainLink> chain_links(const LoopfillRun& run);
// All terms of the current model from scratch (the set-up's computation).
void compute_full_terms(LoopfillRun& run, ModelTerms& terms);

}  // namespace pelmo::loopfill
