// The run of beadchainp: the set-up of beadchain, then the distance-distribution goal, its
// annealing (no core fixing, no re-centring), the .hst and .pdb files after every temperature
// and the check of the best model's intensity against the raw curve.
#include "beadchainp.hpp"

#include <algorithm>
#include <cmath>

#include "annealing_steps.hpp"             // for drmmove, add_waters, accept, Trial, Best
#include "distance_distribution.hpp"       // for drmprhist, drmpairbins, drmprupd
#include "goal.hpp"                        // for penalty
#include "model_setup.hpp"                 // for shape_terms, anisometry_penalty, peripheral_of
#include "num/dense.hpp"                   // for linlsq
#include "num/metropolis.hpp"              // for metropolis_accepts
#include "plots.hpp"                       // for plot_distribution_fit, window_build
#include "sasdata/curve_conditioning.hpp"  // for regrid, chicmp
#include "sys/captions.hpp"                // for outdnum
#include "sys/clock.hpp"                   // for s_cpulap, s_stampch
#include "sys/dialogue.hpp"                // for askdnum, askyon
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for format_text, write_formatted
#include "sys/units.hpp"                   // for close_unit

namespace pelmo::beadchain {
namespace {

constexpr int hst_unit = 88;
constexpr const char* step_format =
    "( ' j: ', I3, ' T:', E10.3, ' Suc: ', I5                 ,          ' Eva: ', I8, ' CPU: ', "
    "E10.3, ' SqF:', F7.4 )";
constexpr const char* best_format =
    "( '  Rf2PR:', F8.5, ' His:', F6.2                         , ' Bnd:', F6.3,            ' "
    "Dis:', F6.4, ' Per :', F6.4)";
// Serves both the first line of the .hst file and the plot title. Its Rf is the square root of the
// best R², whereas best_format prints R² itself.
constexpr const char* header_format =
    "( ' T:', E10.3, ' Rf:', F7.5                              ,       ' Los:', F6.2, ' Bnd:', "
    "F6.3, ' Dis:', F6.4               ,       ' Per:', F6.3)";

// The state of the distribution fit beside the run.
struct DistributionState {
  DistributionGoal goal;
  // Histograms of the accepted, the trial and the best model, all stored unscaled. Multiply by the
  // matching scale before comparing them with the target.
  std::vector<double> current, trial, best;
  // Point radii as they were before add_waters put in those of the trial shell; the histogram
  // update needs both sets.
  std::vector<double> accepted_radius;
  double scale = 0.0, best_scale = 0.0;
};

// Scores the accepted model from scratch, to give annealing its starting point. The histogram and
// bond terms are taken from run.chain as they stand, and d.current and d.scale must already be
// set.
Score distribution_score(ChainRun& run, DistributionState& d) {
  Score score;
  score.his = run.chain.his;
  score.bnd = run.chain.bnd;
  chain_graphs(run.residues, run.chain, run.graph_model, score.dis);
  run.peripheral_sum = 0.0;
  for (int i = 0; i < run.residues; ++i) run.peripheral_sum += std::pow(run.points.radius[i], 2);
  score.per = peripheral_of(run, run.peripheral_sum);
  score.ani = anisometry_penalty(
      run, std::span<const std::array<double, 3>>(run.points.xyz).first(run.residues));
  score.scale = d.scale;
  score.r2 = distribution_r2(d.goal, d.current, d.scale);
  // Comes last because penalty reads the terms filled in above.
  score.f = score.r2 + penalty(run, score);
  return score;
}

// Builds the target, then the model histogram, then the scale between them, and only then the
// score, since each step uses the one before. The returned score is the one anneal starts from.
Score set_up_goal(ChainRun& run, DistributionState& d) {
  d.goal = distribution_goal(run.rsearch, run.out.r, run.out.p);
  // The histogram gets at least as many bins as the goal has points, so the loops over g.points
  // stay inside it.
  const int np = std::max(distribution_points, d.goal.points);
  d.current.assign(np, 0.0);
  drmprhist(run.points, run.bins, run.tables, run.zero_angle, d.current);
  d.scale = distribution_scale(d.goal, d.current);
  if (run.settings.expert) {
    askdnum("Initial scale factor", d.scale);
    char fixed = 'N';
    askyon("Fix the scale factor ", "N", fixed);
    // Only Y fixes the scale. Otherwise anneal fits it afresh for each trial model, and the value
    // entered here serves just the starting score.
    d.goal.scale_fixed = fixed == 'Y';
  } else {
    outdnum(screen, "Initial scale factor", d.scale);
  }
  outdnum(log_unit, "Initial scale factor", d.scale);
  outcstr(log_unit, "Scale factor fixed (Y=Yes, N=No) ", d.goal.scale_fixed ? "Y" : "N");
  Score score = distribution_score(run, d);
  double dis = 0.0;
  // Called again for the number of graphs, which distribution_score does not keep.
  const int graphs = chain_graphs(run.residues, run.chain, run.graph_model, dis);
  real_to_both("Histogram penalty value", run.chain.his);
  real_to_both("Bond length penalty value", run.chain.bnd);
  int_to_both("Initial DRM # of graphs", graphs);
  real_to_both("Discontiguity   value     ", dis);
  real_to_both("Peripheral penalty value", score.per);
  if (run.weights.shape != "Unknown") {
    const ShapeTerms s = shape_terms(
        run, std::span<const std::array<double, 3>>(run.points.xyz).first(run.residues));
    outdnum(screen, "Initial DAM shape anisometry", s.anisometry);
    outdnum(screen, "Initial DAM non-prolateness", s.non_prolate);
    outdnum(screen, "Initial DAM non-oblateness", s.non_oblate);
  }
  real_to_both("Initial R^2 factor", score.r2);
  real_to_both("Initial penalty", penalty(run, score));
  real_to_both("Initial fVal", score.f);
  return score;
}

// Writes the best model so far, not the current one, so a step without improvement repeats the
// same model and distribution under its own temperature and step line.
void write_step_files(const ChainRun& run, const DistributionState& d, const Best& best,
                      const std::string& step, const std::string& best_line, double temperature) {
  const std::string& id = run.settings.identificator;
  open_output(id + ".hst", hst_unit);
  write_formatted(hst_unit, header_format,
                  {temperature, std::sqrt(best.score.r2), best.score.his, best.score.bnd,
                   best.score.dis, best.score.per});
  for (int m = 0; m < d.goal.points; ++m) {
    // Each row gives the bin centre, the target and the scaled best model; the first row lies at
    // 0.5 Å.
    write_formatted(hst_unit, "(5E12.4)", {m + 0.5, d.goal.target[m], d.best_scale * d.best[m]});
  }
  close_unit(hst_unit);
  open_model_file(run, step);
  write_formatted(file_unit, "(A)", {best_line});
  outdnum(file_unit, "Scale factor", d.best_scale);
  outdnum(file_unit, "Anisometry penalty      ", best.score.ani);
  write_model_centre(run, best.xyz);
  write_atom_records(run, best.xyz);
  close_unit(file_unit);
}

// The window plot of the best model so far (window builds only).
void plot_best(const ChainRun& run, const DistributionState& d, const Best& best,
               double temperature) {
  // Leaves before any copying, so console builds spend nothing on the plot.
  if (!window_build()) return;
  std::vector<double> model(d.goal.points);
  for (int m = 0; m < d.goal.points; ++m) model[m] = d.best_scale * d.best[m];
  const std::string header =
      format_text(header_format, {temperature, std::sqrt(best.score.r2), best.score.his,
                                  best.score.bnd, best.score.dis, best.score.per});
  plot_distribution_fit(run, std::span<const double>(d.goal.target).first(d.goal.points), model,
                        header, best.xyz);
}

// The best model's intensity against the raw curve.
void final_check(ChainRun& run, const Best& best) {
  // A copy, so that the accepted model in run stays as annealing left it.
  ResiduePoints points = run.points;
  points.xyz = best.xyz;
  for (int i = 0; i < run.residues; ++i) {
    const auto& x = points.xyz[i];
    // The copied radii belong to the last accepted model, not the best one. Those of the residues
    // are recomputed here, and those of the waters by place_waters from a fresh shell.
    points.radius[i] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  }
  BeadEnvelope shell;
  drmshell(run.residues, points.xyz, shell);
  place_waters(points, run.residues, shell, run.directions);
  std::vector<double> intensity(max_knots);
  PairBins bins;
  drmint(points, run.tables, bins, intensity);
  for (int k = 0; k < run.knots; ++k) intensity[k] *= run.correction[k];
  const std::vector<double>& s = run.out.s;
  int i1 = 0;
  while (i1 < run.n && run.out.jexp[i1] == 0.0) ++i1;
  // With s ascending this is one past the last data point that the knots cover; beyond it the
  // model curve would have to be extrapolated.
  const int i2 = static_cast<int>(std::count_if(s.begin(), s.begin() + run.n,
                                                [&](double x) { return x <= run.s_knots.back(); }));
  // At least two points must remain, as the line fitted below has two coefficients. With i1 = 3,
  // i2 = 4 is refused and i2 = 5 passes.
  if (i1 >= i2 - 1) {
    to_both(" ** Error computing raw data fit ** ");
    return;
  }
  std::vector<double> model(i2);
  regrid(run.knots, run.s_knots, intensity, i2, std::vector<double>(s.begin(), s.begin() + i2),
         model);
  const int n = i2 - i1;
  std::vector<double> ism(n), iexp(n), err(n), w(n);
  double top = 0, bottom = 0;
  for (int i = 0; i < n; ++i) {
    const int a = i1 + i;
    // The ratio of jreg to ireg carries the model over to the form of the jexp data; the floor tau
    // keeps a vanishing ireg from dividing by zero.
    ism[i] = run.out.jreg[a] * model[a] / std::max(run.out.ireg[a], run.tau);
    iexp[i] = run.out.jexp[a];
    err[i] = run.out.error[a];
    w[i] = 1.0 / std::max(std::fabs(err[i]), run.tau);
    top += w[i] * w[i] * ism[i] * iexp[i];
    bottom += w[i] * w[i] * ism[i] * ism[i];
  }
  // The scale that minimises the weighted squared difference between data and model. With unit
  // weights, model 1, 2 and data 2, 4, top is 10, bottom is 5 and k is 2.
  const double k = top / bottom;
  double chi2 = 0;
  for (int i = 0; i < n; ++i) {
    ism[i] *= k;
    chi2 += w[i] * w[i] * std::pow(iexp[i] - ism[i], 2);
  }
  const double chi_raw = std::sqrt(chi2 / n);
  std::vector<double> basis(2 * n), a(2), da(2);
  // Two columns one after the other, the data and then ones. The fit therefore runs the other way
  // from k: it finds the factor and constant that bring the data onto the scaled model.
  for (int i = 0; i < n; ++i) {
    basis[i] = iexp[i];
    basis[n + i] = 1.0;
  }
  linlsq(2, n, n, basis, ism, err, a, da);
  std::vector<double> corrected(n), sigma(n);
  for (int i = 0; i < n; ++i) {
    corrected[i] = a[0] * iexp[i] + a[1];
    // Adds the errors of the factor, the datum and the constant in quadrature. A datum of 2 with
    // error 0.4, factor 1 ± 0.15 and an exact constant gives √(0.09 + 0.16) = 0.5.
    sigma[i] = std::sqrt(da[0] * da[0] * iexp[i] * iexp[i] + a[0] * a[0] * err[i] * err[i] +
                         da[1] * da[1]);
  }
  double chi = 0, fidelity = 0;
  chicmp(n, ism, err, corrected, sigma, chi, fidelity);
  write_formatted(screen, "('Coef = ',F6.3,' +-',F6.3,'   const = ',E11.3,' +-',E11.3)",
                  {a[0], da[0], a[1], da[1]});
  write_formatted(screen, "('Chisquare = ', F6.3,  '  Fidel = ', F6.3 )", {chi, fidelity});
  open_output(run.settings.identificator + ".fir");
  write_formatted(file_unit, "( ' sExp iExp Err iExp* iFit // ChiExp = ', 2F6.2)", {chi_raw, chi});
  for (int i = 0; i < n; ++i) {
    // Here s is indexed from the start of the file, but the other arrays from the first point
    // used, hence the offset i1.
    write_formatted(file_unit, "( F8.5, 20E15.6 )",
                    {s[i1 + i], iexp[i], err[i], corrected[i], ism[i]});
  }
  close_unit(file_unit);
  real_to_both("Final Chi against raw data", chi_raw);
  real_to_both("Final Chi against corrected data", chi);
}

// Each iteration changes the model tentatively, updates the histogram for the changed pairs only,
// and then either commits the move or puts the water radii back. The log is opened just for the
// report of each step and left open at the end for the closing lines.
void anneal(ChainRun& run, DistributionState& d, Score current) {
  ask_schedule(run);
  Schedule& p = run.schedule;
  int free_asym = 0;
  // Counts free residues in the first symmetry unit only: with 200 residues and neq = 2, the first
  // 100. There must be at least one more than a move displaces.
  for (int i = 0; i < run.residues / run.neq; ++i) free_asym += run.fixed[i] == 0 ? 1 : 0;
  if (free_asym < p.moved + 1) fail(" Error -- Too few free residues to move: ", free_asym);
  to_both(" ====  Simulated annealing procedure started  ====");
  run.log.close();
  Best best{current, run.points.xyz};
  d.best = d.current;
  d.best_scale = d.scale;
  d.trial = d.current;
  s_cpulap(0);
  double temperature = p.temperature;
  plot_best(run, d, best, temperature);
  long long evaluations = 0;
  Trial t;
  for (int step = 1; step <= p.steps; ++step) {
    int successes = 0;
    // A step ends at whichever limit comes first. Moves that could not be built use up an
    // iteration but do not count as evaluations.
    for (int iteration = 0; iteration < p.iterations && successes < p.successes; ++iteration) {
      if (!drmmove(run, t)) continue;
      // Must precede add_waters, which changes the radii in run.points; each way out without
      // acceptance after that call has to restore them.
      d.accepted_radius = run.points.radius;
      if (!add_waters(run, t)) {
        restore_water_radii(run, t);
        continue;
      }
      drmpairbins(run.points, run.tables, t.moved, t.xyz, t.changed);
      ++evaluations;
      std::copy(d.current.begin(), d.current.end(), d.trial.begin());
      // Needs the accepted bins in run.bins beside the new ones in t.changed, so it has to run
      // before accept.
      drmprupd(run.points, d.accepted_radius, run.points.radius, run.bins, t.changed, run.tables,
               run.zero_angle, d.trial);
      Score score = current;
      score.scale = d.goal.scale_fixed ? d.scale : distribution_scale(d.goal, d.trial);
      score.r2 = distribution_r2(d.goal, d.trial, score.scale);
      trial_penalties(run, t, score);
      score.f = score.r2 + penalty(run, score);
      if (!metropolis_accepts(score.f - current.f, temperature, run.tau, run.random_state)) {
        // The trial histogram needs no undoing, since the next trial copies d.current over it.
        restore_water_radii(run, t);
        continue;
      }
      ++successes;
      accept(run, t);
      current = score;
      d.scale = score.scale;
      // Makes the trial histogram the accepted one without copying; the old contents left in
      // d.trial are overwritten at the next trial.
      std::swap(d.current, d.trial);
      // Comes after accept and the swap, so that run.points and d.current describe the same new
      // model. On a tie the earlier best is kept.
      if (current.f < best.score.f) {
        best.score = current;
        best.xyz = run.points.xyz;
        d.best = d.current;
        d.best_scale = d.scale;
      }
    }
    run.log.reopen();
    // Successes are those of this step, while evaluations run on over all steps.
    const std::string step_text =
        format_text(step_format, {step, temperature, successes, static_cast<int>(evaluations),
                                  s_cpulap(1), std::sqrt(best.score.f)});
    const std::string best_line = format_text(
        best_format,
        {best.score.r2, best.score.his, best.score.bnd, best.score.dis, best.score.per});
    to_both(step_text);
    to_both(best_line);
    run.log.close();
    write_step_files(run, d, best, step_text, best_line, temperature);
    plot_best(run, d, best, temperature);
    if (!cool_down(run, successes, temperature)) break;
  }
  run.log.reopen();
  to_both("");
  final_check(run, best);
  end_plots();
}

}  // namespace

DistributionGoal distribution_goal(double search_radius, const std::vector<double>& r,
                                   const std::vector<double>& p) {
  DistributionGoal g;
  // For a search radius of 20 Å, 2·25 + 1.5 = 51.5 is cut to 51 points at 0.5, 1.5, ..., 50.5 Å.
  g.points = static_cast<int>(2 * (search_radius + 5) + 1.5);
  const int np = std::max(distribution_points, g.points);
  g.weight.assign(np, 0.0);
  g.target.assign(np, 0.0);
  std::vector<double> grid(g.points);
  for (int m = 0; m < g.points; ++m) {
    grid[m] = m + 0.5;
    g.weight[m] = 1.0 / grid[m];
  }
  // The last 11 points keep a zero target: of 51 points, 40 are filled, up to 39.5 Å. They still
  // count in the sums, so model distances out there worsen the fit.
  const int inside = std::max(0, g.points - 11);
  if (inside > 0 && !r.empty()) {
    regrid(static_cast<int>(r.size()), r, p, inside, grid, g.target);
  }
  // Starts at the fourth point, 3.5 Å, as do the scale and R² sums. The three ranges must stay
  // equal, or a zero model would no longer give R² = 1.
  for (int m = 3; m < g.points; ++m) g.norm += std::pow(g.weight[m] * g.target[m], 2);
  return g;
}

double distribution_scale(const DistributionGoal& g, const std::vector<double>& model) {
  double top = 0, bottom = 0;
  for (int m = 3; m < g.points; ++m) {
    const double w2 = g.weight[m] * g.weight[m];
    top += w2 * g.target[m] * model[m];
    bottom += w2 * model[m] * model[m];
  }
  // An empty model histogram gets scale 0 instead of a division by zero. Otherwise this is the
  // weighted least-squares factor: with equal weights, target 4, 6 and model 2, 3 give 26/13 = 2.
  return bottom > 0 ? top / bottom : 0.0;
}

double distribution_r2(const DistributionGoal& g, const std::vector<double>& model, double c) {
  double sum = 0;
  for (int m = 3; m < g.points; ++m) {
    sum += std::pow(g.weight[m] * (g.target[m] - c * model[m]), 2);
  }
  // Dividing by the norm makes the value relative: 0 for a perfect match, 1 for a model scaled to
  // nothing.
  return sum / g.norm;
}

void run_beadchainp(const std::vector<std::string>& arguments) {
  ChainRun run;
  run.settings.distribution_fit = true;
  // Window builds ignore the arguments and go straight to the run.
  if (!arguments.empty() && !window_build()) {
    if (!settings_from_command_line(arguments, run.settings)) return;
  }
  run_beadchainp(run);
}

void run_beadchainp(ChainRun& run) {
  // Set here too, so that a caller bringing its own ChainRun also gets the distribution fit.
  run.settings.distribution_fit = true;
  Weights& w = run.weights;
  // The weights go in before set_up_run; assigned after it, they would replace whatever the set-up
  // had left in them.
  w.histogram = 0.0005;
  w.bond = 0.005;
  w.discontiguity = 0.005;
  w.peripheral = 0.5;
  w.anisometry = 0.05;
  set_up_run(run);
  DistributionState d;
  const Score start = set_up_goal(run, d);
  anneal(run, d, start);
  const ProgramTexts& texts = program_texts(true);
  to_both("");
  to_both(std::string("    === BEADCHAIN ") + texts.version + " finished on " + s_stampch());
  // Closes the log that anneal left open; the usage lines that follow go to the screen only.
  run.log.close();
  to_screen("");
  for (const std::string& line : usage_lines(true)) to_screen(line);
}

}  // namespace pelmo::beadchain
