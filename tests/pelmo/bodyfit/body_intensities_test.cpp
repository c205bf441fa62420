// The seven body intensities against sasmodels' closed forms at the same dimensions (curves
// made by data/body_truth.py, normalised to their first point), the identities between the
// bodies, the table reuse rule and the volume residual of calcr.
#include "body_intensities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process

namespace pelmo::bodyfit {
namespace {

constexpr double pi = 3.141592653589793;

struct Truth {
  std::vector<double> s, intensity;
};

Truth read_truth(const std::string& word) {
  Truth t;
  std::ifstream in("truth-" + word + ".dat");
  double s = 0, i = 0;
  while (in >> s >> i) {
    t.s.push_back(s);
    t.intensity.push_back(i);
  }
  return t;
}

class BodyTruth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto run = pelmo::testing::run_process(
        "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/body_truth.py", "."});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
  }
  static void TearDownTestSuite() {
    for (const char* word : {"ellips", "ell2ax", "cylind", "cylell", "cylhol", "holsph", "parall"})
      std::remove(("truth-" + std::string(word) + ".dat").c_str());
  }
};

// Each body at the dimensions of body_truth.py: within 1e-4 of I(0) everywhere and 0.5 % (1 %
// for the parallelepiped) where I/I(0) > 0.01, cylinders while s·max(R, H/2) <= 15.
TEST_F(BodyTruth, IntensitiesMatchSasmodels) {
  struct Row {
    const char* word;
    int type;
    std::vector<double> x;  // x1..x3 as the fit holds them
    double cylinder_extent;  // max(R, H/2) for the cylinders, else 0
    double relative;
  } rows[] = {
      {"ellips", body_ellips, {20, 30, 50}, 0, 0.005},
      {"ell2ax", body_ell2ax, {25, 0, 60}, 0, 0.005},
      {"cylind", body_cylind, {20, 0, 80}, 40, 0.005},
      {"cylell", body_cylell, {15, 30, 50}, 30, 0.005},
      {"cylhol", body_cylhol, {24, pi / 4, 50}, 25, 0.005},  // r = 24 sin²(π/4) = 12
      {"holsph", body_holsph, {40, pi / 4, 0}, 0, 0.005},    // r = 20
      {"parall", body_parall, {20, 40, 60}, 0, 0.01},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    const Truth truth = read_truth(row.word);
    ASSERT_EQ(truth.s.size(), 200u);
    BodyTables tables;
    std::vector<double> ours(200);
    body_intensity(tables, row.type, row.x.data(), 200, truth.s, 1.0, ours);
    int compared = 0;
    double worst_absolute = 0, worst_relative = 0;
    for (std::size_t k = 0; k < 200; ++k) {
      if (row.cylinder_extent > 0 && truth.s[k] * row.cylinder_extent > 15) break;
      const double want = truth.intensity[k] / truth.intensity[0];
      const double got = ours[k] / ours[0];
      EXPECT_NEAR(got, want, 1e-4) << "s = " << truth.s[k];
      worst_absolute = std::max(worst_absolute, std::fabs(got - want));
      if (want > 0.01) worst_relative = std::max(worst_relative, std::fabs(got / want - 1));
      if (want > 0.01) {
        EXPECT_NEAR(got / want, 1.0, row.relative) << "s = " << truth.s[k];
      }
      ++compared;
    }
    EXPECT_GT(compared, 100);
    RecordProperty(std::string(row.word) + "_worst_of_I0",
                   std::to_string(worst_absolute) + " relative " + std::to_string(worst_relative));
  }
}

// Φ² by linear interpolation between the 2000 nodes i·x_max/1999, as a table of that range
// gives it (written out here, not through the library's table routines).
double interpolated_phi2(double x, double x_max) {
  const double step = x_max / 1999;
  const int i = static_cast<int>(x / step);
  const double f0 = std::pow(sphere_amplitude(i * step), 2);
  const double f1 = std::pow(sphere_amplitude((i + 1) * step), 2);
  return f0 + (x - i * step) * (f1 - f0) / step;
}

