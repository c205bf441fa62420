// The annealing stores the placed amplitudes, intensities and cross terms, so a move of one
// subunit costs one amplitude move, one intsum and n − 1 cross terms; the constructs holding
// it are updated by differences, and only the contact graph and the penalties look at every
// body.
#include "annealing.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"                   // for ran1
#include "sasdata/amplitude_motion.hpp"     // for ampmove
#include "sasdata/geometry.hpp"             // for poldec
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for indxpr
#include "sys/clock.hpp"                    // for cpusec
#include "sys/dialogue.hpp"                 // for askdnum, askinum
#include "sys/format.hpp"                   // for format_text

namespace pelmo::rigidfit {
namespace {

// Fits a model of rigid subunits to scattering curves by simulated annealing, with the mean chi²
// of the curves plus a weighted penalty as the goal. anneal repeats annealing_move at falling
// temperatures; a move builds its trial in a CurveUpdate object, and the stored state takes it
// over in accept after the Metropolis test. Subunits and bodies are numbered from 1, and each
// unordered pair has one stored cross term, so both argument orders reach the same vector.
// Amplitudes must be placed before cross terms are filled, and both must be current before the
// curves are fitted.
std::vector<double>& cross_terms(RigidRun& run, int i, int j) {
  return i > j ? run.cross[indxpr(i, j) - 1] : run.cross[indxpr(j, i) - 1];
}
const std::vector<double>& cross_terms(const RigidRun& run, int i, int j) {
  return i > j ? run.cross[indxpr(i, j) - 1] : run.cross[indxpr(j, i) - 1];
}

// The mean needs at least one curve, since an empty list would divide 0 by 0. It contains no
// penalty; callers add that to form the goal.
double mean_chi2(const std::vector<Curve>& curves) {
  double sum = 0;
  for (const Curve& c : curves) sum += c.chi2;
  return sum / static_cast<double>(curves.size());
}

double cpu_seconds(const RigidRun& run) {
  return run.options.cpu_seconds ? run.options.cpu_seconds() : cpusec(1);
}

std::string chi_text(std::string_view head, const std::vector<Curve>& curves, bool best) {
  std::vector<FormatValue> values;
  for (const Curve& c : curves) values.emplace_back(std::sqrt(best ? c.best_chi2 : c.chi2));
  return format_text(std::string("('") + std::string(head) + "', 10F8.5)", values);
}

// Amplitudes, intensities and cross terms are not saved, which keeps a new best cheap;
// refit_best_model rebuilds them from the saved poses.
void save_best(RigidRun& run) {
  run.best_goal = run.goal;
  run.best_penalty = run.total_penalty;
  run.best_values = run.values;
  for (Curve& c : run.curves) {
    c.best_chi2 = c.chi2;
    c.best_model = c.model;
    c.best_constant = c.constant;
  }
  for (Subunit& unit : run.subunits) unit.best_pose = unit.pose;
  for (ContactCondition& condition : run.conditions) condition.best_penalty = condition.penalty;
}

// The rotation axis and the shift direction of a move of subunit k.
struct MoveDirections {
  AxisDirection rotation, shift;
};

// Both branches draw two deviates, rotation first and shift second, so the random sequence
// advances equally for either kind of subunit. A negative movement names an axis counted from 1:
// −3 selects index 2, and a deviate of 0.7 then selects entry 1 of its two directions.
MoveDirections draw_directions(RigidRun& run, const Subunit& unit) {
  MoveDirections d;
  if (unit.movement < 0) {
    const int axis = -unit.movement - 1;
    d.rotation = run.axis[axis][static_cast<int>(2 * ran1(run.idum))];
    d.shift = run.axis[axis][static_cast<int>(2 * ran1(run.idum))];
    return d;
  }
  // Directions 1..4181 of the grid as drawn (its last direction is never drawn).
  const int a = static_cast<int>(ran1(run.idum) * 4181);
  d.rotation = {run.grid_theta[a], run.grid_phi[a]};
  const int b = static_cast<int>(ran1(run.idum) * 4181);
  d.shift = {run.grid_theta[b], run.grid_phi[b]};
  return d;
}

}  // namespace

// Rebuilds the table from the placed amplitudes, so these must already match the poses and the
// expansion centre. Three subunits give the pairs (2,1), (3,1) and (3,2); a single subunit gives
// an empty table.
void fill_cross_terms(RigidRun& run) {
  const int n = run.subunit_count();
  const int ns = run.theory.points();
  run.cross.assign(static_cast<std::size_t>(n) * (n - 1) / 2, std::vector<double>(ns, 0.0));
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      cross(run.subunits[i - 1].placed, run.subunits[j - 1].placed, 0, run.theory.order, ns,
            cross_terms(run, i, j));
    }
  }
}

