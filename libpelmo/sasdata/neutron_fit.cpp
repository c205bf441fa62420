// Neutron fit with resolution smearing. The six partial terms are smeared once per model; each
// trial then only recombines them at the measured points. The scale and background of a trial
// minimise a two-unknown quadratic on a box: we solve it in closed form from its normal sums
// (the free minimum when it lies in the box, else the best of the four edges with the other
// unknown clamped to its bounds), which is the exact minimiser of the convex problem that a
// bounded least-squares routine would iterate to, without allocation and without a pass over
// the rows per iteration.
#include "sasdata/neutron_fit.hpp"

#include <algorithm>
#include <cmath>

#include "num/sorting.hpp"                // for locate
#include "sasdata/curve_conditioning.hpp"  // for regrid
#include "sasdata/curve_rebinning.hpp"    // for aigrid, smear, angular_unit_factor
#include "sasdata/guinier_porod.hpp"      // for estrg
#include "sasdata/resolution.hpp"         // for resol
#include "sys/failure.hpp"                // for fail
#include "sys/format.hpp"                 // for write_formatted, format_text
#include "sys/units.hpp"                  // for write_line, console_output_unit

namespace pelmo {

namespace {

// Turns a model's partial terms and a measured curve into fitted solvent parameters, a scaled
// model curve and the lines that report them. The resolution grid comes first and is cut to the
// range of the model, because smearing reads the model at the grid's nodes. The smeared terms then
// serve both the search and the final evaluation. NeutronFitState carries the limits into the
// search and the best values out of it, and the evaluation reads those values, so it must run
// after the search or after they have been entered.
constexpr int grid_points = neutron_resolution_points;
constexpr int ld = neutron_resolution_nodes;

// The normal sums of min Σ (y_i − c·m_i − b·t_i)² over the weighted rows.
struct NormalSums {
  // The rows come in already multiplied by 1/σ, so these six sums hold all that the objective
  // needs, and a trial pair (c, b) costs no pass over the points.
  double mm = 0, mt = 0, tt = 0, my = 0, ty = 0, yy = 0;
  double objective(double c, double b) const {
    return yy - 2 * c * my - 2 * b * ty + c * c * mm + 2 * c * b * mt + b * b * tt;
  }
};

// The bounds are inclusive, and each minimum must not exceed its maximum, since std::clamp
// requires that order.
struct Box {
  double c_min, c_max, b_min, b_max;
};

// The minimiser (c, b) of the sums' quadratic within the box.
void solve_in_box(const NormalSums& q, const Box& box, double& c, double& b) {
  const double det = q.mm * q.tt - q.mt * q.mt;
  // The test is relative to mm·tt, so it does not depend on the scale of the data. Nearly parallel
  // columns make det tiny and the free solution unstable; a zero column, such as a zero tail,
  // makes it 0. Both cases go on to the edges.
  if (det > 1e-12 * q.mm * q.tt && det > 0) {
    const double cf = (q.my * q.tt - q.ty * q.mt) / det;
    const double bf = (q.ty * q.mm - q.my * q.mt) / det;
    if (cf >= box.c_min && cf <= box.c_max && bf >= box.b_min && bf <= box.b_max) {
      c = cf;
      b = bf;
      return;
    }
  }
  double best = 0;
  bool first = true;
  auto consider = [&](double cc, double bb) {
    const double value = q.objective(cc, bb);
    // The first candidate is taken whatever its value, so c and b are set on every path; on a tie
    // the earlier candidate stays.
    if (first || value < best) {
      best = value;
      c = cc;
      b = bb;
      first = false;
    }
  };
  for (double bb : {box.b_min, box.b_max}) {
    // With b held at a bound the objective is a parabola in c, so clamping its vertex gives the
    // best point of that edge, corners included. For my = 10, mt = 2, mm = 4 and b = 0.5 the
    // vertex is (10 − 1)/4 = 2.25. When mm is 0, c has no influence and its lower bound serves.
    const double cc = q.mm > 0 ? (q.my - bb * q.mt) / q.mm : box.c_min;
    consider(std::clamp(cc, box.c_min, box.c_max), bb);
  }
  for (double cc : {box.c_min, box.c_max}) {
    const double bb = q.tt > 0 ? (q.ty - cc * q.mt) / q.tt : box.b_min;
    consider(cc, std::clamp(bb, box.b_min, box.b_max));
  }
}

// g_i = ρs·(V_ex/N)·exp(−V_at^0.6666666·s_i²/4π) with V_at = 4π/3·r0³.
void excluded_factor(std::span<const double> s, int n, double solvent_density, double volume,
                     int atom_count, double radius, std::vector<double>& g) {
  const double atomic_volume = 4.1887902047863905 * radius * radius * radius;
  const double e = -std::pow(atomic_volume, static_cast<double>(0.6666666f)) * 0.07957747154594767;
  // This is the value at s = 0; the exponent is negative, so the factor falls from here as s
  // grows. The atom count must not be zero.
  const double scale = solvent_density * (volume / atom_count);
  for (int i = 0; i < n; ++i) g[i] = scale * std::exp(e * s[i] * s[i]);
}

// The smeared composition M_i at point i.
double smeared_term(const PartialIntensities& p, int i, double g, double d) {
  // Follows the same composition as compose_neutron_intensity, with the powers of 0.01 grouped
  // differently. The factor g is taken at the measured s and multiplied in after the smearing,
  // which is what lets a trial change it without smearing again.
  return p.atoms[i] - 0.01 * g * p.atoms_excluded[i] - 0.0001 * d * g * p.excluded_border[i] +
         0.01 * (0.01 * (g * g * p.excluded[i] + d * d * p.border[i]) + d * p.atoms_border[i]);
}

// One term on the model grid, smeared at every resolution-grid point and carried onto the
// measured points: the value at t_1 for the first, linear interpolation for the others.
std::vector<double> smear_term(std::span<const double> term, std::span<const double> model_s,
                               const ResolutionGrid& grid, std::span<const double> data_s) {
  const int n_model = static_cast<int>(model_s.size());
  // Sized for the full 20 rows per grid point even when nfold is smaller, since the column stride
  // stays fixed.
  std::vector<double> values(grid.nodes.size());
  aigrid(n_model, model_s, term, grid.nodes, grid_points, grid.nfold, values);
  std::vector<double> on_grid(grid_points);
  smear(grid_points, grid.nfold, values, grid.weights, on_grid);
  const int n = static_cast<int>(data_s.size());
  std::vector<double> out(n);
  if (n == 0) return out;
  // The first measured point takes the grid's first value without interpolation, which presumes
  // that the grid starts at that point.
  out[0] = on_grid[0];
  if (n > 1) {
    regrid(grid_points, grid.t, on_grid, n - 1, data_s.subspan(1), std::span(out).subspan(1));
  }
  return out;
}

void both(int log_unit, std::string_view screen, std::string_view log) {
  write_line(console_output_unit, screen);
  write_line(log_unit, log);
}

}  // namespace

ResolutionGrid build_resolution_grid(int unit, double s1, double t_max,
                                     const std::string& resolution_file) {
  ResolutionGrid grid;
  grid.t.resize(grid_points);
  // Dividing by 255 rather than 256 puts the last point on t_max.
  for (int k = 0; k < grid_points; ++k) grid.t[k] = s1 + k * (t_max - s1) / (grid_points - 1);
  grid.nodes.assign(grid_points * ld, 0.0);
  grid.weights.assign(grid_points * ld, 0.0);
  // Starts at the row capacity of the arrays; after resol it holds the number of nodes in use,
  // which later loops and node lookups rely on.
  grid.nfold = ld;
  resol(unit, grid.t, grid_points, resolution_file, 1, grid.nfold, grid_points, ld, grid.nodes,
        grid.weights);
  return grid;
}

ResolutionGrid fit_grid_to_model(int unit, int log_unit, ResolutionGrid grid, double s_model_max,
                                 const std::string& resolution_file) {
  // The last node of the last grid point stands for the farthest s that the smearing will read
  // from the model.
  const double highest = grid.node(grid.nfold - 1, grid_points - 1) + 1e-6;
  if (highest <= s_model_max) return grid;
  both(log_unit, smax_warning_screen, smax_warning_log);
  both(log_unit, smax_warning_range, smax_warning_range);
  for (int u : {console_output_unit, log_unit}) {
    write_formatted(u, "(A,G14.6)", {smax_warning_entire, highest});
  }
  both(log_unit, smax_warning_reduced, smax_warning_reduced);
  // Here k counts from 1, hence the k − 1 in the lookups, and ends at 0 if no point fits. The
  // margin of 2e-6 covers the 1e-6 added to t_max below and the 1e-6 in the range test above, so a
  // grid of single nodes cut here would pass that test.
  int k = grid_points;
  while (k >= 1 && !(grid.node(grid.nfold - 1, k - 1) + 2e-6 < s_model_max)) --k;
  if (k < 2) fail("STOP ", s_limits_fatal);  // the message follows the word STOP
  const double t_max = grid.node(0, k - 1) + 1e-6;
  // With one node per point no file is needed: each point becomes its own node with weight 1, and
  // resol does not run again.
  if (grid.nfold <= 1) {
    ResolutionGrid point;
    point.t.resize(grid_points);
    point.nodes.assign(grid_points * ld, 0.0);
    point.weights.assign(grid_points * ld, 0.0);
    for (int j = 0; j < grid_points; ++j) {
      point.t[j] = grid.t[0] + j * (t_max - grid.t[0]) / (grid_points - 1);
      point.nodes[j * ld] = point.t[j];
      point.weights[j * ld] = 1.0;
    }
    return point;
  }
  return build_resolution_grid(unit, grid.t[0], t_max, resolution_file);
}

PartialIntensities smear_partial_terms(const PartialIntensities& p,
                                       std::span<const double> model_s, const ResolutionGrid& grid,
                                       std::span<const double> data_s) {
  // Smearing is linear, so the terms can be smeared one by one and combined later with any g and
  // shell contrast.
  PartialIntensities out;
  out.atoms = smear_term(p.atoms, model_s, grid, data_s);
  out.excluded = smear_term(p.excluded, model_s, grid, data_s);
  out.border = smear_term(p.border, model_s, grid, data_s);
  out.atoms_excluded = smear_term(p.atoms_excluded, model_s, grid, data_s);
  out.atoms_border = smear_term(p.atoms_border, model_s, grid, data_s);
  out.excluded_border = smear_term(p.excluded_border, model_s, grid, data_s);
  return out;
}

double neutron_unit_factor(int code) {
  // The X-ray fit's factors but for code 4, which is 0.2π to full precision here.
  return code == 4 ? 0.6283185307179586 : angular_unit_factor(code);
}

double neutron_tail_intensity(std::span<const double> intensity, int n) {
  // For 100 points this takes 10, for 30 points 5, as the floor of 5.01 applies, and for 3 points
  // all 3. With no points the result is 0.
  const int k = std::min(n, static_cast<int>(std::max(0.1 * n, 5.01)));
  double sum = 0;
  for (int i = n - k; i < n; ++i) sum += intensity[i];
  return k > 0 ? sum / k : 0.0;
}

NeutronFitState initial_neutron_fit_state(double displaced_volume, double solvent_density,
                                          double last_s) {
  NeutronFitState state;
  state.volume = {static_cast<double>(0.925f) * displaced_volume,
                  static_cast<double>(1.075f) * displaced_volume, 31};
  state.radius = {1.4, 1.8, 21};
  // Ordering the limits through min and max keeps the range ascending for a negative solvent
  // density: 6.404 gives 0 to about 1.345, while −0.562 gives about −0.118 to 0.
  state.contrast = {std::min(0.0, 0.21 * solvent_density), std::max(0.0, 0.21 * solvent_density),
                    31};
  state.s_fit_max = last_s;
  return state;
}

int neutron_fit_points(const NeutronFitData& data, NeutronFitState& state) {
  const int n = static_cast<int>(data.s.size());
  // Relies on s in ascending order, so that the last value is the largest and the points in use
  // form a leading block.
  if (n > 0 && data.s[n - 1] > state.s_fit_max) {
    int m = 0;
    locate(data.s, state.s_fit_max, m);
    return m;
  }
  if (n > 0) state.s_fit_max = data.s[n - 1];
  return n;
}

void search_neutron_parameters(const NeutronFitModel& model, const NeutronFitData& data,
                               NeutronFitState& state) {
  const int m = neutron_fit_points(data, state);
  std::vector<double> w(m), w2(m), g(m), column(m);
  // The sums without a model term do not change between trials, so they are gathered once and
  // copied into each trial's sums.
  NormalSums fixed;
  for (int i = 0; i < m; ++i) {
    w[i] = 1.0 / std::max(data.sigma[i], 1e-30);
    w2[i] = 1.0 / std::max(data.sigma[i] * data.sigma[i], 1e-30);
    const double t = data.tail * w[i], y = data.intensity[i] * w[i];
    fixed.tt += t * t;
    fixed.ty += t * y;
    fixed.yy += y * y;
  }
  // The lower bound keeps the scale positive during the search. The background is a multiple of
  // the tail intensity, not an absolute level.
  const Box box{1e-20, 1e20, state.background_min, state.background_max};
  const PartialIntensities& p = model.smeared;
  // Resetting the criterion makes a repeated search start afresh instead of competing with the
  // previous pass.
  state.criterion = 1e20;
  for (int l = 0; l < state.volume.steps; ++l) {
    const double volume = state.volume.value(l);
    for (int k = 0; k < state.radius.steps; ++k) {
      const double radius = state.radius.value(k);
      // The factor depends on volume and radius only, so it stays outside the contrast loop.
      excluded_factor(data.s, m, model.solvent_density, volume, model.atom_count, radius, g);
      for (int n = 0; n < state.contrast.steps; ++n) {
        const double d = state.contrast.value(n);
        NormalSums q = fixed;
        for (int i = 0; i < m; ++i) {
          const double mw = smeared_term(p, i, g[i], d) * w[i];
          q.mm += mw * mw;
          q.mt += mw * data.tail * w[i];
          q.my += mw * data.intensity[i] * w[i];
        }
        double c = 0, b = 0;
        solve_in_box(q, box, c, b);
        // w2 equals w² up to the floors, so the weighted sums give Q·m directly.
        const double criterion = std::max(q.objective(c, b), 0.0) / m;
        // With no points in use the criterion is 0/0, the comparison is false and the earlier best
        // values remain. The scale c is not stored, because evaluate_neutron_fit determines its
        // own.
        if (criterion < state.criterion) {
          state.criterion = criterion;
          state.best_volume = volume;
          state.best_radius = radius;
          state.best_contrast = d;
          state.best_background = b;
        }
      }
    }
  }
}

NeutronFitResult evaluate_neutron_fit(const NeutronFitModel& model, const NeutronFitData& data,
                                      const NeutronFitState& state, int m, int guinier_points) {
  const int n = static_cast<int>(data.s.size());
  NeutronFitResult r;
  std::vector<double> g(n), smeared(n);
  excluded_factor(data.s, n, model.solvent_density, state.best_volume, model.atom_count,
                  state.best_radius, g);
  r.data.resize(n);
  for (int i = 0; i < n; ++i) {
    // The background is taken off the data here, while the search adds it to the model; the
    // residuals are the same, and the scale is then the only unknown left.
    r.data[i] = data.intensity[i] - state.best_background * data.tail;
    smeared[i] = smeared_term(model.smeared, i, g[i], state.best_contrast);
  }
  double md = 0, mm = 0;
  for (int i = 0; i < m; ++i) {
    const double w2 = 1.0 / std::max(data.sigma[i] * data.sigma[i], 1e-30);
    md += w2 * smeared[i] * r.data[i];
    mm += w2 * smeared[i] * smeared[i];
  }
  // This is the weighted least-squares scale: one point of weight 1 with model 2 and data 6 gives
  // 12/4 = 3. The floor prevents a division by zero for a vanishing model.
  r.scale = md / std::max(mm, static_cast<double>(1e-20f));
  int points = guinier_points;
  double rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = -1;
  // The model curve has no errors of its own, so zeros are passed; the vector keeps one element
  // even when m is 0.
  const std::vector<double> zero(std::max(m, 1), 0.0);
  estrg(m, data.s, smeared, zero, points, guinier_globular, r.rg_theory, rg_sigma, i0, i0_sigma,
        probability);
  r.theory_ok = probability > 0;
  r.model.resize(n);
  double chi2 = 0;
  for (int i = 0; i < n; ++i) r.model[i] = r.scale * smeared[i];
  // Only the first m points count towards χ, although the curves cover all n. m must not exceed n
  // and should be the count from neutron_fit_points, so that χ refers to the range searched.
  for (int i = 0; i < m; ++i) {
    const double w2 = 1.0 / std::max(data.sigma[i] * data.sigma[i], 1e-30);
    chi2 += w2 * (r.data[i] - r.model[i]) * (r.data[i] - r.model[i]);
  }
  r.chi = m > 0 ? std::sqrt(chi2 / m) : 0.0;
  return r;
}

NeutronGuinier neutron_guinier_of_data(const NeutronFitData& data, double atomic_rg) {
  const int n = static_cast<int>(data.s.size());
  int k = 0;
  // For an atomic Rg of 15 Å the limit is s = 0.1. The radius must not be zero.
  locate(data.s, 1.5 / atomic_rg, k);
  NeutronGuinier r;
  int points = 0;
  double i0 = 0, i0_error = 0, probability = -1;
  estrg(n, data.s, data.intensity, data.sigma, points, guinier_globular, r.rg, r.rg_error, i0,
        i0_error, probability);
  // The second run overwrites the radius, its error and the probability of the first, so the
  // result describes one run only.
  if (points < k) {
    points = k;
    estrg(n, data.s, data.intensity, data.sigma, points, guinier_globular, r.rg, r.rg_error, i0,
          i0_error, probability);
  }
  r.points = points;
  r.ok = probability > 0;
  return r;
}

int points_within_grid(std::span<const double> s, const ResolutionGrid& grid) {
  int k = 0;
  locate(s, grid.t.back(), k);
  return k;
}

void write_neutron_fit_log(int log_unit, const NeutronFitState& st, double chi, double hydra,
                           double tail) {
  // The values must follow the order of the format's fields: contrast, radius and volume limits
  // first, then Semax and the best values.
  write_formatted(log_unit, "( 2F6.3,' ',2F5.2,2F8.0,F6.3,'|',F6.3,F6.3,F8.0,F6.3,F6.3 )",
                  {st.contrast.min, st.contrast.max, st.radius.min, st.radius.max, st.volume.min,
                   st.volume.max, st.s_fit_max, st.best_contrast, st.best_radius, st.best_volume,
                   chi, hydra});
  // The background is shown twice, as a fraction of the tail and, multiplied by it, in the units
  // of the data.
  write_formatted(log_unit,
                  "( '  -- RelBCK limits:', 2F6.3,                                     "
                  "'; BCK0 (rel/abs) : ', F6.3,' /', E11.3)",
                  {st.background_min, st.background_max, st.best_background,
                   st.best_background * tail});
}

std::string neutron_fit_title(const std::string& name_element, const NeutronFitState& st,
                              double rg_exp, double rg_theory, double chi) {
  // The A8 field then shows eight of these ten characters: "model12" becomes "model12.pd" and
  // prints as "model12.".
  const std::string name = (name_element + ".pdb").substr(0, 10);
  std::string title = format_text(
      "( A8, '  Dro:', F6.3,' Bck:', F4.2, '  RgE:',F5.2,          '  RgT:',F5.2,'  Vol:',F7.0,"
      " '  Chi:',F6.3)",
      {name, st.best_contrast, st.best_background, rg_exp, rg_theory, st.best_volume, chi});
  // The fields above add up to 76 characters, so this pads with blanks; a longer title would be
  // cut.
  title.resize(80, ' ');
  return title;
}

double neutron_hydration(double solvent_density, double shell_contrast, double shell_volume,
                         double mass) {
  // The solvent density passes through zero at a D2O fraction of about 0.08, where the ratio below
  // would blow up.
  if (std::fabs(solvent_density) <= 0.01) return 0.0;
  // For a shell contrast of a tenth of the solvent density the two densities contribute a ratio of
  // 1.1. The mass must not be zero.
  return 0.1 * (solvent_density + shell_contrast) * shell_volume /
         (solvent_density * 0.1660302240192616 * mass);
}

}  // namespace pelmo
