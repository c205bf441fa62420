// The annealing loop around the moves: every iteration draws one move and scores its trial
// model; the temperature falls by a constant factor from step to step.
#include "domainlink_annealing.hpp"

#include <algorithm>

#include "sys/format.hpp"  // for format_text

namespace pelmo::domainlink {

// The floor on successes stays at 100 between 10000 and 100000 iterations, and only beyond that
// does the thousandth take over. For 500 residues in 3 domains: 25000 iterations, at most 2500
// successes, and 100 or fewer end the run.
AnnealSettings interactive_settings(int residues, int domains) {
  AnnealSettings s;
  s.max_iterations = std::max(50 * residues, 5000 * domains);
  s.max_successes = s.max_iterations / 10;
  s.min_successes = std::max(std::min(s.max_iterations / 100, 100), s.max_iterations / 1000);
  return s;
}

AnnealSettings command_file_settings(int domains, double step) {
  AnnealSettings s;
  s.step = step;
  s.start_temperature = 0.0;
  s.max_iterations = 1000 * domains;
  s.max_successes = s.max_iterations / 10;
  s.min_successes = s.max_iterations / 1000;
  s.max_steps = 1;
  return s;
}

// Poses and fits are copied in the order of the model's domains and curves; refit_best pairs them
// again by index, so that order must not change. The reach warnings stay empty until the last
// step.
BestModel best_of(const LinkModel& model) {
  BestModel b;
  b.xyz = model.chain.xyz;
  for (const Domain& d : model.domains) b.poses.push_back(d.pose);
  for (const CurveState& c : model.curves) b.fits.push_back(c.fit);
  b.penalties = model.penalties;
  b.conditions = model.conditions;
  b.centre = model.centre;
  b.target = model.target;
  b.penalty = model.penalty;
  return b;
}

// Works on a copy, so the annealing's current model keeps its own fits and centre. The penalty is
// taken over as stored; only the chi part of the target is computed anew.
std::vector<std::string> refit_best(const LinkModel& model, BestModel& best) {
  LinkModel at_best = model;
  at_best.chain.xyz = best.xyz;
  for (std::size_t d = 0; d < at_best.domains.size(); ++d) at_best.domains[d].pose = best.poses[d];
  fit_curves_about(at_best, best.centre);
  for (std::size_t c = 0; c < at_best.curves.size(); ++c) best.fits[c] = at_best.curves[c].fit;
  best.target = mean_chi2(at_best) + best.penalty;
  return reach_warnings(at_best);
}

StepState anneal(LinkModel& model, const AnnealSettings& settings, double cap, std::int32_t& seed,
                 BestModel& best, rigidfit::RunReport& report,
                 const std::function<void(const StepState&, const BestModel&)>& after_step) {
  // With no steps allowed, best is neither refitted nor reported.
  if (settings.max_steps <= 0) return {};
  const AxisGrid axes = pivot_axes();
  const long limit = draw_limit(model.chain.n);
  Trial trial;
  StepState state;
  state.temperature = settings.start_temperature;
  for (state.step = 1;; ++state.step) {
    state.successes = 0;
    // Without iterations the inner loop never runs, so the step takes the same exit as a failed
    // draw.
    bool stuck = settings.max_iterations <= 0;
    for (int i = 1; i <= settings.max_iterations; ++i) {
      // Counted over all steps, not per step, and before the draw, so draw_move sees 1 first and a
      // failed draw counts too.
      ++state.evaluations;
      const std::optional<Move> move =
          draw_move(model, axes, settings.step, state.evaluations, seed, limit);
      if (!move) {
        stuck = true;
        break;
      }
      make_trial(model, *move, trial);
      if (trial.beyond_order) ++state.refused_for_reach;
      // The acceptance test is given the seed and is skipped for an invalid trial.
      if (trial.valid &&
          accept_change(trial.target - model.target, state.temperature, cap, seed)) {
        accept_trial(model, trial);
        ++state.successes;
        // Strictly less: of equal targets the earliest model is kept.
        if (model.target < best.target) best = best_of(model);
      }
      if (state.successes >= settings.max_successes) break;
    }
    // Must name the same endings as the returns below; otherwise the final report would show a
    // best model that was not refitted.
    const bool last = stuck || state.successes <= settings.min_successes ||
                      state.step == settings.max_steps;
    // The returned model's printed curves and chi are those of its own scattering.
    if (last) best.reach_warnings = refit_best(model, best);
    after_step(state, best);
    if (stuck) {
      report.line(rigidfit::To::screen, nothing_to_mutate);
      return state;
    }
    if (state.successes <= settings.min_successes) return state;
    // Cooling comes before the step limit is tested. From 10 with factor 0.9 and two steps, the
    // last report shows 9 and the returned state 8.1.
    state.temperature *= settings.factor;
    if (state.step == settings.max_steps) return state;
  }
}

std::vector<std::string> refused_reach_lines(long refused, int order) {
  if (refused <= 0) return {};
  return {format_text("(A,I10,A)",
                      {" DOMAINLINK --W- ", refused, " trials were refused: they took a residue"}),
          format_text("(A,I3,A)", {" DOMAINLINK --W- or domain beyond what harmonics to order",
                                   order, " hold;"}),
          " DOMAINLINK --W- amplitudes of a higher order would let them be taken"};
}

}  // namespace pelmo::domainlink
