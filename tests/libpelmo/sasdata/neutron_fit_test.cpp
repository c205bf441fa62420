// Neutron fit with resolution smearing: point collimation is two linear interpolations, a
// narrow resolution scales each term by its weight sum, the range check of the model grid,
// the search limits, and the recovery of known parameters from a curve built on the trial grid.
#include "sasdata/neutron_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/neutron_contrast.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

constexpr int res_unit = 31;
constexpr int log_unit = 32;

// Linear interpolation of (x, y) at v, x ascending, v within [x_0, x_n−1].
double lerp(const std::vector<double>& x, const std::vector<double>& y, double v) {
  std::size_t k = 1;
  while (k + 1 < x.size() && x[k] < v) ++k;
  const double f = (v - x[k - 1]) / (x[k] - x[k - 1]);
  return y[k - 1] + f * (y[k] - y[k - 1]);
}

// Sphere amplitude 3(sin x − x cos x)/x³.
double sphere(double x) {
  return x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

std::vector<double> grid(double from, double to, int n) {
  std::vector<double> s(n);
  for (int i = 0; i < n; ++i) s[i] = from + i * (to - from) / (n - 1);
  return s;
}

// Terms of one-order amplitudes A, C, B: I = A², X_ac = 2AC and so on, so that the
// composition is (A − 0.01·g·C + 0.01·δρ·B)².
PartialIntensities terms_of(const std::vector<double>& s) {
  PartialIntensities p;
  for (double q : s) {
    const double a = 450 * sphere(18 * q), c = 1000 * sphere(19 * q);
    const double b = 5000 * std::sin(22 * q + 1e-9) / (22 * q + 1e-9);
    p.atoms.push_back(a * a);
    p.excluded.push_back(c * c);
    p.border.push_back(b * b);
    p.atoms_excluded.push_back(2 * a * c);
    p.atoms_border.push_back(2 * a * b);
    p.excluded_border.push_back(2 * c * b);
  }
  return p;
}

std::vector<std::vector<double>*> members(PartialIntensities& p) {
  return {&p.atoms, &p.excluded, &p.border, &p.atoms_excluded, &p.atoms_border,
          &p.excluded_border};
}

TEST(NeutronFit, PointCollimationIsTwoLinearInterpolations) {
  const std::vector<double> model_s = grid(0.0, 0.5, 51);
  PartialIntensities p = terms_of(model_s);
  std::vector<double> data_s;
  for (int i = 0; i < 40; ++i) data_s.push_back(0.02 + 0.4 * std::pow(i / 39.0, 1.3));
  ResolutionGrid g;
  const std::string screen = console_text_of(
      [&] { g = build_resolution_grid(res_unit, data_s.front(), data_s.back() + 1e-6, ""); });
  EXPECT_EQ(g.nfold, 1);
  EXPECT_NE(screen.find("Point collimation assumed"), std::string::npos);
  PartialIntensities smeared = smear_partial_terms(p, model_s, g, data_s);
  auto in = members(p), out = members(smeared);
  for (std::size_t term = 0; term < in.size(); ++term) {
    std::vector<double> on_grid;
    for (double t : g.t) on_grid.push_back(lerp(model_s, *in[term], t));
    ASSERT_EQ(out[term]->size(), data_s.size());
    EXPECT_DOUBLE_EQ((*out[term])[0], on_grid[0]);
    for (std::size_t i = 1; i < data_s.size(); ++i) {
      const double expected = lerp(g.t, on_grid, data_s[i]);
      EXPECT_NEAR((*out[term])[i], expected, 1e-9 * (std::fabs(expected) + 1)) << term << " " << i;
    }
  }
}

TEST(NeutronFit, NarrowResolutionScalesEachTermByItsWeightSum) {
  // Small apertures, a long camera, little spread: σ is a small fraction of s.
  std::ofstream("neutron_fit_narrow.res") << "0.01\n0.005\n20000\n20000\n6\n0.001\n0.001\n0\n";
  const std::vector<double> model_s = grid(0.0, 0.5, 256);
  PartialIntensities p = terms_of(model_s);
  const std::vector<double> data_s = grid(0.05, 0.12, 30);
  const ResolutionGrid g =
      build_resolution_grid(res_unit, data_s.front(), data_s.back() + 1e-6,
                            "neutron_fit_narrow.res");
  ASSERT_GT(g.nfold, 1);
  std::vector<double> weight_sum(neutron_resolution_points, 0.0);
  for (int k = 0; k < neutron_resolution_points; ++k) {
    for (int j = 0; j < g.nfold; ++j) weight_sum[k] += g.weights[k * neutron_resolution_nodes + j];
    // The window ends at ±3σ, which holds 99.73 % of a Gaussian.
    EXPECT_NEAR(weight_sum[k], 0.9973, 5e-4) << k;
  }
  PartialIntensities smeared = smear_partial_terms(p, model_s, g, data_s);
  auto in = members(p), out = members(smeared);
  // Relative to the largest value of the term in the range: near a zero of an oscillating
  // term the curvature term σ²/2·I'' is not small against I itself.
  for (std::size_t term = 0; term < in.size(); ++term) {
    double largest = 0;
    for (double q : data_s) largest = std::max(largest, std::fabs(lerp(model_s, *in[term], q)));
    for (std::size_t i = 0; i < data_s.size(); ++i) {
      const double point = lerp(model_s, *in[term], data_s[i]);
      const double expected = lerp(g.t, weight_sum, data_s[i]) * point;
      EXPECT_NEAR((*out[term])[i], expected, 1e-4 * largest) << term << " " << i;
    }
  }
}

TEST(NeutronFit, ModelGridTooShortShrinksTheRangeOrStops) {
  ASSERT_EQ(open_unit(log_unit, "neutron_fit_range.log"), 0);
  // Data to 0.6 with the model to 0.5: warned, and the grid ends below the model's end.
  ResolutionGrid g;
  console_text_of([&] { g = build_resolution_grid(res_unit, 0.02, 0.6 + 1e-6, ""); });
  const std::string screen =
      console_text_of([&] { g = fit_grid_to_model(res_unit, log_unit, g, 0.5, ""); });
  EXPECT_EQ(screen.substr(0, screen.find("would be") + 8),
            " Warning: current Smax is to small to obtain\n"
            " the smeared curve in the experimental range.\n"
            " Smax for the entire range would be");
  EXPECT_NE(screen.find(" The fitting range will be reduced.\n"), std::string::npos);
  EXPECT_LT(g.t.back(), 0.5);
  EXPECT_GT(g.t.back(), 0.5 - 0.6 / 255);
  EXPECT_EQ(g.node(0, 255), g.t.back());
  // A grid whose second point already lies beyond the model ends the run.
  ResolutionGrid short_grid;
  console_text_of([&] { short_grid = build_resolution_grid(res_unit, 0.4999, 0.6, ""); });
  try {
    console_text_of([&] { fit_grid_to_model(res_unit, log_unit, short_grid, 0.5, ""); });
    ADD_FAILURE() << "no stop";
  } catch (const Failure& f) {
    // The stop's message follows the word STOP, as a Fortran STOP with its text shows it.
    EXPECT_EQ(std::string(f.what()),
              "STOP  Fatal error: check s-limits and/or the resolution file ");
  }
  close_unit(log_unit);
  std::ifstream log("neutron_fit_range.log");
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first, " Warning: current Smax is too small to obtain");
}

