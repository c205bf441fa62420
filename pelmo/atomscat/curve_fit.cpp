// Grid search of the model fit. Each trial composes the intensity over the model points that
// span the fit range, carries log10 of it onto the working s values by a cubic spline clamped
// to the end slopes of the end quadratics (as respline does), and fits scale and background by
// bounded linear least squares; the criterion is the weighted mean squared residual. The
// trials allocate nothing: the spline knots, positions and work arrays are set up per pass.
#include "curve_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "atomscat.hpp"                    // for dummy_residue_volume
#include "num/bounded_least_squares.hpp"  // for f04bvlls
#include "num/interpolation.hpp"          // for spline
#include "sasdata/guinier_porod.hpp"      // for estrg

namespace pelmo::atomscat {

namespace {

// Number of entries of an ascending table at or below x.
int count_at_or_below(std::span<const double> table, double x) {
  return static_cast<int>(std::upper_bound(table.begin(), table.end(), x) - table.begin());
}

// Slope at `at` of the quadratic through three points.
double quadratic_slope(const double* x, const double* y, double at) {
  const double d0 = (at - x[1]) + (at - x[2]), d1 = (at - x[0]) + (at - x[2]);
  const double d2 = (at - x[0]) + (at - x[1]);
  return y[0] * d0 / ((x[0] - x[1]) * (x[0] - x[2])) + y[1] * d1 / ((x[1] - x[0]) * (x[1] - x[2])) +
         y[2] * d2 / ((x[2] - x[0]) * (x[2] - x[1]));
}

// The scale c ≥ 1e-20 (and the background b within its bounds when the tail column is used)
// of min Σ (y_i − c·m_i − b·t_i)² over n rows, all columns already weighted.
class ScaleFit {
 public:
  explicit ScaleFit(int rows)
      : rows_(rows), a_(2 * std::max(rows, 1)), act_(std::max(rows, 1) * 4), zz_(std::max(rows, 1)) {}
  void solve(std::span<const double> m, std::span<const double> t, std::span<const double> y,
             bool with_background, double b_min, double b_max, double& c, double& b) {
    if (!with_background) {
      double my = 0, mm = 0;
      for (int i = 0; i < rows_; ++i) {
        my += m[i] * y[i];
        mm += m[i] * m[i];
      }
      c = std::clamp(mm > 0 ? my / mm : 1e-20, 1e-20, 1e20);
      b = 0;
      return;
    }
    std::copy_n(m.begin(), rows_, a_.begin());
    std::copy_n(t.begin(), rows_, a_.begin() + rows_);
    const double bl[2] = {1e-20, b_min}, bu[2] = {1e20, b_max};
    double x[2] = {0, 0}, w[2] = {0, 0};
    int istate[3] = {0, 0, 0}, loops = 0, ifail = 0;
    f04bvlls(0, rows_, rows_, 2, a_.data(), y.data(), bl, bu, x, w, act_.data(), zz_.data(),
             istate, loops, ifail);
    c = x[0];
    b = x[1];
  }

 private:
  int rows_;
  std::vector<double> a_, act_, zz_;
};

}  // namespace

void LogSpline::prepare(std::span<const double> grid, int j1, int j2,
                        std::span<const double> positions) {
  x_.assign(grid.begin() + (j1 - 1), grid.begin() + j2);
  y_.assign(x_.size(), 0.0);
  y2_.assign(x_.size(), 0.0);
  positions_.assign(positions.begin(), positions.end());
  interval_.resize(positions.size());
  const int n = static_cast<int>(x_.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const int k = count_at_or_below(x_, positions[i]) - 1;
    interval_[i] = std::clamp(k, 0, std::max(n - 2, 0));
  }
}

void LogSpline::evaluate(std::span<const double> curve, std::span<double> out) {
  const int n = static_cast<int>(x_.size());
  for (int k = 0; k < n; ++k) {
    y_[k] = std::log10(std::max(std::fabs(curve[k]), 1e-10));
  }
  if (n < 2) {
    // A fit range within one model interval at the grid's end: the one value.
    for (std::size_t i = 0; i < positions_.size(); ++i) out[i] = std::pow(10.0, y_[0]);
    return;
  }
  // Two knots have no end quadratic: the chord's slope at both ends gives the straight line.
  const double chord = n < 3 ? (y_[1] - y_[0]) / (x_[1] - x_[0]) : 0.0;
  const double yp1 = n < 3 ? chord : quadratic_slope(&x_[0], &y_[0], x_[0]);
  const double ypn = n < 3 ? chord : quadratic_slope(&x_[n - 3], &y_[n - 3], x_[n - 1]);
  spline(x_, y_, n, yp1, ypn, y2_);
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    const int k = interval_[i];
    const double h = x_[k + 1] - x_[k];
    const double a = (x_[k + 1] - positions_[i]) / h, b = (positions_[i] - x_[k]) / h;
    const double v = a * y_[k] + b * y_[k + 1] +
                     ((a * a * a - a) * y2_[k] + (b * b * b - b) * y2_[k + 1]) * h * h / 6.0;
    out[i] = std::pow(10.0, v);
  }
}

FitState initial_fit_state(double displaced_volume, double last_working_s, bool subtract) {
  FitState state;
  state.volume = {static_cast<double>(0.925f) * displaced_volume,
                  static_cast<double>(1.075f) * displaced_volume, 31};
  state.radius = {1.4, 1.8, 21};
  state.contrast = {0.0, 0.075, 31};
  state.s_fit_max = last_working_s;
  state.subtract = subtract;
  return state;
}