// The identities between the bodies, to 1e-6 of I(0): the ellipsoids with equal axes are the
// sphere to interpolation accuracy (their own table range), the elliptic and the hollow
// cylinder with a = b or t = 0 the cylinder, the hollow sphere with t = 0 the full sphere.
TEST(BodyIntensities, IdentitiesBetweenBodies) {
  std::vector<double> s;
  for (int k = 1; k <= 200; ++k) s.push_back(0.0025 * k);
  auto curve = [&](int type, std::vector<double> x) {
    BodyTables tables;
    std::vector<double> out(200);
    body_intensity(tables, type, x.data(), 200, s, 1.0, out);
    return out;
  };
  const double a = 30, v_sphere = 4 * pi / 3 * a * a * a;
  std::vector<double> sphere(200), ellips_sphere(200), ell2ax_sphere(200);
  for (int k = 0; k < 200; ++k) {
    const double f = sphere_amplitude(s[k] * a);
    sphere[k] = v_sphere * v_sphere * f * f;
    const double v2 = v_sphere * v_sphere;
    ellips_sphere[k] = v2 * interpolated_phi2(s[k] * a, 0.5 * std::sqrt(3.0) * a);
    ell2ax_sphere[k] = v2 * interpolated_phi2(s[k] * a, 0.5 * std::sqrt(2.0) * a);
  }
  struct Row {
    const char* what;
    std::vector<double> got, want;
  } rows[] = {
      {"ellips a = b = c is the sphere", curve(body_ellips, {a, a, a}), ellips_sphere},
      {"ell2ax a = c is the sphere", curve(body_ell2ax, {a, 0, a}), ell2ax_sphere},
      {"holsph t = 0 is the full sphere", curve(body_holsph, {a, 0, 0}), sphere},
      {"cylell a = b is the cylinder", curve(body_cylell, {20, 20, 60}),
       curve(body_cylind, {20, 0, 60})},
      {"cylhol t = 0 is the cylinder", curve(body_cylhol, {20, 0, 60}),
       curve(body_cylind, {20, 0, 60})},
  };
  for (const Row& row : rows) {
    for (int k = 0; k < 200; ++k) {
      EXPECT_NEAR(row.got[k] / row.want[0], row.want[k] / row.want[0], 1e-6)
          << row.what << " at s = " << s[k];
    }
  }
  // sin²(t) = 1: the inner radius becomes 0.995 R, written back into the shape argument.
  double r = 20, t = pi / 2, h = 60, control = 1;
  BodyTables tables;
  std::vector<double> out(200);
  cylhol(tables, r, t, h, 200, s, control, out);
  EXPECT_DOUBLE_EQ(t, 0.995 * 20);
  double shell_t = pi / 2;
  holsph(r, shell_t, 200, s, control, out);
  EXPECT_DOUBLE_EQ(shell_t, 0.995 * 20);
  // Forward intensity of the hollow cylinder: (π h (R² − r²))².
  double t_half = pi / 4;
  const std::vector<double> near_zero{1e-6, 0.1};
  cylhol(tables, r, t_half, h, 2, near_zero, control, out);
  const double v = pi * h * (r * r - 10.0 * 10.0);
  EXPECT_NEAR(out[0] / (v * v), 1.0, 1e-7);  // the Ψ table near 0
}