TEST(NeutronFit, SearchLimitsOuterAverageAndHydration) {
  struct Row {
    double rho_s, contrast_min, contrast_max;
    const char* where;
  };
  const Row rows[] = {{6.404, 0.0, 1.34484, "D2O: 0.21·6.404"},
                      {-0.562, -0.11802, 0.0, "H2O: 0.21·(−0.562)"},
                      {0.0, 0.0, 0.0, "matched solvent: the contrast stays 0"}};
  for (const Row& r : rows) {
    const NeutronFitState st = initial_neutron_fit_state(15000, r.rho_s, 0.3);
    EXPECT_NEAR(st.contrast.min, r.contrast_min, 1e-12) << r.where;
    EXPECT_NEAR(st.contrast.max, r.contrast_max, 1e-12) << r.where;
    EXPECT_NEAR(st.contrast.value(30), r.contrast_min + 30 * (r.contrast_max - r.contrast_min) / 31,
                1e-12);
  }
  const NeutronFitState st = initial_neutron_fit_state(15000, 6.404, 0.3);
  // The maxima are never tried: the largest radius is 1.4 + 20·0.4/21.
  EXPECT_NEAR(st.radius.value(20), 1.780952380952381, 1e-12);
  EXPECT_NEAR(st.volume.min, 0.925 * 15000, 1e-3);
  EXPECT_NEAR(st.volume.max, 1.075 * 15000, 1e-3);
  // K = ⌊max(0.1·n, 5.01)⌋: the mean of n−K+1..n of the values 1..n.
  for (auto [n, k] : {std::pair{40, 5}, {120, 12}, {3, 3}}) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = i + 1;
    EXPECT_DOUBLE_EQ(neutron_tail_intensity(v, n), n - (k - 1) / 2.0) << n;
  }
  EXPECT_EQ(neutron_hydration(0.005, 0.1, 3000, 14000), 0.0);
  EXPECT_NEAR(neutron_hydration(6.404, 0.6404, 3000, 14000),
              0.1 * 1.1 * 3000 / (0.1660302240192616 * 14000), 1e-12);
}

