// The plot of one solution of a grid search: the experimental curve and the fitted model
// curve on a logarithmic scale in one plot, titled with chi, the scale and both radii of
// gyration.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pelmo::amptools {

// What the plot shows: log10 of max(|I|, 1e-35) of the data and of the fitted model, the
// ranges and the 78-character title.
struct SolutionPlotData {
  std::string title;
  std::vector<double> s, data, model;
  double s_min = 0, s_max = 0, y_min = 0, y_max = 0;  // y_max already times 1.01
};

// The plot data of n points s, I_exp and k·I_mod.
SolutionPlotData solution_plot_data(std::span<const double> s, std::span<const double> data,
                                    std::span<const double> fitted, double chi, double scale,
                                    double rg_data, double rg_model);

// Draws the plot through the plotting library: the data with "+", the model as a line.
void plot_solution(const SolutionPlotData& plot);

}  // namespace pelmo::amptools
