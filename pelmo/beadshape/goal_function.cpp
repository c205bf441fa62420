// The goal function of beadshape. The amplitudes are updated incrementally by the annealing;
// the looseness, graphs and peripheral sum come from the contacts and sums kept with the
// states (run.penalties), the anisometry is recomputed over the whole model.
#include "goal_function.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "num/eigen.hpp"                    // for f02rsm1
#include "report.hpp"                       // for to_both, real_to_both
#include "sasdata/dummy_atom_contacts.hpp"  // for nbrcount, damloose, damgra
#include "sys/dialogue.hpp"                 // for askdnum, askinum, askans, askyon
#include "sys/format.hpp"                   // for format_text
#include "sys/strings.hpp"                  // for upcase

namespace pelmo::beadshape {
namespace {

// Scores a dummy-atom model as its misfit R² to the knot intensities plus a weighted sum of
// penalties for looseness, discontiguity, distance from the origin and anisometry.
// set_up_penalties must run first, as it builds the neighbour table and the kept contacts;
// set_up_fit then computes amplitudes, curve weights and the scale factor, and returns the first
// full score. Scoring always takes the penalties from the current states and the misfit from an
// intensity passed in, so the two must describe the same model. The kept sums in BeadRun are
// mutable, so even a const run is updated by scoring.
struct Moments {
  int count = 0;
  std::array<double, 3> centre{};
  double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;  // means of Δa·Δb
};

// Makes two passes over the atoms with code 1: the first finds their centre, the second averages
// the products of the offsets from it. With centre_on_axis only the z coordinate of the centre is
// used, so the x and y offsets are measured from the z axis.
Moments particle_moments(const DummyAtomModel& m, bool centre_on_axis) {
  Moments t;
  for (int i = 0; i < m.count; ++i) {
    if (m.code(i) != 1) continue;
    ++t.count;
    for (int c = 0; c < 3; ++c) t.centre[c] += m.xyz[3 * i + c];
  }
  // Without particle atoms everything stays zero and nothing is divided. Callers must look at
  // count before they use the moments.
  if (t.count == 0) return t;
  for (double& c : t.centre) c /= t.count;
  if (centre_on_axis) t.centre[0] = t.centre[1] = 0.0;
  for (int i = 0; i < m.count; ++i) {
    if (m.code(i) != 1) continue;
    const double x = m.xyz[3 * i] - t.centre[0], y = m.xyz[3 * i + 1] - t.centre[1],
                 z = m.xyz[3 * i + 2] - t.centre[2];
    t.xx += x * x;
    t.yy += y * y;
    t.zz += z * z;
    t.xy += x * y;
    t.xz += x * z;
    t.yz += y * z;
  }
  for (double* v : {&t.xx, &t.yy, &t.zz, &t.xy, &t.xz, &t.yz}) *v /= t.count;
  return t;
}

void absent_phase() {
  to_screen(format_text("(' DAMPAX --W-: Phase No ', I2, ' is not present')", {1}));
}

// Eigenvalues of a symmetric 2 × 2 or 3 × 3 matrix (lower triangle by columns), decreasing.
std::vector<double> eigenvalues(std::vector<double> a, int n) {
  std::vector<double> d(n), e(n);
  int ifail = 0;
  f02rsm1(a, d, e, n, n, ifail);
  return d;
}

// Unlike a trimming version, this keeps blanks and length, so the result may consist of blanks
// only.
std::string upper(std::string_view text) {
  const std::string out = case_converted(text, 1);
  return out;
}

}  // namespace

std::array<double, 3> particle_centre(const DummyAtomModel& model) {
  std::array<double, 3> centre{};
  int count = 0;
  for (int i = 0; i < model.count; ++i) {
    if (model.code(i) != 1) continue;
    ++count;
    for (int c = 0; c < 3; ++c) centre[c] += model.xyz[3 * i + c];
  }
  // Dividing by at least one makes the centre of a model without particle atoms the origin.
  for (double& c : centre) c /= std::max(count, 1);
  return centre;
}

// Compares the three principal moments of inertia about the particle's own centre. The middle one
// decides the type: nearer the largest it counts as non-oblate, nearer the smallest as
// non-prolate. A thin rod with moments 1, 1, 0 gives a shape of 1 and a non-oblateness of 1. A
// flat disc with 2, 1, 1 gives a shape of 1/3 and a non-prolateness of 0.5.
Anisometry damani(const DummyAtomModel& model) {
  const Moments t = particle_moments(model, false);
  Anisometry a;
  if (t.count == 0) {
    absent_phase();
    return a;
  }
  // The inertia tensor per atom. It is symmetric, so listing it by rows or by columns gives the
  // same array.
  std::vector<double> m = {t.yy + t.zz, -t.xy, -t.xz, -t.xy,      t.xx + t.zz,
                           -t.yz,       -t.xz, -t.yz, t.xx + t.yy};
  std::vector<double> l = eigenvalues(m, 3);
  std::sort(l.begin(), l.end(), std::greater<>());
  static const double eps = std::numeric_limits<double>::epsilon();
  const double l1 = l[0], l2 = l[1], l3 = l[2];
  // Nearly equal moments, or the zero moments of a single atom, leave the result at its defaults.
  // This also keeps the divisions below away from a zero sum.
  if (l1 - l3 > 10 * eps && l1 + l3 > 10 * eps) {
    a.shape = (l1 - l3) / (l1 + l3);
    const double d = l2 - (l1 + l3) / 2;
    if (d >= 0) {
      a.non_oblate = 2 * d / (l1 + l3);
    } else {
      a.non_prolate = -3 * d / (l1 + l3);
    }
  }
  return a;
}

// The variant for a particle whose axis is tied to z. It diagonalises only the x-y block of the
// inertia tensor, giving e1 ≥ e2, and takes the moment about z as e3 without sorting it in, so
// that the formulas can tell a long z axis from a short one. The products with z do not enter.
Anisometry damanz(const DummyAtomModel& model, int direction) {
  const Moments t = particle_moments(model, true);
  Anisometry a;
  if (t.count == 0) {
    absent_phase();
    return a;
  }
  std::vector<double> m = {t.yy + t.zz, -t.xy, -t.xy, t.xx + t.zz};
  std::vector<double> l = eigenvalues(m, 2);
  std::sort(l.begin(), l.end(), std::greater<>());
  const double e1 = l[0], e2 = l[1], e3 = t.xx + t.yy;
  if (direction == 1) {
    // A rod along z has e1 = e2 = 1 and e3 = 0, which gives a non-oblateness of 1 and a
    // non-prolateness of 0. A flat disc across z has 1, 1 and 2, which gives 0 and 0.5, the same
    // values as damani.
    a.non_oblate = 2 * std::max(e1 / (e3 + e2) - 0.5, 0.0);
    a.non_prolate = 3 * std::max(0.5 - e2 / (e1 + e3), 0.0);
  } else {
    // Here the long axis is expected across z. A rod along x has e1 = 1, e2 = 0 and e3 = 1, so its
    // non-prolateness is 0 and its non-oblateness 1. The branch takes every direction other than
    // 1.
    a.non_prolate = 3 * std::max(0.5 - std::min(e3, e1) / (std::max(e3, e1) + e2), 0.0);
    a.non_oblate = 2 * std::max(std::max(e2, e3) / (std::min(e2, e3) + e1) - 0.5, 0.0);
  }
  static const double eps = std::numeric_limits<double>::epsilon();
  // Since e1 ≥ e2, these two are the largest and the smallest of all three moments.
  const double big = std::max(e1, e3), small = std::min(e2, e3);
  if (big - small > 10 * eps && big + small > 10 * eps) a.shape = (big - small) / (big + small);
  return a;
}

namespace {

// The peripheral value of Σ r² over `count` particle atoms.
double peripheral_ratio(double sum, int count, double radius) {
  if (count == 0 || radius <= 0) return 0.0;
  // The mean r² relative to the squared radius: two atoms at 3 and 4 Å with a radius of 5 Å give
  // 25/50 = 0.5. Atoms near the origin lower the value.
  return sum / (count * radius * radius);
}

}  // namespace

// Sums over the whole model from r, the first of the three polar values of each atom.
// score_penalties falls back on it when the kept sum cannot be used.
double phaserg2(const DummyAtomModel& model, std::span<const double> polar, double radius) {
  double sum = 0.0;
  int count = 0;
  for (int i = 0; i < model.count; ++i) {
    if (model.code(i) != 1) continue;
    sum += polar[3 * i] * polar[3 * i];
    ++count;
  }
  return peripheral_ratio(sum, count, radius);
}

double penalty_of(const Goal& g, const Score& s) {
  return g.w_dis * s.dis + g.w_los * s.los + g.w_per * s.per + g.w_ani * s.ani;
}

namespace {

// Keeps Σ r² over the particle atoms with the states, from the squared radii of the polar
// coordinates the volume holds now (once for every computation of them).
void keep_squared_radii(const BeadRun& run) {
  const SearchVolume& v = run.volume;
  // Equal stamps mean that the kept squares belong to the present coordinates. While both are
  // still 0, no polar coordinates have been computed, and the loop below must not read them. Code
  // that recomputes polar has to give it a new stamp, or old radii stay in use.
  if (v.polar_stamp == run.kept_polar_stamp) return;
  run.kept_polar_stamp = v.polar_stamp;
  std::vector<double> squares(static_cast<std::size_t>(v.model.count));
  for (int i = 0; i < v.model.count; ++i) squares[i] = v.polar[3 * i] * v.polar[3 * i];
  run.penalties.keep_value_sums(v.model, squares);
}

// Los, Dis, graphs, Per and Ani of the current states. The looseness and Σ r² are sums kept
// exactly (the same for the same states, whatever the moves before); Per is summed over the
// model when the sum cannot be kept.
void score_penalties(const BeadRun& run, Score& s) {
  const DummyAtomModel& m = run.volume.model;
  // The kept contacts are rebuilt only when they do not fit this model; otherwise the score uses
  // them as they stand.
  if (!run.penalties.ready(m)) run.penalties.reset(run.goal.neighbours, m);
  keep_squared_radii(run);
  const DummyAtomPenalties::PhaseMeasures kept = run.penalties.phase_measures(m, 1);
  s.los = kept.looseness;
  s.particles = kept.particles;
  s.graphs = kept.graphs;
  s.dis = kept.fragmentation;
  const SearchVolume& v = run.volume;
  s.per = v.polar_stamp != 0 && run.penalties.keeps_value_sums()
              ? peripheral_ratio(kept.value_sum, kept.members, v.radius)
              : phaserg2(m, v.polar, v.radius);
  s.ani = 0.0;
  if (run.goal.prolate || run.goal.oblate) {
    const Anisometry a = run.goal.direction != 0 ? damanz(m, run.goal.direction) : damani(m);
    // The penalty is the opposite of the wish: a particle expected to be prolate pays for its
    // non-prolateness. If no shape is expected, ani stays 0 and the moments are not computed.
    s.ani = run.goal.prolate ? a.non_prolate : a.non_oblate;
  }
}

// κ and R² of the model intensity M against the knots.
void score_fit(const BeadRun& run, const std::vector<double>& model_intensity, double eps_log,
               Score& s) {
  const Goal& g = run.goal;
  const std::vector<double>& target = run.curve.intensity;
  const std::size_t k_count = target.size();
  if (!g.kappa_fixed) {
    double top = 0.0, bottom = 0.0;
    for (std::size_t k = 0; k < k_count; ++k) {
      // The weight is squared because the residual below is multiplied by it before being squared.
      // The scale is then the least-squares one: intensities (1, 2) against (2, 4) with unit
      // weights give 10/5 = 2.
      const double w2 = g.weights[k] * g.weights[k];
      top += w2 * model_intensity[k] * target[k];
      bottom += w2 * model_intensity[k] * model_intensity[k];
    }
    // A model intensity of zero at all weighted knots gives no scale, so the last stored one is
    // used.
    s.kappa = bottom > 0 ? top / bottom : g.kappa;
  } else {
    s.kappa = g.kappa;
  }
  double sum = 0.0;
  if (g.weight_mode == 2) {
    for (std::size_t k = 0; k < k_count; ++k) {
      const double d =
          std::log((std::fabs(model_intensity[k]) + eps_log) * s.kappa) - g.log_intensity[k];
      sum += d * d;
    }
    s.r2 = sum / g.d_log;
  } else {
    for (std::size_t k = 0; k < k_count; ++k) {
      const double d = (s.kappa * model_intensity[k] - target[k]) * g.weights[k];
      sum += d * d;
    }
    // Dividing by the weighted square sum of the target makes R² independent of the scale of the
    // file. A model intensity of zero would give exactly 1.
    s.r2 = sum / g.d_lin;
  }
}

void curve_weights(BeadRun& run) {
  Goal& g = run.goal;
  const std::vector<double>& s = run.curve.knots;
  const std::vector<double>& in = run.curve.intensity;
  const std::size_t n = s.size();
  g.weights.assign(n, 0.0);
  if (g.weight_mode == 1) {
    std::size_t top = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // The first pass stores I·s² in the weights only to find its peak. The second pass
      // overwrites them, so the peak value has to be copied before it starts.
      g.weights[k] = in[k] * s[k] * s[k];
      if (g.weights[k] > g.weights[top]) top = k;
    }
    const double w_top = g.weights[top];
    for (std::size_t k = 0; k < n; ++k) {
      // Up to the peak the weight is the mean of s² and the value that would lift I·W to the peak
      // height. At the peak both are equal, so the weight joins s² without a jump. With a peak
      // value of 0.5 and I = 100 at s = 0, the weight is 0.0025, where plain s² would ignore that
      // knot.
      g.weights[k] = k <= top ? 0.5 * (w_top / in[k] + s[k] * s[k]) : s[k] * s[k];
    }
    to_both(" *** Porod weight with emphasis at low s ***");
  } else if (g.weight_mode == 2) {
    bool warned = false;
    g.log_intensity.assign(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      // Zero and negative intensities have no logarithm, so they are raised to sqrt_tiny. The
      // warning appears once, however many knots are affected.
      const double floor = std::max(in[k], run.sqrt_tiny);
      if (in[k] < run.sqrt_tiny && !warned) {
        to_both(" ** WARNING: non-positive intensity at the knots taken as the smallest number");
        warned = true;
      }
      g.weights[k] = 1.0 / floor;
      g.log_intensity[k] = std::log(floor);
    }
    to_both(" *** Minimization in logarithmic scale ***");
  } else {
    // The first knot lies at s = 0, so its weight is 0 and it has no say in the fit.
    for (std::size_t k = 0; k < n; ++k) g.weights[k] = s[k] * s[k];
    to_both(" ***     Fitting of Porod curves     ***");
  }
  g.d_lin = 0.0;
  g.d_log = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    // The normalisers depend only on the target and its weights, so one computation serves every
    // later score. They must be renewed whenever either changes.
    g.d_lin += std::pow(in[k] * g.weights[k], 2);
    if (g.weight_mode == 2) g.d_log += g.log_intensity[k] * g.log_intensity[k];
  }
}