// The batch factors of the unit codes: 0.1 in single precision, 2π and 0.2π to full precision
// (the X-ray fit takes 0.2π in single precision), any other code 1.
TEST(NeutronFit, BatchUnitFactors) {
  for (auto [code, factor] : {std::pair{1, 1.0}, {2, 0.10000000149011612}, {3, 6.283185307179586},
                              {4, 0.6283185307179586}, {0, 1.0}, {5, 1.0}}) {
    EXPECT_EQ(neutron_unit_factor(code), factor) << code;
  }
}

TEST(NeutronFit, RecoversParametersFromTheTrialGrid) {
  const std::vector<double> s = grid(0.01, 0.35, 120);
  NeutronFitModel model;
  model.smeared = terms_of(s);
  model.solvent_density = 6.404;
  model.atom_count = 1000;
  NeutronFitState truth = initial_neutron_fit_state(15000, model.solvent_density, s.back());
  truth.best_volume = truth.volume.value(17);
  truth.best_radius = truth.radius.value(6);
  truth.best_contrast = truth.contrast.value(22);
  truth.best_background = 0.0;
  // The true curve as the square of the net amplitude A − 0.01·g·C + 0.01·δρ·B, scaled, plus
  // b·Ī with Ī taken of the result.
  const double c = 2.5, b = 0.1;
  const double r0 = truth.best_radius, d = truth.best_contrast;
  const double v_at = 4.0 / 3.0 * 3.141592653589793 * r0 * r0 * r0;
  std::vector<double> scaled(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double q = s[i];
    const double g = 6.404 * truth.best_volume / 1000 *
                     std::exp(-std::pow(v_at, 0.6666666) * q * q / (4 * 3.141592653589793));
    const double a = 450 * sphere(18 * q), cc = 1000 * sphere(19 * q);
    const double bb = 5000 * std::sin(22 * q + 1e-9) / (22 * q + 1e-9);
    const double net = a - 0.01 * g * cc + 0.01 * d * bb;
    scaled[i] = c * net * net;
  }
  NeutronFitData data;
  data.s = s;
  data.intensity.resize(s.size());
  data.sigma.resize(s.size());
  const double tail = neutron_tail_intensity(scaled, 120) / (1 - b);
  for (std::size_t i = 0; i < s.size(); ++i) {
    data.intensity[i] = scaled[i] + b * tail;
    data.sigma[i] = 0.03 * data.intensity[i];
  }
  data.tail = neutron_tail_intensity(data.intensity, 120);
  ASSERT_NEAR(data.tail, tail, 1e-9 * tail);

  NeutronFitState st = initial_neutron_fit_state(15000, model.solvent_density, s.back());
  search_neutron_parameters(model, data, st);
  EXPECT_DOUBLE_EQ(st.best_volume, truth.best_volume);
  EXPECT_DOUBLE_EQ(st.best_radius, truth.best_radius);
  EXPECT_DOUBLE_EQ(st.best_contrast, truth.best_contrast);
  EXPECT_NEAR(st.best_background, b, 1e-6);
  EXPECT_LT(st.criterion, 1e-12);
  const NeutronFitResult r = evaluate_neutron_fit(model, data, st, 120, 0);
  EXPECT_NEAR(r.scale, c, 1e-6 * c);
  EXPECT_LT(r.chi, 1e-5);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(r.data[i], scaled[i], 1e-6 * data.tail);
  }
  // The curve of a sphere-like model gives a theoretical Guinier radius near that of A² − …
  EXPECT_TRUE(r.theory_ok);
  EXPECT_GT(r.rg_theory, 5.0);

  // The final scale is unbounded: a curve of the opposite sign gives c′ = −c.
  NeutronFitData negative = data;
  for (double& v : negative.intensity) v = -v;
  negative.tail = -data.tail;
  st.best_background = b;
  EXPECT_NEAR(evaluate_neutron_fit(model, negative, st, 120, 0).scale, -c, 1e-6 * c);
}

