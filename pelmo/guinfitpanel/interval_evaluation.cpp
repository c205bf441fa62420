// The interval evaluation of the Guinier panel. The weighted line fit of each interval comes
// from running sums over its points, so that a scan of a first index costs O(1) per interval;
// only an accepted interval walks its points (residual squares and sign changes).
#include "interval_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelmo::guinfitpanel {

namespace {

constexpr double start_smin_limit = 1.0;
constexpr double start_smax_limit = 1.304999;
constexpr double smin_raise = 0.1;
constexpr double smax_raise = 0.2;
constexpr double smin_ceiling = 1.2;
constexpr double smax_ceiling = 1.8;

// Weighted sums of one interval, grown point by point.
struct LineSums {
  double w = 0, wx = 0, wy = 0, wxx = 0, wxy = 0;
  void add(double x, double y, double weight) {
    w += weight;
    wx += weight * x;
    wy += weight * y;
    wxx += weight * x * x;
    wxy += weight * x * y;
  }
  // y = slope·x + intercept by weighted least squares.
  bool fit(double& slope, double& intercept) const {
    const double denominator = w * wxx - wx * wx;
    if (w <= 0.0 || denominator == 0.0) return false;
    slope = (w * wxy - wx * wy) / denominator;
    intercept = (wy - slope * wx) / w;
    return true;
  }
};

// Sign changes at the interval's start (pairs i..i+3) and end (pairs j..j-3): at least one
// residual product of zero or less at each end.
bool changes_sign_at_both_ends(const GuinierPoints& p, int i, int j, double slope, double c) {
  auto r = [&](int k) { return p.y[k] - (slope * p.x[k] + c); };
  int start = 0, end = 0;
  for (int k = i; k < i + 3 && k + 1 <= j; ++k) start += r(k) * r(k + 1) <= 0.0;
  for (int k = j; k > j - 3 && k - 1 >= i; --k) end += r(k) * r(k - 1) <= 0.0;
  return start >= 1 && end >= 1;
}

void storeinterval(const GuinierPoints& p, int i, int j, double slope, double c,
                   std::vector<IntervalRow>& table) {
  double q = 0.0;
  int changes = 0;
  double previous = 0.0;
  for (int k = i; k <= j; ++k) {
    const double r = p.y[k] - (slope * p.x[k] + c);
    q += r * r;
    if (k > i && previous * r < 0.0) ++changes;
    previous = r;
  }
  IntervalRow row;
  row.length = j - i + 1;
  row.sign_fraction = static_cast<double>(changes) / (j - i);
  row.msr = q / row.length;
  row.rg = std::sqrt(-3.0 * slope);
  row.intercept = c;
  row.first = i;
  row.last = j;
  table.push_back(row);
}

std::string rounded_number(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return general_number(std::round(value * scale) / scale);
}

// The deviation of Rg that the chosen row's own line fit gives: its msr, the variance of ln I
// about the line, makes the slope's deviation σb = √(msr·n/(n − 2) / Σ(x − x̄)²) over the row's
// points, and Rg = √(−3b) turns it into σb·3/(2·Rg), a length in the unit of Rg.
double fit_deviation_of_rg(const GuinierPoints& p, const IntervalRow& row) {
  const int n = row.last - row.first + 1;
  if (n < 3) return 0.0;
  double mean = 0.0;
  for (int k = row.first; k <= row.last; ++k) mean += p.x[k];
  mean /= n;
  double spread_of_x = 0.0;
  for (int k = row.first; k <= row.last; ++k) spread_of_x += (p.x[k] - mean) * (p.x[k] - mean);
  if (!(spread_of_x > 0.0)) return 0.0;
  const double slope_deviation = std::sqrt(row.msr * n / (n - 2.0) / spread_of_x);
  return 1.5 * slope_deviation / row.rg;
}

void clear_labels(PanelView& view) {
  view.label3.clear();
  view.label5.clear();
  view.label_points.clear();
  view.label_srg_limits.clear();
  view.label_quality.clear();
  view.srg_limits_red = false;
}

}  // namespace

void scanintervals(const GuinierPoints& points, double smin_limit, double smax_limit,
                   int min_length, std::vector<IntervalRow>& table) {
  const int n = points.size();
  for (int i = 0; i + min_length <= n; ++i) {
    LineSums sums;
    for (int k = i; k < i + min_length - 1; ++k) sums.add(points.x[k], points.y[k], points.w[k]);
    int rejected_in_a_row = 0;
    for (int j = i + min_length - 1; j < n && rejected_in_a_row < most_rejections_in_a_row; ++j) {
      sums.add(points.x[j], points.y[j], points.w[j]);
      double slope = 0.0, c = 0.0;
      bool accepted = sums.fit(slope, c) && slope < 0.0;
      if (accepted) {
        const double rg = std::sqrt(-3.0 * slope);
        accepted = std::sqrt(points.x[i]) * rg < smin_limit &&
                   std::sqrt(points.x[j]) * rg < smax_limit &&
                   changes_sign_at_both_ends(points, i, j, slope, c);
      }
      if (accepted) {
        storeinterval(points, i, j, slope, c, table);
        rejected_in_a_row = 0;
      } else {
        ++rejected_in_a_row;
      }
    }
  }
}

void filterintervals(std::vector<IntervalRow>& table) {
  std::erase_if(table, [](const IntervalRow& row) { return !(row.sign_fraction > least_sign_fraction); });
}

std::vector<double> rankvalues(const std::vector<double>& values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
  std::vector<double> ranks(n, 0.0);
  std::size_t rank = 0;
  for (std::size_t p = 0; p < n; ++p) {
    if (p == 0 || values[order[p]] != values[order[p - 1]]) rank = p;
    ranks[order[p]] = n > 1 ? static_cast<double>(rank) / static_cast<double>(n - 1) : 0.0;
  }
  return ranks;
}