double expert_real(const BeadRun& run, std::string_view question, double value) {
  // Only an expert can change the value. Other modes just see it on the screen, so callers log the
  // returned value themselves.
  if (run.settings.mode->expert) {
    askdnum(question, value);
  } else {
    real_to_screen(question, value);
  }
  return value;
}

}  // namespace

void compute_amplitudes(BeadRun& run) {
  SearchVolume& v = run.volume;
  double largest = 0.0;
  for (int i = 0; i < v.model.count; ++i) largest = std::max(largest, v.polar[3 * i]);
  const double reach = 2.0 * largest * run.curve.knots.back();
  // The Bessel table is reused while it covers the order and the largest argument. For a farthest
  // atom at 50 Å and a last knot of 0.3 1/Å it must reach 30.
  if (run.goal.bessel.lmax < run.curve.order ||
      reach > run.goal.bessel.h * (bessel_table_points - 1)) {
    // Takes at least the radius of the search volume, so the table is not made too short when the
    // atoms lie closer to the origin.
    const double diameter = 2.0 * std::max(largest, v.rmax);
    numaux2(diameter, run.curve.knots.data(), static_cast<int>(run.curve.knots.size()),
            run.curve.order, run.goal.bessel);
  }
  // damalm gets a copy, so the volume's own symbol stays as it is whatever happens to the
  // argument.
  std::string symbol = v.working;
  run.goal.main_order =
      damalm(v.model.count, 1, v.polar, v.model.phases, v.model.current, run.goal.volume,
             run.curve.order, run.curve.knots, static_cast<int>(run.curve.knots.size()),
             run.goal.bessel, run.amplitudes, symbol);
}