// Lysozyme in D2O: its amplitudes from the neutron engine, a curve composed on the model grid
// with parameters of the trial grid, scaled and raised by a background, read back through the
// whole path (point collimation, the smeared terms at the measured points, the search).
TEST(NeutronFit, LysozymeCurveInD2OFromTheTrialGrid) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const int n = 256;
  const std::vector<double> s = testing::s_grid(n, 0.5);
  AmplitudeSet a(15, n), c(15, n), b(15, n);
  testing::open_for_reading(51, testing::lysozyme_pdb);
  NeutronContrast contrast{"", {}, 1.0, 0.1};
  scan_chains(51, contrast.chains);
  contrast.deuteration.assign(contrast.chains.size(), 0.0);
  AtomAmplitudeRequest request;
  request.lmax = 15;
  request.s = s;
  HydrogenMode mode;
  std::vector<double> envelope;
  int atoms = 0;
  console_text_of([&] {
    const AtomModelSummary summary = atfalmn(51, 6, request, mode, contrast, envelope, a, c);
    atoms = summary.atom_count;
    border_amplitudes(envelope, summary.envelope_radius, 15, s, b);
  });
  const double vd = 4.442882938158366 * c.lm(0, 0, 1).real();
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= packed_count(15); ++j) c(j, k) *= atoms / vd;
  }
  const PartialIntensities p = partial_intensities(a, c, b, 15, n);
  const double rho_s = solvent_length_density(1.0);
  NeutronFitState truth = initial_neutron_fit_state(vd, rho_s, 0.4);
  NeutronSolventParameters q{rho_s, truth.contrast.value(7), truth.volume.value(12),
                             truth.radius.value(9), atoms};
  std::vector<double> g(n), curve(n);
  compose_neutron_intensity(p, s, q, g, curve);
  // The measured points are model-grid points from 0.01 to 0.4 Å⁻¹.
  NeutronFitData data;
  const double scale = 3e-3, background = 0.08;
  std::vector<double> scaled;
  for (int j = 5; j <= 204; ++j) {
    data.s.push_back(s[j]);
    scaled.push_back(scale * curve[j]);
  }
  const double tail = neutron_tail_intensity(scaled, 200) / (1 - background);
  for (double v : scaled) {
    data.intensity.push_back(v + background * tail);
    data.sigma.push_back(0.01 * data.intensity.back());
  }
  data.tail = neutron_tail_intensity(data.intensity, 200);
  ResolutionGrid grid;
  console_text_of([&] { grid = build_resolution_grid(res_unit, data.s[0], data.s.back() + 1e-6, ""); });
  NeutronFitModel model{smear_partial_terms(p, s, grid, data.s), rho_s, atoms};
  NeutronFitState st = initial_neutron_fit_state(vd, rho_s, data.s.back());
  search_neutron_parameters(model, data, st);
  EXPECT_DOUBLE_EQ(st.best_volume, q.excluded_volume);
  EXPECT_DOUBLE_EQ(st.best_radius, q.atomic_radius);
  EXPECT_DOUBLE_EQ(st.best_contrast, q.shell_contrast);
  EXPECT_NEAR(st.best_background, background, 1e-3);
  const NeutronFitResult r = evaluate_neutron_fit(model, data, st, 200, 0);
  EXPECT_NEAR(r.scale, scale, 1e-3 * scale);
  EXPECT_LT(r.chi, 0.05);
}

