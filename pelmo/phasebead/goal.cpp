// The multiphase goal: the curves are formed on the master knots from the phase-pair
// functions B_ij and the contrasts, regridded onto the integration abscissae of their setting
// (aigrid, by the knot intervals kept for the setting) and summed with the resolution weights
// (coldot); a curve whose knot curve has not changed keeps its model; the scales are least-squares
// factors tied to the overall one; the penalties come from the contacts, graphs and centres
// the library keeps with the states, and the program's own looseness.
#include "goal.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "num/sorting.hpp"                    // for hunt
#include "num/vector_clones.hpp"              // for PELMO_VECTOR_CLONES
#include "sasdata/curve_rebinning.hpp"        // for aigrid, resolution_stride
#include "sasdata/dummy_atom_amplitudes.hpp"  // for damalm, indxij

namespace pelmo::phasebead {

void coldot(int n, int m, std::span<const double> a, std::span<const double> b, int ld,
            std::span<double> out) {
  for (int i = 0; i < n; ++i) {
    const std::size_t column = static_cast<std::size_t>(i) * ld;
    double sum = 0.0;
    for (int j = 0; j < m; ++j) sum += a[column + j] * b[column + j];
    out[i] = sum;
  }
}

double looseness_term(double kappa, double preference, int neighbours, int same, int other) {
  constexpr double floor = 0.002478752177;  // e^(−6)
  const double scale = 1.0 + kappa * (neighbours * 0.08333333333 - 1.0);
  return std::exp(-0.5 * (same + preference * other) / scale) - floor;
}

double phaseloose(const NeighbourTable& table, const DummyAtomModel& model, double kappa,
                  double preference, std::vector<double>& values, int& count) {
  values.assign(model.count, 0.0);
  count = 0;
  double sum = 0.0;
  for (int i = 0; i < model.count; ++i) {
    if (model.code(i) == 0) continue;
    const int own = model.current[i];
    const int neighbours = table.count[i];
    int same = 0, other = 0;
    for (int k = 0; k < neighbours; ++k) {
      const int j = table.list[i][k] - 1;
      if (model.current[j] == own) {
        ++same;
      } else if (model.code(j) != 0) {
        ++other;
      }
    }
    values[i] = looseness_term(kappa, preference, neighbours, same, other);
    sum += values[i];
    ++count;
  }
  return sum / std::max(count, 1);
}

namespace {

// The contrast curve at the knots first..last − 1 (from 1) into curve, each knot's sum over the
// pairs in one fixed order.
void contrast_curve_at(const PhaseAmplitudes& amplitudes, int phases,
                       const std::array<double, max_phases>& contrast, int first, int last,
                       std::vector<double>& curve) {
  for (int m = first - 1; m < last - 1; ++m) curve[m] = 0.0;
  for (int j = 1; j <= phases; ++j) {
    for (int i = j; i <= phases; ++i) {
      const double c = contrast[i - 1] * contrast[j - 1];
      if (c == 0.0) continue;
      const std::vector<double>& b = amplitudes.intensity[indxij(i, j) - 1];
      for (int m = first - 1; m < last - 1; ++m) curve[m] += c * b[m];
    }
  }
}

}  // namespace

std::vector<double> contrast_curve(const PhaseAmplitudes& amplitudes, int phases,
                                   const std::array<double, max_phases>& contrast) {
  const std::size_t knots = amplitudes.intensity.empty() ? 0 : amplitudes.intensity[0].size();
  std::vector<double> curve(knots, 0.0);
  contrast_curve_at(amplitudes, phases, contrast, 1, static_cast<int>(knots) + 1, curve);
  return curve;
}

PhaseMeasures measure_phases(const Run& run) {
  PhaseMeasures m;
  damcen(run.model, run.phases, m.count, m.centre, m.rg);
  std::vector<int> labels;
  damgra(run.model.count, run.neighbours, run.model, -1, labels, m.all);
  m.graphs.assign(run.phases, 0);
  m.own.assign(run.phases, 0.0);
  for (int p = 1; p <= run.phases; ++p) {
    m.graphs[p - 1] = damgra(run.model.count, run.neighbours, run.model, p, labels, m.own[p - 1]);
  }
  return m;
}

namespace {

void follow_states(Run& run) {
  if (!run.penalties.ready(run.model)) run.penalties.reset(run.neighbours, run.model);
}

}  // namespace

PhaseMeasures kept_measures(Run& run) {
  follow_states(run);
  PhaseMeasures m;
  run.penalties.exact_centres(run.model, run.phases, m.count, m.centre, m.rg);
  run.penalties.graphs(run.model, -1, m.all);
  m.graphs.assign(run.phases, 0);
  m.own.assign(run.phases, 0.0);
  for (int p = 1; p <= run.phases; ++p) {
    m.graphs[p - 1] = run.penalties.graphs(run.model, p, m.own[p - 1]);
  }
  return m;
}

double kept_looseness(Run& run, int& count) {
  follow_states(run);
  // The terms of phaseloose (κ = 0) by contacts listed, of the same state and of another
  // non-solvent state, tabulated once for the run's preference and summed with the states.
  constexpr int side = DummyAtomPenalties::contact_term_side;
  bool made = false;
  if (run.looseness_terms.empty() || run.looseness_preference != run.preference) {
    run.looseness_terms.assign(DummyAtomPenalties::contact_term_count, 0.0);
    for (int n = 0; n < side; ++n) {
      for (int same = 0; same <= n; ++same) {
        for (int other = 0; same + other <= n; ++other) {
          run.looseness_terms[(n * side + same) * side + other] =
              looseness_term(0.0, run.preference, n, same, other);
        }
      }
    }
    run.looseness_preference = run.preference;
    made = true;
  }
  if (made || !run.penalties.keeps_contact_terms()) {
    run.penalties.keep_contact_terms(run.looseness_terms);
  }
  return run.penalties.contact_term_mean(run.model, count);
}

double discontiguity(const Run& run, const PhaseMeasures& m) {
  double p_value = m.all;
  for (int p = 0; p < run.phases; ++p) {
    const int expected = run.desired_graphs[p] < 0 ? run.equivalent : run.desired_graphs[p];
    const int found = m.graphs[p];
    if (expected == 1) {
      p_value += m.own[p];
    } else if (expected > 1 && expected < found) {
      p_value += 1.0 - std::exp(0.1 * (1.0 - static_cast<double>(found) / expected));
    }
  }
  return p_value;
}

namespace {

// The knot interval of every integration abscissa, found as the linear regridding finds it
// (a search per column from the first knot); usable only when every abscissa lies within the
// knots' range with its 1 % margin, so that the regridding would never warn.
void plan_regridding(const std::vector<double>& knots, Setting& setting) {
  RegridPlan& plan = setting.plan;
  plan.nodes = setting.nodes;
  plan.knots = knots;
  plan.n = setting.n;
  plan.nfold = setting.nfold;
  plan.interval.assign(static_cast<std::size_t>(resolution_stride) * setting.n, 0);
  const int n_c = static_cast<int>(knots.size());
  plan.usable = n_c >= 2 && setting.nfold >= 1 && setting.nfold <= resolution_stride;
  if (!plan.usable) return;
  const double margin = 0.01 * (knots[n_c - 1] - knots[0]);
  const double low = knots[0] - margin, high = knots[n_c - 1] + margin;
  for (int i = 0; i < setting.n && plan.usable; ++i) {
    int j = 1;
    for (int f = 0; f < setting.nfold; ++f) {
      const std::size_t at = static_cast<std::size_t>(i) * resolution_stride + f;
      const double x = setting.nodes[at];
      if (!(x >= low && x <= high)) {
        plan.usable = false;
        break;
      }
      hunt(knots, x, j);
      j = std::clamp(j, 1, n_c - 1);
      plan.interval[at] = j - 1;
    }
  }
  if (!plan.usable) return;
  plan.weights = setting.weights;
  const std::size_t blocks = (setting.n + 3) / 4, entries = 4 * blocks * setting.nfold;
  plan.block_interval.assign(entries, 0);
  plan.block_offset.assign(entries, 0.0);
  plan.block_step.assign(entries, 1.0);
  plan.block_weight.assign(entries, 0.0);
  for (int i = 0; i < setting.n; ++i) {
    for (int f = 0; f < setting.nfold; ++f) {
      const std::size_t at = static_cast<std::size_t>(i) * resolution_stride + f;
      const std::size_t to = 4 * ((i / 4) * static_cast<std::size_t>(setting.nfold) + f) + i % 4;
      const int a = plan.interval[at];
      plan.block_interval[to] = a;
      plan.block_offset[to] = setting.nodes[at] - knots[a];
      plan.block_step[to] = knots[a + 1] - knots[a];
      plan.block_weight[to] = setting.weights[at];
    }
  }
}

// Whether two lists hold the same values bit for bit (a plan or model made from one is then
// the one the other would give); one block comparison instead of a comparison per value, as
// every trial makes these checks on lists of thousands.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool plan_current(const std::vector<double>& knots, const Setting& setting) {
  const RegridPlan& plan = setting.plan;
  return plan.n == setting.n && plan.nfold == setting.nfold && same_bits(plan.knots, knots) &&
         same_bits(plan.nodes, setting.nodes) &&
         (!plan.usable || same_bits(plan.weights, setting.weights));
}

// aigrid and coldot of one curve by the plan for the blocks of four s points first..last − 1
// of a model of the setting's length: the same interpolation and sums, no search. Four s points
// go side by side, each with its own sum over its abscissae in their order, so that the
// divisions of four points share one vector instruction.
PELMO_VECTOR_CLONES void smear_blocks(const Setting& setting, const std::vector<double>& y,
                                      int first, int last, std::vector<double>& model) {
  using Four = double __attribute__((vector_size(32)));
  const RegridPlan& plan = setting.plan;
  const auto at = [](const double* p, Four& v) { std::memcpy(&v, p, sizeof v); };
  for (int b = first; b < last; ++b) {
    Four sum = {0.0, 0.0, 0.0, 0.0};
    for (int f = 0; f < setting.nfold; ++f) {
      const std::size_t entry = 4 * (static_cast<std::size_t>(b) * setting.nfold + f);
      const int* a = plan.block_interval.data() + entry;
      const Four low = {y[a[0]], y[a[1]], y[a[2]], y[a[3]]};
      const Four high = {y[a[0] + 1], y[a[1] + 1], y[a[2] + 1], y[a[3] + 1]};
      Four offset, step, weight;
      at(plan.block_offset.data() + entry, offset);
      at(plan.block_step.data() + entry, step);
      at(plan.block_weight.data() + entry, weight);
      sum += (low + offset * (high - low) / step) * weight;
    }
    for (int u = 0; u < 4 && 4 * b + u < setting.n; ++u) model[4 * b + u] = sum[u];
  }
}

int smear_block_count(const Setting& setting) { return (setting.n + 3) / 4; }

void smear_planned(const Setting& setting, const std::vector<double>& y,
                   std::vector<double>& model) {
  model.assign(setting.n, 0.0);
  smear_blocks(setting, y, 0, smear_block_count(setting), model);
}

// The plans of the setting brought up to the knots and abscissae.
void update_plan(const Run& run, Setting& setting) {
  if (plan_current(run.knots, setting)) return;
  plan_regridding(run.knots, setting);
  for (Curve& curve : setting.curves) curve.knot_model.clear();  // made with other abscissae
}

// The model of a curve of a setting with no usable plan: aigrid and coldot themselves.
void smear_unplanned(const Run& run, const std::vector<double>& knot_curve, const Setting& setting,
                     Curve& curve) {
  const int n = setting.n;
  std::vector<double> regridded(static_cast<std::size_t>(resolution_stride) * n, 0.0);
  aigrid(static_cast<int>(run.knots.size()), run.knots, knot_curve, setting.nodes, n,
         setting.nfold, regridded);
  curve.model.assign(n, 0.0);
  coldot(n, setting.nfold, regridded, setting.weights, resolution_stride, curve.model);
  curve.knot_model.clear();
}

// Smeared model of every curve of the setting; a curve whose knot curve is the one behind its
// model keeps the model.
void synthesise_setting(const Run& run, const PhaseAmplitudes& amplitudes, Setting& setting) {
  const int n = setting.n;
  update_plan(run, setting);
  for (Curve& curve : setting.curves) {
    std::vector<double> knot_curve = contrast_curve(amplitudes, run.phases, curve.contrast);
    if (setting.plan.usable) {
      if (same_bits(knot_curve, curve.knot_model) && static_cast<int>(curve.model.size()) == n) {
        continue;
      }
      smear_planned(setting, knot_curve, curve.model);
      curve.knot_model = std::move(knot_curve);
      continue;
    }
    smear_unplanned(run, knot_curve, setting, curve);
  }
}

// Whether curve c (of all settings in order) of a trial synthesis needs its model made anew
// from its knot curve.
bool trial_curve_changed(const Run& run, const Curve& curve, std::size_t c) {
  const TrialSynthesis& t = run.synthesis;
  return t.smear_anyway[c] != 0 || !same_bits(t.knot_curve[c], curve.knot_model);
}

// The knot curves of a trial synthesis at the knots first..last − 1 (from 1), of every curve
// (those of a setting with no usable plan are not used); the plans are not read, as they are
// brought up to date meanwhile.
void trial_knot_curves(Run& run, const PhaseAmplitudes& columns, int first, int last) {
  std::size_t c = 0;
  for (const Setting& setting : run.settings) {
    for (const Curve& curve : setting.curves) {
      contrast_curve_at(columns, run.phases, curve.contrast, first, last,
                        run.synthesis.knot_curve[c++]);
    }
  }
}

// The plans of a trial synthesis brought up to the knots and abscissae, and the models of the
// curves with a plan sized (a model of another length is smeared whatever its knot curve).
void plan_trial_smearing(Run& run) {
  TrialSynthesis& t = run.synthesis;
  std::size_t c = 0;
  for (Setting& setting : run.settings) {
    update_plan(run, setting);
    for (Curve& curve : setting.curves) {
      if (setting.plan.usable) {
        t.smear_anyway[c] = static_cast<int>(curve.model.size()) != setting.n;
        curve.model.resize(setting.n);
      }
      ++c;
    }
  }
}

// Part `part` of `parts` of the smearing of a trial synthesis: an equal share of the blocks of
// s points of every changed curve with a plan, taken in order.
void trial_smear_part(Run& run, int part, int parts) {
  long total = 0;
  std::size_t c = 0;
  for (const Setting& setting : run.settings) {
    for (const Curve& curve : setting.curves) {
      if (setting.plan.usable && trial_curve_changed(run, curve, c)) {
        total += smear_block_count(setting);
      }
      ++c;
    }
  }
  const long begin = total * part / parts, end = total * (part + 1) / parts;
  long at = 0;
  c = 0;
  for (Setting& setting : run.settings) {
    for (Curve& curve : setting.curves) {
      const std::size_t index = c++;
      if (!setting.plan.usable || !trial_curve_changed(run, curve, index)) continue;
      const long blocks = smear_block_count(setting);
      const long first = std::max(begin - at, 0L), last = std::min(end - at, blocks);
      if (first < last) {
        smear_blocks(setting, run.synthesis.knot_curve[index], static_cast<int>(first),
                     static_cast<int>(last), curve.model);
      }
      at += blocks;
    }
  }
}

// The models of a trial synthesis taken by evaluate: the changed curves keep their new knot
// curves, and the settings with no usable plan are smeared here.
void finish_trial_synthesis(Run& run, const PhaseAmplitudes& amplitudes) {
  std::size_t c = 0;
  for (Setting& setting : run.settings) {
    for (Curve& curve : setting.curves) {
      const std::size_t index = c++;
      if (!setting.plan.usable) {
        smear_unplanned(run, contrast_curve(amplitudes, run.phases, curve.contrast), setting,
                        curve);
      } else if (trial_curve_changed(run, curve, index)) {
        curve.knot_model.swap(run.synthesis.knot_curve[index]);
      }
    }
  }
  run.synthesis.columns = nullptr;
}

}  // namespace

