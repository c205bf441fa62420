// The annealing of beadchain: trial moves of residues (with their mates and the waters whose
// shell radius changes), their evaluation by the incremental intensity and penalties, the
// acceptance rule and the temperature schedule; the model, fit and raw-data fit files.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "annealing_steps.hpp"
#include "goal.hpp"                        // for fit_intensity, penalty
#include "model_setup.hpp"                 // for current_score, with_mates, peripheral_of
#include "num/metropolis.hpp"              // for metropolis_accepts
#include "num/random.hpp"                  // for ran1
#include "plots.hpp"                       // for plot_curve_fit, window_build
#include "sasdata/curve_conditioning.hpp"  // for respline
#include "sys/captions.hpp"                // for outdnum, outinum
#include "sys/clock.hpp"                   // for cpusec
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for format_text, write_formatted
#include "sys/units.hpp"                   // for open_unit, FileRole

namespace pelmo::beadchain {
namespace {

// Runs simulated annealing on a model of residues and surrounding waters and rewrites the result
// files after each temperature step. For a trial, drmmove picks new places, add_waters appends the
// waters they disturb and evaluate scores the result; then accept commits it, or
// restore_water_radii takes back the radii already written to the model. ChainRun holds the
// accepted state and Trial the proposed one, and the calls have to come in that order. cool_down
// then lowers the temperature or ends the run.
constexpr const char* step_format =
    "( ' j: ', I3, ' T:', E10.3, ' Suc: ', I5                 ,          ' Eva: ', I8, ' CPU: ', "
    "E10.3, ' SqF:', F7.4 )";
constexpr const char* factor_format =
    "( '  Rf:', F8.5,' His:', F6.2, ' Bnd:', F6.3            ,            ' Dis:', F6.4, ' Per "
    ":', F6.4 )";
constexpr const char* fit_header_format =
    "( ' T:', E10.3, ' Rf:', F7.5                              ,       ' Los:', F6.2, ' Bnd:', "
    "F6.3, ' Dis:', F6.4               ,       ' Per:', F6.3)";
constexpr const char* record_format =
    "('ATOM  ',I5,'  ', A2,'  ASP ',I4,5X,3F8.3,2F6.2  ,                  2I2, 1X, 6I1 )";
constexpr const char* water_record_format =
    "('ATOM  ',I5,'  ', A2,'  WAT ',I4,5X,3F8.3,2F6.2  ,                  2I2, 1X, 6I1 )";
constexpr const char* too_many_moved = " - Warning: nUpd1 exceeds NUPDMAX";
constexpr int max_anchor_tries = 10000;

}  // namespace

void ask_schedule(ChainRun& run) {
  Schedule& p = run.schedule;
  expert_real(run, "Initial annealing temperature", p.temperature);
  expert_real(run, "Annealing schedule factor", p.factor);
  expert_int(run, "# of independent atoms to modify", p.moved);
  // The cap counts symmetry mates too, since each chosen residue moves together with its neq - 1
  // mates.
  p.moved = capped_moves(p.moved, run.neq);
  const Schedule defaults = schedule_defaults(run.residues, run.core, run.neq);
  // Each default is stored just before its question and replaces what the schedule held. The three
  // defaults follow from the number of residues outside the core.
  p.iterations = defaults.iterations;
  expert_int(run, "Max # of iterations at each T", p.iterations);
  p.successes = defaults.successes;
  expert_int(run, "Max # of successes at each T", p.successes);
  p.min_successes = defaults.min_successes;
  expert_int(run, "Min # of successes to continue", p.min_successes);
  expert_int(run, "Max # of annealing steps", p.steps);
}

namespace {}  // namespace

// Proposes new places for p.moved different free residues, each one bond length from a residue
// that is not being moved. Nothing in the model changes here; the proposal lies in t.moved and
// t.xyz, where equal positions in the two lists belong together.
bool drmmove(ChainRun& run, Trial& t) {
  const int n_asym = run.residues / run.neq;
  const int m = run.schedule.moved;
  t.moved.clear();
  std::vector<std::array<double, 3>> chosen;
  auto in_list = [&](int i) {
    return std::find(t.moved.begin(), t.moved.end(), i) != t.moved.end();
  };
  // Truncation gives an index from 0 to n_asym - 1, so moved residues and anchors both come from
  // the asymmetric part.
  auto draw = [&] { return static_cast<int>(ran1(run.random_state) * n_asym); };
  for (int i = 0; i < m; ++i) {
    int residue = draw();
    while (run.fixed[residue] != 0 || in_list(residue)) residue = draw();
    t.moved.push_back(residue);
    bool placed = false;
    for (int tries = 0; tries < max_anchor_tries && !placed; ++tries) {
      int anchor = draw();
      while (in_list(anchor)) anchor = draw();
      // The direction comes from a fixed grid of angles, so the step always has the length
      // chain_bond_length.
      const int direction = static_cast<int>(ran1(run.random_state) * run.move_grid.count);
      const double theta = run.move_grid.theta[direction], phi = run.move_grid.phi[direction];
      const double step[3] = {chain_bond_length * std::sin(theta) * std::cos(phi),
                              chain_bond_length * std::sin(theta) * std::sin(phi),
                              chain_bond_length * std::cos(theta)};
      const auto& a = run.points.xyz[anchor];
      const std::array<double, 3> x = {a[0] + step[0], a[1] + step[1], a[2] + step[2]};
      // A place outside the search radius is dropped, and a new anchor and direction are drawn.
      if (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] <= run.rsearch * run.rsearch) {
        chosen.push_back(x);
        placed = true;
      }
    }
    // After max_anchor_tries misses the whole move is given up, and the caller goes on to its next
    // iteration.
    if (!placed) return false;
  }
  t.xyz = with_mates(run.settings.symmetry, chosen);
  // Mates follow in blocks, one per symmetry operation. With n_asym = 100, neq = 2 and residues 7
  // and 30 the list becomes 7, 30, 107, 130, and t.xyz has to be in the same order.
  for (int q = 1; q < run.neq; ++q) {
    for (int i = 0; i < m; ++i) t.moved.push_back(t.moved[i] + q * n_asym);
  }
  return true;
}

