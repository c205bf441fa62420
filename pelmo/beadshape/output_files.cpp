// The files of a beadshape run. Every file is rewritten from its start; the model files carry
// the best model's report captions before its ATOM records, and the fits are resampled from
// the knots onto the data points by a cubic spline of the logarithms.
#include "output_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "goal_function.hpp"               // for damani, damanz
#include "report.hpp"                      // for to_both, real_to_both
#include "sasdata/curve_conditioning.hpp"  // for respline
#include "sasdata/dummy_atom_contacts.hpp" // for damcen
#include "sasdata/dummy_atom_records.hpp"  // for dummy_atom_record, annealing_step_format
#include "sys/captions.hpp"                // for outdnum, outinum, outcstr
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for format_text, write_formatted
#include "sys/units.hpp"                   // for open_unit, close_unit, write_line

namespace pelmo::beadshape {
namespace {

// Turns the annealing state into text files and report lines. Each writer opens its file on the
// one shared unit, sends its lines there through line(), and closes it before the next writer
// starts, so two files can never be open together. write_step_files and write_fixed_core report on
// a running annealing, and write_final_files closes the run. Atom files come from a copy of the
// volume's model with a chosen set of states laid over it, while both fit files take their values
// from resampled_fit.
std::string name_of(const BeadRun& run, std::string_view tail) {
  return run.settings.identificator + std::string(tail);
}

// Replaces an existing file of that name. A non-zero status is read as an errno value and ends in
// fail, so callers go on to write without a check of their own.
void open_output(const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  if (const int status = open_unit(file_unit, name, spec); status != 0)
    fail(" Error opening output file ", name, ": ", std::strerror(status));
}

void line(std::string_view text) { write_line(file_unit, text); }

std::string description_line(const BeadRun& run) {
  std::string d = run.settings.description;
  // Pads or cuts to exactly 50 characters, so the caption has the same length for an empty and for
  // an overlong description.
  d.resize(50, ' ');
  return " Project description:   " + d;
}

// Copies the whole model, so the states being reported never touch the run's own current states.
// The states must hold one entry per atom of the volume.
DummyAtomModel model_with_states(const BeadRun& run, const std::vector<int>& states) {
  DummyAtomModel m = run.volume.model;
  m.current = states;
  return m;
}

// Compares every pair of particle atoms and takes the root once at the end, so the cost grows with
// the square of their number. The result is 0 with fewer than two particle atoms.
double largest_distance(const DummyAtomModel& m) {
  double d2 = 0.0;
  for (int i = 0; i < m.count; ++i) {
    if (m.code(i) != 1) continue;
    for (int j = i + 1; j < m.count; ++j) {
      if (m.code(j) != 1) continue;
      double s = 0.0;
      for (int c = 0; c < 3; ++c) s += std::pow(m.xyz[3 * i + c] - m.xyz[3 * j + c], 2);
      d2 = std::max(d2, s);
    }
  }
  return std::sqrt(d2);
}

// Writes to the unit the caller has already opened. Count, centre and radius are measured on m,
// while the graphs and the anisometry penalty come from the stored best score, so m must carry the
// best states for the captions to agree.
void write_particle_captions(const BeadRun& run, const AnnealingState& state,
                             const DummyAtomModel& m) {
  std::vector<int> count;
  std::vector<std::array<double, 3>> centre;
  std::vector<double> radius;
  damcen(m, 1, count, centre, radius);
  const double v = run.goal.volume;
  outcstr(file_unit, "Computation mode        ", run.settings.mode->word);
  outinum(file_unit, "Number of particle atoms", count[0]);
  outinum(file_unit, "Number of graphs        ", state.best.graphs);
  outdnum(file_unit, "Anisometry penalty      ", state.best.ani);
  outcstr(file_unit, "Point symmetry group ", run.volume.reference);
  outdnum(file_unit, "DAM packing radius     ", m.packing_radius);
  outdnum(file_unit, "Average volume per atom", v);
  outdnum(file_unit, "Total excluded DAM volume", count[0] * v);
  line(format_text("( A, 3F9.4 )",
                   {" Particle center:", centre[0][0], centre[0][1], centre[0][2]}));
  outdnum(file_unit, "Radius of gyration", radius[0]);
  outdnum(file_unit, "Maximum diameter  ", largest_distance(m));
  // A non-zero direction selects the measure about the z axis, and 0 the general one, so the
  // reported shape follows the same choice as the goal's settings.
  const Anisometry a = run.goal.direction != 0 ? damanz(m, run.goal.direction) : damani(m);
  outdnum(file_unit, "DAM shape anisometry", a.shape);
  outdnum(file_unit, "DAM non-prolateness ", a.non_prolate);
  outdnum(file_unit, "DAM non-oblateness  ", a.non_oblate);
}

void write_phase_file(const BeadRun& run, const AnnealingState& state, double seconds,
                      const DummyAtomModel& m, int phase) {
  const bool keep = run.settings.mode->keep;
  // Keep mode pads the phase to two digits: phase 1 gives -01.pdb there and -1.pdb otherwise. The
  // group files of write_final_list continue the two-digit numbering.
  open_output(name_of(run, (keep ? "-0" : "-") + std::to_string(phase) + ".pdb"));
  line(description_line(run));
  line(step_line(state, seconds));
  line(factor_line(state));
  if (phase == 1) {
    write_particle_captions(run, state, m);
  } else {
    int solvent = 0;
    for (int i = 0; i < m.count; ++i) solvent += m.code(i) == 0;
    outinum(file_unit, "Number of solvent atoms", solvent);
    outdnum(file_unit, "Radius of the sphere   ", run.volume.radius);
  }
  // Serial numbers count only the atoms written, so each phase file runs from 1 without gaps and
  // its serials are not indices into the full model.
  int serial = 0;
  for (int i = 0; i < m.count; ++i) {
    if (m.code(i) == phase) line(dummy_atom_record(m, i, ++serial, "CA"));
  }
  close_unit(file_unit);
}

void write_fit(const BeadRun& run, const AnnealingState& state) {
  std::vector<double> curve, fit;
  resampled_fit(run, state, curve, fit);
  open_output(name_of(run, ".fit"));
  line(fit_header_line(state));
  for (int i = 0; i < run.curve.nf; ++i) {
    line(format_text("( F8.5, 20E15.6 )", {run.curve.out.s[i], curve[i], fit[i]}));
  }
  close_unit(file_unit);
}

void write_kept_scores(const BeadRun& run, const AnnealingState& state) {
  open_output(name_of(run, ".kpt"));
  line(description_line(run));
  // The range is read from the two ends of the list without a search, so it depends on the list
  // being ordered by f. An empty list prints 0 for both.
  const double first = state.kept.empty() ? 0.0 : std::sqrt(state.kept.front().f);
  const double last = state.kept.empty() ? 0.0 : std::sqrt(state.kept.back().f);
  line(format_text(
      "( ' jAnn: ', I3, '  T:', E10.3, '  Sqrt(fVal) kept: from ', F8.5, '  to ', F8.5 )",
      {state.step, state.temperature, first, last}));
  for (std::size_t m = 0; m < state.kept.size(); ++m) {
    const KeptModel& k = state.kept[m];
    line(format_text(
        "( ' #', I5, ' Sqrt(fVal):', F8.5, '  Rf:', F8.5, '  Los :', F7.5, '  OvrSca:', E10.3)",
        {static_cast<int>(m + 1), std::sqrt(k.f), std::sqrt(k.r2), k.los, k.kappa}));
  }
  close_unit(file_unit);
}

// Compares the fit with the raw intensities and writes the .fir file. Leading points whose raw
// intensity is exactly 0 are skipped, and at least two points must remain; otherwise only a
// message is given and no file is opened.
void write_raw_fit(const BeadRun& run, const AnnealingState& state) {
  const FitCurve& c = run.curve;
  int b = 0;
  while (b < c.nf && c.out.jexp[b] == 0.0) ++b;
  if (b >= c.nf - 1) {
    to_both(" ** Error computing raw data fit **");
    return;
  }
  std::vector<double> curve, fit;
  resampled_fit(run, state, curve, fit);
  std::vector<double> f(static_cast<std::size_t>(c.nf), 0.0);
  double sum = 0.0;
  for (int i = b; i < c.nf; ++i) {
    // The constant is added back first, then the value is scaled by the ratio of jreg to ireg at
    // the same point, which carries the fit over to the raw curve. The floor sqrt_tiny keeps a
    // zero ireg from dividing by zero.
    f[i] = (fit[i] + c.constant) * std::fabs(c.out.jreg[i]) /
           std::max(std::fabs(c.out.ireg[i]), run.sqrt_tiny);
    sum += std::pow((c.out.jexp[i] - f[i]) / std::max(std::fabs(c.out.error[i]), run.sqrt_tiny),
                    2);
  }
  // The mean runs over the nf - b points used, with no allowance for fitted parameters. The early
  // return above guarantees that this divisor is at least 2.
  const double chi = std::sqrt(sum / (c.nf - b));
  open_output(name_of(run, ".fir"));
  line(format_text("('   sExp  |  iExp |  Err | iFit(+Const) | SQRT(Chi)=',F8.3)", {chi}));
  for (int i = b; i < c.nf; ++i) {
    line(format_text("( F8.5, 20E15.6 )", {c.out.s[i], c.out.jexp[i], c.out.error[i], f[i]}));
  }
  close_unit(file_unit);
  real_to_both("Final SQRT(Chi) against raw data", chi);
}

// Counts positions with unequal states, so a particle atom moved to another site counts twice:
// once where it left and once where it arrived. b must be at least as long as a.
int differing_atoms(const std::vector<int>& a, const std::vector<int>& b) {
  int d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
  return d;
}

// The Keep mode's final list: the models within 3·fVal of the best, their deviations from the
// first, and one model file per further group of alike models.
void write_final_list(const BeadRun& run, const AnnealingState& state) {
  const std::vector<KeptModel>& kept = state.kept;
  if (kept.empty()) {
    to_both(" No connected model was kept");
    return;
  }
  // Counts the leading models within the limit and stops at the first one beyond it, which needs
  // the list in ascending f. The limit is on f, so in the printed Sqrt(fVal) it is a factor of
  // about 1.73: a best of 0.10 admits models up to 0.173.
  std::size_t n = 0;
  while (n < kept.size() && kept[n].f <= 3 * state.best.f) ++n;
  // Keeps at least the first model even if it lies beyond the limit, so that kept[n - 1] below is
  // a valid element.
  n = std::max<std::size_t>(n, 1);
  const std::string head =
      format_text("(' Final list of ', I5,'  DAMs: Sqrt(fVal) from ', F8.5, '   to ', F8.5 )",
                  {static_cast<int>(n), std::sqrt(kept[0].f), std::sqrt(kept[n - 1].f)});
  to_both("");
  to_both(head);
  const int atoms = run.volume.model.count;
  if (n >= 2) {
    double total = 0.0;
    // Starting from -1 lets the first comparison win even when the two models are identical, so
    // worst always names a model that was compared. It is a 1-based number, hence the worst - 1
    // when indexing.
    int worst = 1, worst_d = -1;
    for (std::size_t m = 1; m < n; ++m) {
      const int d = differing_atoms(kept[m].states, kept[0].states);
      total += d;
      if (d > worst_d) {
        worst_d = d;
        worst = static_cast<int>(m + 1);
      }
    }
    const double average = total / static_cast<double>(n - 1);
    real_to_both("Average deviation (atoms)", average);
    real_to_both("Average deviation (per cent)", 100.0 * average / atoms);
    int_to_both("Maximum deviation (atoms)", worst_d);
    real_to_both("Maximum deviation (per cent)", 100.0 * worst_d / atoms);
    to_both(format_text("(' DAM with maximum deviation: # ', I5, '  DSQRT(fVal)= ', F8.5 )",
                        {worst, std::sqrt(kept[worst - 1].f)}));
  }
  DummyAtomModel first = model_with_states(run, kept[0].states);
  int particles = 0;
  for (int i = 0; i < first.count; ++i) particles += first.code(i) == 1;
  // Two models are alike when their differing states number at most half the particle atoms of the
  // first model. With 200 particle atoms the limit is 100 states, which is 50 atoms moved to other
  // sites.
  const double limit = 0.5 * particles;
  std::vector<int> group(n, 0);
  int groups = 0;
  // Greedy grouping: the first model without a group leads a new one and collects the later free
  // models close to it. Members are compared with the leader only, so two members of a group may
  // differ by more than the limit. The search ends after 15 groups.
  for (std::size_t m = 0; m < n && groups < 15; ++m) {
    if (group[m] != 0) continue;
    group[m] = ++groups;
    for (std::size_t o = m + 1; o < n; ++o) {
      if (group[o] == 0 && differing_atoms(kept[o].states, kept[m].states) <= limit) {
        group[o] = groups;
      }
    }
    // The first group is led by kept[0] and gets no file here, so numbering starts at -02.pdb and
    // leaves the -01.pdb of the step files untouched.
    if (groups == 1) continue;
    const DummyAtomModel model = model_with_states(run, kept[m].states);
    std::vector<int> count;
    std::vector<std::array<double, 3>> centre;
    std::vector<double> radius;
    damcen(model, 1, count, centre, radius);
    open_output(name_of(run, format_text("('-',I2.2,'.pdb')", {groups})));
    line(description_line(run));
    line(format_text("(' DAM with maximum deviation: # ', I5, '  DSQRT(fVal)= ', F8.5 )",
                     {static_cast<int>(m + 1), std::sqrt(kept[m].f)}));
    outinum(file_unit, "Number of particle atoms", count[0]);
    outdnum(file_unit, "Average volume per atom", run.goal.volume);
    outdnum(file_unit, "Total excluded DAM volume", count[0] * run.goal.volume);
    line(format_text("( A, 3F9.4 )",
                     {" DAM center   :", centre[0][0], centre[0][1], centre[0][2]}));
    outdnum(file_unit, "Radius of gyration", radius[0]);
    int serial = 0;
    for (int i = 0; i < model.count; ++i) {
      if (model.code(i) == 1) line(dummy_atom_record(model, i, ++serial, "CA"));
    }
    close_unit(file_unit);
  }
}

}  // namespace

std::string step_line(const AnnealingState& state, double seconds) {
  return format_text(annealing_step_format,
                     {state.step, state.temperature, state.successes,
                      static_cast<long long>(state.evaluations), seconds, std::sqrt(state.best.f)});
}

std::string fit_header_line(const AnnealingState& state) {
  return format_text(
      "( ' T=', E10.3, ' Rf =', F7.5, '  Los: ', F6.4, ' DisCog: ', F6.4,' Scale = ', E10.3)",
      {state.temperature, std::sqrt(state.best.r2), state.best.los, state.best.dis,
       state.best.kappa});
}

std::string factor_line(const AnnealingState& state) {
  return format_text(annealing_factor_format, {std::sqrt(state.best.r2), state.best.los,
                                               state.best.dis, state.best.per, state.best.kappa});
}

// Works in log10 because intensities span many decades, and the way back through a power of ten
// keeps every resampled value positive. Both outputs are resized to nf here.
void resampled_fit(const BeadRun& run, const AnnealingState& state, std::vector<double>& curve,
                   std::vector<double>& fit) {
  const std::vector<double>& knots = run.curve.knots;
  const int k = static_cast<int>(knots.size());
  std::vector<double> log_curve(k), log_fit(k);
  for (int i = 0; i < k; ++i) {
    // The absolute value and the floor keep the logarithm finite where the intensity is zero or
    // negative.
    log_curve[i] = std::log10(std::max(std::fabs(run.curve.intensity[i]), run.sqrt_tiny));
    log_fit[i] = std::log10(std::max(std::fabs(state.best_fit[i]), run.sqrt_tiny));
  }
  const int nf = run.curve.nf;
  const std::vector<double> s(run.curve.out.s.begin(), run.curve.out.s.begin() + nf);
  curve.assign(nf, 0.0);
  fit.assign(nf, 0.0);
  respline(k, knots, log_curve, nf, s, curve);
  respline(k, knots, log_fit, nf, s, fit);
  for (int i = 0; i < nf; ++i) {
    curve[i] = std::pow(10.0, curve[i]);
    fit[i] = std::pow(10.0, fit[i]);
  }
}

void write_step_files(const BeadRun& run, const AnnealingState& state, double seconds) {
  const DummyAtomModel best = model_with_states(run, state.best_states);
  write_phase_file(run, state, seconds, best, 0);
  write_phase_file(run, state, seconds, best, 1);
  write_fit(run, state);
  if (run.settings.mode->keep) write_kept_scores(run, state);
}

void write_fixed_core(const BeadRun& run, const AnnealingState& state, const Score& score,
                      double seconds) {
  // The report lines read state.best, so a copy takes the given score in its place and the
  // caller's state stays unchanged.
  AnnealingState shown = state;
  shown.best = score;
  open_output(name_of(run, "-f.pdb"));
  line(step_line(shown, seconds));
  line(factor_line(shown));
  const int n = run.volume.model.count, eq = run.volume.equivalent;
  outinum(file_unit, "Number of atoms fixed", state.n_core);
  outinum(file_unit, "Reduced # iterations per T", (n - state.n_core) * 70 / eq);
  outinum(file_unit, "Reduced # successes  per T", (n - state.n_core) * 7 / eq);
  // loadam takes the model by non-const reference, hence the cast; the word "Write" selects the
  // direction from model to file.
  loadam("Write", file_unit, n, const_cast<DummyAtomModel&>(run.volume.model));
  close_unit(file_unit);
}

void write_final_files(const BeadRun& run, const AnnealingState& state) {
  to_both("");
  write_raw_fit(run, state);
  if (run.settings.mode->keep) write_final_list(run, state);
}

}  // namespace pelmo::beadshape