void fit_all_curves(RigidRun& run) {
  for (Curve& curve : run.curves) {
    curve.construct = construct_intensity(run, curve);
    curve.chi2 = fit_curve(curve, run.theory, curve.construct, curve.model);
  }
}

void ConstructUpdate::move_amplitudes(RigidRun& run, int k, const AxisTurn& turn,
                                      SubunitPose& trial) {
  const Theory& theory = run.theory;
  const int ns = theory.points();
  const Subunit& unit = run.subunits[k - 1];
  // The buffer is reused from move to move. After an acceptance it is the subunit's former
  // amplitude set, so its size is checked again before it is overwritten.
  if (moved_.points() != ns || moved_.stride() < packed_count(theory.order)) {
    moved_ = AmplitudeSet(theory.order, ns);
  }
  double theta = turn.theta, phi = turn.phi, omega = turn.omega;
  // The move starts from the amplitudes as read and the accepted pose, not from the placed set, so
  // successive moves do not pile up rounding in the amplitudes. theta, phi and omega go in as axis
  // and turn angle and come back as the angles of the new orientation.
  ampmove(unit.read, theory.order, theory.mask, theory.s, ns, unit.pose.alpha, unit.pose.beta,
          unit.pose.gamma, theta, phi, omega, expansion_shift(theory, trial.shift), moved_);
  trial.alpha = theta;
  trial.beta = phi;
  trial.gamma = omega;
  apply_amplitude_symmetry(run.symmetry, moved_, theory.order, ns);
  moved_intensity_.assign(ns, 0.0);
  intsum(moved_, 0, theory.order, ns, moved_intensity_);
}

// Must follow move_amplitudes for the same k. Nothing in run is altered: the differences and the
// trial curves stay in this object until accept uses them or the next trial overwrites them.
double ConstructUpdate::trial_change(RigidRun& run, int k) {
  const int n = run.subunit_count();
  const int ns = run.theory.points();
  const Subunit& unit = run.subunits[k - 1];
  cross_change_.resize(n);
  for (int i = 1; i <= n; ++i) {
    if (i == k) continue;
    std::vector<double>& change = cross_change_[i - 1];
    change.assign(ns, 0.0);
    cross(moved_, run.subunits[i - 1].placed, 0, run.theory.order, ns, change);
    const std::vector<double>& stored = cross_terms(run, i, k);
    // Keeping the difference rather than the new term serves twice: it corrects the construct
    // intensities below, and accept adds it to the stored term.
    for (int p = 0; p < ns; ++p) change[p] -= stored[p];
  }
  const double curve_count = static_cast<double>(run.curves.size());
  double change_of_mean = 0;
  trial_curves_.resize(run.curves.size());
  for (std::size_t c = 0; c < run.curves.size(); ++c) {
    const Curve& curve = run.curves[c];
    if (!curve.holds(k)) continue;
    TrialCurve& t = trial_curves_[c];
    t.construct = curve.construct;
    for (int p = 0; p < ns; ++p) t.construct[p] += moved_intensity_[p] - unit.intensity[p];
    // Pairs of k with subunits outside the curve's range do not contribute. For a curve over
    // subunits 1 to 2 and k = 2, just the change of pair (2,1) is added, even if the model has
    // four subunits.
    for (int i = curve.first; i <= curve.last; ++i) {
      if (i == k) continue;
      for (int p = 0; p < ns; ++p) t.construct[p] += cross_change_[i - 1][p];
    }
    t.chi2 = fit_curve(curve, run.theory, t.construct, t.model);
    // The division is by the number of all curves, because those without k count with a change of
    // zero. With two curves, one going from 1.5 to 1.1, the mean changes by −0.2.
    change_of_mean += (t.chi2 - curve.chi2) / curve_count;
  }
  return change_of_mean;
}

