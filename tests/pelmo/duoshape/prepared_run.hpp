// A run state of duoshape prepared by hand for the stage routines: working curves of the
// (30, 20, 15) Å ellipsoid on 100 points (the program's own ellipsoid intensity), σ = 1 %, and
// optionally a start shape ready for the envelope stage.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ellipsoid_scattering.hpp"
#include "run_state.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "shape_coefficients.hpp"
#include "sys/units.hpp"

namespace pelmo::duoshape::testdata {

inline LocalClock fixed_clock() { return LocalClock{2026, 12, 17, 14, 5, 9, 0}; }

// Fills a working curve of the ellipsoid: n points from s = 0.0025 in steps of 0.0025.
inline void fill_curve(RunState& run, CurveState& c, int n = 100, double a = 30, double b = 20,
                       double cc = 15) {
  c.present = true;
  c.errors_usable = true;
  c.ws.clear();
  for (int k = 1; k <= n; ++k) c.ws.push_back(0.0025 * k);
  c.wi.assign(n, 0.0);
  ellint(run.ellipsoid_table, a, b, cc, n, c.ws, -1.0, c.wi);
  c.wsigma.clear();
  c.ws2.clear();
  for (int k = 0; k < n; ++k) {
    c.wsigma.push_back(0.01 * c.wi[k]);
    c.ws2.push_back(c.ws[k] * c.ws[k]);
  }
  c.s = c.ws;
  c.i = c.wi;
  c.sigma = c.wsigma;
  c.fitted = n;
  c.rg = 17.46;
  c.channel = 1.0471975511965976 / c.rg;
  c.width = (c.ws.back() - c.ws.front()) / c.channel;
  c.norm = 0.0;
  for (int k = 0; k < n; ++k) c.norm += 1e4;
  c.norm = std::sqrt(c.norm);
  c.rg_env = 17.4;
  c.a = a;
  c.b = b;
  c.c = cc;
  c.bsc_ell = std::cbrt(a * b * cc);
  c.v_ell = 4.188790204786391 * a * b * cc;
  c.porod_volume = c.v_ell;
}

// The run with a start shape of the symmetry and order (the tables filled for it).
inline RunState envelope_run(const std::string& symmetry, int order, bool mono, bool dimer) {
  cfact(MaxOrder::order20);
  agrid(order, 14);
  RunState run;
  run.clock = fixed_clock;
  run.eps = 2.220446049250313e-16;
  if (mono) fill_curve(run, run.mono);
  if (dimer) fill_curve(run, run.dimer);
  run.v_des = 37700.0;
  run.order = order;
  run.li = std::min(order + 5, 20);
  run.ltr = std::min(order + 10, 20);
  run.shape = genflm(symmetry, run.v_des, order, "  17-Dec-2026   14:05:09");
  run.half_distance = 18.0;
  run.amplitude_mask.assign(231, 0);
  for (int j = 1; j <= indxlm(run.li, run.li); ++j) run.amplitude_mask[j - 1] = 1;
  std::istringstream none;
  std::ostringstream quiet;
  ConsoleRedirect redirect(none, quiet);
  wigrid(run.three_j, run.order, run.li, run.shape.active);
  run.fp = PowerCoefficients(run.shape.series_count);
  return run;
}

}  // namespace pelmo::duoshape::testdata