double model_on_data(const Curve& c, int p, double k) {
  // A curve whose contrasts see only empty phases has the model 0 and the factor 0.
  return k != 0.0 ? c.model[p] / k : 0.0;
}

namespace {

// Σ term(p) over the n points of a curve in point order; the terms are taken first for all
// points, so that their divisions share vector instructions, and then added one by one.
template <class Term>
double sum_in_point_order(int n, std::vector<double>& terms, const Term& term) {
  terms.resize(n);
  for (int p = 0; p < n; ++p) terms[p] = term(p);
  double sum = 0.0;
  for (int p = 0; p < n; ++p) sum += terms[p];
  return sum;
}

// Per-curve factors and S; the discrepancy D.
double scales_and_discrepancy(Run& run, Score& score) {
  thread_local std::vector<double> terms;
  if (!run.individual_fixed) {
    double mean = 0.0;
    for (Setting& setting : run.settings) {
      for (Curve& c : setting.curves) {
        c.k = sum_in_point_order(
                  setting.n, terms,
                  [&c](int p) { return c.intensity[p] * c.model[p] / (c.sigma[p] * c.sigma[p]); }) /
              c.normaliser;
        mean += c.weight * c.k;
      }
    }
    mean /= run.weight_sum;
    if (!run.overall_fixed) {
      run.overall = mean;
    } else {
      const double factor = mean != 0.0 ? run.overall / mean : 1.0;
      for (Setting& setting : run.settings) {
        for (Curve& c : setting.curves) c.k *= factor;
      }
    }
  }
  score.s = run.overall;
  score.k.clear();
  double d = 0.0;
  for (const Setting& setting : run.settings) {
    for (const Curve& c : setting.curves) {
      score.k.push_back(c.k);
      d += c.weight * sum_in_point_order(setting.n, terms, [&c](int p) {
             const double r = (c.intensity[p] - model_on_data(c, p, c.k)) / c.sigma[p];
             return r * r;
           });
    }
  }
  return d / run.weighted_points;
}

}  // namespace

