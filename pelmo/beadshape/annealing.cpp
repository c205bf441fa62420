// The annealing of beadshape. One iteration: a move of n_mod atoms with all their mates, the
// trial intensity from the current amplitudes over one representative per coset (weighted;
// the amplitude sets take the move only when it is accepted), the penalties of the trial
// model, and the acceptance rule with the temperature floor √ρ.
#include "annealing.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "goal_function.hpp"               // for evaluate, compute_amplitudes
#include "num/metropolis.hpp"              // for metropolis_accepts
#include "num/random.hpp"                  // for ran1
#include "output_files.hpp"                // for write_step_files, step_line
#include "plots.hpp"                       // for plot_step
#include "report.hpp"                      // for to_both, real_to_both
#include "sasdata/dummy_atom_records.hpp"  // for damrnd
#include "sasdata/multipole_tables.hpp"    // for packed_count
#include "search_volume.hpp"               // for compute_polar
#include "sys/clock.hpp"                   // for cpusec
#include "sys/core_watch.hpp"              // for threads_free_for
#include "sys/dialogue.hpp"                // for askdnum, askinum, askdnum2, askyon
#include "sys/thread_crew.hpp"             // for ThreadCrew

namespace pelmo::beadshape {
namespace {

constexpr int tuning_trials = 1000;

// σ of the goal over 1000 trials from the current model, none accepted; the seconds per trial.
double tune(BeadRun& run, AnnealingState& state, double& seconds_per_trial) {
  RunningStatistics stats;
  cpusec(0);
  Trial trial;
  for (int t = 0; t < tuning_trials; ++t) {
    trial.list.clear();
    // dammove may hand back a longer buffer than it uses, so the list is cut to the returned
    // length before anything reads it.
    const int length =
        dammove(run.volume.model, state.n_mod, trial.list, run.random_state, run.volume.mates);
    trial.list.resize(static_cast<std::size_t>(length));
    trial.amplitude_entries = std::min(state.n_mod, length);
    score_trial(run, trial, 1e-20);
    apply_states(run, trial.list, false);
    // Undoing the states is enough here: score_trial writes only the trial's own columns, so the
    // current amplitudes still belong to the restored model and the next trial starts from the
    // same point.
    stats.add(trial.score.f, t == 0 ? 0 : 1);
  }
  // The factor 0.001 stands for one over tuning_trials and has to change together with that
  // constant.
  seconds_per_trial = cpusec(1) * 0.001;
  state.evaluations += tuning_trials;
  return stats.deviation();
}

// In expert mode the value is the default offered by the dialogue; in other modes it is only shown
// on the screen. Either way the value finally used goes to the log.
int ask_int(const BeadRun& run, std::string_view question, int value) {
  if (run.settings.mode->expert) {
    askinum(question, value);
  } else {
    int_to_screen(question, value);
  }
  int_to_log(question, value);
  return value;
}
double ask_real(const BeadRun& run, std::string_view question, double value) {
  if (run.settings.mode->expert) {
    askdnum(question, value);
  } else {
    real_to_screen(question, value);
  }
  real_to_log(question, value);
  return value;
}

// The defaults come from the size of the free model and the mode row. The defaults for the success
// limits use the computed iteration count, not the number an expert may have typed for it.
void set_parameters(BeadRun& run, AnnealingState& state, double sigma) {
  const ModeRow& mode = *run.settings.mode;
  const int n = run.volume.model.count;
  const int cores = static_cast<int>(std::count_if(
      run.volume.model.core.begin(), run.volume.model.core.end(), [](int k) { return k != 0; }));
  const int per_free = mode.jag ? 5 : 70;
  // The product is taken before the integer division. With 2000 atoms, no core and 70 per atom
  // this gives 140000; with 6 equivalents the divisor stops at 4, giving 35000. The equivalent
  // count must be at least 1.
  const int iterations = (n - cores) * per_free / std::min(run.volume.equivalent, 4);
  // The floor of 0.001 keeps the start temperature positive even when tuning found no spread.
  state.temperature = ask_real(run, "Initial annealing temperature   ", std::max(3 * sigma, 0.001));
  state.schedule = ask_real(run, "Annealing schedule factor       ", mode.schedule);
  state.n_mod = ask_int(run, "# of independent atoms to modify", 1);
  state.max_iterations = ask_int(run, "Max # of iterations at each T   ", iterations);
  // For 140000 iterations outside the Jagged mode the limits are 14000 successes at most and
  // 140000 / 3000 = 46 as the number to exceed to continue.
  state.max_successes =
      ask_int(run, "Max # of successes at each T    ", mode.jag ? iterations : iterations / 10);
  state.min_successes = ask_int(run, "Min # of successes to continue  ",
                                mode.jag ? 1 : std::max(1, iterations / 3000));
  state.max_steps =
      ask_int(run, "Max # of annealing steps        ", mode.jag ? 500 : mode.max_steps);
  // An expert may enter zero or less; the move needs at least one drawn atom, otherwise every
  // trial would be empty.
  state.n_mod = std::max(state.n_mod, 1);
}

// Reads the states and the first intensity column straight from the run, so call it only when both
// already belong to the given score, that is after an accepted move has been taken into the
// amplitudes.
void take_best(const BeadRun& run, AnnealingState& state, const Score& score) {
  state.best = score;
  state.best_states = run.volume.model.current;
  const std::vector<double>& m = run.amplitudes.intensity[0];
  state.best_fit.resize(m.size());
  for (std::size_t k = 0; k < m.size(); ++k) state.best_fit[k] = score.kappa * m[k];
}

// Fixes the interior of the particle and re-centres the model on the particle atoms; returns
// the current score after the re-centring (no peripheral term any more).
Score fix_core(BeadRun& run, AnnealingState& state, const Score& trial, double seconds) {
  SearchVolume& v = run.volume;
  DummyAtomModel& m = v.model;
  std::vector<int> marks;
  // The marks replace the core flags as a whole, and from here on dammut59 and free_orbits pass
  // over the marked atoms.
  state.n_core = nbrmark(run.goal.neighbours, m, marks);
  m.core = marks;
  state.core_fixed = true;
  to_screen("");
  int_to_screen("Number of atoms fixed", state.n_core);
  // The order matters: the polar coordinates are taken about the new origin, and the amplitudes
  // are then rebuilt from those coordinates. Incremental updates from the old amplitudes would mix
  // two origins.
  v.origin = particle_centre(m);
  compute_polar(v);
  compute_amplitudes(run);
  const Goal& g = run.goal;
  // The three other penalties are carried over from the accepted trial with their weights; only
  // the fit is evaluated afresh for the re-centred model.
  const double kept_penalty = g.w_dis * trial.dis + g.w_los * trial.los + g.w_ani * trial.ani;
  // A zero weight stays zero, since the later cooling only multiplies it by the schedule factor.
  run.goal.w_per = 0.0;
  Score s = trial;
  const Score fit = evaluate(run, run.amplitudes, run.eps);
  s.r2 = fit.r2;
  s.kappa = fit.kappa;
  s.per = 0.0;
  s.f = kept_penalty + s.r2;
  if (run.settings.mode->expert) {
    to_screen(" Center of DAM was moved to origin");
    to_screen(" Center penalty was set to zero   ");
    write_fixed_core(run, state, s, seconds);
  }
  return s;
}

void report_step(BeadRun& run, AnnealingState& state, double seconds) {
  const std::string a = step_line(state, seconds), b = factor_line(state);
  to_screen(a);
  to_screen(b);
  // The log is closed between temperature steps, so it has to be reopened before the two lines are
  // written.
  run.log.reopen();
  to_log(a);
  to_log(b);
}

}  // namespace

void apply_states(BeadRun& run, const std::vector<MoveEntry>& list, bool forward) {
  DummyAtomModel& m = run.volume.model;
  // Atom numbers in the list start at 1, the state array at 0. Both directions write stored values
  // rather than differences, so repeating a call does no harm.
  for (const MoveEntry& e : list) m.current[e.atom - 1] = forward ? e.new_index : e.old_index;
}

namespace {

// The move list as the amplitude update takes it.
void fill_update_lists(Trial& trial) {
  trial.atoms.clear();
  trial.old_states.clear();
  trial.new_states.clear();
  for (const MoveEntry& e : trial.list) {
    trial.atoms.push_back(e.atom);
    trial.old_states.push_back(e.old_index);
    trial.new_states.push_back(e.new_index);
  }
}

}  // namespace

namespace {

// Runs first on the calling thread while a worker of its crew runs second (both in turn on
// the calling thread within a parallel region or a crew's part, or while fewer than two cores
// are free); a failure of either is thrown once both have ended.
template <class First, class Second>
void side_by_side(const First& first, const Second& second) {
#ifdef _OPENMP
  if (omp_in_parallel() || threads_free_for(2) < 2) {
    first();
    second();
    return;
  }
  // Each part writes only its own slot, so no lock is needed.
  std::exception_ptr failure[2];
  ThreadCrew::of_this_thread().run(2, [&](int part) {
    // An exception must not leave the worker's part, so it is stored and rethrown on the calling
    // thread. If both parts fail, the failure of the first is the one thrown.
    try {
      if (part == 0) first();
      if (part == 1) second();
    } catch (...) {
      failure[part] = std::current_exception();
    }
  });
  for (const std::exception_ptr& f : failure) {
    if (f) std::rethrow_exception(f);
  }
#else
  first();
  second();
#endif
}

}  // namespace

int trial_team(const BeadRun& run) {
#ifdef _OPENMP
  // The product is formed in 64 bits. For example, 50 knots reach the threshold of 4000 once the
  // packed count is 80; below it handing work to a second thread is not tried.
  const long long work =
      static_cast<long long>(run.curve.knots.size()) * packed_count(std::max(run.curve.order, 0));
  if (work < overlapped_trial_work) return 1;
  return std::min(2, omp_get_max_threads());
#else
  (void)run;
  return 1;
#endif
}

void score_trial(BeadRun& run, Trial& trial, double eps_log) {
  SearchVolume& v = run.volume;
  // The three index lists filled here are also what accept_trial reads later, so the trial must
  // not be refilled between scoring and accepting.
  fill_update_lists(trial);
  // Columns the move leaves are the current ones.
  trial.columns = run.amplitudes.intensity;
  // The columns read the move list and the current sets, never the states; the penalties
  // read the states the move gives. Each part is the same work on either thread.
  const auto columns = [&run, &trial, &v] {
    damupd_columns(run.amplitudes, 1, v.polar, v.model.phases, trial.amplitude_entries, trial.atoms,
                   trial.old_states, trial.new_states, run.goal.volume, run.curve.order,
                   run.curve.knots, static_cast<int>(run.curve.knots.size()), run.goal.bessel,
                   trial.columns, v.working, run.goal.main_order, v.weight);
  };
  Score penalties;
  const auto states = [&run, &trial, &penalties] {
    // The states have to change before the penalties are computed, because penalty_score takes the
    // model from the run and not from the move list.
    apply_states(run, trial.list, true);
    penalties = penalty_score(run);
  };
  if (trial_team(run) > 1) {
    side_by_side(columns, states);
  } else {
    columns();
    states();
  }
  // Needs the results of both parts, so it runs only after they have ended.
  trial.score = evaluate_with_penalties(run, penalties, trial.columns[0], eps_log);
}

void accept_trial(BeadRun& run, Trial& trial) {
  SearchVolume& v = run.volume;
  // Repeats on the amplitude sets the change that score_trial summed into the columns alone. The
  // states were already changed by the scoring and are not touched here.
  damupd_sets(1, v.polar, v.model.phases, trial.amplitude_entries, trial.atoms, trial.old_states,
              trial.new_states, run.goal.volume, run.curve.order, run.curve.knots,
              static_cast<int>(run.curve.knots.size()), run.goal.bessel, run.amplitudes, v.working,
              run.goal.main_order, v.weight);
  // The swap avoids a copy; the old columns left in the trial are overwritten by the next
  // score_trial.
  std::swap(run.amplitudes.intensity, trial.columns);
}

void evaluate_trial(BeadRun& run, Trial& trial, double eps_log) {
  SearchVolume& v = run.volume;
  fill_update_lists(trial);
  // The result goes to the trial's own amplitudes and the run's stay as they were. A rejected
  // trial therefore needs only its states undone, and an accepted one is taken by swapping the
  // two.
  damupd_into(run.amplitudes, 1, v.polar, v.model.phases, trial.amplitude_entries, trial.atoms,
              trial.old_states, trial.new_states, run.goal.volume, run.curve.order, run.curve.knots,
              static_cast<int>(run.curve.knots.size()), run.goal.bessel, trial.amplitudes,
              v.working, run.goal.main_order, v.weight);
  apply_states(run, trial.list, true);
  trial.score = evaluate(run, trial.amplitudes, eps_log);
}

void RunningStatistics::add(double value, int mode) {
  if (mode == 0) {
    count = 0;
    sum = sum_squares = sum_differences = 0;
    // Makes the first difference of a new series zero. The values 1, 3, 5 then give sum 9, sum of
    // squares 35 and sum of squared differences 8.
    previous = value;
  }
  ++count;
  sum += value;
  sum_squares += value * value;
  sum_differences += (value - previous) * (value - previous);
  previous = value;
}

double RunningStatistics::deviation() const {
  if (count < 2) return 0.0;
  // Sample variance from the running sums: for 1, 3, 5 it is (35 − 3 · 9) / 2 = 4, so the
  // deviation is 2. Rounding can push a nearly constant series slightly below zero, hence the
  // clamp before the root.
  const double variance = (sum_squares - (sum / count) * sum) / (count - 1);
  return std::sqrt(std::max(variance, 0.0));
}

// With one value the sum is the mean, and an empty series gives 0 without a division.
double RunningStatistics::mean() const { return count < 2 ? sum : sum / count; }

int free_orbits(const SearchVolume& v) {
  const int n = v.model.count;
  std::vector<char> reached(static_cast<std::size_t>(n), 0);
  int orbits = 0;
  for (int i = 0; i < n; ++i) {
    // Only free atoms mark their mates, so an orbit whose first atom is fixed is still counted
    // through a later free one.
    if (reached[i] || v.model.core[i] != 0 || v.model.allowed[i] < 2) continue;
    ++orbits;
    reached[i] = 1;
    for (int k = 0; k < full_mate_slots; ++k) {
      const int mate = v.full[static_cast<std::size_t>(i) * full_mate_slots + k];
      if (mate > 0) reached[mate - 1] = 1;
    }
  }
  return orbits;
}

int dammut59(const SearchVolume& v, int n_mod, std::vector<MoveEntry>& list,
             std::int32_t& random_state) {
  const DummyAtomModel& m = v.model;
  const int n = m.count;
  list.clear();
  const auto slots_of = [&](int atom) {
    return &v.full[static_cast<std::size_t>(atom - 1) * full_mate_slots];
  };
  std::vector<int> drawn;
  // Draws are repeated until enough are found, so the loop would not end with fewer than n_mod
  // free orbits. anneal checks free_orbits before each call for this reason.
  while (static_cast<int>(drawn.size()) < n_mod) {
    const int a = static_cast<int>(ran1(random_state) * n) + 1;
    if (m.core[a - 1] != 0 || m.allowed[a - 1] < 2) continue;
    if (std::find(drawn.begin(), drawn.end(), a) != drawn.end()) continue;
    const int* slots = slots_of(a);
    // Rejects an atom that has an already drawn one among its mates; two drawn atoms of one orbit
    // would ask for conflicting states.
    if (std::any_of(drawn.begin(), drawn.end(), [&](int d) {
          return std::find(slots, slots + full_mate_slots, d) != slots + full_mate_slots;
        })) {
      continue;
    }
    drawn.push_back(a);
  }
  for (int a : drawn) {
    const int states = m.allowed[a - 1];
    // Draws among the other states with equal chance by skipping the current one. With 3 states
    // and current state 2 the draw is 1 or 2, and 2 is moved up to 3.
    int next = static_cast<int>(ran1(random_state) * (states - 1)) + 1;
    if (next >= m.current[a - 1]) ++next;
    list.push_back({a, m.current[a - 1], next});
  }
  const int passes[4] = {0, 2, 5, full_mate_slots};
  // The passes form the outer loop so that the first slots of every drawn atom come before the
  // later slots of any. This keeps the entries that carry amplitude changes at the front of the
  // list.
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t d = 0; d < drawn.size(); ++d) {
      const int* slots = slots_of(drawn[d]);
      for (int k = passes[pass]; k < passes[pass + 1]; ++k) {
        const int mate = slots[k];
        if (mate <= 0) continue;
        // Each atom enters the list once; a mate reached a second time keeps its first entry.
        if (std::any_of(list.begin(), list.end(),
                        [&](const MoveEntry& e) { return e.atom == mate; }))
          continue;
        // The drawn atoms were pushed first and in the same order, so list[d] is the entry of
        // drawn[d] and the mate takes its new state.
        list.push_back({mate, m.current[mate - 1], list[d].new_index});
      }
    }
  }
  int entries = 0;
  // Drawn atoms with multiplicities 1 and 2 give 3 leading entries. The cap below keeps the count
  // within the list.
  for (int a : drawn) entries += v.multiplicity[a - 1];
  return std::min(entries, static_cast<int>(list.size()));
}

