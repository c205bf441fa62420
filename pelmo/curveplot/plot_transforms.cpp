// The plotter's transforms, limits, offsets, margins and zoom.
#include "plot_transforms.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "num/machine_constants.hpp"  // for x02rmdc, x02rmdcs

namespace pelmo::curveplot {
namespace {

constexpr std::size_t title_length = 128;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct ModeTitles {
  int y_mode, x_mode;
  const char* y_title;
  const char* x_title;
};
// View modes 1 to 8; any other draws as mode 2.
constexpr ModeTitles view_modes[] = {
    {1, 2, "log I(s)", "s"},          {2, 2, "I(s)", "s"},
    {3, 2, "I(s)*s^2", "s"},          {4, 2, "I(s)*s^4", "s"},
    {5, 2, "I(s)/Sqrt(I1(s))", "s"},  {6, 2, "I(s)/I1(s)", "s"},
    {1, 1, "log I(s)", "Log S"},      {1, 3, "log I(s)", "s^2"},
};

// The relative machine precision here is the unit roundoff, 2^-53 and 2^-24 (this library's
// code 1; its code 2 is the spacing at 1, twice as large), which gives 1e-14 and 1e-6.
double rounded_precision(double eps) { return std::pow(10.0, std::trunc(std::log10(eps) + 1.0)); }

// The smallest positive value whose reciprocal is finite: the smallest normalised number
// (this library's code 5 is the safe large value instead).
double safe_min() {
  static const double value = x02rmdc(smallest_normalized_code);
  return value;
}

std::string padded(std::string text) {
  text.resize(title_length, ' ');
  return text;
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Smallest and largest of the values that are not left out (NaN); false when none is left.
bool finite_limits(const double* first, int n, double& low, double& high) {
  bool any = false;
  for (int k = 0; k < n; ++k) {
    const double v = first[k];
    if (std::isnan(v)) continue;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  return any;
}

double x_transformed(int x_mode, double x) {
  if (x_mode == 1) return std::log10(std::abs(x == 0.0 ? eps_round() : x));
  if (x_mode == 3) return std::abs(x) * std::abs(x);
  return x;
}

// The Y transforms of modes 1 to 4 (the reference-curve modes 5 and 6 work row by row).
double y_transformed(int y_mode, double x, double y) {
  switch (y_mode) {
    case 1: return std::log10(std::abs(y + eps_round()));
    case 3: return x * x * y;
    case 4: return (x * x) * (x * x) * y;
    default: return y;
  }
}

// Transforms one file's columns in the work table and sets its limits.
void transform_file(const CurveStore& store, int file, PlotFrame& f) {
  const int n = store.n_points[file];
  const int x_col = store.first_column[file];
  const int curves = store.n_columns[file] - 1;
  const int power = store.slots[file].y_power;
  const auto col = [&](int c) { return &f.work[static_cast<std::size_t>(c - 1) * f.max_points]; };
  double* x = col(x_col);
  for (int k = 1; k <= n; ++k) x[k - 1] = x_transformed(f.x_mode, store.at(k, x_col));
  for (int j = 1; j <= curves; ++j) {
    double* y = col(x_col + j);
    for (int k = 1; k <= n; ++k) {
      double v = store.at(k, x_col + j);
      // Zero to a negative power has no value: the point is left out.
      if (power != 0) v = (v == 0.0 && power < 0) ? nan : std::pow(v, power);
      y[k - 1] = f.y_mode <= 4 && !std::isnan(v) ? y_transformed(f.y_mode, x[k - 1], v) : v;
    }
  }
  if ((f.y_mode == 5 || f.y_mode == 6) && curves >= 1) {
    double* y1 = col(x_col + 1);
    for (int k = 0; k < n; ++k) {
      if (std::isnan(y1[k])) continue;
      const double a = std::abs(y1[k]);
      const bool usable = a >= safe_min();
      const double r = f.y_mode == 5 ? (usable ? std::sqrt(a) : 1.0) : (usable ? 1.0 / a : 1.0);
      y1[k] = f.y_mode == 5 ? r : 1.0;
      const double factor = f.y_mode == 5 ? 1.0 / r : r;
      for (int j = 2; j <= curves; ++j) col(x_col + j)[k] *= factor;
    }
  }
  f.x_min_set[file] = f.x_max_set[file] = nan;
  finite_limits(x, n, f.x_min_set[file], f.x_max_set[file]);
  f.y_min_set[file] = f.y_max_set[file] = nan;
  bool any = false;
  for (int j = 1; j <= curves; ++j) {
    double low = 0, high = 0;
    if (!finite_limits(col(x_col + j), n, low, high)) continue;
    f.y_min_set[file] = any ? std::min(f.y_min_set[file], low) : low;
    f.y_max_set[file] = any ? std::max(f.y_max_set[file], high) : high;
    any = true;
  }
  if (any) {
    const double m = eps_round() * std::max(std::abs(f.y_min_set[file]), std::abs(f.y_max_set[file]));
    if (f.y_max_set[file] - f.y_min_set[file] < 2 * m) {
      f.y_min_set[file] -= m;
      f.y_max_set[file] += m;
    }
  }
  f.total_curves += curves;
}

// Global limits over the files that have them (files without a Y column stay out of Y).
void global_limits(const std::vector<double>& low, const std::vector<double>& high, double& min,
                   double& max) {
  bool any = false;
  for (std::size_t i = 0; i < low.size(); ++i) {
    if (std::isnan(low[i])) continue;
    min = any ? std::min(min, low[i]) : low[i];
    max = any ? std::max(max, high[i]) : high[i];
    any = true;
  }
  if (!any) min = max = 0.0;
}

// An axis close to its level is shown relative to an offset (0.001 of the larger magnitude).
void apply_offset(double& min, double& max, double& offset) {
  const double d = max - min;
  const double t = 1000.0 * eps_round_single() * std::max(std::abs(min), std::abs(max));
  offset = 0.0;
  if (2 * t <= d) return;
  offset = min;
  min = 0.0;
  max = d;
}

// A zero range is widened symmetrically, as the axes widen equal limits.
void widen_equal(double& min, double& max) {
  if (min != max) return;
  const double w = equal_limits_width(min);
  min -= w;
  max += w;
}

void set_window(PlotFrame& f) {
  f.xr = f.xmax - f.xmin;
  f.yr = f.ymax - f.ymin;
  f.x_unit = static_cast<float>(0.01 * f.xr);
  f.x_margin = static_cast<float>(0.16 * f.xr);
  f.y_unit = static_cast<float>(0.01 * f.yr);
  f.y_margin = static_cast<float>(0.14 * f.yr);
  f.left = static_cast<float>(f.xmin - f.x_margin);
  f.bottom = static_cast<float>(f.ymin - f.y_margin);
  f.right = static_cast<float>(f.xmax + 0.7f * f.x_margin);
  f.top = static_cast<float>(f.ymax + f.y_margin);
}

bool selection_to_draw(const PlotState& s) {
  return s.show_selection && s.sel_x0 != s.sel_x1 && s.sel_y0 != s.sel_y1 &&
         (s.sel_x0 > 0 || s.sel_x1 < window_units || s.sel_y0 > 0 || s.sel_y1 < window_units);
}

void set_selection(const PlotFrame& f, const PlotState& s, SelectionRect& r) {
  const double w = f.right - f.left, h = f.top - f.bottom;
  r.sx0 = static_cast<float>(f.left + w * s.sel_x0 * 0.0001);
  r.sx1 = static_cast<float>(f.left + w * s.sel_x1 * 0.0001);
  r.sy0 = static_cast<float>(f.bottom + h * std::abs(s.sel_y0 - window_units) * 0.0001);
  r.sy1 = static_cast<float>(f.bottom + h * std::abs(s.sel_y1 - window_units) * 0.0001);
  r.drawn_since_start = true;
}

}  // namespace

double equal_limits_width(double limit) {
  static const double eps = x02rmdcs(rounding_precision_code);
  static const double floor = 100.0 * x02rmdcs(smallest_normalized_code);
  return std::max(std::abs(limit) * eps, floor);
}

double eps_round() {
  static const double value = rounded_precision(x02rmdc(rounding_precision_code));
  return value;
}

double eps_round_single() {
  static const double value = rounded_precision(x02rmdcs(rounding_precision_code));
  return value;
}

PlotFrame plot_transforms(const CurveStore& store, PlotState& state, SelectionRect& selection) {
  PlotFrame f;
  const int files = static_cast<int>(store.n_points.size());
  for (int i = 0; i < files; ++i) f.max_points = std::max(f.max_points, store.n_points[i]);
  f.work.assign(static_cast<std::size_t>(f.max_points) * std::max(store.n_curve_columns, 1), nan);
  const ModeTitles& mode =
      state.view_mode >= 1 && state.view_mode <= 8 ? view_modes[state.view_mode - 1] : view_modes[1];
  f.y_mode = mode.y_mode;
  f.x_mode = mode.x_mode;
  f.y_title = padded(blank(state.y_title) ? mode.y_title : state.y_title);
  f.x_title = padded(blank(state.x_title) ? mode.x_title : state.x_title);

  f.x_min_set.assign(files, nan);
  f.x_max_set.assign(files, nan);
  f.y_min_set.assign(files, nan);
  f.y_max_set.assign(files, nan);
  for (int i = 0; i < files; ++i)
    if (store.first_column[i] > 0) transform_file(store, i, f);

  global_limits(f.x_min_set, f.x_max_set, f.xmin, f.xmax);
  global_limits(f.y_min_set, f.y_max_set, f.ymin, f.ymax);
  apply_offset(f.xmin, f.xmax, f.x_offset);
  apply_offset(f.ymin, f.ymax, f.y_offset);
  widen_equal(f.xmin, f.xmax);
  widen_equal(f.ymin, f.ymax);

  for (;;) {
    set_window(f);
    f.draw_selection = selection_to_draw(state);
    if (f.draw_selection) set_selection(f, state, selection);
    if (!state.zoom_on) break;
    state.show_selection = false;
    state.zoom_on = false;
    // A zoom before any rectangle was drawn has nothing to show.
    if (!selection.drawn_since_start) break;
    f.xmin = std::min(selection.sx0, selection.sx1);
    f.xmax = std::max(selection.sx0, selection.sx1);
    f.ymin = std::min(selection.sy0, selection.sy1);
    f.ymax = std::max(selection.sy0, selection.sy1);
  }

  if (files > 0) {
    f.plot_title = padded(store.file_titles[0].substr(0, title_length));
    f.subtitle = padded(files == 1 ? store.file_names[0].substr(0, title_length) : "");
  } else {
    f.plot_title = f.subtitle = padded("");
  }
  return f;
}

}  // namespace pelmo::curveplot
