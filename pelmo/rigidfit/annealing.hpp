// The initial fit and the simulated annealing of the subunits' poses: one subunit moves at a
// time (a turn about a random axis through its centre and a shift in a random direction), the
// goal function is updated by differences, and the Metropolis rule accepts or rejects.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "run_state.hpp"  // for RigidRun

namespace pelmo::rigidfit {

// The turn of a move: ω (radians) about the axis of polar angles (θ, φ).
struct AxisTurn {
  double theta = 0, phi = 0, omega = 0;
};

// How the curves of a program follow a move of subunit k: its amplitudes at the trial pose,
// the change of the mean chi² they bring, and taking the trial when the move is accepted (a
// rejected trial is simply dropped). rigidfit's constructs are ConstructUpdate; a program
// that models its curves otherwise (per-curve amplitudes of several contrasts) gives its own.
class CurveUpdate {
 public:
  virtual ~CurveUpdate() = default;
  // Moves k's amplitudes: its pose's Euler turn, then the axis turn, then the trial shift;
  // sets the trial Euler angles.
  virtual void move_amplitudes(RigidRun& run, int k, const AxisTurn& turn,
                               SubunitPose& trial) = 0;
  // The change of (1 / curves)·Σ chi² with k's trial amplitudes.
  virtual double trial_change(RigidRun& run, int k) = 0;
  virtual void accept(RigidRun& run, int k) = 0;

  // The bodies of k (1-based body numbers) that a move of k displaces. rigidfit's: k and its
  // mates of the global symmetry, m·n + k.
  virtual std::vector<int> bodies_of(const RigidRun& run, int k) const;
  // Puts k's bodies at the trial pose (rigidfit's: place_subunit_bodies by the global symmetry).
  virtual void place_bodies(RigidRun& run, int k, const SubunitPose& pose);
  // The penalty values at the trial poses, the bodies placed (rigidfit's: evaluate_penalties).
  virtual PenaltyValues trial_penalties(RigidRun& run, const std::vector<SubunitPose>& poses);

  // How far the expansion of the amplitudes holds the subunits (rigidfit's: its order, the
  // curves' largest s within the theoretical points, the subunits' extents).
  virtual ExpansionReach reach(const RigidRun& run) const;
  // The expansion centre in use, and the one a model at `poses` takes.
  virtual std::array<double, 3> centre(const RigidRun& run) const;
  virtual std::array<double, 3> centre_for(const RigidRun& run,
                                           const std::vector<SubunitPose>& poses) const;
  // Expands about `centre`: every subunit placed anew at its current pose, every curve fitted
  // again; returns the curves' part of the goal.
  virtual double recentre(RigidRun& run, const std::array<double, 3>& centre);
};

// rigidfit's constructs: the placed intensity of k, its n − 1 cross terms and every curve
// holding k updated by differences.
class ConstructUpdate : public CurveUpdate {
 public:
  void move_amplitudes(RigidRun& run, int k, const AxisTurn& turn, SubunitPose& trial) override;
  double trial_change(RigidRun& run, int k) override;
  void accept(RigidRun& run, int k) override;

 private:
  struct TrialCurve {
    std::vector<double> construct, model;
    double chi2 = 0;
  };
  AmplitudeSet moved_;
  std::vector<double> moved_intensity_;
  std::vector<std::vector<double>> cross_change_;
  std::vector<TrialCurve> trial_curves_;
};

// What a program adds to the loop: its curve update (rigidfit's constructs when none), the
// files after every temperature step, and (for tests) a look after every accepted move.
struct AnnealingHooks {
  CurveUpdate* curves = nullptr;
  std::function<void(RigidRun&)> after_step;
  std::function<void(const RigidRun&)> after_accepted_move;
};

// Cross terms of all pairs, the theoretical ranges (with their lines), the construct
// intensities and fits, the best chi line and "Initial fVal" (step 10 of a run).
void initial_fit(RigidRun& run);

// The six annealing settings: asked in interactive Expert runs, else printed; all to the log.
void ask_annealing_settings(RigidRun& run);

// The annealing from the current model (step 11): start line, temperature steps with their
// lines and hooks, and the end by steps, by too few successes, or at once when all are fixed.
void anneal(RigidRun& run, const AnnealingHooks& hooks);

// One move: a random subunit turned and shifted within its steps and limitation, the goal
// updated by differences, accepted or rejected at the current temperature. A trial that takes
// the subunit out of the expansion's reach moves the expansion to the trial model's centre
// first; a trial that centre does not hold is refused (its deviate drawn all the same).
void annealing_move(RigidRun& run, CurveUpdate& curves, const AnnealingHooks& hooks);

// The returned model made the current one and its curves computed about its own expansion
// centre (best chi², models and goal); returns the warning lines of the subunits the order
// does not hold there.
std::vector<std::string> refit_best_model(RigidRun& run, CurveUpdate& curves);

// The goal function recomputed from scratch at the current poses (placement, intensities,
// cross terms, fits, penalties): the reference of the difference updates.
double goal_from_scratch(const RigidRun& run);

// The Metropolis rule: a lower goal is always taken; otherwise, at T > 0, when
// u < exp(−min(Δ/T, cap)), cap being the logarithm of the largest number whose reciprocal is
// representable; at T = 0 never (no division by T).
bool metropolis_accepts(double delta, double temperature, double u, double cap);

// The cross terms of every pair of placed subunits.
void fill_cross_terms(RigidRun& run);
// Every curve's construct intensity, scaled model and chi², from the stored terms.
void fit_all_curves(RigidRun& run);

// The construct intensity of a curve from the stored placed intensities and cross terms.
std::vector<double> construct_intensity(const RigidRun& run, const Curve& curve);

// The step line's values in the layout of the log and the model file.
std::string step_line_text(const RigidRun& run, std::string_view prefix);
// The best chi values of all curves.
std::string chi_line_text(const RigidRun& run, bool best);

}  // namespace pelmo::rigidfit
