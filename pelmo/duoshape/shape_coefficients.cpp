// The shape-coefficient routines. The Legendre rows and the azimuth table are those of agrid
// (Fibonacci grid of order 14 in the program); the table lookups keep the program's index
// rules, including the single-precision 1.0001 of the Legendre row lookup.
#include "shape_coefficients.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "sasdata/geometry.hpp"          // for angular_tables
#include "sasdata/multipole_tables.hpp"  // for factorial_tables, indxlm
#include "sys/failure.hpp"               // for fail
#include "sys/fixed_text.hpp"            // for padded_text
#include "sys/number_format.hpp"         // for r02r2c1
#include "sys/strings.hpp"               // for r02cts1, case_upper

namespace pelmo::duoshape {
namespace {

// Each kind selects the (l, m) pairs a shape may use through allowed, and genflm also derives from
// it which parts of a coefficient are free.
enum class Symmetry { p1, p2, p222, pmmm, p3 };

// An unknown word ends in fail, which must not return because no value follows it.
Symmetry symmetry_of(std::string_view word) {
  const std::pair<const char*, Symmetry> words[] = {{"P1", Symmetry::p1},
                                                    {"P2", Symmetry::p2},
                                                    {"P222", Symmetry::p222},
                                                    {"Pmmm", Symmetry::pmmm},
                                                    {"P3", Symmetry::p3}};
  for (const auto& [text, symmetry] : words)
    if (r02cts1(word, text, case_upper)) return symmetry;
  fail(genflm_wrong_symmetry);
}

// For example, P222 at l = 3 leaves m = 2 alone, since m = 0 is excluded at odd l, and at l = 1 it
// leaves nothing.
bool allowed(Symmetry symmetry, int l, int m) {
  switch (symmetry) {
    case Symmetry::p1: return true;
    case Symmetry::p2: return m % 2 == 0;
    case Symmetry::p222: return m % 2 == 0 && !(l % 2 == 1 && m == 0);
    case Symmetry::pmmm: return l % 2 == 0 && m % 2 == 0;
    case Symmetry::p3: return m % 3 == 0;
  }
  return false;
}

// " Sphere of volume ", the volume from column 20, the symmetry and the stamp, cut at 77.
std::string sphere_title(std::string_view symmetry, double volume, std::string_view stamp) {
  std::string number(20, ' ');
  int length = 0, status = 0;
  r02r2c1(volume, number, 1, 3, length, 2, 0, status);
  std::string title = padded_text(" Sphere of volume ", 19);
  title += number.substr(0, std::max(length, 0));
  title += "   Symmetry ";
  title += symmetry;
  title += "   ";
  title += stamp;
  return padded_text(title.substr(0, std::min<std::size_t>(title.size(), 77)), 80);
}

}  // namespace

// Agrees with the number flmpack returns as long as count equals the number of active pairs up to
// the order.
int free_part_count(const ShapeCoefficients& c) {
  int n = 0;
  for (int k = 0; k < c.count; ++k) n += (c.switches[k][0] == 1) + (c.switches[k][1] == 1);
  return n;
}

// The start is a sphere with small non-zero harmonics. f and active are indexed by indxlm(l, m) -
// 1, whereas switches is packed, with one entry per active pair in loop order; flmpack depends on
// that order.
ShapeCoefficients genflm(std::string_view symmetry, double volume, int order,
                         std::string_view stamp) {
  const Symmetry kind = symmetry_of(symmetry);
  ShapeCoefficients c;
  c.title = sphere_title(symmetry, volume, stamp);
  // The constant is 3/(4π), so this is the radius of a sphere of the given volume: 1000 gives
  // 6.204.
  c.r0 = std::cbrt(volume * 0.238732414637843);
  c.series_count = start_power_count;
  c.order = order;
  c.active[0] = 1;
  // With the l = 0 factor 1/sqrt(4π) applied in envrad, this coefficient contributes exactly 1, so
  // r0 is the mean radius.
  c.f[0] = Complex(sqrt_four_pi, 0.0);
  c.switches[0] = {1, 0};
  int pairs = 1;
  for (int l = 1; l <= order; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      if (!allowed(kind, l, m)) {
        c.active[j] = 0;
        c.f[j] = Complex(0.0, 0.0);
        continue;
      }
      c.active[j] = 1;
      // Real part free is the default. Odd l in P222 frees the imaginary part instead, and m > 0
      // in P1, P2 and P3 frees both, which gives P1 (order + 1)² free parts, 25 for order 4.
      std::array<int, 2> flags{1, 0};
      Complex seed(0.001, 0.0);
      if (kind == Symmetry::p222 && l % 2 == 1) {
        seed = Complex(0.0, 0.001);
        flags = {0, 1};
      } else if ((kind == Symmetry::p1 || kind == Symmetry::p2 || kind == Symmetry::p3) && m > 0) {
        seed = Complex(0.001, 0.001);
        flags = {1, 1};
      }
      c.f[j] = seed;
      c.switches[pairs++] = flags;
    }
  }
  c.count = pairs;
  return c;
}

