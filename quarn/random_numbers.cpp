// The package's random generators. RANMAR as published (G. Marsaglia, A. Zaman, W. W. Tsang,
// Stat. Prob. Lett. 9 (1990) 35), URAND as in Forsythe, Malcolm and Moler, Computer Methods for
// Mathematical Computations (1977). Each keeps its state for the whole run.
#include "quarn/random_numbers.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pelmo::quarn {

namespace {

// The universal generator's seeds must not exceed these.
constexpr int ranmar_ij_limit = 31328;
constexpr int ranmar_kl_limit = 30081;

struct Ranmar {
  std::array<float, 97> u{};
  float c = 0, cd = 0, cm = 0;
  int i97 = 0, j97 = 0;
  int ij = -1, kl = -1;  // seeds of the last initialisation

  void initialise(int seed_ij, int seed_kl) {
    int i = (seed_ij / 177) % 177 + 2, j = seed_ij % 177 + 2;
    int k = (seed_kl / 169) % 178 + 1, l = seed_kl % 169;
    for (float& entry : u) {
      float s = 0, t = 0.5f;
      for (int bit = 0; bit < 24; ++bit) {
        const int m = ((i * j) % 179 * k) % 179;
        i = j;
        j = k;
        k = m;
        l = (53 * l + 1) % 169;
        if ((l * m) % 64 >= 32) s += t;
        t *= 0.5f;
      }
      entry = s;
    }
    c = 362436.0f / 16777216.0f;
    cd = 7654321.0f / 16777216.0f;
    cm = 16777213.0f / 16777216.0f;
    i97 = 97;
    j97 = 33;
    ij = seed_ij;
    kl = seed_kl;
  }

  float next() {
    float r = u[static_cast<std::size_t>(i97 - 1)] - u[static_cast<std::size_t>(j97 - 1)];
    if (r < 0) r += 1.0f;
    u[static_cast<std::size_t>(i97 - 1)] = r;
    if (--i97 == 0) i97 = 97;
    if (--j97 == 0) j97 = 97;
    c -= cd;
    if (c < 0) c += cm;
    r -= c;
    if (r < 0) r += 1.0f;
    return r;
  }
};

// URAND's constants for 32-bit integers, found as the Fortran original finds them.
struct Urand {
  std::int64_t half_modulus = 0;  // h: the largest power of two that can still be doubled
  std::int32_t multiplier = 0, increment = 0;
  std::int64_t limit = 0;         // 2h - c
  double scale = 0;               // 0.5 / h

  Urand() {
    // Doubling from 1 until one more doubling would overflow a 32-bit integer: 2^30.
    std::int64_t h = 1;
    while (h <= INT32_MAX / 2) h *= 2;
    half_modulus = h;
    const double hd = static_cast<double>(h);
    multiplier = static_cast<std::int32_t>(8 * std::floor(hd * std::atan(1.0) / 8) + 5);
    increment = static_cast<std::int32_t>(2 * std::floor(hd * (0.5 - std::sqrt(3.0) / 6)) + 1);
    limit = 2 * h - increment;
    scale = 0.5 / hd;
  }
};

}  // namespace

float e4ranmar(int ij, int kl) {
  static Ranmar generator;
  ij = std::abs(ij);
  kl = std::abs(kl);
  while (ij > ranmar_ij_limit) ij /= 2;
  while (kl > ranmar_kl_limit) kl /= 2;
  if (ij != generator.ij || kl != generator.kl) generator.initialise(ij, kl);
  return generator.next();
}

double ranmar_uniform(int& ij, int& kl) { return e4ranmar(ij, kl); }

double e4rnint(int& iy, int& second) {
  static bool started = false;
  static const Urand constants;
  if (!started) {
    started = true;
    iy = std::abs(iy);
    second = 0;
  }
  // The product wraps as the 32-bit integer product of the original; done unsigned, since a
  // signed overflow is undefined here.
  const std::uint32_t product =
      static_cast<std::uint32_t>(iy) * static_cast<std::uint32_t>(constants.multiplier);
  std::int64_t y = static_cast<std::int32_t>(product);
  const std::int64_t two_h = 2 * constants.half_modulus;
  if (y > constants.limit) y -= two_h;
  y += constants.increment;
  if (y / 2 > constants.half_modulus) y -= two_h;
  if (y < 0) y += two_h;
  iy = static_cast<std::int32_t>(static_cast<std::uint32_t>(y));
  return static_cast<double>(iy) * constants.scale;
}

double e4gauss(UniformGenerator g, int& s1, int& s2) {
  static bool used = false;
  if (!used) {
    used = true;
    if (s1 == 0 && s2 == 0) {
      s1 = 1802;
      s2 = 9373;
    }
  }
  double sum = 0;
  for (int k = 0; k < 12; ++k) sum += g(s1, s2);
  const double r = (sum - 6) / 4, q = r * r;
  return r * (3.949846138 +
              q * (0.252408784 + q * (0.076542912 + q * (0.008355968 + q * 0.029899776))));
}

}  // namespace pelmo::quarn