void set_thresholds_and_randomise(BeadRun& run, AnnealingState& state) {
  const ModeRow& mode = *run.settings.mode;
  state.t_los = 0.05;
  state.t_rf = 0.015;
  // Zero thresholds switch core fixing off, since anneal requires a positive looseness threshold.
  if (mode.letter != 'F') state.t_los = state.t_rf = 0.0;
  if (mode.expert) {
    askdnum2("Fixing thresholds Los and Rf", state.t_los, state.t_rf);
  } else {
    real_to_screen("Looseness fixing threshold", state.t_los);
    real_to_screen("R-factor  fixing threshold", state.t_rf);
  }
  real_to_log("Looseness fixing threshold", state.t_los);
  real_to_log("R-factor  fixing threshold", state.t_rf);
  char randomise = 'Y';
  // Only an expert with a consistent volume may keep the starting structure; in all other cases it
  // is randomised without a question.
  if (mode.expert && run.volume.consistent) askyon("Randomize the structure ", "Y", randomise);
  if (randomise != 'Y') return;
  damrnd(run.volume.model, run.volume.full, full_mate_slots, run.random_state);
  // The states have just been replaced, so the penalty bookkeeping is rebuilt from them before any
  // move is scored.
  run.penalties.reset(run.goal.neighbours, run.volume.model);
  to_log(" ***    The structure was randomized    ***");
  std::vector<double> terms;
  int particles = 0;
  const double los = damloose(run.goal.neighbours, run.volume.model, terms, particles);
  std::vector<int> labels;
  double dis = 0.0;
  const int graphs =
      damgra(run.volume.model.count, run.goal.neighbours, run.volume.model, 1, labels, dis);
  int_to_both("No of non-solvent atoms", particles);
  real_to_both("Randomized DAM looseness ", los);
  int_to_both("Randomized DAM # of graphs", graphs);
  real_to_both("Discontiguity   value", dis);
  real_to_both("Randomized peripheral penalty value",
               phaserg2(run.volume.model, run.volume.polar, run.volume.radius));
}

