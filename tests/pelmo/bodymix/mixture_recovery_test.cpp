// A synthetic two-phase mixture comes back through the optimisation package: sticky Schulz
// spheres (R 30 Å, dR 3, Rhs 32, τ 0.5) and ellipsoids (a 20 Å, b 2) in the fractions 0.3 and
// 0.7, 101 points to 0.5 1/Å, fitted by the package's B-F-G-S with simple bounds and finite differences from a
// start 15 % off. Without noise the radii and fractions return within 1e-4; with 1 % noise
// (the program's own normal deviates) within 2 % and 0.05, and f ends below 2·(noise)².
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "console_capture.hpp"
#include "mixture_model.hpp"
#include "quarn/data_set.hpp"
#include "quarn/bounded_method.hpp"
#include "quarn/objective.hpp"

namespace pelmo::bodymix {
namespace {

using quarn::DataSet;
namespace st = quarn::st;

// The true model: phase 1 sticky Schulz spheres, phase 2 ellipsoids; c = 0.5.
MixtureModel true_model() {
  MixtureModel m;
  m.phase_count = 2;
  m.concentration = 0.5;
  m.phases[0].type = sphere_type;
  m.phases[0].disttype = 2;
  m.phases[1].type = ellipsoid_type;
  return m;
}
const std::vector<double> truth = {0.3, 0, 1, 30, 1, 3, 32, 0.5, 0.7, 20, 2};
// Varied: the sphere's fraction and radius, the ellipsoid's a and b (the ellipsoid's fraction
// stays at its start: the fractions are normalised, so one of them fixes the scale).
const std::vector<int> varied = {0, 3, 9, 10};

// The mixture as the package's user problem over a fixed curve.
class SeriesProblem : public quarn::UserProblem {
 public:
  SeriesProblem(std::vector<double> s, std::vector<double> i, std::vector<double> w,
                std::vector<double> start)
      : s_(std::move(s)), i_(std::move(i)), w_(std::move(w)), start_(std::move(start)) {}
  double userf(DataSet& data, std::span<double> x) override {
    if (data.stat(st::evaluations) == 0) {
      quarn::set_variable_count(data, static_cast<int>(start_.size()));
      for (std::size_t k = 0; k < start_.size(); ++k) x[k] = start_[k], data.iFixer[k] = 0;
      for (int k : varied) data.iFixer[k] = 1;
      quarn::count_free_variables(data);
      // Bounds as the dialogue gives them: fixed values held by equal bounds, the varied ones
      // within 40 % of the truth, the ellipsoid kept prolate (b from 1.2).
      for (std::size_t k = 0; k < start_.size(); ++k) {
        data.BL[k] = data.BU[k] = start_[k];
      }
      for (int k : varied) data.BL[k] = 0.6 * truth[k], data.BU[k] = 1.4 * truth[k];
      data.BL[10] = 1.2;
      data.stat(st::x_start_defined) = 1;
      data.stat(st::lower_bounds_defined) = data.stat(st::upper_bounds_defined) = 1;
    }
    return model_.objective(std::span<const double>(x.data(), start_.size()), s_, i_, w_);
  }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    flag = 1;
  }
  MixtureModel model_ = true_model();

 private:
  std::vector<double> s_, i_, w_, start_;
};

struct Recovery {
  std::vector<double> x;
  double f = 0;
  int evaluations = 0;
  double fraction1 = 0;
};

Recovery fit(double noise) {
  std::vector<double> s(101), i(101), sigma(101), w(101);
  for (int k = 0; k < 101; ++k) s[k] = 0.005 + 0.495 * k / 100.0;
  MixtureModel m = true_model();
  m.set_variables(truth);
  EXPECT_TRUE(m.evaluate(s));
  NormalDeviates deviates(0.1267);  // a fixed clock
  double norm = 0;
  for (int k = 0; k < 101; ++k) {
    sigma[k] = (noise > 0 ? noise : 0.01) * m.model[k];
    i[k] = m.model[k] + (noise > 0 ? deviates.rannorm(0, sigma[k]) : 0.0);
    norm += (i[k] / sigma[k]) * (i[k] / sigma[k]);
  }
  for (int k = 0; k < 101; ++k) w[k] = 1 / (sigma[k] * std::sqrt(norm));
  std::vector<double> start = truth;
  for (int k : varied) start[k] *= 1.15;
  SeriesProblem problem(s, i, w, start);
  DataSet data;
  quarn::start_state(data);
  data.stat(st::problem) = quarn::user_problem_code;
  quarn::Objective objective(data, problem);
  int iFlag = 0;
  testing::console_text_of([&] {
    data.fStart = objective.e4fun1(data.xStart);
    data.MODEE4 = quarn::automatic_mode;
    data.stat(st::method) = 12;  // B-F-G-S with simple bounds
    data.stat(st::message_level) = 0;
    data.xEnd = data.xStart;
    e4jaf1(objective, iFlag);
  });
  Recovery r;
  r.x.assign(data.xEnd.begin(), data.xEnd.begin() + 11);
  r.f = data.fEnd;
  r.evaluations = data.stat(st::evaluations);
  r.fraction1 = r.x[0] / (r.x[0] + r.x[8]);
  std::printf("noise %g: %d evaluations, f %.3g, Vf %.5f, R %.4f, a %.4f, b %.4f\n", noise,
              r.evaluations, r.f, r.fraction1, r.x[3], r.x[9], r.x[10]);
  return r;
}

TEST(MixtureRecovery, TwoPhasesComeBack) {
  const Recovery exact = fit(0);
  EXPECT_NEAR(exact.fraction1, 0.3, 1e-4);
  EXPECT_NEAR(exact.x[3] / 30, 1, 1e-4);
  EXPECT_NEAR(exact.x[9] / 20, 1, 1e-4);
  EXPECT_NEAR(exact.x[10] / 2, 1, 1e-4);
  const Recovery noisy = fit(0.01);
  EXPECT_NEAR(noisy.fraction1, 0.3, 0.05);
  EXPECT_NEAR(noisy.x[3] / 30, 1, 0.02);
  EXPECT_NEAR(noisy.x[9] / 20, 1, 0.02);
  EXPECT_LT(noisy.f, 2 * 0.01 * 0.01);
}

}  // namespace
}  // namespace pelmo::bodymix