// Adds the waters whose shell radius changed; false when the list would pass 4000 points.
bool add_waters(ChainRun& run, Trial& t) {
  // This has to run while t.moved still lists residues only; the waters are appended below.
  drmshellupd(run.residues, run.points.xyz, t.moved, t.xyz, run.shell, t.shell);
  for (std::size_t k = 0; k < run.directions.size(); ++k) {
    const double r = t.shell.extent[k];
    // An exact comparison is enough, as it only asks whether the update gave this direction
    // another value.
    if (r == run.shell.extent[k]) continue;
    if (static_cast<int>(t.moved.size()) >= max_moved_points) {
      to_both(too_many_moved);
      return false;
    }
    // Waters are numbered after the residues, one per direction: with 200 residues, direction 3 is
    // point 203.
    const int point = run.residues + static_cast<int>(k);
    t.moved.push_back(point);
    const auto& u = run.directions[k];
    t.xyz.push_back({r * u[0], r * u[1], r * u[2]});
    // The radius goes straight into the model before the trial is judged, so a path that drops the
    // trial has to call restore_water_radii, including the early return above.
    run.points.radius[point] = r;
  }
  return true;
}

// Reads the old extents from run.shell, so it works only before accept, which swaps the new shell
// in.
void restore_water_radii(ChainRun& run, const Trial& t) {
  for (int p : t.moved) {
    if (p >= run.residues) run.points.radius[p] = run.shell.extent[p - run.residues];
  }
}

