// Target and model curves, the constant subtraction with each outcome and its log entry, the
// four weightings and the discrepancy.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "class_intensity_impl.hpp"
#include "class_log_impl.hpp"
#include "class_pdis_impl.hpp"
#include "class_summed_amplitude_impl.hpp"
#include "class_weights_impl.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::fastshape {
namespace {

constexpr double pi = std::numbers::pi;

// p(r) of a homogeneous sphere of radius R on n + 1 points from 0 to 2R.
pdis_file sphere_pdis(double R, int n) {
  pdis_file file;
  file.unit = unit_angstrom;
  for (int j = 0; j <= n; ++j) {
    const double r = 2 * R * j / n;
    const double x = r / (2 * R);
    file.pr.push_back({r, r * r * (1 - 1.5 * x + 0.5 * x * x * x), 0});
  }
  return file;
}

std::vector<double> grid(int n, double step) {
  std::vector<double> s;
  for (int i = 0; i < n; ++i) s.push_back(step * i);
  return s;
}

std::string log_text_of(const intensity& curve) {
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    log run_log;
    intensity_log_constant(curve, run_log);
  }
  return out.str();
}

TEST(FastshapeIntensity, TargetOfASphereIsItsFormFactor) {
  const double R = 30;
  const pdis_file pdis = sphere_pdis(R, 2000);
  const auto s = grid(40, 0.0075);
  intensity target;
  intensity_from_pdis(target, s, pdis, unit_angstrom, 0.0);
  // At s = 0: 4 pi times the integral of p, and r^2 (1 - 3r/4R + r^3/16R^3) from 0 to 2R
  // integrates to R^3 / 3.
  EXPECT_NEAR(target.values[0] / (4 * pi * R * R * R / 3), 1.0, 1e-6);
  for (std::size_t i = 1; i < s.size(); ++i) {
    const double x = s[i] * R;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    EXPECT_NEAR(target.values[i] / target.values[0], phi * phi, 2e-6) << s[i];
  }
  intensity in_nm;
  intensity_from_pdis(in_nm, s, pdis, unit_nanometer, 0.0);
  EXPECT_NEAR(in_nm.values[0], 0.1 * target.values[0], 1e-9 * target.values[0]);
  intensity undefined;
  intensity_from_pdis(undefined, s, pdis, unit_undefined, 0.0);
  EXPECT_EQ(undefined.values[5], 0.0);
}

TEST(FastshapeIntensity, UserConstantsAreSubtractedUnchecked) {
  const pdis_file pdis = sphere_pdis(20, 400);
  const auto s = grid(10, 0.02);
  intensity plain, zero, negative;
  intensity_from_pdis(plain, s, pdis, unit_angstrom, 0.0);
  EXPECT_EQ(plain.constant_status, constant_user);
  EXPECT_EQ(log_text_of(plain), "Constant subtraction (user defined) .............. : 0.00\n");
  intensity_from_pdis(negative, s, pdis, unit_angstrom, -2.5);
  EXPECT_DOUBLE_EQ(negative.values[3], plain.values[3] + 2.5);
  EXPECT_EQ(log_text_of(negative), "Constant subtraction (user defined) .............. : -2.50\n");
}

// A table whose regularised curve is C + K/s^4 from s = 0.05 to 0.5 (s^2 I largest at the
// first row), under a target that lies well above C.
pdis_file porod_pdis(double C, double K) {
  pdis_file pdis = sphere_pdis(20, 400);
  for (int k = 0; k < 46; ++k) {
    const double s = 0.05 + 0.01 * k;
    pdis.curve.push_back({s, 0, 0, 0, C + K / std::pow(s, 4)});
  }
  return pdis;
}

