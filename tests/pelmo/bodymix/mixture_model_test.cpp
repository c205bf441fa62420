// The mixture model's own rules: fractions normalised in the table (phases without type left
// out), the best scale (data = 7·model gives f = 0), the monodisperse and core-free sphere
// terms, the dumbbell as two interfering spheres, the sticky-hard-sphere cut-offs, and the
// large safe value where the structure factor has no real root or the radius is 0.
#include "mixture_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "num/machine_constants.hpp"

namespace pelmo::bodymix {
namespace {

std::vector<double> points(int n) {
  std::vector<double> s(n);
  for (int i = 0; i < n; ++i) s[i] = 0.005 * (i + 1);
  return s;
}

Phase sphere(double vfraction, double r, double dR, double rhs_, double tau_) {
  Phase p;
  p.type = sphere_type;
  p.value = {vfraction, 0, 1, r, 1, dR, rhs_, tau_};
  return p;
}

TEST(MixtureModel, FractionsScaleAndSimpleTerms) {
  const std::vector<double> s = points(101);
  MixtureModel m;
  m.phase_count = 3;
  m.concentration = 0.1;
  m.phases[0] = sphere(1, 30, 0, 32, 0);
  m.phases[1].type = no_type;  // no fraction, no intensity
  m.phases[1].value[vf] = 5;
  m.phases[2].type = ellipsoid_type;
  m.phases[2].value = {3, 20, 2};
  ASSERT_TRUE(m.evaluate(s));
  EXPECT_EQ(m.phases[0].value[vf], 0.25);
  EXPECT_EQ(m.phases[2].value[vf], 0.75);
  EXPECT_EQ(m.phases[1].value[vf], 5);
  PhaseParameters ph;
  for (int k = 0; k < 101; k += 25) {
    ph.s = s[k];
    // Rin = 0, monodisperse, tau = 0: P = roout²·V·Φ² with S = 1.
    EXPECT_NEAR(m.intensity[0][k], spha(ph, 30), 1e-12 * spha(ph, 30));
    EXPECT_EQ(m.structure[0][k], 1.0);
  }
  // Data that are 7 times the model: c_fit = 7 and f = 0.
  std::vector<double> data(101), w(101, 1.0);
  for (int k = 0; k < 101; ++k) data[k] = 7 * m.model[k];
  double c_fit = 0;
  EXPECT_NEAR(goodness_of_fit(data, w, std::span<const double>(m.model.data(), 101), c_fit), 0,
              1e-16);
  EXPECT_NEAR(c_fit, 7, 1e-12);
}

TEST(MixtureModel, DumbbellIsTwoInterferingSpheres) {
  const std::vector<double> s = points(40);
  MixtureModel m;
  m.phase_count = 1;
  m.phases[0].type = dumbbell_type;
  m.phases[0].value = {1, 0, 1, 25, 1, 0};
  ASSERT_TRUE(m.evaluate(s));
  PhaseParameters ph;
  for (int k = 0; k < 40; ++k) {
    ph.s = s[k];
    const double x = 50 * s[k];
    EXPECT_NEAR(m.intensity[0][k], 2 * (1 + std::sin(x) / x) * spha(ph, 25),
                1e-12 * spha(ph, 25)) << k;
  }
}

TEST(MixtureModel, UndefinedStructureGivesTheSafeValue) {
  const std::vector<double> s = points(20);
  std::vector<double> sf(20, -1);
  // Stickiness or fraction below 1e-5: S = 1.
  ASSERT_TRUE(sticky_hard_sphere(0.2, 30, 0.0, s, sf));
  EXPECT_EQ(sf[5], 1.0);
  ASSERT_TRUE(sticky_hard_sphere(5e-6, 30, 0.5, s, sf));
  EXPECT_EQ(sf[5], 1.0);
  // Very sticky dense spheres: 36ε² < 12(1 + η/2)/(η(1 − η)²) has no real root; η ≥ 1.
  EXPECT_FALSE(sticky_hard_sphere(0.3, 30, 0.01, s, sf));
  EXPECT_FALSE(sticky_hard_sphere(1.0, 30, 0.5, s, sf));
  MixtureModel m;
  m.phase_count = 1;
  m.concentration = 0.3;  // η = c·Vfn = 0.3, the one phase's fraction normalised to 1
  m.phases[0] = sphere(0.3, 30, 3, 32, 0.01);
  const std::vector<double> x = {0.3, 0, 1, 30, 1, 3, 32, 0.01}, data(20, 1.0), w(20, 1.0);
  EXPECT_EQ(m.objective(x, s, data, w), x02rmdc(5));
  // A zero outer radius.
  const std::vector<double> zero = {0.3, 0, 1, 0, 1, 3, 32, 0};
  EXPECT_EQ(m.objective(zero, s, data, w), x02rmdc(5));
  // The whole volume as one phase at concentration 1: η = 1.
  m.concentration = 1;
  const std::vector<double> dense = {0.3, 0, 1, 30, 1, 3, 32, 0.5};
  EXPECT_EQ(m.objective(dense, s, data, w), x02rmdc(5));
  // And a valid point is an ordinary number.
  m.concentration = 0.3;
  const std::vector<double> fine = {0.3, 0, 1, 30, 1, 3, 32, 0.5};
  EXPECT_LT(m.objective(fine, s, data, w), 1.0);
}

}  // namespace
}  // namespace pelmo::bodymix