// Fills the penalty terms of the trial from the accepted state plus the changes. It needs
// t.changed from drmupdate, and run.points must still hold the old positions.
void trial_penalties(ChainRun& run, Trial& t, Score& score) {
  // The update works on a copy, so a rejected trial leaves run.chain untouched.
  t.chain = run.chain;
  drmchainpenupd(run.residues, run.bins, t.changed, run.tables, t.chain);
  score.his = t.chain.his;
  score.bnd = t.chain.bnd;
  chain_graphs(run.residues, t.chain, run.graph_model, score.dis);
  t.peripheral_sum = run.peripheral_sum;
  for (std::size_t q = 0; q < t.moved.size(); ++q) {
    const int p = t.moved[q];
    // Residues precede waters in the list, so the first water ends the loop; waters do not count
    // in the peripheral sum.
    if (p >= run.residues) break;
    const auto& a = run.points.xyz[p];
    const auto& b = t.xyz[q];
    // Only the difference of squared distances from the origin is added: a residue going from (3,
    // 0, 0) to (0, 4, 0) adds 16 - 9 = 7.
    t.peripheral_sum +=
        b[0] * b[0] + b[1] * b[1] + b[2] * b[2] - (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  }
  score.per = peripheral_of(run, t.peripheral_sum);
  // Without an expected shape the anisometry term keeps the value copied from the current score.
  if (run.weights.shape != "Unknown") {
    std::vector<std::array<double, 3>> residues(run.points.xyz.begin(),
                                                run.points.xyz.begin() + run.residues);
    for (std::size_t q = 0; q < t.moved.size() && t.moved[q] < run.residues; ++q) {
      residues[t.moved[q]] = t.xyz[q];
    }
    score.ani = anisometry_penalty(run, residues);
  }
}

namespace {

// Scores a trial without committing it. The intensity is updated first because the fit reads it,
// and the total f is formed last, from r2 and the finished penalties.
Score evaluate(ChainRun& run, Trial& t, const Score& current) {
  drmupdate(run.points, run.tables, run.bins, run.intensity, t.moved, t.xyz, t.changed,
            t.intensity);
  Score score = current;
  fit_intensity(run, t.intensity, score);
  trial_penalties(run, t, score);
  score.f = score.r2 + penalty(run, score);
  return score;
}

}  // namespace

// Makes the trial the accepted state. Residue radii are set here, while those of the waters were
// already written by add_waters.
void accept(ChainRun& run, Trial& t) {
  drmput(run.points, run.bins, t.moved, t.xyz, t.changed);
  for (std::size_t q = 0; q < t.moved.size(); ++q) {
    const int p = t.moved[q];
    if (p < run.residues) {
      const auto& x = t.xyz[q];
      run.points.radius[p] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    }
  }
  // Swapping spares a copy; the trial is left with the old shell and chain, which the next trial
  // overwrites.
  std::swap(run.shell, t.shell);
  std::swap(run.chain, t.chain);
  run.peripheral_sum = t.peripheral_sum;
  std::copy(t.intensity.begin(), t.intensity.end(), run.intensity.begin());
}

namespace {

std::string step_line(int step, double temperature, int successes, long long evaluations,
                      double seconds, const Best& best) {
  // Prints the root of the best total so far, not of the current state.
  return format_text(step_format, {step, temperature, successes, static_cast<int>(evaluations),
                                   seconds, std::sqrt(best.score.f)});
}

std::string factor_line(const Best& best) {
  const Score& b = best.score;
  return format_text(factor_format, {std::sqrt(b.r2), b.his, b.bnd, b.dis, b.per});
}

}  // namespace

// An existing file of that name is replaced; a failed opening is reported through fail with the
// system's reason.
void open_output(const std::string& name, int unit) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  if (const int status = open_unit(unit, name, spec); status != 0)
    fail(" Error -- cannot write ", name, ": ", std::strerror(status));
}

// Leaves file_unit open for the caller, who adds the records and closes it.
void open_model_file(const ChainRun& run, const std::string& step) {
  open_output(run.settings.identificator + ".pdb");
  std::string description = run.settings.description;
  // Pads a short description with blanks and cuts a longer one at 50 characters.
  description.resize(50, ' ');
  write_formatted(file_unit, "(A)", {" Project description:   " + description});
  write_formatted(file_unit, "(A)", {step});
}

// Returns false when annealing should end: nothing is left to move, or the step brought no more
// than min_successes accepted moves.
bool cool_down(ChainRun& run, int successes, double& temperature) {
  const Schedule& p = run.schedule;
  if (p.iterations == 0) {
    to_screen(" All atoms are fixed. Nothing to mutate ");
    return false;
  }
  if (successes <= p.min_successes) return false;
  temperature *= p.factor;
  // The peripheral weight falls with the square of the factor: 0.9 for the temperature means 0.81
  // for the weight.
  run.weights.peripheral *= p.factor * p.factor;
  return true;
}