void keep_model(std::vector<KeptModel>& kept, const KeptModel& model) {
  const auto alike = [&](const KeptModel& k) {
    int differ = 0;
    // Counting stops at the eleventh difference, which already settles the answer and keeps long
    // state lists cheap to compare.
    for (std::size_t i = 0; i < k.states.size() && differ <= 10; ++i) {
      differ += k.states[i] != model.states[i];
    }
    return differ <= 10;
  };
  // The list is sorted by rising f, and u is the place before the first entry that is not better
  // than the new model.
  const std::size_t u = static_cast<std::size_t>(
      std::lower_bound(kept.begin(), kept.end(), model.f,
                       [](const KeptModel& k, double f) { return k.f < f; }) -
      kept.begin());
  if (kept.size() >= static_cast<std::size_t>(max_kept_models) && u >= kept.size()) return;
  // A better model that is alike already represents this one, so the new model is left out.
  if (std::any_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(u), alike)) return;
  bool dropped = false;
  // An alike model that is no better gives way to the new one. The search runs from the worst end
  // down to u, so the erased entry never lies before u and the insertion place stays valid.
  for (std::size_t j = kept.size(); j > u; --j) {
    if (alike(kept[j - 1])) {
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(j - 1));
      dropped = true;
      break;
    }
  }
  // A full list loses its worst entry only when no alike model made room. Here u is below the old
  // size, so it is still a valid place: with 5000 kept and u = 4999, the insertion falls at the
  // new end.
  if (!dropped && kept.size() >= static_cast<std::size_t>(max_kept_models)) kept.pop_back();
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(u), model);
}

