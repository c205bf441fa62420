// The window plot of beadshape through the suite's plotting routines.
#include "plots.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output_files.hpp"  // for resampled_fit, fit_header_line
#include "plot/plot.hpp"     // for opengr, reglim, squreg, axes, curve, gtitle, drawdot, endgr

namespace pelmo::beadshape {

namespace {

// Colours of the window palette: data dark red, knot curve blue, fit green; particle atoms
// bright red, solvent atoms dark grey.
constexpr int data_colour = 4, curve_colour = 1, fit_colour = 2;
constexpr int particle_colour = 12, solvent_colour = 8;
// Solvent atoms are drawn at this part of the packing radius.
constexpr double solvent_size = 0.1;

bool plotted(const BeadRun& run) { return run.settings.input_from_dialog && window_build(); }

// The curve panel on the left of the window.
void draw_curves(const BeadRun& run, const AnnealingState& state) {
  const FitCurve& c = run.curve;
  int first = 0;
  while (first < c.n && c.out.jexp[first] == 0.0) ++first;
  std::vector<double> s, data;
  for (int i = first; i < c.n; ++i) {
    s.push_back(c.out.s[i]);
    data.push_back(std::log10(std::max(std::fabs(c.out.jexp[i]), run.sqrt_tiny)));
  }
  std::vector<double> knot_curve, fit;
  resampled_fit(run, state, knot_curve, fit);
  for (std::vector<double>* v : {&knot_curve, &fit})
    for (double& value : *v) value = std::log10(value);
  std::vector<double> all = data;
  all.insert(all.end(), knot_curve.begin(), knot_curve.end());
  all.insert(all.end(), fit.begin(), fit.end());
  if (all.empty() || c.n == 0) return;
  const auto [low, high] = std::minmax_element(all.begin(), all.end());
  reglim(0.08, 0.15, 0.46, 0.6, frame_full, 0.0, c.out.s[c.n - 1], *low - 0.2, *high + 0.2);
  axes("s, 1/A", 0.0, *low - 0.2, axis_plain, "lg I", 0.0, 0.0, axis_plain);
  attrib(1, data_colour);
  curve(static_cast<int>(data.size()), s, data, "c", curve_symbols);
  attrib(1, curve_colour);
  curve(c.nf, c.out.s, knot_curve, " ", curve_lines);
  attrib(1, fit_colour);
  curve(c.nf, c.out.s, fit, " ", curve_lines);
}

// The atoms seen along z on the right: the solvent first, then the particle from the lowest z
// up, so that nearer particle atoms cover farther ones. The square's side is 0.38 of the
// window's height from 0.58 of its width: it stays inside a window at least 0.9 times as wide
// as high, as the default graphics window (0.625 by 0.75 of the frame) is on every screen of
// 5:4 or wider.
void draw_atoms(const BeadRun& run, const AnnealingState& state) {
  DummyAtomModel m = run.volume.model;
  m.current = state.best_states;
  const double r0 = m.packing_radius;
  const auto& centre = run.volume.origin;
  attrib(1, 0);
  squreg(0.58, 0.3, 0.38, centre[0], centre[1], run.volume.radius + r0);
  attrib(1, solvent_colour);
  for (int i = 0; i < m.count; ++i)
    if (m.code(i) == 0) drawdot(m.xyz[3 * i], m.xyz[3 * i + 1], solvent_size * r0);
  std::vector<int> particle;
  for (int i = 0; i < m.count; ++i)
    if (m.code(i) == 1) particle.push_back(i);
  std::stable_sort(particle.begin(), particle.end(),
                   [&](int a, int b) { return m.xyz[3 * a + 2] < m.xyz[3 * b + 2]; });
  attrib(1, particle_colour);
  for (int i : particle) drawdot(m.xyz[3 * i], m.xyz[3 * i + 1], r0);
}

}  // namespace

void plot_step(const BeadRun& run, const AnnealingState& state) {
  if (!plotted(run)) return;
  opengr("", "");
  draw_curves(run, state);
  gtitle("Pdis file :  " + run.settings.input, 1);
  gtitle("Log file :  " + run.settings.log_name, 2);
  gtitle(fit_header_line(state), 3);
  gtitle(run.settings.description, 4);
  draw_atoms(run, state);
}

void end_step_plots(const BeadRun& run) {
  if (plotted(run)) endgr();
}

}  // namespace pelmo::beadshape
