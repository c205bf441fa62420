// The order-28 cut of the translation sums at the order-20 build: amplitudes of points computed
// exactly (bessph, no table) and shifted along Z by almgrz/almshift give the intensity of the
// exactly computed amplitudes of the moved points. Measured: relative difference below 1e-12
// for s·R ≤ 12 and below 1e-6 up to s·R = 20, far below the order-20 truncation of the
// intensity itself (1e-5 to 20 % against the Debye sum at s·rmax = 15 to 30).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "num/special_functions.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_algebra.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/spherical_bessel.hpp"
#include "console_capture.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

// A(l, m, s) = i^l √(2/π) Σ_t j_l(s r_t) Y*_lm(ω_t) with the Bessel functions evaluated directly.
AmplitudeSet exact_amplitudes(const std::vector<double>& xyz, const std::vector<double>& s,
                              int order) {
  AmplitudeSet a(order, static_cast<int>(s.size()));
  const FactorialTables& t = factorial_tables();
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    double r, theta, phi;
    car2sph(&xyz[i], r, theta, phi);
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        const double f = plgndr(l, m, std::cos(theta)) *
                         std::sqrt((2 * l + 1) / (4 * pi) * t.fact[l - m] / t.fact[l + m]);
        const Complex y = f * std::polar(1.0, -m * phi) * t.ph[l % 4] * std::sqrt(2 / pi);
        for (std::size_t k = 0; k < s.size(); ++k) {
          a.lm(l, m, static_cast<int>(k) + 1) += y * bessph(l, s[k] * r);
        }
      }
    }
  }
  return a;
}

std::vector<double> intensity(const AmplitudeSet& a, int order) {
  std::vector<double> out(a.points());
  intsum(a, 0, order, a.points(), out);
  return out;
}

TEST(TranslationCut, OrderTwentyAgainstExactAmplitudes) {
  cfact(MaxOrder::order20);
  struct Row {
    double body_radius, shift, tolerance;
  };
  // s runs to 1/Å, so s·R reaches 10 and 20.
  for (Row r : {Row{5, 10, 1e-12}, {5, 20, 1e-7}, {10, 10, 1e-9}, {10, 20, 2e-6}}) {
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> u(-r.body_radius, r.body_radius);
    std::vector<double> xyz;
    while (xyz.size() < 3 * 30) {
      const double p[3] = {u(gen), u(gen), u(gen)};
      if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] < r.body_radius * r.body_radius) {
        xyz.insert(xyz.end(), p, p + 3);
      }
    }
    std::vector<double> s;
    for (int k = 1; k <= 10; ++k) s.push_back(0.1 * k);
    const int order = 20, n = static_cast<int>(s.size());
    std::vector<int> active(packed_count(order), 1);
    TranslationCoefficients list;
    almgrz(order, active, s, n, r.shift, order, list);
    AmplitudeSet shifted(order, n);
    almshift(exact_amplitudes(xyz, s, order), order, active, n, shifted, order, list);
    for (std::size_t i = 2; i < xyz.size(); i += 3) xyz[i] += r.shift;
    const std::vector<double> expected = intensity(exact_amplitudes(xyz, s, order), order);
    const std::vector<double> got = intensity(shifted, order);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(got[k] / expected[k], 1.0, r.tolerance) << r.body_radius << " " << r.shift;
    }
  }
  cfact(MaxOrder::order50);
}

// Status, console text of a first almgrzd and a second almgrz call on 60 points, list size.
std::string two_calls_report(int order, const std::vector<int>& active,
                             const std::vector<double>& s) {
  TranslationCoefficients list;
  int status = -1;
  const std::string first = testing::console_text_of(
      [&] { status = almgrzd(order, active, s, 60, 5.0, order, list); });
  const std::string second =
      testing::console_text_of([&] { almgrz(order, active, s, 60, 5.0, order, list); });
  return "status=" + std::to_string(status) + " first=" + first + " second=" + second +
         " size=" + std::to_string(list.values.size());
}

TEST(TranslationCoefficientList, LimitAndFirstCallCount) {
  cfact(MaxOrder::order20);
  // Order 20 with every index active: Σ_m (21 − m)² = 3311 (l, m, l′) triples per point, so
  // 61 points need 201971 coefficients, one more than the list holds, and 60 fit (198660).
  const int order = 20;
  std::vector<int> active(packed_count(order), 1);
  std::vector<double> s(61, 0.1);
  TranslationCoefficients list;
  EXPECT_EQ(almgrzd(order, active, s, 61, 5.0, order, list), 1);
  try {
    almgrz(order, active, s, 61, 5.0, order, list);
    ADD_FAILURE() << "no stop";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), " ALMGRZ -E- : No space to store summation coefficients");
  }
  // The count is reported on the first call of a run only: a fresh process shows it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::fprintf(stderr, "%s", two_calls_report(order, active, s).c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "status=0 first= ALMGRZ --- :  198660 summation coefficients used\n second= size=198660");
  cfact(MaxOrder::order50);
}

}  // namespace
}  // namespace pelmo