void anneal(BeadRun& run, Score current, AnnealingState& state) {
  const ModeRow& mode = *run.settings.mode;
  DummyAtomModel& m = run.volume.model;
  to_screen(" Tuning the annealing parameters. Please wait... ");
  state.n_mod = 1;
  state.evaluations = 0;
  double per_trial = 0.0;
  const double sigma = tune(run, state, per_trial);
  real_to_both("Variation of the target function", sigma);
  real_to_both("CPU per function call, seconds", per_trial);
  set_parameters(run, state, sigma);
  take_best(run, state, current);
  if (mode.keep && current.dis == 0.0) {
    state.kept.push_back({current.f, current.r2, current.los, current.kappa, m.current});
  }
  // The tuning trials are not counted among the evaluations of the annealing; those of later
  // re-heats are.
  state.evaluations = 0;
  cpusec(0);
  to_both(" ====  Simulated annealing procedure started  ====");
  run.log.close();
  double reheat_old = 0.0, reheat_new = 0.0;
  bool first_evaluation = true;
  Trial trial;
  // Counted once and again only after fix_core, which is where the core flags change during the
  // annealing.
  int orbits = free_orbits(run.volume);
  for (state.step = 1; state.step <= state.max_steps; ++state.step) {
    state.successes = 0;
    bool all_fixed = false, fixed_now = false, nothing_to_move = false;
    for (int i = 1; i <= state.max_iterations; ++i) {
      if (orbits < state.n_mod) {
        nothing_to_move = true;
        break;
      }
      trial.amplitude_entries = dammut59(run.volume, state.n_mod, trial.list, run.random_state);
      // While a step accepts more than one trial in five, trials write their whole amplitudes
      // and an accepted one is taken as it is; past that, trials sum their columns alone and
      // the sets take only the accepted moves (cheaper when most are rejected). Both ways give
      // the same bits.
      const bool columns_only = 5 * state.successes < i - 1;
      // Before trial 11, ten trials are done: 2 successes give 10 < 10, so the whole amplitudes
      // are evaluated, while 1 success gives 5 < 10 and only the columns are summed.
      if (columns_only) {
        score_trial(run, trial, run.eps);
      } else {
        evaluate_trial(run, trial, run.eps);
      }
      ++state.evaluations;
      if (first_evaluation) {
        state.best.dis = trial.score.dis;
        state.best.los = trial.score.los;
        state.best.ani = trial.score.ani;
        state.best.graphs = trial.score.graphs;
        state.best.per = trial.score.per;
        first_evaluation = false;
      }
      const double delta = trial.score.f - current.f;
      // Neither way of scoring changes the run's amplitudes, so a rejection has only the states to
      // restore.
      if (!metropolis_accepts(delta, state.temperature, run.sqrt_tiny, run.random_state)) {
        apply_states(run, trial.list, false);
        continue;
      }
      current = trial.score;
      ++state.successes;
      if (columns_only) {
        accept_trial(run, trial);
      } else {
        std::swap(run.amplitudes, trial.amplitudes);
      }
      if (mode.keep && current.f < 3 * state.best.f && current.dis == 0.0) {
        keep_model(state.kept, {current.f, current.r2, current.los, current.kappa, m.current});
      }
      if (current.f < state.best.f) {
        // The fixing test uses the fit of the previous best, so it must be read before take_best
        // overwrites it.
        const double previous_r2 = state.best.r2;
        state.best_states = m.current;
        // The core is fixed at most once, when a new best model is compact and connected and the
        // earlier best fit is good enough. The R threshold is squared to compare with r2: 0.015
        // becomes 0.000225.
        if (!state.core_fixed && state.t_los > 0 && current.los < state.t_los &&
            previous_r2 < state.t_rf * state.t_rf && current.dis < 0.01 * run.eps) {
          // The returned score replaces the current one, so later differences are taken against
          // the goal without the peripheral term, and take_best below stores the re-centred fit.
          current = fix_core(run, state, current, cpusec(1));
          fixed_now = true;
          orbits = free_orbits(run.volume);
          if (state.n_core == m.count) all_fixed = true;
        }
        take_best(run, state, current);
      }
      if (all_fixed || state.successes >= state.max_successes) break;
    }
    const double seconds = cpusec(1);
    report_step(run, state, seconds);
    if (fixed_now && !state.reduced) {
      state.reduced = true;
      // With 1500 of 2000 atoms fixed the factor is 0.25 and 140000 iterations become 35000; it
      // never falls below 0.1. Truncation can bring a small iteration limit to 0, which the test
      // after the step files catches.
      const double f = std::max(static_cast<double>(m.count - state.n_core) / m.count, 0.1);
      state.max_iterations = static_cast<int>(f * state.max_iterations);
      state.max_successes = static_cast<int>(f * state.max_successes);
      state.min_successes = std::max(1, static_cast<int>(f * state.min_successes));
      to_log("");
      int_to_log("Number of atoms fixed", state.n_core);
      int_to_both("Reduced # iterations per T", state.max_iterations);
      int_to_both("Reduced # successes  per T", state.max_successes);
      int_to_both("Reduced # to stop         ", state.min_successes);
      if (mode.expert) to_log(" Center of DAM was moved to origin");
      to_both("");
    }
    run.log.close();
    write_step_files(run, state, seconds);
    plot_step(run, state);
    if (state.max_iterations == 0 || nothing_to_move || all_fixed) {
      to_screen(" All atoms are fixed. Nothing to mutate.");
      break;
    }
    if (state.successes > state.min_successes) {
      state.temperature *= state.schedule;
      // The peripheral weight fades along with the temperature, so its pull towards the centre
      // weakens as the model settles.
      run.goal.w_per *= state.schedule;
      continue;
    }
    if (!mode.jag) break;
    // The last two stalls are remembered. If the best r2 was 0.002 at the first stall and never
    // improves, the second stall still re-heats and the third ends the run. Exact comparison works
    // because the value is only copied.
    if (state.best.r2 == reheat_old && state.best.r2 == reheat_new) break;
    double unused = 0.0;
    const double s = tune(run, state, unused);
    // At T = 0.00001 and a deviation of 0.00004 the choice is between 0.00008 and 0.0001, so the
    // larger, ten times the old temperature, is used.
    state.temperature = std::max(2 * s, 10 * state.temperature);
    real_to_screen(" Continue with temperature  ", state.temperature);
    run.log.reopen();
    real_to_log(" Continue with temperature  ", state.temperature);
    run.log.close();
    reheat_old = reheat_new;
    reheat_new = state.best.r2;
  }
  // Every way out of the loop leaves the log closed, so it is reopened for the caller.
  run.log.reopen();
}

}  // namespace pelmo::beadshape
