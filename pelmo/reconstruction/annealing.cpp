// The simulated annealing of the reconstruction: trial moves of free residues of the first
// unit, carried to their mates and to the waters whose shell radius changes, evaluated
// incrementally and taken by the Metropolis rule while the temperature falls; the best model,
// and the fixing of well-fitting residues once four thresholds are met.
#include <algorithm>
#include <cmath>

#include "num/metropolis.hpp"     // for metropolis_accepts
#include "reconstruction.hpp"
#include "sasdata/geometry.hpp"   // for agrid tables
#include "sasdata/dummy_atom_records.hpp"  // for annealing_step_format
#include "sasdata/symmetry.hpp"   // for gensymate
#include "sys/captions.hpp"       // for outdnum, outinum
#include "sys/dialogue.hpp"       // for askdnum
#include "sys/format.hpp"         // for format_text

namespace pelmo::reconstruction {
namespace {

constexpr const char* started_text = " ====  Simulated annealing procedure started  ====";
constexpr const char* too_many_moved = " - Warning: nUpd1 exceeds NUPDMAX";
constexpr const char* recentred_text = " Center of DAM was moved to origin";

// Outside expert mode the value is only shown on the screen and keeps what the schedule already
// held; an expert's answer replaces it in place.
void threshold(const Run& run, std::string_view prompt, std::string_view shown, double& value) {
  if (run.expert) {
    askdnum(prompt, value);
  } else {
    outdnum(screen, shown, value);
  }
}

// Status line 2 of the best model; the last field is the program's local term.
std::string factor_line(const Run& run) {
  // The R-factor is kept squared, so its root is printed. The label of the last field is spliced
  // into the format itself and must therefore be valid format text.
  const Best& b = run.best;
  const std::string format = "( '  Rf:', F8.5,' Dst:', F6.2, ' Bnd:', F6.3, ' Dis:', F6.4, "
                             "' Gyr :', F6.4, '" + run.program->local_status_label + "', F7.4 )";
  return format_text(format, {std::sqrt(b.r2), b.his, b.bnd, b.dis, b.per, b.loc});
}

// The trial's mates: copy i of chosen residue k at slot k + i·unit, positions by gensymate.
void add_mates(const Run& run, Trial& t) {
  if (run.nsym == 1) return;
  // The residues are numbered copy by copy, so a mate lies a whole unit further on. With 100
  // residues per unit, two copies and chosen residues 4 and 9, the moved list becomes 4, 9, 104,
  // 109. The coordinates must follow the same order, since later steps pair moved[q] with the
  // triple at 3q.
  const int unit = run.residues / run.nsym, k = t.chosen;
  for (int i = 1; i < run.nsym; ++i) {
    for (int q = 0; q < k; ++q) t.moved.push_back(t.moved[q] + i * unit);
  }
  t.xyz.resize(3 * k * run.nsym);
  gensymate(run.symmetry, k, run.program->max_moved, t.xyz);
}

// The shell after the move and the waters whose radius changed; false (after the warning) when
// they would pass the move list's limit.
bool add_waters(Run& run, Trial& t) {
  const int n = run.residues;
  // The moved positions go into a copy, because dirshape needs the old and the new coordinates
  // side by side and a rejected trial must leave run.xyz as it was.
  t.residue_xyz.assign(run.xyz.begin(), run.xyz.begin() + 3 * n);
  std::vector<int> moved_numbers(t.moved.size());
  for (std::size_t q = 0; q < t.moved.size(); ++q) {
    for (int c = 0; c < 3; ++c) t.residue_xyz[3 * t.moved[q] + c] = t.xyz[3 * q + c];
    // dirshape is given residue numbers counted from 1, while the move list counts from 0.
    moved_numbers[q] = t.moved[q] + 1;
  }
  // The trial's extents start as a copy of the accepted ones and trade places with them around
  // dirshape. Afterwards t.extent holds the new shell and run.shell.extent the accepted one again,
  // on which both the comparison below and restore_water_radii depend.
  t.extent = run.shell.extent;
  std::swap(t.extent, run.shell.extent);
  dirshape(n, run.xyz, t.residue_xyz, moved_numbers, shell_offset, run.shell, t.direction_count,
           t.direction_list);
  std::swap(t.extent, run.shell.extent);
  for (int j = 0; j < run.waters; ++j) {
    const double r = t.extent[j];
    // Exact equality is meant: a water whose extent was left alone still carries the copied value,
    // and leaving it out keeps the incremental update short.
    if (r == run.shell.extent[j]) continue;
    if (static_cast<int>(t.moved.size()) >= run.program->max_moved) {
      to_both(too_many_moved);
      return false;
    }
    // Waters follow the residues in the bead numbering: with 200 residues, water 5 is bead 205.
    t.moved.push_back(n + j);
    for (int c = 0; c < 3; ++c) t.xyz.push_back(r * run.water_directions[j][c]);
    // The radius goes into the run before the trial is decided, so a trial that is not accepted
    // has to be followed by restore_water_radii. Listing the bead in t.moved first lets that
    // function find it, even when the limit stops this loop halfway.
    run.radius[n + j] = r;
  }
  return true;
}

// Takes the old radii from run.shell.extent, so it works only while that still holds the accepted
// shell, that is, before accept swaps the extents.
void restore_water_radii(Run& run, const Trial& t) {
  for (int b : t.moved) {
    if (b >= run.residues) run.radius[b] = run.shell.extent[b - run.residues];
  }
}

// The goal of the trial.
void evaluate(Run& run, Trial& t) {
  t.intensity.resize(run.knots);
  // This call comes first because it fills t.changed, the changed distances that histupd needs
  // here and setsel needs on acceptance.
  debyeupd(beads_of(run), run.tables, run.distances, run.intensity, t.moved, t.xyz, t.changed,
           t.intensity);
  ++run.evaluations;
  t.scale = run.scale_fixed ? run.scale : least_squares_scale(run, t.intensity);
  t.r2 = r_squared(run, t.scale, t.intensity);
  // histupd alters the chain statistics in place, so it works on the trial's copy; discontiguity
  // then reads that updated copy.
  t.chain = run.chain;
  histupd(run.residues, run.distances, t.changed, t.chain);
  t.his = t.chain.his;
  t.bnd = t.chain.bnd;
  int graphs = 0;
  t.dis = discontiguity(run, t.chain, graphs);
  t.loc = run.program->local_trial(run, t);
  cenupd(run.residues / run.nsym, run.nloop, run.xyz, t.chosen, t.moved, t.xyz, run.rg0,
         run.gyration, t.per);
  t.f = t.r2 + penalty_sum(run, t.his, t.bnd, t.dis, t.loc, t.per);
}

// Makes the evaluated trial the current model. The swaps hand the old shell, chain and slots to
// the trial, whose scalar results stay valid for the caller; after this call the accepted chain
// must be read from run.chain, not t.chain.
void accept(Run& run, Trial& t) {
  setsel(run.xyz, run.distances, t.moved, t.xyz, t.changed);
  double unused = 0;
  // In commit mode cenupd gets no moved beads; it settles the gyration state left by the
  // evaluation of this same trial, so no other trial may be evaluated in between.
  cenupd(run.residues / run.nsym, run.nloop, run.xyz, cenupd_commit, {}, {}, run.rg0,
         run.gyration, unused);
  // Relies on setsel having already put the new coordinates into run.xyz. Waters are skipped
  // because add_waters has set their radii.
  for (std::size_t q = 0; q < t.moved.size(); ++q) {
    const int b = t.moved[q];
    if (b < run.residues) {
      const double* x = &run.xyz[3 * b];
      run.radius[b] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    }
  }
  std::swap(run.shell.extent, t.extent);
  std::swap(run.shell.count, t.direction_count);
  std::swap(run.shell.list, t.direction_list);
  std::swap(run.chain, t.chain);
  std::swap(run.slots, t.slots);
  std::copy(t.intensity.begin(), t.intensity.end(), run.intensity.begin());
  run.f = t.f;
  run.scale = t.scale;
  run.r2 = t.r2;
  run.his = t.his;
  run.bnd = t.bnd;
  run.dis = t.dis;
  run.loc = t.loc;
  run.per = t.per;
}

// Stores the goal, scale, fit and coordinates but not the penalty terms, which the caller must
// store as well.
void keep_best(Run& run) {
  Best& b = run.best;
  b.f = run.f;
  b.scale = run.scale;
  b.r2 = run.r2;
  b.fit.resize(run.knots);
  for (int k = 0; k < run.knots; ++k) b.fit[k] = run.scale * run.intensity[k];
  b.xyz.assign(run.xyz.begin(), run.xyz.begin() + 3 * (run.residues + run.waters));
}

// Moves the residues' centre to the origin, with the shell, the waters and the intensity.
void recentre(Run& run) {
  std::array<double, 3> c{};
  for (int i = 0; i < run.residues; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += run.xyz[3 * i + k] / run.residues;
  }
  for (int i = 0; i < run.residues; ++i) {
    for (int k = 0; k < 3; ++k) run.xyz[3 * i + k] -= c[k];
  }
  // The waters are placed anew around the shifted residues before the intensity is computed in
  // full, since that sum takes in their positions.
  place_waters(run);
  full_intensity(run);
}

// The fixing test at a new best, until it has succeeded once; true when every residue is fixed.
bool try_fixing(Run& run, const Trial& t, double best_r2_before) {
  const Schedule& p = run.schedule;
  if (run.fixing_done) return false;
  // The R-factor condition looks at the best model before this one, so a single sudden improvement
  // does not start the fixing. The threshold is squared to match: 0.1 means an r2 below 0.01.
  if (!(t.dis < run.floor_c && t.his < p.pen_cha && t.bnd < p.pen_len && t.loc < p.pen_loc &&
        best_r2_before < p.rf * p.rf)) {
    return false;
  }
  run.fixing_done = true;
  run.nfixed = 0;
  for (int k = 0; k < run.residues; ++k) {
    // A residue is fixed when its own histogram and bond terms are no worse than those of the
    // whole model. Residues that were in the core beforehand stay there and are counted too.
    if (run.chain.histogram[k] <= t.his && run.chain.bond[k] <= t.bnd &&
        run.program->local_fixable(run, k, t.loc)) {
      run.flags.core[k] = 1;
    }
    if (run.flags.core[k] > 0) ++run.nfixed;
  }
  to_screen("");
  outinum(screen, "Number of atoms fixed", run.nfixed);
  recentre(run);
  // Recentring has recomputed the intensity, so scale, r2 and goal are renewed from it, while the
  // penalty terms of the accepted trial are carried over.
  if (!run.scale_fixed) run.scale = least_squares_scale(run, run.intensity);
  run.r2 = r_squared(run, run.scale, run.intensity);
  run.f = run.r2 + penalty_sum(run, t.his, t.bnd, t.dis, t.loc, t.per);
  if (run.expert) to_screen(recentred_text);
  return run.nfixed == run.residues;
}

void status_lines(Run& run, int step, double temperature, int successes) {
  const std::string first =
      format_text(annealing_step_format, {step, temperature, successes,
                                          static_cast<int>(run.evaluations),
                                          cpu_seconds(run, 1), std::sqrt(run.best.f)});
  const std::string second = factor_line(run);
  to_screen(first);
  to_screen(second);
  to_log(first);
  to_log(second);
}

// Shrinks the work per temperature in proportion to the residues still free: 70000 iterations with
// 50 of 200 free become 17500. The products are formed in 64 bits because they can pass the range
// of int. With no free residue both limits become 0.
void reduce_iterations(Run& run) {
  Schedule& p = run.schedule;
  const int n = run.residues, free = run.residues - run.nfixed;
  p.iterations = static_cast<int>(static_cast<long long>(p.iterations) * free / n);
  p.successes = static_cast<int>(static_cast<long long>(free) * p.successes / n);
  to_log("");
  outinum(log_unit, "Number of atoms fixed", run.nfixed);
  outinum(screen, "Reduced # iterations per T", p.iterations);
  outinum(log_unit, "Reduced # iterations per T", p.iterations);
  outinum(screen, "Reduced # successes  per T", p.successes);
  outinum(log_unit, "Reduced # successes  per T", p.successes);
  if (run.expert) to_log(recentred_text);
  to_both("");
  run.reduction_done = true;
}

// The best penalties are the current ones.
void keep_best_penalties(Run& run) {
  run.best.his = run.his;
  run.best.bnd = run.bnd;
  run.best.dis = run.dis;
  run.best.loc = run.loc;
  run.best.per = run.per;
}

}  // namespace

// Goals computed under different weights cannot be compared, so the current model and the kept
// best are both scored again from their stored terms; the current one replaces the best if it now
// scores lower.
void rescore_under_current_weights(Run& run) {
  Best& b = run.best;
  run.f = run.r2 + penalty_sum(run, run.his, run.bnd, run.dis, run.loc, run.per);
  b.f = b.r2 + penalty_sum(run, b.his, b.bnd, b.dis, b.loc, b.per);
  if (run.f < b.f) {
    keep_best_penalties(run);
    keep_best(run);
  }
}

// Builds and evaluates one trial. After an evaluated outcome the caller must accept or reject it
// before proposing again, because the run already carries the trial's water radii; the other
// outcomes need no clean-up.
TrialOutcome propose_trial(Run& run, Trial& t) {
  t.moved.clear();
  t.xyz.clear();
  t.slots = run.slots;
  if (!run.program->move(run, t)) return TrialOutcome::no_move;
  add_mates(run, t);
  if (!add_waters(run, t)) {
    restore_water_radii(run, t);
    return TrialOutcome::too_many_moved;
  }
  evaluate(run, t);
  return TrialOutcome::evaluated;
}

void reject_trial(Run& run, const Trial& t) { restore_water_radii(run, t); }

void ask_schedule(Run& run) {
  Schedule& p = run.schedule;
  threshold(run, "Fixing thresholds PenLoc", "Fixing thresholds PenLoc      ", p.pen_loc);
  threshold(run, "Fixing threshold for Rf", "R-factor fixing threshold    ", p.rf);
  threshold(run, "Fixing threshold for PenCha", "Fixing threshold PenCha      ", p.pen_cha);
  threshold(run, "Fixing threshold for PenLen", "Fixing threshold PenLen      ", p.pen_len);
  outdnum(log_unit, "R-factor fixing threshold   ", p.rf);
  outdnum(log_unit, "Fixing threshold for PenCha ", p.pen_cha);
  outdnum(log_unit, "Fixing threshold for PenLen ", p.pen_len);
  outdnum(log_unit, "Fixing thresholds PenLoc      ", p.pen_loc);
  expert_real(run, "Initial annealing temperature   ", p.temperature, false);
  expert_real(run, "Annealing schedule factor       ", p.factor, false);
  expert_int(run, "# of independent atoms to modify", p.moved, false);
  // The mates count towards the move limit: with a limit of 50 and four copies, at most 12
  // independent residues may move.
  if (static_cast<long long>(p.moved) * run.nsym > run.program->max_moved) {
    p.moved = run.program->max_moved / run.nsym;
  }
  const int free = (run.residues - run.nfixed) / run.nsym;
  // The root is cut to a whole number before it is multiplied: 200 free residues give 14, hence
  // 70000 iterations, 7000 successes and a minimum of 70. The two success defaults follow this
  // figure, not an expert's answer for the iterations.
  const int iterations = static_cast<int>(std::sqrt(static_cast<double>(free))) * 5000;
  p.iterations = iterations;
  expert_int(run, "Max # of iterations at each T   ", p.iterations, false);
  p.successes = iterations / 10;
  expert_int(run, "Max # of successes at each T    ", p.successes, false);
  p.min_successes = iterations / 1000;
  expert_int(run, "Min # of successes to continue  ", p.min_successes, false);
  expert_int(run, "Max # of annealing steps        ", p.steps, false);
  outdnum(log_unit, "Initial annealing temperature   ", p.temperature);
  outdnum(log_unit, "Annealing schedule factor       ", p.factor);
  outinum(log_unit, "# of independent atoms to modify", p.moved);
  outinum(log_unit, "Max # of iterations at each T   ", p.iterations);
  outinum(log_unit, "Max # of successes at each T    ", p.successes);
  outinum(log_unit, "Min # of successes to continue  ", p.min_successes);
  outinum(log_unit, "Max # of annealing steps        ", p.steps);
  run.program->check_moves(run);
}

// Runs the temperature steps. The starting model is kept as the best first, so that there is a
// result even if no trial is accepted.
void anneal(Run& run) {
  Schedule& p = run.schedule;
  keep_best(run);
  keep_best_penalties(run);
  run.annealed.assign(run.residues, 0);
  // Records which residues were free at the start; try_fixing later changes the core flags but not
  // this list.
  for (int i = 0; i < run.residues; ++i) run.annealed[i] = run.flags.core[i] <= 0 ? 1 : 0;
  cpu_seconds(run, 0);
  run.evaluations = 0;
  run.log.reopen();
  to_both(started_text);
  run.log.close();
  plot_best_model(run, p.temperature);
  double temperature = p.temperature;
  Trial t;
  for (int step = 1; step <= p.steps; ++step) {
    int successes = 0;
    bool stuck = false, all_fixed = false;
    for (int iter = 1; iter <= p.iterations; ++iter) {
      const TrialOutcome outcome = propose_trial(run, t);
      // Leaves only the inner loop, so the step's status lines and files are still written before
      // the annealing ends.
      if (outcome == TrialOutcome::no_move) {
        stuck = true;
        break;
      }
      // A trial over the move limit uses up an iteration but is neither a success nor a rejection.
      if (outcome == TrialOutcome::too_many_moved) continue;
      const double delta = t.f - run.f;
      if (!metropolis_accepts(delta, temperature, 0.0, run.random_state)) {
        reject_trial(run, t);
      } else {
        ++successes;
        accept(run, t);
        if (t.f < run.best.f) {
          // Taken before keep_best overwrites it, as the fixing test needs the previous best's
          // value.
          const double best_r2 = run.best.r2;
          run.best.his = t.his;
          run.best.bnd = t.bnd;
          run.best.per = t.per;
          run.best.dis = t.dis;
          run.best.loc = t.loc;
          // Must precede keep_best: a successful fixing recentres the model and renews its goal,
          // and the best has to be stored in that state.
          all_fixed = try_fixing(run, t, best_r2);
          keep_best(run);
        }
      }
      if (all_fixed || successes >= p.successes) break;
    }
    run.log.reopen();
    status_lines(run, step, temperature, successes);
    if (run.fixing_done && !run.reduction_done) reduce_iterations(run);
    run.log.close();
    write_step_files(run, temperature, step, successes);
    plot_best_model(run, temperature);
    if (stuck) {
      to_screen(nothing_to_mutate_text);
      break;
    }
    if (successes < p.min_successes) break;
    if (p.iterations == 0) {
      to_screen(nothing_to_mutate_text);
      break;
    }
    // Cooling is geometric: a factor of 0.9 takes a temperature of 10 to 9, then 8.1.
    temperature *= p.factor;
    if (run.program->end_of_step) {
      // The goal changed: the kept best and the current model are compared under the new one,
      // so that the returned model is the best under the final weights.
      run.program->end_of_step(run);
      rescore_under_current_weights(run);
    }
  }
}

}  // namespace pelmo::reconstruction