void set_up_penalties(BeadRun& run) {
  Goal& g = run.goal;
  const DummyAtomModel& m = run.volume.model;
  const bool expert = run.settings.mode->expert;
  // In a close packing of spheres of radius r, touching neighbours lie at 2r and the next shell at
  // about 2.828r. The factor 2.82 stays just below that shell: for r = 2 Å the radius is 5.64 Å
  // and the next shell lies at 5.66 Å.
  g.contact_radius = static_cast<double>(2.82f) * m.packing_radius;
  if (expert) askdnum("Radius of 1st coordination sphere", g.contact_radius);
  real_to_both("Radius of 1st coordination sphere", g.contact_radius);
  nbrcount(m.count, m.xyz, g.contact_radius, g.neighbours);
  // Must follow nbrcount, because the kept contacts are built from the neighbour table.
  run.penalties.reset(g.neighbours, m);
  int least = 20, most = 0;
  for (int c : g.neighbours.count) {
    least = std::min(least, c);
    most = std::max(most, c);
  }
  int_to_both("Minimum number of contacts", least);
  int_to_both("Maximum number of contacts", most);
  const float per_atom = 10.0f / static_cast<float>(m.count);
  // Rounds 10/N to a multiple of 0.001 plus one more step: 2000 atoms give 0.006. The added 1.5
  // before truncation keeps the weight at 0.001 or above even for 40000 atoms, so looseness is not
  // switched off in a large model.
  g.w_los = static_cast<double>(
      static_cast<float>(static_cast<int>(per_atom * 999.999952502551 + 1.5)) * 0.001f);
  g.w_los = expert_real(run, "Looseness penalty weight", g.w_los);
  real_to_log("Looseness penalty weight", g.w_los);
  Score s;
  score_penalties(run, s);
  int_to_both("No of non-solvent atoms", s.particles);
  real_to_both("Initial DAM looseness ", s.los);
  // The default is the looseness weight as finally chosen, so an expert's answer above carries
  // over to this question.
  g.w_dis = expert_real(run, "Disconnectivity penalty weight", g.w_los);
  real_to_log("Disconnectivity penalty weight", g.w_dis);
  int_to_both("Initial DAM # of graphs", s.graphs);
  real_to_both("Discontiguity   value", s.dis);
  const std::array<double, 3> centre = particle_centre(m);
  to_both(format_text("( A, 3F9.4 )",
                      {" Center of the initial DAM: ", centre[0], centre[1], centre[2]}));
  g.w_per = expert_real(run, "Peripheral penalty weight", 0.3);
  real_to_log("Peripheral penalty weight", g.w_per);
  real_to_both("Peripheral penalty value", s.per);
}