double tail_intensity(std::span<const double> intensity, int n) {
  const int k = std::min(n, static_cast<int>(std::max(0.1 * n, 5.01)));
  double sum = 0;
  for (int i = n - k; i < n; ++i) sum += intensity[i];
  return k > 0 ? sum / k : 0.0;
}

void search_parameters(const ModelData& model, const PartialIntensities& p,
                       const ExperimentalCurve& curve, double solvent_density, FitState& state) {
  const std::vector<double>& s = model.s;
  const int n_work = static_cast<int>(curve.ws.size());
  const int n_fit = state.s_fit_max < curve.ws.back()
                        ? count_at_or_below(curve.ws, state.s_fit_max)
                        : n_work;
  if (state.s_fit_max >= curve.ws.back()) state.s_fit_max = curve.ws.back();
  const int j1 = std::max(1, count_at_or_below(s, curve.ws[0]));
  const int j2 = std::min(model.points, count_at_or_below(s, state.s_fit_max) + 1);
  const double tail = state.subtract ? curve.tail : 0.0;

  std::vector<double> root_w(n_fit), m(n_fit), t(n_fit), y(n_fit), model_at(n_fit);
  for (int i = 0; i < n_fit; ++i) {
    root_w[i] = std::sqrt(1.0 / std::max(curve.wsigma[i] * curve.wsigma[i], 1e-30));
    t[i] = tail * root_w[i];
    y[i] = curve.wintensity[i] * root_w[i];
  }
  LogSpline interpolate;
  interpolate.prepare(s, j1, j2, std::span<const double>(curve.ws).first(n_fit));
  std::vector<double> g(model.points), intensity(model.points);
  ScaleFit fit(n_fit);
  SolventParameters q;
  q.solvent_density = solvent_density;
  q.atom_count = model.atom_count;
  double best = std::numeric_limits<double>::infinity();
  for (int iv = 0; iv < state.volume.steps; ++iv) {
    q.excluded_volume = state.volume.value(iv);
    for (int ir = 0; ir < state.radius.steps; ++ir) {
      q.atomic_radius = state.radius.value(ir);
      for (int ic = 0; ic < state.contrast.steps; ++ic) {
        q.shell_contrast = state.contrast.value(ic);
        compose_intensity(p, s, q, j1, j2, g, intensity);
        interpolate.evaluate(std::span<const double>(intensity).subspan(j1 - 1), model_at);
        for (int i = 0; i < n_fit; ++i) m[i] = model_at[i] * root_w[i];
        double c = 0, b = 0;
        fit.solve(m, t, y, state.subtract, state.background_min, state.background_max, c, b);
        double criterion = 0;
        for (int i = 0; i < n_fit; ++i) {
          const double r = (y[i] - b * t[i]) - c * m[i];
          criterion += r * r;
        }
        criterion /= n_fit;
        if (criterion < best) {
          best = criterion;
          state.best_volume = q.excluded_volume;
          state.best_radius = q.atomic_radius;
          state.best_contrast = q.shell_contrast;
          state.best_background = b;
        }
      }
    }
  }
  state.criterion = best;
}

FitResult evaluate_fit(const ModelData& model, const PartialIntensities& p,
                       const ExperimentalCurve& curve, double solvent_density,
                       const FitState& state) {
  FitResult r;
  const std::vector<double>& s = model.s;
  const int n = static_cast<int>(curve.s.size());
  SolventParameters q;
  q.solvent_density = solvent_density;
  q.shell_contrast = state.best_contrast;
  q.excluded_volume = state.best_volume;
  q.atomic_radius = state.best_radius;
  q.atom_count = model.atom_count;
  r.volume_shown = q.excluded_volume + dummy_residue_volume * model.residues.dummy;
  r.g.assign(model.points, 0.0);
  r.intensity.assign(model.points, 0.0);
  compose_intensity(p, s, q, 1, model.points, r.g, r.intensity);
  std::vector<double> at(n);
  LogSpline interpolate;
  interpolate.prepare(s, 1, model.points, curve.s);
  interpolate.evaluate(r.intensity, at);
  const int n_o = std::max(1, count_at_or_below(curve.s, state.s_fit_max));
  const double tail = state.subtract ? curve.tail : 0.0;
  std::vector<double> m(n_o), t(n_o), y(n_o), w(n_o);
  for (int i = 0; i < n_o; ++i) {
    w[i] = 1.0 / std::max(curve.sigma[i] * curve.sigma[i], 1e-30);
    const double root = std::sqrt(w[i]);
    m[i] = at[i] * root;
    t[i] = tail * root;
    y[i] = curve.intensity[i] * root;
  }
  ScaleFit fit(n_o);
  fit.solve(m, t, y, state.subtract, state.background_min, state.background_max, r.scale,
            r.background);
  r.data.resize(n);
  r.model.resize(n);
  for (int i = 0; i < n; ++i) {
    r.data[i] = curve.intensity[i] - r.background * tail;
    r.model[i] = r.scale * at[i];
  }
  double chi2 = 0;
  for (int i = 0; i < n_o; ++i) chi2 += (r.data[i] - r.model[i]) * (r.data[i] - r.model[i]) * w[i];
  r.chi = std::sqrt(chi2 / n_o);
  return r;
}

}  // namespace pelmo::atomscat
