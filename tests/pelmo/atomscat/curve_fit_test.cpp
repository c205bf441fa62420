// The grid search on lysozyme's own curve: noise-free it finds the parameters the curve was
// made with and its scale; with a little noise it stays within one grid step, and with 1 %
// noise χ is near 1.
#include "curve_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/units.hpp"

namespace pelmo::atomscat {
namespace {

constexpr double pi = 3.141592653589793;

struct Lysozyme {
  ModelData model;
  PartialIntensities partials;
};

const Lysozyme& lysozyme() {
  static const Lysozyme l = [] {
    Lysozyme l;
    ModelData& m = l.model;
    cfact();
    agrid(15, 17);
    m.points = 51;
    m.s.resize(51);
    for (int j = 0; j < 51; ++j) m.s[j] = 0.5 * j / 50;
    m.a = AmplitudeSet(15, 51);
    m.c = AmplitudeSet(15, 51);
    m.b = AmplitudeSet(15, 51);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    open_unit(61, std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", spec);
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect quiet(in, out);
    AtomAmplitudeRequest request;
    request.lmax = 15;
    request.s = m.s;
    HydrogenMode mode;
    std::vector<double> envelope;
    const AtomModelSummary summary = atfalmx(61, 6, request, mode, envelope, m.a, m.c);
    m.atom_count = summary.atom_count;
    m.electron_rg = summary.electron_rg;
    border_amplitudes(envelope, summary.envelope_radius, 15, m.s, m.b);
    m.displaced_volume = std::sqrt(2.0) * pi * m.c.lm(0, 0, 1).real();
    for (int k = 1; k <= 51; ++k) {
      for (int j = 1; j <= packed_count(15); ++j) m.c(j, k) /= m.displaced_volume / m.atom_count;
    }
    l.partials = partial_intensities(m.a, m.c, m.b, 15, 51);
    return l;
  }();
  return l;
}

// The curve of the search-grid point (15, 11, 12) scaled by `scale`, with relative noise.
ExperimentalCurve own_curve(const FitState& grid, double scale, double noise, unsigned seed) {
  const Lysozyme& l = lysozyme();
  SolventParameters q;
  q.solvent_density = 0.334f;
  q.excluded_volume = grid.volume.value(15);
  q.atomic_radius = grid.radius.value(11);
  q.shell_contrast = grid.contrast.value(12);
  q.atom_count = l.model.atom_count;
  std::vector<double> g(51), intensity(51);
  compose_intensity(l.partials, l.model.s, q, 1, 51, g, intensity);
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  ExperimentalCurve c;
  c.s = l.model.s;
  for (int j = 0; j < 51; ++j) {
    const double sigma = noise > 0 ? noise * scale * intensity[j] : 0.01 * scale * intensity[j];
    c.intensity.push_back(scale * intensity[j] + (noise > 0 ? sigma * gauss(random) : 0.0));
    c.sigma.push_back(sigma);
  }
  c.ws = c.s;
  c.ws[0] = static_cast<double>(1e-8f);
  c.wintensity = c.intensity;
  c.wsigma = c.sigma;
  return c;
}

TEST(GridSearch, FindsTheParametersOfItsOwnCurve) {
  const Lysozyme& l = lysozyme();
  FitState state = initial_fit_state(l.model.displaced_volume, 0.5, false);
  EXPECT_NEAR(state.radius.value(11), 1.62, 1e-12);
  EXPECT_NEAR(state.contrast.value(12), 0.03, 1e-12);
  EXPECT_NEAR(state.volume.value(15) / l.model.displaced_volume, 1.0, 1e-7);
  const ExperimentalCurve exact = own_curve(state, 2.5e-4, 0.0, 1);
  search_parameters(l.model, l.partials, exact, 0.334f, state);
  EXPECT_EQ(state.best_volume, state.volume.value(15));
  EXPECT_EQ(state.best_radius, state.radius.value(11));
  EXPECT_EQ(state.best_contrast, state.contrast.value(12));
  const FitResult r = evaluate_fit(l.model, l.partials, exact, 0.334f, state);
  EXPECT_NEAR(r.scale / 2.5e-4, 1.0, 1e-6);
  EXPECT_LT(r.chi, 1e-4);

  // 0.1 % noise: each parameter within one step of the grid.
  FitState noisy = initial_fit_state(l.model.displaced_volume, 0.5, false);
  search_parameters(l.model, l.partials, own_curve(noisy, 2.5e-4, 0.001, 7), 0.334f, noisy);
  const double dv = (noisy.volume.max - noisy.volume.min) / 30;
  EXPECT_LE(std::fabs(noisy.best_volume - noisy.volume.value(15)), dv * 1.0001);
  EXPECT_LE(std::fabs(noisy.best_radius - 1.62), 0.02 * 1.0001);
  EXPECT_LE(std::fabs(noisy.best_contrast - 0.03), 0.0025 * 1.0001);

  // 1 % noise: χ near 1.
  FitState rough = initial_fit_state(l.model.displaced_volume, 0.5, false);
  const ExperimentalCurve curve = own_curve(rough, 2.5e-4, 0.01, 11);
  search_parameters(l.model, l.partials, curve, 0.334f, rough);
  const FitResult fit = evaluate_fit(l.model, l.partials, curve, 0.334f, rough);
  EXPECT_GT(fit.chi, 0.8);
  EXPECT_LT(fit.chi, 1.2);
}

TEST(GridSearch, TailAndBackground) {
  std::vector<double> intensity = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_DOUBLE_EQ(tail_intensity(intensity, 10), 3.0);  // K = 5 for 10 points
  // A constant added to the curve is found as background when constant subtraction is on.
  const Lysozyme& l = lysozyme();
  FitState state = initial_fit_state(l.model.displaced_volume, 0.5, true);
  ExperimentalCurve c = own_curve(state, 2.5e-4, 0.0, 1);
  c.tail = tail_intensity(c.wintensity, 51);
  for (double& v : c.wintensity) v += 0.1 * c.tail;
  for (double& v : c.intensity) v += 0.1 * c.tail;
  search_parameters(l.model, l.partials, c, 0.334f, state);
  EXPECT_EQ(state.best_radius, state.radius.value(11));
  EXPECT_NEAR(state.best_background, 0.1, 1e-3);
  // Narrower limits bound it in the next pass.
  state.background_min = -0.05;
  state.background_max = 0.05;
  search_parameters(l.model, l.partials, c, 0.334f, state);
  EXPECT_NEAR(state.best_background, 0.05, 1e-12);
}

}  // namespace
}  // namespace pelmo::atomscat

namespace pelmo::atomscat {
namespace {

TEST(LogSpline, FewKnotsFollowTheLogarithm) {
  // A fit range spanning two or three model points: an exponential, a straight line in log10,
  // comes back exactly between the knots.
  const std::vector<double> grid = {0.0, 0.01, 0.02, 0.03, 0.04};
  const std::vector<double> x = {0.011, 0.015, 0.0198};
  for (int j2 : {3, 4}) {
    LogSpline spline;
    spline.prepare(grid, 2, j2, x);
    std::vector<double> curve, out(x.size());
    for (int j = 2; j <= j2; ++j) curve.push_back(std::pow(10.0, 2 - 30 * grid[j - 1]));
    spline.evaluate(curve, out);
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(std::log10(out[i]), 2 - 30 * x[i], 1e-12) << j2 << " " << x[i];
    }
  }
}

}  // namespace
}  // namespace pelmo::atomscat