// Valid only straight after trial_change for the same k, as it takes over that call's results.
// Swapping avoids copying the large arrays and leaves the old ones as buffers; the curves skipped
// here are the ones the trial skipped, whose entries may be stale.
void ConstructUpdate::accept(RigidRun& run, int k) {
  const int n = run.subunit_count();
  const int ns = run.theory.points();
  Subunit& unit = run.subunits[k - 1];
  std::swap(unit.placed, moved_);
  std::swap(unit.intensity, moved_intensity_);
  for (int i = 1; i <= n; ++i) {
    if (i == k) continue;
    std::vector<double>& stored = cross_terms(run, i, k);
    for (int p = 0; p < ns; ++p) stored[p] += cross_change_[i - 1][p];
  }
  for (std::size_t c = 0; c < run.curves.size(); ++c) {
    Curve& curve = run.curves[c];
    if (!curve.holds(k)) continue;
    std::swap(curve.construct, trial_curves_[c].construct);
    std::swap(curve.model, trial_curves_[c].model);
    curve.chi2 = trial_curves_[c].chi2;
  }
}

// Bodies are numbered in blocks of one symmetry position each. With 4 subunits and 2 positions,
// subunit 3 owns bodies 3 and 7.
std::vector<int> CurveUpdate::bodies_of(const RigidRun& run, int k) const {
  std::vector<int> bodies;
  for (int m = 0; m < run.symmetry.positions; ++m) bodies.push_back(m * run.subunit_count() + k);
  return bodies;
}

void CurveUpdate::place_bodies(RigidRun& run, int k, const SubunitPose& pose) {
  place_subunit_bodies(run.symmetry, run.subunits, k, pose, run.bodies);
}

PenaltyValues CurveUpdate::trial_penalties(RigidRun& run, const std::vector<SubunitPose>& poses) {
  return evaluate_penalties(run.penalty, run.symmetry, run.subunits, poses, run.bodies,
                            run.conditions, run.graph);
}

ExpansionReach CurveUpdate::reach(const RigidRun& run) const {
  return expansion_reach(run.theory.order, theory_s_used(run.curves, run.theory), run.subunits);
}

std::array<double, 3> CurveUpdate::centre(const RigidRun& run) const { return run.theory.centre; }

std::array<double, 3> CurveUpdate::centre_for(const RigidRun& run,
                                              const std::vector<SubunitPose>& poses) const {
  return expansion_centre(run.symmetry, run.subunits, poses);
}

// The order matters: the amplitudes are placed about the new centre, the cross terms are formed
// from them, and the fits use both. The result is the mean chi² alone, without the penalty.
double CurveUpdate::recentre(RigidRun& run, const std::array<double, 3>& centre) {
  run.theory.centre = centre;
  for (Subunit& unit : run.subunits) {
    place_amplitudes(run.symmetry, run.theory, unit, unit.pose, unit.placed, unit.intensity);
  }
  fill_cross_terms(run);
  fit_all_curves(run);
  return mean_chi2(run.curves);
}

namespace {

// Whether the expansion may take subunit k at the trial pose: it holds k there about its
// centre, or it does not hold k now either (a start out of reach, warned of at the start and
// at the end), or it holds k before and after the move about the centre of the trial model
// and every subunit it holds now, and then the expansion moves there (the current model
// expanded anew, its goal recomputed).
bool keep_in_reach(RigidRun& run, CurveUpdate& curves, int k, const SubunitPose& trial) {
  if (run.reach.radii.size() != run.subunits.size()) run.reach = curves.reach(run);
  const ExpansionReach& reach = run.reach;
  const std::array<double, 3> centre = curves.centre(run);
  const std::vector<SubunitPose> now = run.poses();
  // Testing the trial against the present centre first avoids a costly expansion for the usual
  // move. A subunit already out of reach is let through, otherwise it could never be moved back by
  // small steps.
  if (reach.holds(k - 1, trial.shift, centre) || !reach.holds(k - 1, now[k - 1].shift, centre)) {
    return true;
  }
  std::vector<SubunitPose> poses = now;
  poses[k - 1] = trial;
  const std::array<double, 3> moved = curves.centre_for(run, poses);
  if (!reach.holds(k - 1, trial.shift, moved) || !reach.holds(k - 1, now[k - 1].shift, moved)) {
    return false;
  }
  for (int i = 0; i < run.subunit_count(); ++i) {
    if (reach.holds(i, now[i].shift, centre) && !reach.holds(i, now[i].shift, moved)) return false;
  }
  // The goal is recomputed for the untouched current poses, so that the trial is compared with a
  // goal from the same centre. This recentring stays in force even if the move is then rejected.
  run.goal = curves.recentre(run, moved) + run.total_penalty;
  return true;
}

}  // namespace