// Expects residues first and waters after them, as in run.points. Serial and residue numbers both
// count from 1 through the whole list, and the fixed flag is written for residues only.
void write_atom_records(const ChainRun& run, const std::vector<std::array<double, 3>>& xyz) {
  for (int i = 0; i < run.points.count(); ++i) {
    const bool residue = i < run.residues;
    const auto& x = xyz[i];
    write_formatted(file_unit, residue ? record_format : water_record_format,
                    {i + 1, residue ? "CA" : "H ", i + 1, x[0], x[1], x[2], 1.0, 20.0,
                     residue ? run.fixed[i] : 0, residue ? 2 : 1, 2, 0, 1});
  }
}

void write_model_centre(const ChainRun& run, const std::vector<std::array<double, 3>>& xyz) {
  std::array<double, 3> centre{};
  for (int i = 0; i < run.residues; ++i) {
    // Waters are left out of the centre.
    for (int c = 0; c < 3; ++c) centre[c] += xyz[i][c] / run.residues;
  }
  write_formatted(file_unit, "( A, 3F9.4)",
                  {" Current DRM center :  ", centre[0], centre[1], centre[2]});
  // Counts 170 per residue, so 100 residues give 17000.
  outdnum(file_unit, "Total excluded DRM volume",
          static_cast<double>(static_cast<float>(run.residues) * 170.0f));
}

namespace {

// Logarithms of |C·T| and |C·F| at the knots resampled onto the fitted data points.
void resampled_fit(const ChainRun& run, const Best& best, std::vector<double>& target,
                   std::vector<double>& fit) {
  const int nk = run.knots;
  std::vector<double> lt(nk), lf(nk);
  for (int k = 0; k < nk; ++k) {
    // The floor tau keeps log10 away from zero, and the absolute value drops the sign. Callers
    // raise 10 to the results to get intensities back.
    lt[k] = std::log10(std::max(std::fabs(run.correction[k] * run.target[k]), run.tau));
    lf[k] = std::log10(std::max(std::fabs(run.correction[k] * best.score.fit[k]), run.tau));
  }
  const std::vector<double> s(run.out.s.begin(), run.out.s.begin() + run.nfit);
  // The vectors get their size before respline, which fills them at the nfit data points.
  target.assign(run.nfit, 0.0);
  fit.assign(run.nfit, 0.0);
  respline(nk, run.s_knots, lt, run.nfit, s, target);
  respline(nk, run.s_knots, lf, run.nfit, s, fit);
}

void write_files(const ChainRun& run, const Best& best, const std::string& step,
                 const std::string& factors, double temperature) {
  const std::string& id = run.settings.identificator;
  open_model_file(run, step);
  write_formatted(file_unit, "(A)", {factors});
  write_formatted(file_unit, "(A)", {" Scaling: Iexp - Background = Scale*Icalc"});
  outdnum(file_unit, "Scale factor", best.score.scale);
  outdnum(file_unit, "Background subtracted", best.score.background);
  outdnum(file_unit, "Anisometry penalty", best.score.ani);
  write_model_centre(run, best.xyz);
  write_atom_records(run, best.xyz);
  // The fit file uses the same unit, so the model file has to be closed first.
  close_unit(file_unit);
  open_output(id + ".fit");
  write_formatted(file_unit, fit_header_format,
                  {temperature, std::sqrt(best.score.r2), best.score.his, best.score.bnd,
                   best.score.dis, best.score.per});
  std::vector<double> target, fit;
  resampled_fit(run, best, target, fit);
  for (int m = 0; m < run.nfit; ++m) {
    write_formatted(file_unit, "( F8.5, 20E15.6 )",
                    {run.out.s[m], std::pow(10.0, target[m]), std::pow(10.0, fit[m])});
  }
  close_unit(file_unit);
}

// The window plot of the best model so far (window builds only).
void plot_best(const ChainRun& run, const Best& best, double temperature) {
  if (!window_build()) return;
  std::vector<double> target, fit;
  resampled_fit(run, best, target, fit);
  const std::string header =
      format_text(fit_header_format, {temperature, std::sqrt(best.score.r2), best.score.his,
                                      best.score.bnd, best.score.dis, best.score.per});
  plot_curve_fit(run, target, fit, header, best.xyz);
}

void write_raw_fit(const ChainRun& run, const Best& best) {
  // Skips the zero intensities at the start of the data; later zeros stay in the fit.
  int first = 0;
  while (first < run.n && run.out.jexp[first] == 0.0) ++first;
  // At least two points must remain, otherwise no file is written.
  if (first >= run.nfit - 1) {
    to_both(" ** Error computing raw data fit ** ");
    return;
  }
  std::vector<double> target, fit;
  resampled_fit(run, best, target, fit);
  std::vector<double> raw_fit(run.nfit, 0.0);
  double chi2 = 0.0;
  for (int a = first; a < run.nfit; ++a) {
    // The ratio jreg / ireg carries the fitted curve back to the scale of the raw data, with tau
    // guarding the division.
    raw_fit[a] = std::pow(10.0, fit[a]) * run.out.jreg[a] / std::max(run.out.ireg[a], run.tau);
    // A measured 10 against a fitted 12 with error 2 adds 1. The root of the mean over the points
    // used gives chi.
    chi2 += std::pow(
        (run.out.jexp[a] - raw_fit[a]) / std::max(std::fabs(run.out.error[a]), run.tau), 2);
  }
  const double chi = std::sqrt(chi2 / (run.nfit - first));
  open_output(run.settings.identificator + ".fir");
  write_formatted(file_unit, "( ' sExp iExp Err iFit // ChiExp = ', F6.2)", {chi});
  for (int a = first; a < run.nfit; ++a) {
    write_formatted(file_unit, "( F8.5, 20E15.6 )",
                    {run.out.s[a], run.out.jexp[a], run.out.error[a], raw_fit[a]});
  }
  close_unit(file_unit);
  real_to_both("Final Chi against raw data", chi);
}

// Fixes the residues whose own penalties are within the totals, re-centres the model and
// computes the intensity again; returns the score of the new state.
Score fix_core(ChainRun& run, const Score& current) {
  int fixed = 0;
  for (int i = 0; i < run.residues; ++i) {
    // run.chain already belongs to the accepted model here, as accept has swapped it in. Residues
    // fixed earlier are passed over, so the core does not count them twice.
    if (run.fixed[i] == 0 && run.chain.histogram[i] <= current.his &&
        run.chain.bond[i] <= current.bnd) {
      run.fixed[i] = 1;
      ++fixed;
    }
  }
  run.core += fixed;
  to_screen("");
  outinum(screen, "Number of atoms fixed", run.core);
  Score score = recentred_score(run);
  if (run.settings.expert) to_screen(" Center of DAM was moved to origin");
  return score;
}

}  // namespace