void evaluaterg(const PanelSettings& settings, PanelState& state, PanelView& view) {
  const double wl = settings.length_weight, wd = settings.discrepancy_weight;
  const double threshold = (wl + wd) / 3.0;
  const GuinierPoints& points = state.points;
  std::vector<IntervalRow>& table = state.table;
  if (!state.evaluated) {
    clear_labels(view);
    table.clear();
    double smin = start_smin_limit, smax = start_smax_limit;
    scanintervals(points, smin, smax, settings.min_interval, table);
    while (table.empty() && smin <= smin_ceiling && smax <= smax_ceiling) {
      smin += smin_raise;
      smax += smax_raise;
      scanintervals(points, smin, smax, settings.min_interval, table);
    }
    if (!table.empty() && smin > start_smin_limit && smax > start_smax_limit) {
      view.srg_limits_red = true;
      state.weakened = true;
      logline(view, "sRg limits weakened");
    }
    if (table.size() > 1) filterintervals(table);
    if (table.size() < 2) {
      logline(view, "No Rg found");
      view.label3 = "[No Rg found]";
      view.series[best_fit_series].clear();
      view.series[used_series].clear();
      return;
    }
    state.quality -= 300.0 / static_cast<double>(table.size());
    logline(view, std::to_string(table.size()) + " intervals found");
    std::vector<double> lengths, msrs;
    for (const IntervalRow& row : table) {
      lengths.push_back(row.length);
      msrs.push_back(row.msr);
    }
    const std::vector<double> length_ranks = rankvalues(lengths), msr_ranks = rankvalues(msrs);
    for (std::size_t k = 0; k < table.size(); ++k) {
      table[k].length_rank = length_ranks[k];
      table[k].msr_rank = msr_ranks[k];
    }
    state.quality_after_scan = state.quality;
    state.evaluated = true;
  }
  if (table.size() < 2) return;
  // "Recalculate Rg" starts from the quality the scan left, so it shows the same quality.
  state.quality = state.quality_after_scan;
  std::size_t chosen = 0;
  for (std::size_t k = 0; k < table.size(); ++k) {
    table[k].score = wl * table[k].length_rank + wd * (1.0 - table[k].msr_rank);
    if (table[k].score < table[chosen].score) chosen = k;
  }
  const IntervalRow& best = table[chosen];
  const double rg = best.rg;
  // Weights 1/score² of the other rows that score below the threshold. A row that scores 0
  // as well (equal length and residual ranks) would weigh infinitely and make the sums
  // infinite over infinite: such rows then share the weight among themselves alone.
  double s = 0.0, h = 0.0, s_zero = 0.0, h_zero = 0.0;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (k == chosen || !(table[k].score < threshold)) continue;
    const double deviation = (table[k].rg - rg) * (table[k].rg - rg);
    if (table[k].score == 0.0) {
      s_zero += deviation;
      h_zero += 1.0;
      continue;
    }
    const double weight = 1.0 / (table[k].score * table[k].score);
    s += deviation * weight;
    h += weight;
  }
  if (h_zero > 0.0) {
    s = s_zero;
    h = h_zero;
  }
  // The spread of the supporting rows' Rg is added to the fit's own deviation in quadrature;
  // without support the whole Rg stands for the spread.
  const double spread = h != 0.0 ? s / h : rg * rg;
  const double fit_deviation = fit_deviation_of_rg(points, best);
  const double sigma_rg = std::sqrt(fit_deviation * fit_deviation + spread);
  const double i0 = std::exp(best.intercept);
  const int i = best.first, j = best.last, n = points.size(), b = points.offset;
  logline(view, "Rg=" + general_number(rg) + ", sigma=" + general_number(sigma_rg));
  logline(view, "I(0)=" + general_number(i0));
  logline(view, "First point used: " + std::to_string(b + i + 1) + " (S=" +
                    general_number(std::sqrt(points.x[i])) + ")");
  state.quality -= 100.0 * sigma_rg / rg;
  state.quality -= 100.0 * i / ((j - i) + n + 1.0);
  if (state.quality < 0.0) state.quality = 0.0;
  if (state.weakened) state.quality /= 2.0;
  const std::string quality = general_number(std::round(state.quality));
  logline(view, "Quality: " + quality + "%");
  view.label3 = rounded_number(rg, 2) + " \u00B1" + rounded_number(sigma_rg, 2) + " (" +
                rounded_number(100.0 * sigma_rg / rg, 0) + "%)";
  view.label5 = "I(0)= " + rounded_number(i0, 2);
  view.label_points = "Points " + std::to_string(b + i + 1) + " to " + std::to_string(b + j + 1) +
                      " (" + std::to_string(j - i + 1) + ")";
  view.label_srg_limits = "sRg limits: " + rounded_number(std::sqrt(points.x[i]) * rg, 3) +
                          " to " + rounded_number(std::sqrt(points.x[j]) * rg, 3);
  view.label_quality = "Quality: " + quality + "%";
  auto& fit = view.series[best_fit_series];
  fit = {{points.x[i], best.intercept - rg * rg * points.x[i] / 3.0},
         {points.x[j], best.intercept - rg * rg * points.x[j] / 3.0}};
  auto& used = view.series[used_series];
  used.clear();
  const int m = settings.min_interval;
  for (int k = std::max(0, i - m); k <= std::min(n - 1, j + m); ++k)
    used.push_back({points.x[k], points.y[k]});
}

}  // namespace pelmo::guinfitpanel
