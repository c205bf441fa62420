// The phase form factors against independent truth (sasmodels' orientation-averaged ellipsoid,
// cylinder, core-shell sphere and sphere, and its sticky hard spheres for the structure factor; scipy's adaptive quadrature of the polydisperse
// core-shell integrand, all from data/form_factor_truth.py), the densities' normalisation and
// degenerate cases, the small-argument switches, and the deviates.
#include "phase_form_factors.hpp"

#include "mixture_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "num/gauss_quadrature.hpp"
#include "num/machine_constants.hpp"
#include "subprocess.hpp"
#include "sys/failure.hpp"

namespace pelmo::bodymix {
namespace {

namespace fs = std::filesystem;

// One curve of the truth table: its name, parameters and intensities at q_i = 0.0025 i.
struct TruthCurve {
  std::string name;
  std::vector<double> parameters, intensities;
};

std::vector<TruthCurve> truth_curves() {
  const fs::path dir = fs::current_path() / "form_factor_truth";
  fs::create_directories(dir);
  const fs::path table = dir / "truth.txt";
  const auto run = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/form_factor_truth.py", table.string()});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  std::vector<TruthCurve> curves;
  std::ifstream in(table);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    TruthCurve c;
    std::size_t count = 0;
    words >> c.name >> count;
    c.parameters.resize(count);
    for (double& p : c.parameters) words >> p;
    for (double v; words >> v;) c.intensities.push_back(v);
    curves.push_back(std::move(c));
  }
  fs::remove_all(dir);
  return curves;
}

double q_of(std::size_t i) { return 0.0025 * static_cast<double>(i + 1); }

// The largest deviation of the two curves, each divided by its first point, relative to the
// truth's normalised value, over the points the filter keeps.
template <class Keep>
double normalised_deviation(const std::vector<double>& ours, const std::vector<double>& truth,
                            Keep keep) {
  double worst = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const double t = truth[i] / truth[0], o = ours[i] / ours[0];
    if (keep(i, t)) worst = std::max(worst, std::fabs(o - t) / t);
  }
  return worst;
}

TEST(PhaseFormFactors, AgainstSasmodelsAndAdaptiveQuadrature) {
  const std::vector<TruthCurve> curves = truth_curves();
  ASSERT_EQ(curves.size(), 18u);
  for (const TruthCurve& c : curves) {
    ASSERT_EQ(c.intensities.size(), 200u) << c.name;
    PhaseParameters ph;
    std::vector<double> ours(200);
    const auto all = [](std::size_t, double) { return true; };
    if (c.name == "ellipsoid") {
      ph.ella = c.parameters[0], ph.ellb = c.parameters[1];
      for (std::size_t i = 0; i < 200; ++i) {
        ph.s = q_of(i);
        int status = 0;
        ours[i] = gaussint(0, 0.0, 1.0, 64, [&ph](double x) { return ellamp(ph, x); }, status);
      }
      const double worst = normalised_deviation(ours, c.intensities, all);
      std::printf("ellipsoid %g %g: %.2g\n", c.parameters[0], c.parameters[1], worst);
      EXPECT_LT(worst, 1e-5) << c.parameters[0] << " " << c.parameters[1];
    } else if (c.name == "cylinder") {
      const double r = c.parameters[0], l = c.parameters[1];
      for (std::size_t i = 0; i < 200; ++i) ours[i] = cylint2(ph, r, l, q_of(i));
      // The 32-point rule resolves the length term up to q·max(R, L/2) = 15.
      const auto resolved = [&](std::size_t i, double t) {
        return t > 1e-3 && q_of(i) * std::max(r, l / 2) <= 15;
      };
      const double worst = normalised_deviation(ours, c.intensities, resolved);
      std::printf("cylinder %g %g: %.2g\n", r, l, worst);
      EXPECT_LT(worst, 1e-5) << r << " " << l;
    } else if (c.name == "coreshell" || c.name == "sphere") {
      const double r = c.parameters[0];
      const double rc = c.name == "sphere" ? 0.0 : c.parameters[1];
      ph.rhoin = c.name == "sphere" ? 1.0 : c.parameters[2];
      ph.rhoout = c.name == "sphere" ? 1.0 : c.parameters[3];
      for (std::size_t i = 0; i < 200; ++i) {
        ph.s = q_of(i);
        ours[i] = cshamp(ph, r, rc);
      }
      const double worst = normalised_deviation(ours, c.intensities, all);
      std::printf("%s %g %g: %.2g\n", c.name.c_str(), r, rc, worst);
      EXPECT_LT(worst, 1e-6) << c.name << " " << r;
    } else if (c.name == "polydisperse") {
      ph.disttype = static_cast<int>(c.parameters[0]);
      ph.rmean = c.parameters[1], ph.rwidth = c.parameters[2], ph.rcore = c.parameters[3];
      ph.rhoin = c.parameters[4], ph.rhoout = c.parameters[5];
      // The script's range: four widths about the mean, above the core.
      const double lo = std::max(ph.rmean - 4 * ph.rwidth, ph.rcore + 1);
      const double hi = ph.rmean + 4 * ph.rwidth;
      double worst = 0;
      for (std::size_t i = 0; i < 200; ++i) {
        ph.s = q_of(i);
        int status = 0;
        const double ours_i =
            gaussint(0, lo, hi, 64, [&ph](double r) { return coreshell(ph, r); }, status);
        worst = std::max(worst, std::fabs(ours_i - c.intensities[i]) / c.intensities[i]);
      }
      std::printf("polydisperse %d %g %g: %.2g\n", ph.disttype, ph.rmean, ph.rwidth, worst);
      EXPECT_LT(worst, 1e-6) << ph.disttype << " " << ph.rmean << " " << ph.rwidth;
    } else if (c.name == "sticky") {
      std::vector<double> s(200);
      for (std::size_t i = 0; i < 200; ++i) s[i] = q_of(i);
      ASSERT_TRUE(sticky_hard_sphere(c.parameters[1], c.parameters[0], c.parameters[2], s, ours));
      double worst = 0;
      for (std::size_t i = 0; i < 200; ++i)
        worst = std::max(worst, std::fabs(ours[i] - c.intensities[i]) / c.intensities[i]);
      std::printf("sticky %g %g %g: %.2g\n", c.parameters[0], c.parameters[1], c.parameters[2], worst);
      EXPECT_LT(worst, 1e-12) << c.parameters[0] << " " << c.parameters[1];
    } else {
      ADD_FAILURE() << "unknown curve " << c.name;
    }
  }
}