// Moves the mean of the residues to the origin and rebuilds what depends on absolute positions.
// The order matters: radii and shell need the shifted residues, the waters need the shell, and the
// intensity needs both.
Score recentred_score(ChainRun& run) {
  std::array<double, 3> centre{};
  for (int i = 0; i < run.residues; ++i) {
    for (int c = 0; c < 3; ++c) centre[c] += run.points.xyz[i][c] / run.residues;
  }
  for (int i = 0; i < run.residues; ++i) {
    auto& x = run.points.xyz[i];
    for (int c = 0; c < 3; ++c) x[c] -= centre[c];
    run.points.radius[i] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  }
  drmshell(run.residues, run.points.xyz, run.shell);
  place_waters(run.points, run.residues, run.shell, run.directions);
  drmint(run.points, run.tables, run.bins, run.intensity);
  // The peripheral sum is rebuilt from the centred positions.
  Score score = current_score(run);
  // The scale is fitted to the intensity just rebuilt, and f is summed again afterwards so that it
  // matches.
  fit_scale_only(run, run.intensity, score);
  score.f = score.r2 + penalty(run, score);
  return score;
}

int capped_moves(int moved, int neq) {
  // Integer division keeps the total within the limit: with a limit of 4000, 50 moves of 100 mates
  // each (5000) become 40.
  return moved * neq > max_moved_points ? max_moved_points / neq : moved;
}

Schedule schedule_defaults(int residues, int core, int neq) {
  Schedule s;
  // The root is truncated before the multiplication: 240 residues, core 0 and neq 2 give 120, root
  // 10.95, hence 50000 iterations, 5000 successes and a minimum of 50. A fully fixed model gives
  // 0, which cool_down takes as the end.
  s.iterations = static_cast<int>(std::sqrt(static_cast<float>((residues - core) / neq))) * 5000;
  s.successes = s.iterations / 10;
  s.min_successes = s.iterations / 1000;
  return s;
}