TEST(FastshapeIntensity, AutomaticConstantOfAPorodTail) {
  const double C = 3.0, K = 1e-2;
  const pdis_file pdis = porod_pdis(C, K);
  const std::vector<double> plain = {5000.0, 800.0, 90.0, 12.0, 3.5};
  intensity target;
  target.values = plain;
  intensity_auto_constant(target, pdis, 0.5);
  ASSERT_EQ(target.constant_status, constant_automatic);
  EXPECT_NEAR(target.constant, C, 1e-9 * C);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(target.values[i], plain[i] - target.constant + 1.1754944e-38);
  }
  EXPECT_EQ(log_text_of(target), "Constant subtraction ............................. : 3.00\n");

  // The target path runs the same determination up to the last grid point.
  const auto s = grid(30, 0.5 / 29);
  intensity from_pdis, direct;
  intensity_from_pdis(from_pdis, s, pdis, unit_angstrom, automatic_constant);
  intensity_from_pdis(direct, s, pdis, unit_angstrom, 0.0);
  direct.constant_status = constant_not_done;
  intensity_auto_constant(direct, pdis, s.back());
  EXPECT_EQ(from_pdis.constant_status, direct.constant_status);
  EXPECT_EQ(from_pdis.values, direct.values);

  // A tail that dips below the fitted constant lowers it to the smallest tail value.
  pdis_file dipped = porod_pdis(C, K);
  dipped.curve[44][4] = 2.0;  // s = 0.49, inside the last tenth
  intensity lowered;
  lowered.values = plain;
  intensity_auto_constant(lowered, dipped, 0.5);
  EXPECT_EQ(lowered.constant_status, constant_automatic);
  EXPECT_EQ(lowered.constant, 2.0);
  // A point equal to the constant becomes 2^-126, not 0.
  intensity equal;
  equal.values = {5.0, 2.0, 9.0};
  intensity_auto_constant(equal, dipped, 0.5);
  EXPECT_EQ(equal.values[1], 1.1754944e-38);
}

TEST(FastshapeIntensity, SkippedConstantsKeepTheCurveAndSayWhy) {
  const auto s = grid(30, 0.5 / 29);
  struct row {
    pdis_file pdis;
    double s_max;
    std::vector<double> values;
    int status;
    const char* log_line;
  };
  pdis_file rising = porod_pdis(3, 1e-2);
  for (auto& r : rising.curve) r[4] = 10.0;  // s^2 I rises to the end
  pdis_file negative = porod_pdis(-5, 1e-2);
  row rows[] = {
      {rising, 0.5, {100, 50, 20}, constant_curve_too_short,
       "Constant subtraction ............................. : skipped (curve to short)\n"},
      {porod_pdis(3, 1e-2), 0.01, {100, 50, 20}, constant_curve_too_short,
       "Constant subtraction ............................. : skipped (curve to short)\n"},
      {negative, 0.5, {100, 50, 20}, constant_negative,
       "Constant subtraction ............................. : skipped (negative value)\n"},
      {porod_pdis(3, 1e-2), 0.5, {100, 50, 2.5}, constant_not_subtractable,
       "Constant subtraction ............................. : skipped (unable to determine "
       "constant)\n"},
  };
  for (auto& r : rows) {
    intensity curve;
    curve.values = r.values;
    intensity_auto_constant(curve, r.pdis, r.s_max);
    EXPECT_EQ(curve.constant_status, r.status);
    EXPECT_EQ(curve.values, r.values);
    EXPECT_EQ(curve.constant, 0.0);
    EXPECT_EQ(log_text_of(curve), r.log_line);
  }
  intensity untouched;
  EXPECT_EQ(log_text_of(untouched), "");
  untouched.constant_status = 7;
  EXPECT_THROW(log_text_of(untouched), Failure);
}

TEST(FastshapeWeights, TheFourWeightings) {
  const std::vector<double> s = {0.0, 0.1, 0.2, 0.3};
  intensity target;
  target.values = {100.0, 50.0, 10.0, 1.0};  // s^2 I: 0, 0.5, 0.4, 0.09 -> largest at 0.1
  weights w;
  weights_init(w, weighting_none, s, target);
  EXPECT_EQ(w.values, (std::vector<double>{1, 1, 1, 1}));
  weights_init(w, weighting_porod, s, target);
  EXPECT_EQ(w.values[0], 0.0);
  EXPECT_DOUBLE_EQ(w.values[3], 0.09);
  weights_init(w, weighting_emphasised_porod, s, target);
  EXPECT_DOUBLE_EQ(w.values[0], (0.0 + 0.5 / 100) / 2);
  EXPECT_DOUBLE_EQ(w.values[1], (0.01 + 0.5 / 50) / 2);
  EXPECT_DOUBLE_EQ(w.values[2], 0.04);
  weights_init(w, weighting_log, s, target);
  EXPECT_DOUBLE_EQ(w.values[2], 0.1);
  intensity nonpositive;
  nonpositive.values = {1.0, 0.0, -3.0, 2.0};
  weights_init(w, weighting_log, s, nonpositive);
  EXPECT_EQ(w.values[1], 1.0 / 1.4916681462400413e-154);
  EXPECT_EQ(w.values[2], w.values[1]);
  EXPECT_TRUE(w.function == weighting_log);
  try {
    weights_init(w, weighting_function(9, "bad"), s, target);
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), " weights_init: unknown weighting function");
  }
  weights_free(w);
  EXPECT_TRUE(w.values.empty());
  EXPECT_TRUE(w.function == weighting_none);
}

