// The run flow and the annealing driver of fastshape.
#include "class_fastshape_impl.hpp"

#include <cmath>
#include <limits>

#include "class_commandline_arguments_impl.hpp"  // for commandline_arguments
#include "class_configuration_impl.hpp"          // for configuration
#include "class_linked_list_impl.hpp"            // for linked_list
#include "class_pdis_impl.hpp"                   // for pdis_file
#include "class_pdb_impl.hpp"                    // for pdb_model_build, pdb_write_phase
#include "sys/clock.hpp"                         // for s_cpulap
#include "sys/format.hpp"                        // for format_text
#include "sys/run_inputs.hpp"                    // for refuse_replacing_run_input
#include "sys/units.hpp"                         // for open_unit, close_unit
#include "util_die.hpp"                          // for util_die, trim_trailing
#include "util_getunit.hpp"                      // for util_getunit
#include "util_init_random_seed.hpp"             // for init_random_seed, random_real
#include "util_numerics.hpp"                     // for std_dev
#include "util_threads.hpp"                      // for run_task

namespace pelmo::fastshape {
namespace {

// Stands in as the goal of a move that would empty the particle. The Metropolis factor of so large
// a rise is zero, so such a move is turned down.
constexpr double largest_double = std::numeric_limits<double>::max();
constexpr int start_temperature_trials = 1000;

// The endings the prefix takes in the names of the run's files: the log, the configuration,
// the models of both phases, the fit and the fit to the data.
constexpr const char* output_endings[] = {".log", ".in", "-0.pdb", "-1.pdb", ".fit", ".fir"};

// Assigning a new record first drops whatever the old one held. The graph is then sized for the
// number of atoms given.
void initialise_record(annealing_record& record, int atoms) {
  record = annealing_record{};
  record.graph.init(atoms);
  summed_amplitude_init(record.amplitude);
  inertia_tensor_init(record.inertia);
}

}  // namespace

// A main order of 3 with a secondary order of 2 gives 6: one move changes six atoms, and both
// successes and evaluations are counted in steps of 6.
int fastshape_multiplicity(const fastshape_run& run) {
  return symmetry_main_order(run.symmetry) * symmetry_secondary_order(run.symmetry);
}

// Needs an initialised model, whose tree gives the atom count, and run.threads already set.
// fastshape_anneal picks a candidate by thread number, so there must be one slot for each thread.
void fastshape_alloc_records(fastshape_run& run) {
  const int atoms = run.model.tree().count();
  run.current = std::make_unique<annealing_record>();
  initialise_record(*run.current, atoms);
  run.candidates.clear();
  for (int t = 0; t < run.threads; ++t) {
    run.candidates.push_back(std::make_unique<annealing_record>());
    initialise_record(*run.candidates.back(), atoms);
  }
}

// The steps build on each other: the log opens before anything is reported, the grid precedes the
// target sampled on it, the target precedes the weights, and the model and thread count precede
// the records. Growing the start particle comes last because it takes real steps and so uses all
// of them.
void fastshape_init(fastshape_run& run, const commandline_arguments& args,
                    const configuration& config, const pdis_file& data) {
  run.anisometry = config.anisometry;
  run.symmetry = config.symmetry;
  run.target_rg = data.rg;
  run.prefix = std::string(trim_trailing(config.prefix));
  // Every name is asked before the first file is written, so that a prefix that would lead a
  // later file onto the data leaves nothing behind.
  for (const char* ending : output_endings) refuse_replacing_run_input(run.prefix + ending);
  run.log.open(run.prefix + ".log", log_plain, args.quiet);
  commandline_log(args, run.log);
  pdis_log(data, run.log);
  configuration_write(config, run.prefix + ".in");
  configuration_log(config, run.log);

  run.points = config.knots;
  run.harmonics = config.harmonics;
  run.s_grid.assign(run.points, 0.0);
  // The grid runs from 0 to this span in equal steps. With curve_proportion 0.8, s_max 0.5, s_min
  // 0.1 and 5 knots the span is 0.3 and the points are 0, 0.075, 0.15, 0.225 and 0.3.
  const double span = config.curve_proportion * config.s_max - config.s_min;
  for (int i = 0; i < run.points; ++i) {
    // A single point sits at 0, which avoids dividing by points - 1 = 0.
    run.s_grid[i] = run.points > 1 ? i * span / (run.points - 1) : 0.0;
  }
  intensity_init(run.fitted);
  intensity_from_pdis(run.target, run.s_grid, data, data.unit, args.constant);
  intensity_log_constant(run.target, run.log);
  weights_init(run.weights, config.weighting, run.s_grid, run.target);
  init_random_seed(config.seed);

  run.step = run.successes = run.evaluations = 0;
  run.total_evaluations = 0;
  // Holds only until fastshape_start_temperature replaces it. The start particle is grown without
  // an acceptance test, so this value decides nothing there.
  run.temperature = 1.0;
  run.max_steps = config.max_steps;
  run.max_iterations = config.max_iterations;
  run.min_successes = config.min_successes;
  run.max_successes = config.max_successes;
  run.schedule_factor = config.schedule_factor;
  run.rg_weight = config.rg_weight;
  run.center_weight = config.center_weight;
  run.looseness_weight = config.looseness_weight;
  run.anisometry_weight = config.anisometry_weight;

  run.model.init(config);
  run.model.write_log(run.log);
  run.threads = args.threads;
  fastshape_alloc_records(run);
  run.log.write("Annealing procedure status", "warming up");
  // Afterwards run.current describes the grown particle, which is what the initial penalties
  // logged below refer to.
  fastshape_grow_start(run);
  run.log.write_real("Initial Rg penalty", run.current->rg_penalty);
  run.log.write_real("Initial Center penalty", run.current->center_penalty);
  run.log.write_real("Initial Looseness penalty",
                     run.current->looseness / run.model.particle_count());
  run.s_exp.clear();
  for (const auto& row : data.curve) run.s_exp.push_back(row[0]);
}

// Every step is accepted whatever its goal, since only the radius of gyration decides when to
// stop. The last atom added may therefore carry the value past the target.
void fastshape_grow_start(fastshape_run& run) {
  linked_list<dummy_atom*> queue;
  queue.push_back(run.model.atoms().get(1));
  while (run.model.rg(phase_particle) < run.target_rg) {
    dummy_atom* atom = queue.front();
    // An atom can be queued several times, once for each neighbour that joined before it. The
    // later copies find it already in the particle and are just dropped; stepping again would take
    // it out.
    if (!(atom->phase == phase_particle)) {
      fastshape_step(run, *run.candidates[0], atom);
      fastshape_accept(run, 0);
      fastshape_sync_candidates(run);
      // Neighbours are read after the step because the step expands the atom and so creates its
      // links. Mates are not queued, as they change phase together with their independent atom.
      for (dummy_atom* n : dummy_atom_neighbours(*atom, phase_solvent)) {
        if (dummy_atom_model::is_independent(*n)) queue.push_back(n);
      }
    }
    queue.pop_front();
  }
}

// Each trial is a random move that is rejected, so the particle stays as it was, although the
// model may gain atoms when a drawn atom is expanded. The spread of the goals sets a temperature
// on the scale of typical changes.
void fastshape_start_temperature(fastshape_run& run) {
  std::vector<double> goals;
  goals.reserve(start_temperature_trials);
  for (int trial = 0; trial < start_temperature_trials; ++trial) {
    fastshape_step(run, *run.candidates[0]);
    fastshape_reject(run, 0);
    // The goal has to be saved before the sync, which overwrites it with the accepted one.
    goals.push_back(run.candidates[0]->goal);
    fastshape_sync_candidates(run);
  }
  run.temperature = std_dev(goals);
}

void fastshape_anneal(fastshape_run& run, const configuration&) {
  fastshape_start_temperature(run);
  run.log.write("Annealing procedure status", "started");
  // Discards the evaluations counted during the temperature trials, so the status shows those of
  // the anneal alone.
  run.total_evaluations = 0;
  s_cpulap(0);
  run.cpu_start = 0;
  run.step = 1;
  while (true) {
    run.evaluations = 0;
    run.successes = 0;
    // A temperature ends once either counter exceeds its limit, not when it reaches it. With a
    // multiplicity of 6 and max_successes 100, the loop goes on at 96 and stops at 102.
    do {
      // Each thread proposes one move from the same accepted state, on the candidate with its own
      // number. fastshape_metropolis then judges the proposals in slot order.
      run_task([&] { fastshape_step(run, *run.candidates[thread_number()]); }, run.threads);
      fastshape_metropolis(run);
    } while (run.successes <= run.max_successes && run.evaluations <= run.max_iterations);
    run.cpu_last = s_cpulap(1);
    // Reported before cooling, so the line shows the step number and temperature that the moves
    // were made at.
    fastshape_status(run, *run.current);
    fastshape_cool(run);
    // The step was already advanced by fastshape_cool: with max_steps 3 the temperatures 1, 2 and
    // 3 are run, and the loop ends when step becomes 4. Too few successes end it earlier. The
    // model of the last temperature is not written here.
    if (run.step > run.max_steps || run.successes < run.min_successes) break;
    fastshape_write_step_model(run);
  }
  intensity_copy(run.fitted, run.current->curve);
  run.log.write("Annealing procedure status", "cooled down");
}

// At most one candidate is accepted in a round. The others were computed from the state that has
// just been replaced, so the slots after the accepted one are dropped without being tested or
// counted.
void fastshape_metropolis(fastshape_run& run) {
  for (int slot = 0; slot < static_cast<int>(run.candidates.size()); ++slot) {
    const double delta = run.candidates[slot]->goal - run.current->goal;
    bool accept = delta < 0;
    if (!accept) {
      const double r = random_real();
      // A rise of twice the temperature is accepted with probability exp(-2), about 0.135. A
      // random number is drawn only when the goal has not improved.
      accept = std::exp(-std::fabs(delta / run.temperature)) > r;
    }
    if (accept) {
      fastshape_accept(run, slot);
      fastshape_sync_candidates(run);
      return;
    }
    fastshape_reject(run, slot);
  }
  // Needed even when nothing was accepted: each step has altered its candidate's graph, inertia
  // and looseness, and the next move must start from the accepted values.
  fastshape_sync_candidates(run);
}

// Leaves the former accepted record in the slot, so fastshape_sync_candidates has to run before
// that slot is used for another step.
void fastshape_accept(fastshape_run& run, int slot) {
  annealing_record& candidate = *run.candidates[slot];
  // Must precede the flip: whether an amplitude is added or removed is read from the atom's phase
  // before the move, and after the flip the sign would be reversed.
  fastshape_write_pending_amplitude(run, candidate);
  run.evaluations += candidate.evaluations;
  run.total_evaluations += candidate.evaluations;
  run.successes += fastshape_multiplicity(run);
  run.model.flip(candidate.atom);
  std::swap(run.current, run.candidates[slot]);
}

// Only counts the work done. The candidate keeps its rejected state until the next sync.
void fastshape_reject(fastshape_run& run, int slot) {
  run.evaluations += run.candidates[slot]->evaluations;
  run.total_evaluations += run.candidates[slot]->evaluations;
}

// The temperature falls geometrically: with a factor of 0.9, a start value T becomes 0.9 T and
// then 0.81 T.
void fastshape_cool(fastshape_run& run) {
  ++run.step;
  run.temperature *= run.schedule_factor;
}

void fastshape_sync_candidates(fastshape_run& run) {
  const annealing_record& from = *run.current;
  // The graph lists follow the accepted one by the labels that changed since the last round.
  thread_local std::vector<graph_list*> graphs;
  graphs.clear();
  for (auto& slot : run.candidates) {
    annealing_record& to = *slot;
    to.atom = from.atom;
    to.discrepancy = from.discrepancy;
    to.goal = from.goal;
    to.center_penalty = from.center_penalty;
    to.rg_penalty = from.rg_penalty;
    // fastshape_penalties adds the change of a move to this sum, so a candidate has to start from
    // the accepted total. The anisometry penalty is not copied because each step sets it anew.
    to.looseness = from.looseness;
    graphs.push_back(&to.graph);
    summed_amplitude_assign(to.amplitude, from.amplitude);
    // Drops the unwritten change of a rejected move; were the flag left set, the next step would
    // write it into the amplitudes.
    to.amplitude_pending = false;
    inertia_tensor_assign(to.inertia, from.inertia);
    intensity_free(to.curve);
    intensity_copy(to.curve, from.curve);
    to.evaluations = 0;
  }
  run.current->graph.lead(graphs);
}

std::vector<std::string> fastshape_status_lines(const fastshape_run& run,
                                                const annealing_record& record) {
  const int particle = run.model.particle_count();
  // The fraction of a second is cut off. 3725 seconds are shown as 01:02:05.
  const long long seconds = static_cast<long long>(run.cpu_last - run.cpu_start);
  const std::string first = format_text(
      "('Step: ', I4, ', T: ', G9.3, ', ', I0, '/', I0, ', Succ: ', I0, ', Eval: ', I0, "
      "', CPU: ', I2.2, ':', I2.2, ':', I2.2)",
      {run.step, run.temperature, particle, run.model.tree().count(), run.successes,
       run.total_evaluations, seconds / 3600, (seconds % 3600) / 60, seconds % 60});
  // The record holds the looseness as a sum, while the status shows it per particle atom, with 0
  // for an empty particle.
  const double looseness = particle > 0 ? record.looseness / particle : 0.0;
  const double rg = particle > 0 ? record.rg_penalty : 0.0;
  const std::string second = format_text(
      "(1X, 'Rf:', F7.4, ', Los:', f5.2, ', Rg:', f5.2, ', Cen:', f5.2, ', Ani:', f5.2, "
      "', Fit:', F7.4)",
      {std::sqrt(record.discrepancy), looseness, rg, record.center_penalty,
       record.anisometry_penalty, std::sqrt(record.goal)});
  return {std::string(trim_trailing(first.substr(0, 90))),
          std::string(trim_trailing(second.substr(0, 90)))};
}

void fastshape_status(fastshape_run& run, const annealing_record& record) {
  for (const auto& line : fastshape_status_lines(run, record)) run.log.message(line);
}

// Call it after the output is written: the curves and grid are emptied, run.current is null and no
// candidates remain.
void fastshape_destroy(fastshape_run& run) {
  intensity_free(run.target);
  intensity_free(run.fitted);
  weights_free(run.weights);
  run.s_grid = {};
  run.s_exp = {};
  run.log.close();
  run.current.reset();
  run.candidates.clear();
}

double fastshape_atom_looseness(const dummy_atom_model& model, const dummy_atom& atom) {
  if (!(atom.phase == phase_particle)) return 0.0;
  // With a largest neighbour count of 12, an atom with 12 particle neighbours gives 0, one with 6
  // gives about 0.047 and an isolated one about 0.998.
  const int n = dummy_atom_particle_neighbours(atom);
  return std::exp(-n / 2.0) - std::exp(-model.max_neighbours() / 2.0);
}

double anisometry_penalty(const anisometry& shape, double l1, double l2, double l3) {
  util_assert(l3 >= 0, "anisometry penalty, eigenvalues: l1");
  util_assert(l2 >= l3, "anisometry penalty, eigenvalues: l2");
  util_assert(l1 >= l2, "anisometry penalty, eigenvalues: l3");
  // The middle moment is compared with u / 2, the midpoint of the outer two. For moments 10, 9 and
  // 2 the midpoint is 6, so oblate costs 2 * (9/12 - 0.5) = 0.5 and prolate nothing. For 8, 5 and
  // 4 prolate costs 3 * (0.5 - 5/12) = 0.25 and oblate nothing. If all moments are 0, neither
  // comparison holds and the division by u is not reached.
  const double u = l1 + l3;
  if (shape == anisometry_unknown) return 0.0;
  if (shape == anisometry_oblate) return l2 - u / 2 > 0 ? 2 * (l2 / u - 0.5) : 0.0;
  if (shape == anisometry_prolate) return l2 - u / 2 < 0 ? 3 * (0.5 - l2 / u) : 0.0;
  util_die("internal_error", "unknown anisometry");
}

// The phase read here is the one before the move, so it must be called while the atom is not yet
// flipped.
void fastshape_update_amplitude(fastshape_run&, annealing_record& candidate) {
  const dummy_atom& atom = *candidate.atom;
  if (atom.phase == phase_particle) {
    summed_amplitude_remove_atom(candidate.amplitude, atom.amplitude);
  } else {
    summed_amplitude_add_atom(candidate.amplitude, atom.amplitude);
  }
}

namespace {

// The candidate's atom and its mates, each added or removed by its own phase.
void update_amplitudes(fastshape_run& run, annealing_record& candidate) {
  dummy_atom* chosen = candidate.atom;
  fastshape_update_amplitude(run, candidate);
  for (dummy_atom* mate : chosen->mates) {
    // fastshape_update_amplitude works on candidate.atom, so each mate takes that place in turn.
    // The chosen atom is put back afterwards, because fastshape_accept flips whatever stands
    // there.
    candidate.atom = mate;
    fastshape_update_amplitude(run, candidate);
  }
  candidate.atom = chosen;
}

// Points to the atom's own amplitude instead of copying it. The sign has to agree with
// fastshape_update_amplitude, or the deferred curve would differ from the amplitudes written
// later.
amplitude_change change_of(const dummy_atom& atom) {
  return {&atom.amplitude, atom.phase == phase_particle ? -1.0 : 1.0};
}

}  // namespace

void fastshape_write_pending_amplitude(fastshape_run& run, annealing_record& candidate) {
  if (!candidate.amplitude_pending) return;
  // Clearing the flag makes a second call do nothing, so the change cannot be applied twice.
  candidate.amplitude_pending = false;
  update_amplitudes(run, candidate);
}

void fastshape_penalties(fastshape_run& run, annealing_record& candidate) {
  dummy_atom* a = candidate.atom;
  // Taken before the trial flips below, while the phase is still the one the atom would leave.
  const bool leaving = a->phase == phase_particle;
  auto change = [&](const vector3& x) {
    candidate.inertia = leaving ? inertia_tensor_remove(candidate.inertia, x)
                                : inertia_tensor_add(candidate.inertia, x);
  };
  change(a->position);
  for (const dummy_atom* mate : a->mates) {
    // The void atom may stand in the list of mates, but it must not count in the inertia.
    if (mate != run.model.void_atom()) change(mate->position);
  }
  candidate.center_penalty =
      run.center_weight != 0
          ? vector3_distance(inertia_tensor_center(candidate.inertia), vector3{})
          : 0.0;
  if (run.rg_weight != 0) {
    // A target of 25 and a value of 27 give a penalty of 4; too small and too large cost the same.
    const double d = run.target_rg - inertia_tensor_rg(candidate.inertia);
    candidate.rg_penalty = d * d;
  } else {
    candidate.rg_penalty = 0.0;
  }
  // Flipping an atom changes the particle neighbour count of each of its neighbours, so their
  // terms are summed before and after the flip.
  auto neighbour_terms = [&] {
    double sum = 0;
    for (const dummy_atom* n : a->neighbours) sum += fastshape_atom_looseness(run.model, *n);
    return sum;
  };
  const double old_a = fastshape_atom_looseness(run.model, *a);
  double old_n = 0, new_n = 0, new_a = 0;
  if (!a->neighbours.is_empty()) {
    old_n = neighbour_terms();
    // The flip is a trial that lets the looseness be computed from the real links. The second flip
    // below restores the phases, which fastshape_step still reads and fastshape_accept relies on.
    run.model.flip(a);
    new_a = fastshape_atom_looseness(run.model, *a);
    new_n = neighbour_terms();
  } else {
    run.model.flip(a);
    new_a = fastshape_atom_looseness(run.model, *a);
  }
  run.model.flip(a);
  // Only the difference is added. Suppose a solvent atom without mates joins two particle atoms
  // that had no other particle neighbours, with a largest count of 12: the old terms sum to about
  // 1.995 and the new ones to about 1.574, so the looseness falls by about 0.42.
  candidate.looseness += (new_a + new_n) - (old_a + old_n);
  if (run.anisometry_weight == 0) {
    candidate.anisometry_penalty = 0.0;
  } else {
    const auto m = inertia_tensor_principal_moments(candidate.inertia);
    candidate.anisometry_penalty = anisometry_penalty(run.anisometry, m.m1, m.m2, m.m3);
  }
}

// Fills the candidate as if the move had been made, but leaves the atom's phase unchanged. A given
// atom is taken without the connectivity test and without counting evaluations.
void fastshape_step(fastshape_run& run, annealing_record& candidate, dummy_atom* atom) {
  fastshape_write_pending_amplitude(run, candidate);
  if (atom != nullptr) {
    candidate.atom = atom;
    if (atom->phase == phase_solvent) {
      candidate.graph.add(*atom);
    } else {
      candidate.graph.remove(*atom);
    }
  } else {
    const int M = fastshape_multiplicity(run);
    int K = candidate.graph.components();
    // With a limit of 0 no atom could join an empty particle and the loop below would not end.
    if (K == 0) K = M;
    while (true) {
      // Draws refused by the connectivity test count as evaluations too.
      candidate.evaluations += M;
      dummy_atom* drawn = run.model.random_atom();
      const bool joining = drawn->phase == phase_solvent;
      if (joining) {
        candidate.graph.add(*drawn);
      } else {
        candidate.graph.remove(*drawn);
      }
      // A move may not split the particle into more pieces than it had. A refused draw is undone
      // in the graph before the next one.
      if (candidate.graph.components() <= K) {
        candidate.atom = drawn;
        break;
      }
      if (joining) {
        candidate.graph.remove(*drawn);
      } else {
        candidate.graph.add(*drawn);
      }
    }
  }
  dummy_atom* chosen = candidate.atom;
  // Must come before the amplitudes and penalties are used, as it creates the partial amplitudes,
  // mates and links they read.
  if (!chosen->expanded) run.model.expand(chosen, run.harmonics, run.s_grid);
  // With amplitudes to read from, the curve is taken without writing the move's amplitudes.
  const bool deferred = candidate.amplitude.allocated() && candidate.amplitude.source != nullptr;
  if (!deferred) update_amplitudes(run, candidate);
  thread_local std::vector<amplitude_change> changes;
  if (deferred) {
    // assign also clears what the thread's previous move left in the reused list.
    changes.assign(1, change_of(*chosen));
    for (const dummy_atom* mate : chosen->mates) changes.push_back(change_of(*mate));
  }
  fastshape_penalties(run, candidate);
  intensity_free(candidate.curve);
  if (deferred) {
    candidate.curve.values.assign(candidate.amplitude.points, 0.0);
    summed_amplitude_intensity_after(candidate.amplitude, changes, candidate.curve.values);
    candidate.amplitude_pending = true;
  } else {
    intensity_from_amplitudes(candidate.curve, candidate.amplitude);
  }
  // m becomes the number of particle atoms after the move, which the model does not show yet. If
  // the last one would leave, the early return also avoids dividing by zero in the goal.
  int m = run.model.particle_atoms().size();
  if (chosen->phase == phase_particle) {
    if (--m == 0) {
      candidate.discrepancy = largest_double;
      candidate.goal = largest_double;
      return;
    }
  } else {
    ++m;
  }
  candidate.discrepancy = intensity_discrepancy(run.target, candidate.curve, run.weights);
  // With a discrepancy of 0.01, an Rg penalty of 4 weighted 0.001, a looseness of 50 over 100
  // atoms weighted 0.006 and the other weights 0, the goal is 0.01 + 0.004 + 0.003 = 0.017.
  candidate.goal = candidate.discrepancy + run.rg_weight * candidate.rg_penalty +
                   run.center_weight * candidate.center_penalty +
                   run.anisometry_weight * candidate.anisometry_penalty +
                   run.looseness_weight * candidate.looseness / m;
}

}  // namespace pelmo::fastshape

namespace pelmo::fastshape {

// The data are read before the configuration, which is set up from them and the arguments, and the
// mode is applied on top. Only StatusStop is turned into an exit status; any other exception
// passes to the caller.
int run_fastshape(const std::vector<std::string>& words) {
  try {
    commandline_arguments args;
    commandline_arguments_init(args);
    commandline_arguments_parse(args, words);
    pdis_file data;
    pdis_read(data, args.input_file, args.unit);
    configuration config;
    configuration_init(config, args, data);
    configuration_apply_mode(config, args.mode);
    // Declared inside the try block, so its members are released on a stop that skips
    // fastshape_destroy.
    fastshape_run run;
    fastshape_init(run, args, config, data);
    fastshape_anneal(run, config);
    fastshape_write_output(run, config, data);
    pdis_destroy(data);
    fastshape_destroy(run);
  } catch (const StatusStop& stop) {
    // Help, version and the model's atom lookup end with their own status.
    if (std::string_view(stop.what()).size() > 0) write_line(console_output_unit, stop.what());
    return stop.status();
  }
  return 0;
}

}  // namespace pelmo::fastshape