// With x_control < 0 a smaller body reuses the tables, a larger one rebuilds them; parall marks
// its rebuild in x_control.
TEST(BodyIntensities, TablesRebuiltOnlyWhenTheRangeGrows) {
  std::vector<double> s{0.01, 0.1, 0.2};
  std::vector<double> out(3);
  BodyTables t;
  double r = 20, h = 80, control = -1;
  cylind(t, r, h, 3, s, control, out);
  EXPECT_DOUBLE_EQ(t.cylind_psi2.range, 20 * 0.2);
  double smaller = 10;
  cylind(t, smaller, h, 3, s, control, out);
  EXPECT_DOUBLE_EQ(t.cylind_psi2.range, 20 * 0.2);
  EXPECT_DOUBLE_EQ(t.cylind_psi2.built_size, 20);
  double larger = 25;
  cylind(t, larger, h, 3, s, control, out);
  EXPECT_DOUBLE_EQ(t.cylind_psi2.range, 25 * 0.2);
  double a = 10, b = 20, c = 30, pcontrol = -1;
  parall(t, a, b, c, 3, s, pcontrol, out);
  EXPECT_EQ(pcontrol, 1);
  pcontrol = -1;
  double c2 = 5;
  parall(t, a, b, c2, 3, s, pcontrol, out);
  EXPECT_EQ(pcontrol, -1);
}

// The volume residual is 0 exactly at V = Vt and grows on both sides (with its weight); the
// fitted points carry s²(I − x4 M)/(kσ), k the error factor of the context.
TEST(Calcr, ResidualsOfABodyFit) {
  FitContext context;
  context.body_type = body_cylind;
  context.s = {0.01, 0.02, 0.03};
  context.sigma = {1, 1, 1};
  const std::vector<double> x{20, 0, 80, 1};
  const double volume = residual_volume(body_cylind, x.data());
  EXPECT_DOUBLE_EQ(volume, 3.14159265358 * 400 * 80);
  std::vector<double> model(2);
  body_intensity(context.tables, body_cylind, x.data(), 2, context.s, 1.0, model);
  context.intensity = {model[0], 2 * model[1], volume * volume};
  std::vector<double> r(3);
  calcr(context, 4, x.data(), 3, r.data());
  EXPECT_NEAR(r[0], 0.0, 1e-12);
  EXPECT_NEAR(r[1], 0.02 * 0.02 * model[1], 1e-9 * 0.02 * 0.02 * model[1]);
  EXPECT_DOUBLE_EQ(r[2], 0.0);
  context.intensity[2] = 4 * volume * volume;
  calcr(context, 4, x.data(), 3, r.data());
  const double ratio = std::pow(0.5, 0.333333), inverse = std::pow(2.0, 0.333333);
  EXPECT_DOUBLE_EQ(r[2], volume_residual_weight *
                             ((1 - ratio) * (1 - ratio) + (1 - inverse) * (1 - inverse)));
  // The error factor divides the data residuals alone: σ times 3 with the factor a third
  // gives the same residuals, and so do I (with x4) and σ times 7.
  const std::vector<double> first = r;
  context.error_factor = 2;
  calcr(context, 4, x.data(), 3, r.data());
  EXPECT_NEAR(r[1], first[1] / 2, 1e-12 * std::fabs(first[1]));
  EXPECT_DOUBLE_EQ(r[2], first[2]);
  context.sigma = {3, 3, 3};
  context.error_factor = 1.0 / 3;
  calcr(context, 4, x.data(), 3, r.data());
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[j], first[j], 1e-12 * (1 + std::fabs(first[j])));
  for (int j = 0; j < 2; ++j) context.intensity[j] *= 7, context.sigma[j] *= 7;
  const std::vector<double> scaled{20, 0, 80, 7};
  calcr(context, 4, scaled.data(), 3, r.data());
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[j], first[j], 1e-12 * (1 + std::fabs(first[j])));
  // Gaussian mode: the window from point 2.
  context.gaussian_mode = true;
  context.window_start = 2;
  context.intensity = {9, 5 * std::exp(-3 * 0.0004), 5 * std::exp(-3 * 0.0009)};
  const std::vector<double> g{5, 3};
  calcr(context, 2, g.data(), 2, r.data());
  EXPECT_NEAR(r[0], 0.0, 1e-14);
  EXPECT_NEAR(r[1], 0.0, 1e-14);
}

}  // namespace
}  // namespace pelmo::bodyfit
