// The older homodimer translation against its definition: twice the real part of the set
// shifted by almshift, and the intensity of that pair from intsum on the points asked for.
#include "sasdata/dimer_amplitudes.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo {
namespace {

TEST(Almdimer, TwiceTheRealPartOfTheShiftAndItsIntensity) {
  cfact(MaxOrder::order20);
  const int order = 6, n = 5;
  const std::vector<double> s{0.02, 0.05, 0.1, 0.15, 0.2};
  std::mt19937 gen(11);
  std::normal_distribution<double> u;
  AmplitudeSet a(order, n);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= packed_count(order); ++j) a(j, k) = Complex(u(gen), u(gen));
  const std::vector<int> mask(packed_count(order), 1);
  TranslationCoefficients list;
  almgrz(order, mask, s, n, 12.5, order, list);
  AmplitudeSet shifted(order, n), pair(order, n), work(order, n);
  almshift(a, order, mask, n, shifted, order, list);
  std::vector<double> intensity(n, -1.0), expected(n);
  almdimer(a, order, mask, n, pair, order, list, 2, 4, intensity, work);
  intsum(pair, 0, order, n, expected);
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= packed_count(order); ++j) {
      EXPECT_EQ(pair(j, k), Complex(2 * shifted(j, k).real(), 0.0));
    }
    if (k >= 2 && k <= 4) {
      EXPECT_NEAR(intensity[k - 1], expected[k - 1], 1e-12 * expected[k - 1]) << k;
    } else {
      EXPECT_EQ(intensity[k - 1], -1.0) << k;  // points outside first..last are left alone
    }
  }
  cfact(MaxOrder::order50);
}

}  // namespace
}  // namespace pelmo