Score set_up_fit(BeadRun& run) {
  Goal& g = run.goal;
  const bool expert = run.settings.mode->expert;
  // Computed from the present states and needed by the first score_fit below.
  compute_amplitudes(run);
  if (g.prolate || g.oblate) {
    g.w_ani = expert_real(run, "Anisometry penalty weight", 0.1);
    real_to_log("Anisometry penalty weight", g.w_ani);
    // The direction is asked for only under P2. Under other symmetries it keeps its earlier value,
    // 0 by default, which selects damani.
    if (run.volume.working == "P2  ") {
      to_screen(" Expected  direction of anisometry: ");
      std::string answer = run.settings.direction;
      if (run.settings.dialogue) {
        answer = std::string(8, ' ');
        askans("a<L>ong Z, a<C>ross Z, or <U>nknown", "Unknown", answer);
      }
      // The two added blanks make word[1] readable even for an empty answer. L or C may stand
      // first or second, so "L" and "along" both give 1, "C" and "across" give 2, and "unknown"
      // gives 0.
      const std::string word = upper(answer) + "  ";
      g.direction = (word[0] == 'L' || word[1] == 'L')   ? 1
                    : (word[0] == 'C' || word[1] == 'C') ? 2
                                                         : 0;
      g.direction_word = g.direction == 1 ? "Along" : g.direction == 2 ? "Across" : "Unknown";
      text_to_log("Expected direction of anisometry", g.direction_word);
    }
  } else {
    // Without an expected shape the weight is cleared as well, so the default of 0.1 does not
    // remain in the goal.
    g.w_ani = 0.0;
  }
  const DummyAtomModel& m = run.volume.model;
  const Anisometry a = g.direction != 0 ? damanz(m, g.direction) : damani(m);
  real_to_screen("Initial DAM shape anisometry", a.shape);
  real_to_screen("Initial DAM non-prolateness ", a.non_prolate);
  real_to_screen("Initial DAM non-oblateness  ", a.non_oblate);
  g.weight_mode = 1;
  if (expert) {
    askinum("Weight: 0=s^2, 1=Emphas.s->0, 2=Log", g.weight_mode);
  } else {
    int_to_screen("Weight: 0=s^2, 1=Emphas.s->0, 2=Log", g.weight_mode);
  }
  int_to_log("Weight: 0=s^2, 1=Emphas.s->0, 2=Log", g.weight_mode);
  curve_weights(run);
  // The scale must be free for this first fit, so that its least-squares value can serve as the
  // default of the question below. Nothing else of this score is kept.
  g.kappa_fixed = false;
  Score s;
  score_fit(run, run.amplitudes.intensity[0], run.sqrt_tiny, s);
  g.kappa = expert_real(run, "Initial scale factor", s.kappa);
  real_to_log("Initial scale factor", g.kappa);
  char fixed = 'N';
  if (expert) askyon("Fix the scale factor ", "N", fixed);
  g.kappa_fixed = fixed == 'Y';
  text_to_log("Scale factor fixed (Y=Yes, N=No) ", std::string(1, fixed));
  // Scores again with the final scale settings and now with the penalties; this is the score
  // returned to the annealing.
  s = evaluate(run, run.amplitudes, run.sqrt_tiny);
  // A free scale is stored as the fallback for models that give none of their own; a fixed one
  // must stay as chosen.
  if (!g.kappa_fixed) g.kappa = s.kappa;
  real_to_both("Initial R^2 factor ", s.r2);
  real_to_both("Initial R   factor ", std::sqrt(s.r2));
  real_to_both("Initial penalty ", penalty_of(g, s));
  real_to_both("Initial fVal ", s.f);
  return s;
}

