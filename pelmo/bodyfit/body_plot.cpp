// The closing plot of bodyfit: log10 of the data and of each model curve against s, with the
// curve numbers as labels in the curves' colours. The errors are prepared as curve 2 (they set
// the ranges) but not drawn.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "bodyfit.hpp"
#include "plot/plot.hpp"  // for opengr, reglim, axes, gtitle, attrib, curve, wrtext, mkplot

namespace pelmo::bodyfit {

namespace {

double log_of(double v) { return std::log10(std::fabs(v) + 1e-15); }

// Symbols by k mod 4 and colours by k mod 10 of curve k (1-based).
const char* symbol_of(int k) {
  static const char* symbols[] = {"s", "c", "d", "r"};
  return symbols[k % 4];
}
int colour_of(int k) {
  static const int colours[] = {8, 9, 12, 13, 2, 0, 1, 6, 11, 3};
  return colours[k % 10];
}

// The range of the values, widened by (|v| + 1e-15)/10 on both sides when it is one value.
std::pair<double, double> range_of(const std::vector<std::vector<double>>& curves) {
  double low = curves[0][0], high = low;
  for (const std::vector<double>& c : curves) {
    for (double v : c) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  if (low == high) {
    const double widen = (std::fabs(low) + 1e-15) / 10;
    low -= widen;
    high += widen;
  }
  return {low, high};
}

}  // namespace

void plot_bodies(const Curve& data, const std::vector<BodyResult>& results, bool window) {
  const int n = data.n();
  if (n < 1) return;
  std::vector<std::vector<double>> y(2 + results.size(), std::vector<double>(n));
  for (int j = 0; j < n; ++j) {
    y[0][j] = log_of(data.intensity[j]);
    y[1][j] = log_of(data.sigma[j]);
    for (std::size_t k = 0; k < results.size(); ++k) y[2 + k][j] = log_of(results[k].model[j]);
  }
  const auto [x_min, x_max] = range_of({data.s});
  const auto [y_min, y_max] = range_of(y);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, x_min, x_max, y_min, y_max);
  axes("S", 0.0, y_min, 0, " log I", 0.0, x_min, 0);
  gtitle(std::filesystem::current_path().string(), 1);
  for (int k = 1; k <= static_cast<int>(y.size()); ++k) {
    if (k == 2) continue;
    attrib(1, colour_of(k));
    curve(n, data.s, y[k - 1], symbol_of(k), k == 1 ? curve_symbols : curve_lines);
    std::string label = "(";
    label += std::to_string(k);
    label += ") ";
    wrtext(label, k + 4, 70, colour_of(k));
  }
  gtitle("PLOT", 0);
  mkplot();
  if (!window) endgr();
}

}  // namespace pelmo::bodyfit