TEST(PhaseFormFactors, SmallArgumentSwitches) {
  // Φ: the series below 0.1 (with 0.0031914), the exact form from 0.1; Φ(0) = 1.
  EXPECT_EQ(sphere_amplitude(0.0), 1.0);
  EXPECT_DOUBLE_EQ(sphere_amplitude(0.05), 1 + 0.0025 * (0.0031914 * 0.0025 - 0.1));
  EXPECT_DOUBLE_EQ(sphere_amplitude(0.1),
                   3 * (std::sin(0.1) - 0.1 * std::cos(0.1)) / (0.1 * 0.1 * 0.1));
  PhaseParameters ph;
  ph.s = 1;
  EXPECT_EQ(dmbfac(ph, 0.0), 2.0);
  EXPECT_DOUBLE_EQ(dmbfac(ph, 0.1), 1 + std::sin(0.1) / 0.1);
  EXPECT_NEAR(dmbfac(ph, std::nextafter(0.1, 0.0)), dmbfac(ph, 0.1), 1e-9);
  // A pair of equal spheres at contact scatters 2(1 + sinc(2Rs))·P of one sphere.
  ph.s = 0.07;
  const double r = 30;
  EXPECT_NEAR(2 * dmbfac(ph, 2 * r) * spha(ph, r),
              2 * (1 + std::sin(2 * r * 0.07) / (2 * r * 0.07)) * spha(ph, r), 1e-12 * spha(ph, r));
}

