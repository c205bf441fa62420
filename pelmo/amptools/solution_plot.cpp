// The plot of one solution on the plotting library.
#include "solution_plot.hpp"

#include <algorithm>
#include <cmath>

#include "num/sorting.hpp"     // for minmax
#include "plot/plot.hpp"       // for opengr, endgr
#include "sys/fixed_text.hpp"  // for padded_text
#include "sys/format.hpp"      // for format_text

namespace pelmo::amptools {

SolutionPlotData solution_plot_data(std::span<const double> s, std::span<const double> data,
                                    std::span<const double> fitted, double chi, double scale,
                                    double rg_data, double rg_model) {
  SolutionPlotData plot;
  // The captions take 8 + 9 + 9 + 9 characters and the four values 8 each, 67 in all, so padding
  // fills the last 11.
  plot.title = padded_text(
      format_text("(' RFAC = ',E8.3, ' RATIO = ',E8.3,' RGEXP = ',F8.3, ' RGTHE = ',F8.3)",
                  {chi, scale, rg_data, rg_model}),
      78);
  // The length of `s` rules all three curves; `data` and `fitted` must hold at least as many
  // points.
  const std::size_t n = s.size();
  plot.s.assign(s.begin(), s.end());
  plot.data.resize(n);
  plot.model.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The absolute value lets a negative intensity be drawn at its magnitude, and the floor turns
    // a zero into -35 where the logarithm would be minus infinity.
    plot.data[i] = std::log10(std::max(std::fabs(data[i]), 1e-35));
    plot.model[i] = std::log10(std::max(std::fabs(fitted[i]), 1e-35));
  }
  // Without points there are no extremes to search, so the ranges stay 0.
  if (n == 0) return plot;
  double data_min = 0, data_max = 0, model_min = 0, model_max = 0;
  minmax(plot.s, plot.s_min, plot.s_max);
  minmax(plot.data, data_min, data_max);
  minmax(plot.model, model_min, model_max);
  // Both curves share one vertical range, so the lower of the two minima is taken.
  plot.y_min = std::min(data_min, model_min);
  plot.y_max = 1.01 * std::max(data_max, model_max);
  return plot;
}

void plot_solution(const SolutionPlotData& plot) {
  const int n = static_cast<int>(plot.s.size());
  opengr(" ", " ");
  gtitle(plot.title, 1);
  reglim(0.0, 0.0, 0.9, 0.9, 0, plot.s_min, plot.s_max, plot.y_min, plot.y_max);
  // The axes cross at the lower left corner of the data range, at s_min and y_min, not at zero.
  axes("X", 0.0, plot.y_min, 0, "Y", 0.0, plot.s_min, 0);
  attrib(1, 5);
  curve(n, plot.s, plot.data, "+", -1);
  attrib(1, 7);
  curve(n, plot.s, plot.model, " ", 0);
  mkplot();
  endgr();
}

}  // namespace pelmo::amptools