// Puts the best poses back and recomputes the scattering in full, which removes the rounding
// gathered by the difference updates. The penalties are restored from their saved values, not
// evaluated again. The closing save_best replaces the best goal with the refitted one, which can
// differ slightly from the value found during the search.
std::vector<std::string> refit_best_model(RigidRun& run, CurveUpdate& curves) {
  if (run.reach.radii.size() != run.subunits.size()) run.reach = curves.reach(run);
  for (int k = 1; k <= run.subunit_count(); ++k) {
    Subunit& unit = run.subunits[k - 1];
    unit.pose = unit.best_pose;
    curves.place_bodies(run, k, unit.pose);
  }
  for (ContactCondition& condition : run.conditions) condition.penalty = condition.best_penalty;
  run.values = run.best_values;
  run.total_penalty = run.best_penalty;
  const std::vector<SubunitPose> poses = run.poses();
  const std::array<double, 3> centre = curves.centre_for(run, poses);
  run.goal = curves.recentre(run, centre) + run.total_penalty;
  save_best(run);
  return run.reach.warnings(poses, centre);
}

// At least one subunit must be movable, or the draw below would never end; anneal makes sure of
// this by setting the number of moves to 0.
void annealing_move(RigidRun& run, CurveUpdate& curves, const AnnealingHooks& hooks) {
  ++run.evaluations;
  const int n = run.subunit_count();
  int k = 0;
  do {
    // Truncation gives each subunit an equal share of the deviate's range: with n = 4, a deviate
    // of 0.6 gives 2.4, hence subunit 3.
    k = static_cast<int>(ran1(run.idum) * n) + 1;
  } while (run.subunits[k - 1].movement == movement_fixed);
  Subunit& unit = run.subunits[k - 1];
  const double r = ran1(run.idum) * unit.spatial_step;
  const double omega = ran1(run.idum) * unit.angular_step;
  const MoveDirections directions = draw_directions(run, unit);

  SubunitPose trial = unit.pose;
  double direction[3];
  poldec(1.0, directions.shift.theta, directions.shift.phi, direction);
  for (int c = 0; c < 3; ++c) trial.shift[c] += r * direction[c];
  // A move the expansion cannot take ends here as an evaluation without a success, before any body
  // or amplitude is changed.
  if (!keep_in_reach(run, curves, k, trial)) {
    ran1(run.idum);  // the deviate of every move
    return;
  }
  // This has to precede place_bodies, because it also completes the trial pose with its new
  // angles.
  curves.move_amplitudes(run, k, {directions.rotation.theta, directions.rotation.phi, omega},
                         trial);

  // The trial positions of k's bodies; the old ones are kept for a rejection.
  const std::vector<int> moved_bodies = curves.bodies_of(run, k);
  std::vector<std::vector<double>> saved_slots;
  for (int body : moved_bodies) {
    const double* slot = run.bodies.slot(body);
    saved_slots.emplace_back(slot, slot + 3 * unit.ca_count());
  }
  // The condition penalties are saved because the trial evaluation works on the run's own
  // conditions.
  std::vector<double> saved_condition_penalties;
  for (const ContactCondition& c : run.conditions) saved_condition_penalties.push_back(c.penalty);
  curves.place_bodies(run, k, trial);
  std::vector<SubunitPose> poses = run.poses();
  poses[k - 1] = trial;
  const PenaltyValues values = curves.trial_penalties(run, poses);
  const double penalty = total_penalty(run.penalty.weights, values);
  // The old penalty is exchanged for the new one and the change of the mean chi² added. A goal of
  // 2.0 with penalty 0.5, a trial penalty of 0.3 and a change of −0.1 give 1.7.
  const double goal = run.goal - run.total_penalty + penalty + curves.trial_change(run, k);

  // The deviate is drawn for every move, accepted or not.
  const double u = ran1(run.idum);
  if (!metropolis_accepts(goal - run.goal, run.temperature, u, run.exponent_cap)) {
    // The amplitudes, cross terms and curves need no undoing, since their trial values are still
    // held apart in the updater.
    for (std::size_t b = 0; b < moved_bodies.size(); ++b) {
      std::copy(saved_slots[b].begin(), saved_slots[b].end(), run.bodies.slot(moved_bodies[b]));
    }
    for (std::size_t c = 0; c < run.conditions.size(); ++c) {
      run.conditions[c].penalty = saved_condition_penalties[c];
    }
    return;
  }
  run.goal = goal;
  run.total_penalty = penalty;
  run.values = values;
  ++run.successes;
  unit.pose = trial;
  // The curves must be taken over before save_best, which copies their chi² and model along with
  // the new pose.
  curves.accept(run, k);
  if (run.goal < run.best_goal) save_best(run);
  if (hooks.after_accepted_move) hooks.after_accepted_move(run);
}