TEST(PhaseFormFactors, DensitiesAndMoments) {
  const double sigma_min = std::sqrt(1 / x02rmdc(5));
  // Degenerate widths: 0.3989422804014327/σ_min at the mean, times exp(E_min) elsewhere.
  EXPECT_EQ(gaussw(30, 30, 0), 0.3989422804014327 / sigma_min);
  EXPECT_EQ(gaussw(31, 30, 0), std::exp(-x02rmdc(8)) * 0.3989422804014327 / sigma_min);
  // Magnitudes throughout.
  EXPECT_EQ(gaussw(-28, 30, -3), gaussw(28, 30, 3));
  // Both densities integrate to 1 and have the mean; Schulz has the standard deviation.
  for (double width : {2.0, 6.0}) {
    int status = 0;
    const auto integral = [&](Density p, int power) {
      return gaussint(0, 1e-9, 30 + 12 * width, 64,
                      [&](double x) { return std::pow(x, power) * p(x, 30, width); }, status);
    };
    EXPECT_NEAR(integral(gaussw, 0), 1.0, 1e-6) << width;
    EXPECT_NEAR(integral(schulzw, 0), 1.0, 1e-6) << width;
    EXPECT_NEAR(integral(schulzw, 1), 30.0, 1e-4) << width;
    EXPECT_NEAR(integral(schulzw, 2) - 900, width * width, 1e-3) << width;
  }
  // R̄/σ = 0.5: shape 1.0000000000000004, an exponential-like density; above 2e8 the normal one.
  {
    const double z = 1.0000000000000004, w = 1 / (z * z);
    const double g = 2.506628275 * (1 + w * (0.08333333333 + w * (0.003472222222 -
                                                                  w * (0.00268132716 - w * 0.0002294720936))));
    EXPECT_NEAR(schulzw(10, 10, 20), z / (10 * g), 1e-15);  // t = 1: the exponent vanishes
  }
  EXPECT_EQ(schulzw(30, 30, 30 / 3e8), gaussw(30, 30, 30 / 3e8));
  EXPECT_EQ(schulzw(30, 30, 0), gaussw(30, 30, 0));
  // sphvol with n = 3 is p(R) up to rounding; without a width, the moment alone.
  PhaseParameters ph;
  ph.rmean = 30, ph.rwidth = 3, ph.disttype = 2, ph.npow = 3;
  EXPECT_NEAR(sphvol2(ph, 28), schulzw(28, 30, 3), 1e-15);
  EXPECT_NEAR(volsphd(ph, 28), schulzw(28, 30, 3) * sphere_volume(28), 1e-9);
  ph.rwidth = 0;
  EXPECT_NEAR(sphvol(ph, 28, gaussw, 3), 1.0, 1e-14);
  EXPECT_THROW(volsph(ph, 28, gaussw), Failure);
}

TEST(PhaseFormFactors, CylinderCases) {
  PhaseParameters ph;
  ph.cylr = 20, ph.cyll = 100, ph.cyls = 0.05, ph.rhoout = 2, ph.rcore = -1;
  const double v = 3.14159265358 * 400 * 100;
  // Axis perpendicular to s: the length term is 1 and the small-product case returns the
  // forward intensity M²/V, rhoout²·V without a core (V for the homogeneous integrand).
  EXPECT_NEAR(cylamp(ph, 0.0), ph.rhoout * ph.rhoout * v, 1e-12 * v);
  EXPECT_EQ(cylamp2(ph, 0.0), v);
  // Without a core the core-shell integrand is V(rhoout·B·S)², rhoout² times the homogeneous one.
  EXPECT_NEAR(cylamp(ph, 0.4), ph.rhoout * ph.rhoout * cylamp2(ph, 0.4), 1e-9 * v);
  ph.rcore = 10, ph.rhoin = 2;
  // A core of the shell's density is the homogeneous cylinder of that density again.
  EXPECT_NEAR(cylamp(ph, 0.4), ph.rhoout * ph.rhoout * cylamp2(ph, 0.4), 1e-9 * v);
  EXPECT_NEAR(cylamp(ph, 0.0), ph.rhoout * ph.rhoout * v, 1e-12 * v);
  // A hollow cylinder: (rhoout·(V·B − Vc·Bc)·S)²/V with the core's own volume Vc = π·Rc²·L,
  // so that its forward intensity is rhoout²(V − Vc)²/V.
  ph.rhoin = 0;
  const double vc = 3.14159265358 * 100 * 100;
  EXPECT_NEAR(cylamp(ph, 0.0), ph.rhoout * ph.rhoout * (v - vc) * (v - vc) / v, 1e-12 * v);
}

TEST(PhaseFormFactors, Deviates) {
  double x = 0.0;
  EXPECT_EQ(ranfrac(x), 0.0f);
  x = 0.5;
  EXPECT_EQ(ranfrac(x), 0.5f);
  EXPECT_EQ(ranfrac(x), 0.5f);
  x = 0.1;
  EXPECT_EQ(ranfrac(x), static_cast<float>(98.7 - 98));
  // Two calls share one accepted pair: the second draws nothing.
  NormalDeviates normal(0.123);
  normal.rannorm(0, 1);
  const double seed_after_first = normal.ranseed;
  normal.rannorm(0, 1);
  EXPECT_EQ(normal.ranseed, seed_after_first);
  // The deviates of a long run have mean 0 and variance 1 within their sampling error.
  NormalDeviates many(0.3141);
  double sum = 0, squares = 0;
  constexpr int count = 20000;
  for (int i = 0; i < count; ++i) {
    const double d = many.rannorm(5, 2);
    sum += d, squares += d * d;
  }
  const double mean = sum / count;
  EXPECT_NEAR(mean, 5, 0.05);
  EXPECT_NEAR(squares / count - mean * mean, 4, 0.15);
}

}  // namespace
}  // namespace pelmo::bodymix
