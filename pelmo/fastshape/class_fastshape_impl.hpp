// fastshape_run: the driver that turns a distance-distribution file into a dummy-atom model by
// simulated annealing. The model grows with the particle; a start particle is grown breadth
// first up to the data's Rg; each move is evaluated on a candidate record and accepted by
// exchanging it with the accepted one; successes count the symmetry mates changed.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "class_dummy_atom_model_impl.hpp"  // for dummy_atom_model
#include "class_graph_list_impl.hpp"        // for graph_list
#include "class_intensity_impl.hpp"         // for intensity
#include "class_log_impl.hpp"               // for log
#include "class_summed_amplitude_impl.hpp"  // for summed_amplitude
#include "class_weights_impl.hpp"           // for weights

namespace pelmo::fastshape {

struct commandline_arguments;
struct configuration;
struct pdis_file;

// One state of the anneal: the last atom flipped and what follows from the particle.
struct annealing_record {
  dummy_atom* atom = nullptr;
  summed_amplitude amplitude;
  intensity curve;
  graph_list graph;
  inertia_tensor inertia;
  double discrepancy = 0, goal = 0, center_penalty = 0, rg_penalty = 0, looseness = 0,
         anisometry_penalty = 0;
  int evaluations = 0;
  // The move's curve came from the accepted amplitudes and the atoms' changes without writing
  // them: most moves are turned down, and one that is kept writes them before it flips.
  bool amplitude_pending = false;
};

struct fastshape_run {
  fastshape::log log;
  int step = 0;
  int max_steps = 0;
  int successes = 0;
  int min_successes = 0;
  int max_successes = 0;
  int evaluations = 0;
  int max_iterations = 0;
  long long total_evaluations = 0;
  double temperature = 1.0;
  double schedule_factor = 0;
  double cpu_start = 0, cpu_last = 0;  // processor seconds
  dummy_atom_model model;
  intensity target;
  intensity fitted;
  fastshape::weights weights;
  fastshape::anisometry anisometry = anisometry_unknown;
  fastshape::symmetry symmetry = symmetry_make(1, 1);
  std::vector<double> s_grid;  // 1/Å, from 0
  std::vector<double> s_exp;   // the data's s values, 1/Å
  int points = 0, threads = 1, harmonics = 0;
  double target_rg = 0;
  double rg_weight = 0, center_weight = 0, looseness_weight = 0, anisometry_weight = 0;
  std::string prefix;  // without trailing blanks

  std::unique_ptr<annealing_record> current;                  // the accepted state
  std::vector<std::unique_ptr<annealing_record>> candidates;  // one per thread
};

// The symmetry multiplicity: rotation order times dihedral factor.
int fastshape_multiplicity(const fastshape_run& run);
// Opens the log, logs the inputs, builds grid, target, weights, seed, model and records, and
// grows the start particle.
void fastshape_init(fastshape_run& run, const commandline_arguments& args,
                    const configuration& config, const pdis_file& data);
// Creates the accepted record and one candidate per thread.
void fastshape_alloc_records(fastshape_run& run);
// Grows the start particle breadth first until its Rg reaches the target's.
void fastshape_grow_start(fastshape_run& run);
// The standard deviation of the goal over 1000 trial moves.
void fastshape_start_temperature(fastshape_run& run);
// The whole anneal: start temperature, temperature steps, the fitted curve.
void fastshape_anneal(fastshape_run& run, const configuration& config);
// The acceptance test over the candidates.
void fastshape_metropolis(fastshape_run& run);
void fastshape_accept(fastshape_run& run, int slot);
void fastshape_reject(fastshape_run& run, int slot);
void fastshape_cool(fastshape_run& run);
// Copies the accepted record into every candidate (the graph lists by the labels changed
// since the last copy).
void fastshape_sync_candidates(fastshape_run& run);
// The two status lines of a temperature.
std::vector<std::string> fastshape_status_lines(const fastshape_run& run,
                                                const annealing_record& record);
void fastshape_status(fastshape_run& run, const annealing_record& record);
// Releases the model and records and closes the log.
void fastshape_destroy(fastshape_run& run);

// One move on the candidate, forced onto the atom when one is given.
void fastshape_step(fastshape_run& run, annealing_record& candidate,
                    dummy_atom* atom = nullptr);
// Inertia, centre, Rg, looseness and anisometry terms for the candidate's atom.
void fastshape_penalties(fastshape_run& run, annealing_record& candidate);
// Adds or removes the candidate's atom's partial amplitude.
void fastshape_update_amplitude(fastshape_run& run, annealing_record& candidate);
// Writes the amplitudes of a move whose curve was taken without them (nothing otherwise).
void fastshape_write_pending_amplitude(fastshape_run& run, annealing_record& candidate);
// exp(-n/2) - exp(-N/2) for a particle atom with n particle neighbours (N the model's largest
// neighbour count); 0 for a solvent atom.
double fastshape_atom_looseness(const dummy_atom_model& model, const dummy_atom& atom);
// The anisometry penalty of principal moments l1 >= l2 >= l3.
double anisometry_penalty(const anisometry& shape, double l1, double l2, double l3);

// The output files: <prefix>-0.pdb, <prefix>-1.pdb, <prefix>.fit and <prefix>.fir.
void fastshape_write_output(fastshape_run& run, const configuration& config,
                            const pdis_file& data);
void fastshape_write_pdb(fastshape_run& run, const configuration& config);
void fastshape_write_fit(fastshape_run& run, const configuration& config);
void fastshape_write_fir(fastshape_run& run, const configuration& config, const pdis_file& data);
// Writes the particle records alone (no header, no pseudo-chains) to <prefix>-1.pdb.
void fastshape_write_step_model(fastshape_run& run);

// The whole program on the words of its command line; returns the exit status.
int run_fastshape(const std::vector<std::string>& words);

}  // namespace pelmo::fastshape
