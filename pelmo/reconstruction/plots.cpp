// The window plot of the reconstruction programs through the suite's plotting routines: the
// curves and the best model after the set-up and after every temperature step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "num/sorting.hpp"  // for indexx, minmax
#include "plot/plot.hpp"    // for window_build, opengr, reglim, axes, curve, drawball
#include "reconstruction.hpp"

namespace pelmo::reconstruction {
namespace {

// Palette colours: measured points blue, regularised curve green, fit red; the residues are
// shaded balls of the red scheme, the colour of the fit.
constexpr int data_colour = 1, curve_colour = 2, fit_colour = 12, red_balls = 5;

// lg max(|v|, floor).
double lg(double v, double floor) { return std::log10(std::max(std::abs(v), floor)); }

void draw_curves(const Run& run, const StepPlot& plot) {
  const int n = std::min(run.rows, static_cast<int>(run.out.s.size()));
  int first = 0;
  while (first < n && run.out.jexp[first] == 0.0) ++first;
  std::vector<double> s, data;
  for (int i = first; i < n; ++i) {
    s.push_back(run.out.s[i]);
    data.push_back(lg(run.out.jexp[i], run.floor_c));
  }
  const int knots = std::min({run.knots, static_cast<int>(plot.fit.size()),
                              static_cast<int>(run.grid_s.size())});
  std::vector<double> regularised(knots), fit(knots);
  for (int k = 0; k < knots; ++k) {
    regularised[k] = lg(run.ff_norm[k] * run.target[k], run.floor_c);
    fit[k] = lg(run.ff_norm[k] * plot.fit[k], run.floor_c);
  }
  if (data.empty() || knots == 0) return;
  double low = 0, high = 0;
  minmax(data, low, high);
  low -= 0.2;
  high += 0.2;
  reglim(0.05, 0.1, 0.8, 0.8, frame_full, 0.0, run.grid_s[knots - 1], low, high);
  axes("s, 1/A", 0.0, low, axis_plain, "lg I", 0.0, 0.0, axis_plain);
  attrib(1, data_colour);
  curve(static_cast<int>(data.size()), s, data, "c", curve_symbols);
  attrib(1, curve_colour);
  curve(knots, run.grid_s, regularised, " ", curve_lines);
  attrib(1, fit_colour);
  curve(knots, run.grid_s, fit, " ", curve_lines);
}

// The residues seen along z as shaded balls, lowest z first, so that the nearest is drawn
// last and covers those behind it.
void draw_residues(const StepPlot& plot) {
  const int n = std::min(plot.residues, static_cast<int>(plot.xyz.size() / 3));
  if (n <= 0 || !(plot.half > 0)) return;
  std::vector<double> z(n);
  for (int i = 0; i < n; ++i) z[i] = plot.xyz[3 * i + 2];
  std::vector<int> order(n);
  indexx(z, order);
  reglim(0.5, 0.1, 0.4, 0.4, frame_without_margins, -plot.half, plot.half, -plot.half,
         plot.half);
  for (int i : order) {
    drawball(plot.xyz[3 * i], plot.xyz[3 * i + 1], plot.residue_radius, red_balls);
  }
}

}  // namespace

void draw_step_plot(Run& run, const StepPlot& plot) {
  if (!window_build()) return;
  opengr("", "");
  ++run.plots_drawn;
  draw_curves(run, plot);
  gtitle("Pdis file :  " + run.input, 0);
  gtitle(plot.title, 1);
  draw_residues(plot);
}

void plot_best_model(Run& run, double temperature) {
  StepPlot plot;
  plot.title = fit_header_line(run, temperature);
  plot.fit = run.best.fit;
  plot.xyz = run.best.xyz;
  plot.residues = run.residues;
  plot.half = run.rsv + residue_radius;
  plot.residue_radius = residue_radius;
  draw_step_plot(run, plot);
}

void end_step_plots(Run& run) {
  if (run.plots_drawn > 0 && window_build()) endgr();
}

}  // namespace pelmo::reconstruction
