// The window plots of beadchain and beadchainp through the suite's plotting routines.
#include "plots.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "plot/plot.hpp"       // for opengr, reglim, axes, curve, gtitle, drawball, endgr
#include "residue_model.hpp"   // for residue_packing_radius
#include "sys/fixed_text.hpp"  // for significant_part

namespace pelmo::beadchain {

namespace {

// Colours of the window palette: data dark red, target blue, fit green; beads of scheme 1.
constexpr int data_colour = 4, target_colour = 1, fit_colour = 2, bead_scheme = 1;

std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// The residues, lowest z first so that nearer beads cover farther ones, in a square of
// half-width Rsearch + 1.9 Å on the right of the window.
void draw_residues(const ChainRun& run, std::span<const std::array<double, 3>> xyz) {
  const double half = run.rsearch + residue_packing_radius;
  // Square in pixels in the default graphics window (607 × 546).
  reglim(0.62, 0.3, 0.35, 0.39, frame_full, -half, half, -half, half);
  const int n = std::min(run.residues, static_cast<int>(xyz.size()));
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return xyz[a][2] < xyz[b][2]; });
  for (int i : order) drawball(xyz[i][0], xyz[i][1], residue_packing_radius, bead_scheme);
}

}  // namespace

void plot_curve_fit(const ChainRun& run, std::span<const double> log_target,
                    std::span<const double> log_fit, const std::string& header,
                    std::span<const std::array<double, 3>> xyz) {
  const PdisOutRun& out = run.out;
  int first = 0;
  while (first < run.n && out.jexp[first] == 0.0) ++first;
  std::vector<double> s, data;
  for (int i = first; i < run.n; ++i) {
    s.push_back(out.s[i]);
    data.push_back(std::log10(std::max(std::fabs(out.jexp[i]), run.tau)));
  }
  if (data.empty()) return;
  const auto [low, high] = std::minmax_element(data.begin(), data.end());
  opengr("", "");
  reglim(0.08, 0.15, 0.5, 0.7, frame_full, 0.0, out.s[run.n - 1], *low - 0.2, *high + 0.2);
  axes("s, 1/Ac", 0.0, *low - 0.2, axis_plain, "lg I", 0.0, 0.0, axis_plain);
  attrib(1, data_colour);
  curve(static_cast<int>(data.size()), s, data, "c", curve_symbols);
  attrib(1, target_colour);
  curve(run.nfit, out.s, log_target, " ", curve_lines);
  attrib(1, fit_colour);
  curve(run.nfit, out.s, log_fit, " ", curve_lines);
  gtitle(padded(header, 80), 1);
  gtitle("Log file :  " + std::string(significant_part(run.settings.log_name)), 0);
  draw_residues(run, xyz);
}

void plot_distribution_fit(const ChainRun& run, std::span<const double> grid_target,
                           std::span<const double> grid_model, const std::string& header,
                           std::span<const std::array<double, 3>> xyz) {
  const PdisOutRun& out = run.out;
  if (out.r.empty()) return;
  const double p_max = *std::max_element(out.p.begin(), out.p.end());
  const int points = static_cast<int>(std::min(grid_target.size(), grid_model.size()));
  std::vector<double> grid(points);
  for (int m = 0; m < points; ++m) grid[m] = m + 0.5;
  opengr("", "");
  reglim(0.08, 0.15, 0.5, 0.6, frame_full, 0.0, out.r.back(), 0.0, 1.01 * p_max);
  axes("r", 0.0, 0.0, axis_plain, "P(r)", 0.0, 0.0, axis_plain);
  attrib(1, data_colour);
  curve(static_cast<int>(out.r.size()), out.r, out.p, " ", curve_lines);
  attrib(1, target_colour);
  curve(points, grid, grid_target, "c", curve_symbols);
  attrib(1, fit_colour);
  curve(points, grid, grid_model, " ", curve_lines);
  // Title rows 1 to 4 from the top.
  gtitle("Pdis file :  " + padded(run.settings.input, 38), 1);
  gtitle("Log file :  " + std::string(significant_part(run.settings.log_name)), 2);
  gtitle(header, 3);
  gtitle(run.settings.description, 4);
  draw_residues(run, xyz);
}

void end_plots() {
  if (window_build()) endgr();
}

}  // namespace pelmo::beadchain