Score evaluate(const BeadRun& run, const PhaseAmplitudes& amplitudes, double eps_log) {
  return evaluate_intensity(run, amplitudes.intensity[0], eps_log);
}

Score evaluate_intensity(const BeadRun& run, const std::vector<double>& model_intensity,
                         double eps_log) {
  return evaluate_with_penalties(run, penalty_score(run), model_intensity, eps_log);
}

// Fills only the penalty part; r2, kappa and f keep their defaults until evaluate_with_penalties
// completes the score.
Score penalty_score(const BeadRun& run) {
  Score s;
  score_penalties(run, s);
  return s;
}

// Takes the score by value, adds the fit to the penalties already in it and returns the copy,
// leaving the caller's unchanged. The penalties must belong to the same states as the intensity.
Score evaluate_with_penalties(const BeadRun& run, Score s,
                              const std::vector<double>& model_intensity, double eps_log) {
  if (s.particles == 0) {
    // No particle atom: no scale and no peripheral value; the worst score keeps such a
    // model from ever being accepted.
    s.kappa = run.goal.kappa;
    s.r2 = std::numeric_limits<double>::max();
    s.f = std::numeric_limits<double>::max();
    return s;
  }
  score_fit(run, model_intensity, eps_log, s);
  // With an R² of 0.01 and weighted penalties of 0.02 the goal is 0.03; lower is better.
  s.f = s.r2 + penalty_of(run.goal, s);
  return s;
}

}  // namespace pelmo::beadshape