void anneal_and_write(ChainRun& run) {
  ask_schedule(run);
  Schedule& p = run.schedule;
  const int n_asym = run.residues / run.neq;
  int free_asym = 0;
  for (int i = 0; i < n_asym; ++i) free_asym += run.fixed[i] == 0 ? 1 : 0;
  // drmmove redraws until it finds a free residue not yet chosen, so with fewer than p.moved of
  // them it would never return. The start asks for one more than that.
  if (free_asym < p.moved + 1) {
    fail(" Error -- Too few free residues to move: ", free_asym);
  }
  to_both(" ====  Simulated annealing procedure started  ====");
  run.log.close();
  Score current = current_score(run);
  // The starting model counts as the best until a trial scores lower.
  Best best{current, run.points.xyz};
  cpusec(0);
  double temperature = p.temperature;
  plot_best(run, best, temperature);
  long long evaluations = 0;
  bool core_fixed = false, fixing_reported = false;
  Trial trial;
  for (int step = 1; step <= p.steps; ++step) {
    int successes = 0;
    bool all_fixed = false;
    for (int iteration = 0; iteration < p.iterations && !all_fixed; ++iteration) {
      // A failed proposal uses up an iteration but does not count as an evaluation.
      if (!drmmove(run, trial)) continue;
      if (!add_waters(run, trial)) {
        restore_water_radii(run, trial);
        continue;
      }
      const Score score = evaluate(run, trial, current);
      ++evaluations;
      // Applies the Metropolis rule to the change in f: a lower score is accepted, a higher one
      // with a chance that shrinks as the temperature falls.
      if (!metropolis_accepts(score.f - current.f, temperature, run.tau, run.random_state)) {
        restore_water_radii(run, trial);
        continue;
      }
      ++successes;
      accept(run, trial);
      current = score;
      if (current.f < best.score.f) {
        // The core is fixed at most once, at a new best whose penalties are all small. best.score
        // is still the previous best here, and fix_rf is squared because r2 is a square: a limit
        // of 0.1 tests r2 < 0.01.
        const bool fix = !core_fixed && current.dis < 0.01 * run.eps &&
                         current.his < run.weights.fix_his && current.bnd < run.weights.fix_bnd &&
                         best.score.r2 < run.weights.fix_rf * run.weights.fix_rf;
        if (fix) {
          core_fixed = true;
          current = fix_core(run, current);
          if (run.core >= run.residues) {
            all_fixed = true;
            break;
          }
        }
        // After fixing, current and run.points hold the re-centred state, so score and coordinates
        // are stored together from the same model.
        best.score = current;
        best.xyz = run.points.xyz;
      }
      if (successes >= p.successes) break;
    }
    // The log was closed before the iterations, so it has to be open again before the step's lines
    // are written.
    run.log.reopen();
    const std::string step_text =
        step_line(step, temperature, successes, evaluations, cpusec(1), best);
    const std::string factors = factor_line(best);
    to_both(step_text);
    to_both(factors);
    if (core_fixed && !fixing_reported) {
      fixing_reported = true;
      // Iterations shrink to the share of residues still free: 200 residues with a core of 50 turn
      // 50000 into 37500. Multiplying first matters, as the integer quotient 150 / 200 would be 0.
      // min_successes stays as it was.
      p.iterations = (run.residues - run.core) * p.iterations / run.residues;
      p.successes = (run.residues - run.core) * p.successes / run.residues;
      outinum(log_unit, "Number of atoms fixed", run.core);
      int_to_both("Reduced # iterations per T", p.iterations);
      int_to_both("Reduced # successes  per T", p.successes);
      if (run.settings.expert) to_log(" Center of DAM was moved to origin");
      to_both("");
    }
    run.log.close();
    // Written at each step from the best model, improved or not, and before cool_down, so the
    // temperature shown is the one this step ran at.
    write_files(run, best, step_text, factors, temperature);
    plot_best(run, best, temperature);
    if (!cool_down(run, successes, temperature)) break;
  }
  run.log.reopen();
  to_both("");
  // The comparison with the raw data is made once, from the best model rather than the last
  // accepted one.
  write_raw_fit(run, best);
  end_plots();
}

}  // namespace pelmo::beadchain