PenaltyTerms penalty_terms(Run& run) {
  PenaltyTerms terms;
  terms.loose = kept_looseness(run, terms.non_solvent);
  terms.measures = kept_measures(run);
  return terms;
}

Score evaluate(Run& run, const PhaseAmplitudes& amplitudes) {
  return evaluate(run, amplitudes, penalty_terms(run));
}

ColumnFollowUp synthesis_follow_up(Run& run, const PhaseAmplitudes& columns) {
  TrialSynthesis& t = run.synthesis;
  const std::size_t knots = run.knots.size();
  std::size_t curves = 0;
  for (const Setting& setting : run.settings) curves += setting.curves.size();
  t.knot_curve.resize(curves);
  for (std::vector<double>& y : t.knot_curve) y.resize(knots);
  t.smear_anyway.assign(curves, 0);
  t.columns = &columns;
  return {[&run, &columns](int first, int last) { trial_knot_curves(run, columns, first, last); },
          [&run](int part, int parts) { trial_smear_part(run, part, parts); },
          [&run] { plan_trial_smearing(run); }};
}

Score evaluate(Run& run, const PhaseAmplitudes& amplitudes, const PenaltyTerms& terms) {
  Score score;
  if (run.synthesis.columns == &amplitudes) {
    finish_trial_synthesis(run, amplitudes);
  } else {
    run.synthesis.columns = nullptr;
    for (Setting& setting : run.settings) synthesise_setting(run, amplitudes, setting);
  }
  score.d = scales_and_discrepancy(run, score);
  score.loose = terms.loose;
  const PhaseMeasures& m = terms.measures;
  score.discontiguity = discontiguity(run, m);
  int counted = 0;
  for (int p = 0; p < run.phases; ++p) {
    if (run.desired_fraction[p] > run.tiny) counted += m.count[p];
  }
  for (int p = 0; p < run.phases; ++p) {
    const double v = run.desired_fraction[p];
    if (v > run.tiny) {
      const float fraction =
          static_cast<float>(m.count[p]) / static_cast<float>(std::max(counted, 1));
      const double r = (fraction - v) / v;
      score.volume += r * r;
    }
    const double rg = run.desired_rg[p];
    if (rg > run.tiny) score.rg += std::pow((m.rg[p] - rg) / rg, 2);
    const auto& c = m.centre[p];
    score.centre += (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  score.centre /= run.phases * run.model.max_radius * run.model.max_radius;
  score.q = run.w_discontiguity * score.discontiguity + run.w_loose * score.loose +
            run.w_volume * score.volume + run.w_rg * score.rg +
            (run.w_peripheral + run.w_centre) * score.centre;
  score.f = score.d + score.q;
  return score;
}

void compute_amplitudes(Run& run, PhaseAmplitudes& amplitudes) {
  run.trial.invalidate();
  std::string symbol = run.symbol;
  run.main_order = damalm(run.model.count, run.phases, run.polar, run.model.phases,
                          run.model.current, run.atom_volume, run.order, run.knots,
                          static_cast<int>(run.knots.size()), run.bessel, amplitudes, symbol);
}

}  // namespace pelmo::phasebead