TEST(NeutronFit, LogLinesAndResultTitle) {
  NeutronFitState st;
  st.contrast = {0.0, 1.34484, 31};
  st.radius = {1.4, 1.8, 21};
  st.volume = {13875, 16125, 31};
  st.s_fit_max = 0.3;
  st.best_contrast = 0.6074;
  st.best_radius = 1.5143;
  st.best_volume = 15050;
  st.best_background = 0.05;
  ASSERT_EQ(open_unit(log_unit, "neutron_fit_lines.log"), 0);
  write_neutron_fit_log(log_unit, st, 1.234, 0.345, 12.5);
  close_unit(log_unit);
  std::ifstream log("neutron_fit_lines.log");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, " 0.000 1.345  1.40 1.80  13875.  16125. 0.300| 0.607 1.514  15050. 1.234 0.345");
  std::getline(log, line);
  EXPECT_EQ(line, "  -- RelBCK limits:-0.500 0.500; BCK0 (rel/abs) :  0.050 /  0.625E+00");
  struct Row {
    const char* name;
    const char* shown;
  };
  for (const Row& row : {Row{"lysozyme", "lysozyme"}, Row{"6lyz", "6lyz.pdb"}}) {
    const std::string title = neutron_fit_title(row.name, st, 14.21, 13.9, 1.234);
    EXPECT_EQ(title.size(), 80u);
    EXPECT_EQ(title.substr(0, title.find_last_not_of(' ') + 1),
              std::string(row.shown) +
                  "  Dro: 0.607 Bck:0.05  RgE:14.21  RgT:13.90  Vol: 15050.  Chi: 1.234");
  }
}

TEST(NeutronFit, PointsBeyondTheGridAreDroppedAndGuinierOfData) {
  // A Guinier curve of Rg 20 Å: the estimate finds it, with at least the points up to 1.5/Rg_a.
  NeutronFitData data;
  for (int i = 0; i < 80; ++i) {
    const double q = 0.005 + 0.0025 * i;
    data.s.push_back(q);
    data.intensity.push_back(1000 * std::exp(-q * q * 400 / 3));
    data.sigma.push_back(0.01 * data.intensity.back());
  }
  const NeutronGuinier g = neutron_guinier_of_data(data, 20.0);
  EXPECT_TRUE(g.ok);
  EXPECT_NEAR(g.rg, 20.0, 0.01);
  int k = 0;
  for (double q : data.s) k += q < 1.5 / 20.0;
  EXPECT_GE(g.points, k);
  ResolutionGrid grid;
  console_text_of([&] { grid = build_resolution_grid(res_unit, 0.005, 0.1, ""); });
  int within = 0;
  for (double q : data.s) within += q < grid.t.back();
  EXPECT_EQ(points_within_grid(data.s, grid), within);
  EXPECT_LT(within, 80);
}

}  // namespace
}  // namespace pelmo