TEST(FastshapeDiscrepancy, ScaledModelsAndTheLogForm) {
  const std::vector<double> s = {0.0, 0.1};
  intensity target, model;
  target.values = {1.0, 1.0};
  model.values = {1.0, 2.0};
  weights w;
  weights_init(w, weighting_none, s, target);
  // k = 3/5, c = (0.6, 1.2): R = (0.16 + 0.04) / 2.
  EXPECT_DOUBLE_EQ(intensity_discrepancy(target, model, w), 0.1);
  intensity fitted;
  intensity_fit_scale(fitted, target, model, w);
  EXPECT_DOUBLE_EQ(fitted.values[1], 1.2);
  EXPECT_EQ(fitted.constant_status, 0);

  // A model proportional to the target fits exactly under every weighting.
  const std::vector<double> grid4 = {0.0, 0.1, 0.2, 0.3};
  intensity curve, half;
  curve.values = {100.0, 50.0, 10.0, 1.0};
  half.values = {50.0, 25.0, 5.0, 0.5};
  for (const auto& f : {weighting_none, weighting_log, weighting_porod, weighting_emphasised_porod}) {
    weights_init(w, f, grid4, curve);
    EXPECT_NEAR(intensity_discrepancy(curve, half, w), 0.0, 1e-28) << f.name();
  }
  // Log form: target (e, e^2), model (e^2, e^2) with log weights: k from the weights, then
  // R = sum (ln a - ln c)^2 / sum (ln a)^2.
  intensity a, b;
  a.values = {std::exp(1.0), std::exp(2.0)};
  b.values = {std::exp(2.0), std::exp(2.0)};
  weights_init(w, weighting_log, s, a);
  // k = sum w^2 a b / sum w^2 b^2 with w = 1/a.
  const double k = (std::exp(-2.0) * std::exp(1.0) * std::exp(2.0) +
                     std::exp(-4.0) * std::exp(2.0) * std::exp(2.0)) /
                    (std::exp(-2.0) * std::exp(4.0) + std::exp(-4.0) * std::exp(4.0));
  const double expected = (std::pow(1 - std::log(k) - 2, 2) + std::pow(2 - std::log(k) - 2, 2)) / 5;
  EXPECT_NEAR(intensity_discrepancy(a, b, w), expected, 1e-12);
  // An empty range gives 0.
  intensity empty;
  weights none;
  EXPECT_EQ(intensity_discrepancy(empty, empty, none), 0.0);
}

TEST(FastshapeIntensity, ModelCurveFromAmplitudesAndCopies) {
  const std::vector<double> s = {0.0, 0.2};
  partial_amplitude pa;
  partial_amplitude_create(pa, spherical_coordinates({0, 0, 0}), s, 2.0, 4);
  summed_amplitude sa;
  summed_amplitude_add_atom(sa, pa);
  intensity model;
  intensity_from_amplitudes(model, sa);
  ASSERT_EQ(model.values.size(), 2u);
  EXPECT_NEAR(model.values[0], 4.0, 1e-12);
  EXPECT_NEAR(model.values[1], 4.0, 1e-12);
  intensity copy;
  intensity_copy(copy, model);
  intensity_scale(copy, 0.5);
  EXPECT_NEAR(copy.values[1], 2.0, 1e-12);
  intensity_free(copy);
  EXPECT_TRUE(copy.values.empty());
}

}  // namespace
}  // namespace pelmo::fastshape