// PUT copies the free parts into x; another mode copies x back into the coefficients. Both walk in
// the same order, and x must have room for the free parts. slots is filled with PUT alone.
int flmpack(ShapeCoefficients& c, std::span<double> x, std::string_view mode,
            std::vector<ParameterSlot>* slots) {
  const bool put = mode == "PUT";
  if (put && slots) slots->clear();
  int n = 0, pair = 0;
  for (int l = 0; l <= c.order; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      if (c.active[j] != 1) continue;
      // pair advances for an active pair even when neither part is free, or the later switches
      // would be misaligned.
      const std::array<int, 2> flags = c.switches[pair++];
      for (int part = 0; part < 2; ++part) {
        if (flags[part] != 1) continue;
        // Re-read for each part, so that storing the imaginary part keeps a real part updated just
        // before.
        double re = c.f[j].real(), im = c.f[j].imag();
        double& value = part == 0 ? re : im;
        if (put) {
          x[n] = value;
          if (slots) slots->push_back({l, m});
        } else {
          value = x[n];
          c.f[j] = Complex(re, im);
        }
        ++n;
      }
    }
  }
  return n;
}

double envrad(const ShapeCoefficients& c, std::span<double> radius) {
  const AngularTables& t = angular_tables();
  const FactorialTables& f = factorial_tables();
  assert(t.max_order >= c.order && static_cast<int>(radius.size()) >= t.count);
  constexpr double one_single = 1.000100016593933;  // 1.0001 in single precision
  double q_plus = 0.0, q_minus = 0.0;
  for (int i = 0; i < t.count; ++i) {
    // Maps the cosine from -1..1 to 0..1000 table steps. A cosine of 0 gives h = 501 and w near 0;
    // the cap keeps h + 1 within 1001 at a cosine of 1.
    const double u = (1.0 + t.cos_theta[i]) * 500.0000025;
    const int h = std::min(static_cast<int>(std::floor(u + one_single)), 1000);
    const double w = 1.0 + u - h;
    // Rounds to the nearest step of π/1000: π/2 gives row 500.
    const int row = static_cast<int>(std::floor(t.phi[i] * 318.30988618379064 + 1.5)) - 1;
    double sum = 0.0;
    for (int l = 0; l <= c.order; ++l) {
      const double norm = std::sqrt((2 * l + 1) * 0.07957747154594767);
      double term = 0.0;
      for (int m = 0; m <= l; ++m) {
        const int j = indxlm(l, m);
        if (c.active[j - 1] != 1) continue;
        const double p0 = t.legendre_at(j, h), p1 = t.legendre_at(j, h + 1);
        const double p = p0 + (p1 - p0) * w;
        const Complex& value = c.f[j - 1];
        if (m == 0) {
          term += p * value.real();
        } else {
          // The radius is real, so the -m term is the conjugate of the +m term; the factor 2
          // covers both.
          term += 2.0 * std::sqrt(f.fact[l - m] / f.fact[l + m]) * p *
                  (value.real() * t.cos_m(row, m) - value.imag() * t.sin_m(row, m));
        }
      }
      sum += norm * term;
    }
    radius[i] = c.r0 * sum;
    (sum >= 0.0 ? q_plus : q_minus) += sum * sum;
  }
  const double total = q_plus + q_minus;
  // Root of the negative share of the squared sums: 99 positive and 1 negative give 0.1. The other
  // branch avoids dividing by a vanishing total.
  return total > 1e-30 ? std::sqrt(q_minus / total) : std::sqrt(q_minus * 1e30);
}

Complex flmproj(int l, int m, const RadiusFunction& radius) {
  const AngularTables& t = angular_tables();
  std::vector<double> values(t.count);
  // The samples must follow the grid's direction order, which flmarb receives without the angles.
  for (int i = 0; i < t.count; ++i) values[i] = radius(t.cos_theta[i], t.phi[i]);
  return flmarb(l, m, values);
}

// Distance from the centre to the surface along the direction: a cosine of 1 gives c, and a cosine
// of 0 with phi = 0 gives a.
double ellrad(double cos_theta, double phi, double a, double b, double c) {
  const double sin2 = 1.0 - cos_theta * cos_theta;
  const double cp = std::cos(phi), sp = std::sin(phi);
  return a * b * c / std::sqrt(b * b * c * c * sin2 * cp * cp + a * a * c * c * sin2 * sp * sp +
                               a * a * b * b * cos_theta * cos_theta);
}

}  // namespace pelmo::duoshape