// An increase of 0.02 at temperature 0.01 is accepted with probability exp(−2), about 0.14. The
// cap on the exponent keeps that probability from falling below exp(−cap). At zero temperature an
// unchanged goal is rejected, and the early return also avoids a division by zero.
bool metropolis_accepts(double delta, double temperature, double u, double cap) {
  if (delta < 0) return true;
  if (temperature <= 0) return false;
  return u < std::exp(-std::min(delta / temperature, cap));
}

// Sums the intensities of the curve's subunits and one cross term per pair within its range. A
// range of 2 to 4 takes three intensities and the pairs (3,2), (4,2) and (4,3).
std::vector<double> construct_intensity(const RigidRun& run, const Curve& curve) {
  const int ns = run.theory.points();
  std::vector<double> total(ns, 0.0);
  for (int i = curve.first; i <= curve.last; ++i) {
    const std::vector<double>& own = run.subunits[i - 1].intensity;
    for (int p = 0; p < ns; ++p) total[p] += own[p];
    for (int j = curve.first; j < i; ++j) {
      const std::vector<double>& x = cross_terms(run, i, j);
      for (int p = 0; p < ns; ++p) total[p] += x[p];
    }
  }
  return total;
}

// Expects placed amplitudes and a total penalty already set in run; it evaluates neither, but
// combines the penalty with the first fits into the starting goal.
void initial_fit(RigidRun& run) {
  fill_cross_terms(run);
  for (std::size_t c = 0; c < run.curves.size(); ++c) {
    std::string heading(" ");
    heading.append(ordinal(static_cast<int>(c + 1))).append(" curve:");
    run.report.line(To::both, heading);
    std::vector<std::string> lines;
    theoretical_range(run.curves[c], run.theory, run.tol, lines);
    for (const std::string& line : lines) run.report.line(To::both, line);
  }
  fit_all_curves(run);
  run.goal = mean_chi2(run.curves) + run.total_penalty;
  save_best(run);
  run.report.line(To::both, chi_line_text(run, true));
  run.report.real(To::both, "Initial fVal", run.goal);
}

void ask_annealing_settings(RigidRun& run) {
  AnnealingSettings& a = run.settings.annealing;
  const int movable = run.subunit_count() - run.fixed_subunits;
  const bool command_file = !run.settings.interactive;
  // A starting temperature of 0 with a single step makes the command-file default a pure descent,
  // in which moves that raise the goal are refused.
  a.temperature = command_file ? 0.0 : 10.0;
  a.factor = 0.9;
  a.iterations = movable * (command_file ? 1000 : 5000);
  a.max_successes = a.iterations / 10;
  // For three movable subunits a command file gives 3000 iterations and a minimum of 3 successes;
  // an interactive run gives 15000 and max(15, min(150, 100)) = 100. These limits are derived
  // before the questions, so an answer that changes the iterations does not rescale them.
  a.min_successes = command_file ? a.iterations / 1000
                                 : std::max(a.iterations / 1000, std::min(a.iterations / 100, 100));
  a.max_steps = command_file ? 1 : 100;
  const bool ask = run.settings.interactive && run.settings.expert;
  struct RealSetting {
    const char* label;
    double* value;
  };
  struct IntegerSetting {
    const char* label;
    int* value;
  };
  // The tables point into the run's settings, so an answer is stored directly where anneal reads
  // it.
  const RealSetting reals[] = {{"Initial annealing temperature   ", &a.temperature},
                               {"Annealing schedule factor       ", &a.factor}};
  const IntegerSetting integers[] = {{"Max # of iterations at each T   ", &a.iterations},
                                     {"Max # of successes at each T    ", &a.max_successes},
                                     {"Min # of successes to continue  ", &a.min_successes},
                                     {"Max # of annealing steps        ", &a.max_steps}};
  for (const RealSetting& s : reals) {
    if (ask) {
      askdnum(s.label, *s.value);
    } else {
      run.report.real(To::screen, s.label, *s.value);
    }
    run.report.real(To::log, s.label, *s.value);
  }
  for (const IntegerSetting& s : integers) {
    if (ask) {
      askinum(s.label, *s.value);
    } else {
      run.report.integer(To::screen, s.label, *s.value);
    }
    run.report.integer(To::log, s.label, *s.value);
  }
}

// F and Pen are the best values so far, while T and Suc describe the current step.
std::string step_line_text(const RigidRun& run, std::string_view prefix) {
  return format_text("(A,I3,A,E10.3,A,I5,A,I8,A,E10.3,A,F7.4,A,F7.4)",
                     {prefix, run.step, " T:", run.temperature, " Suc: ", run.successes,
                      " Eva: ", run.evaluations, " CPU: ", run.cpu, " F:", run.best_goal,
                      " Pen: ", run.best_penalty});
}

std::string chi_line_text(const RigidRun& run, bool best) {
  return chi_text(" The best chi values:", run.curves, best);
}

void anneal(RigidRun& run, const AnnealingHooks& hooks) {
  const AnnealingSettings& a = run.settings.annealing;
  save_best(run);
  if (!run.options.cpu_seconds) cpusec(0);
  run.report.line(To::both, " ====  Simulated annealing procedure started  ====");
  run.report.close_log();
  run.temperature = a.temperature;
  run.step = 1;
  ConstructUpdate constructs;
  // The updater outlives the steps, so its buffers are reused throughout the annealing.
  CurveUpdate& curves = hooks.curves ? *hooks.curves : constructs;
  // With every subunit fixed no move can be drawn, whatever number of moves was answered.
  const bool all_fixed =
      std::all_of(run.subunits.begin(), run.subunits.end(),
                  [](const Subunit& unit) { return unit.movement == movement_fixed; });
  const int moves = all_fixed ? 0 : a.iterations;
  while (true) {
    run.successes = 0;
    for (int iteration = 0; iteration < moves; ++iteration) {
      annealing_move(run, curves, hooks);
      if (run.successes >= a.max_successes) break;
    }
    run.cpu = cpu_seconds(run);
    run.report.open_log(run.settings.log_name, true);
    // A step ends the run when its successes do not exceed the minimum, so a count equal to it
    // also stops. Having no moves counts as last too, so a fully fixed model is still refitted and
    // reported.
    const bool last = moves == 0 || run.successes <= a.min_successes || run.step >= a.max_steps;
    if (last) {
      // The returned model's printed curve and chi are those of its own scattering.
      for (const std::string& line : refit_best_model(run, curves)) run.report.line(To::both, line);
    }
    // Written after the refit, so the last step reports the recomputed goal and chi values.
    run.report.line(To::both, step_line_text(run, " j: "));
    run.report.line(To::both, chi_line_text(run, true));
    run.report.close_log();
    if (hooks.after_step) hooks.after_step(run);
    if (moves == 0) {
      run.report.line(To::screen, " All atoms are fixed. Nothing to mutate ");
      return;
    }
    if (last) return;
    ++run.step;
    // Cooling is geometric: from 10 with factor 0.9 the steps run at 10, 9 and 8.1.
    run.temperature *= a.factor;
  }
}

// Gives an independent value to compare with run.goal, which annealing_move carries along by
// differences. The stored intensities, cross terms, fits and bodies are recomputed in a copy,
// leaving run untouched; the expansion centre is kept, so both goals refer to the same expansion.
double goal_from_scratch(const RigidRun& run) {
  RigidRun copy;  // only the parts a goal needs
  copy.symmetry = run.symmetry;
  copy.theory = run.theory;
  copy.subunits = run.subunits;
  copy.curves = run.curves;
  copy.penalty = run.penalty;
  copy.conditions = run.conditions;
  for (Subunit& unit : copy.subunits) {
    place_amplitudes(copy.symmetry, copy.theory, unit, unit.pose, unit.placed, unit.intensity);
  }
  fill_cross_terms(copy);
  fit_all_curves(copy);
  const int n = copy.subunit_count();
  copy.bodies = make_bodies(copy.symmetry, copy.subunits);
  for (int i = 1; i <= n; ++i) {
    place_subunit_bodies(copy.symmetry, copy.subunits, i, copy.subunits[i - 1].pose, copy.bodies);
  }
  const PenaltyValues values = evaluate_penalties(copy.penalty, copy.symmetry, copy.subunits,
                                                  copy.poses(), copy.bodies, copy.conditions,
                                                  copy.graph);
  return mean_chi2(copy.curves) + total_penalty(copy.penalty.weights, values);
}

}  // namespace pelmo::rigidfit
