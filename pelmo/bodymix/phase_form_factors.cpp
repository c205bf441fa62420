// Phase form factors, densities and deviates of bodymix (see the header for the constants).
#include "phase_form_factors.hpp"

#include <cmath>
#include <string>

#include "num/bessel.hpp"             // for j1_abramowitz_stegun
#include "num/gauss_quadrature.hpp"   // for gaussint
#include "num/machine_constants.hpp"  // for x02rmdc
#include "sys/failure.hpp"            // for Failure

namespace pelmo::bodymix {
namespace {

constexpr double third = 0.3333333333333333;
constexpr double inverse_root_two_pi = 0.3989422804014327;
// Below this argument sin x − x cos x is a small difference of nearly equal numbers and loses
// digits, so sphere_amplitude and dmbfac change to a series there.
constexpr double small_argument = 0.1;

// The density floor σ_min = √(1/c5) and the exponent floor E_min = −c8, fetched once.
struct DensityFloors {
  double sigma_min = std::sqrt(1 / x02rmdc(5));
  double exponent_min = -x02rmdc(8);
};
// The floors are built on the first call, and later calls return the same object.
const DensityFloors& floors() {
  static const DensityFloors f;
  return f;
}

// J1(x) by the short forms of Abramowitz and Stegun: their 1e-7 is far inside the accuracy of
// the orientation and size averages, and the cylinder's 35 000 calls per evaluation would
// spend most of it in s17j1y1's full-precision evaluation.
double bessel_j1_of(double x) { return j1_abramowitz_stegun(x); }

// Amplitude A of a core-shell sphere of outer radius r and core rc.
double core_shell_amplitude(const PhaseParameters& ph, double r, double rc) {
  const double vc = sphere_volume(rc), v = sphere_volume(r);
  const double core = vc * sphere_amplitude(ph.s * rc);
  // The shell is the whole sphere less its core. When rhoin equals rhoout the core terms cancel
  // and a homogeneous sphere remains.
  return ph.rhoin * core + ph.rhoout * (v * sphere_amplitude(ph.s * r) - core);
}

// sin(y)/y of the cylinder's length term (y > 0 in every call).
double length_factor(double y) { return std::sin(y) / y; }

}  // namespace

double sphere_volume(double r) { return (four_pi * r * r * r) * third; }

double sphere_amplitude(double x) {
  if (x < small_argument) return 1 + x * x * (0.0031914 * x * x - 0.1);
  return 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

double gaussw(double x, double mean, double width) {
  const double sigma = std::fabs(width), d = std::fabs(std::fabs(x) - std::fabs(mean));
  const DensityFloors& f = floors();
  double exponent;
  if (sigma > f.sigma_min) {
    exponent = -0.5 * (d / sigma) * (d / sigma);
  } else {
    exponent = d == sigma ? 0.0 : f.exponent_min;
  }
  // The divisor is held at the floor, so a zero width still gives a finite value.
  return std::exp(exponent) * inverse_root_two_pi / std::max(sigma, f.sigma_min);
}

double schulzw(double x, double mean, double width) {
  // This must come before the next line, which divides by the width.
  if (width == 0) return gaussw(x, mean, width);
  // The lower limit keeps k − 1 positive, so the density falls towards zero at small radii instead
  // of growing without bound.
  const double z = std::max(mean / width, 1.0000000000000004);
  // For such narrow densities the two large terms of the exponent below nearly cancel and their
  // difference loses its digits.
  if (z > 2e8) return gaussw(x, mean, width);
  const double k = z * z, w = 1 / k;
  const double g =
      2.506628275 *
      (1 + w * (0.08333333333 + w * (0.003472222222 - w * (0.00268132716 - w * 0.0002294720936))));
  // The floor keeps the logarithm defined for x of zero or below.
  const double t = std::max(x / mean, 5e-16);
  // Stirling's factor e^k is taken into the exponent, so no large power or gamma value is formed.
  // With mean 50 and width 10, z is 5 and k 25; at x = 50, t is 1, the exponential is 1 and the
  // density is 5/(50·2.515) = 0.0398.
  return z * std::exp((k - 1) * std::log(t) + k * (1 - t)) / (mean * g);
}

Density density_of(int selector) { return selector == 1 ? gaussw : schulzw; }

double spha(const PhaseParameters& ph, double r) {
  const double phi = sphere_amplitude(ph.s * r);
  return sphere_volume(r) * phi * phi;
}

double sphad(const PhaseParameters& ph, double r, Density p) {
  if (ph.rwidth == 0) return spha(ph, r);
  return spha(ph, r) * p(r, ph.rmean, ph.rwidth);
}

double sphamp2(const PhaseParameters& ph, double r) { return sphad(ph, r, density_of(ph.disttype)); }

// rhoratio is only recorded here and does not enter the result, but writing it is why ph cannot be
// const. r must not be zero, as the volume divides.
double cshamp(PhaseParameters& ph, double r, double rc) {
  ph.rhoratio = ph.rhoin == 0 ? ph.rhoout : ph.rhoout / ph.rhoin;
  const double a = core_shell_amplitude(ph, r, rc);
  return a * a / sphere_volume(r);
}

// The density is applied even when rwidth is 0, unlike in sphad, so a monodisperse phase has to go
// to cshamp instead.
double cshampd(const PhaseParameters& ph, double r, Density p) {
  const double a = core_shell_amplitude(ph, r, ph.rcore < 0 ? 0.0 : ph.rcore);
  return p(r, ph.rmean, ph.rwidth) * a * a / sphere_volume(r);
}

double coreshell(const PhaseParameters& ph, double r) {
  return cshampd(ph, r, density_of(ph.disttype));
}

double sphvol(const PhaseParameters& ph, double r, Density p, int n) {
  // For n = 3 the radius cancels, (2r)³·π/(6V) being 1 apart from rounding, so other powers give
  // the moment relative to the particle's volume.
  const double moment = std::pow(2 * r, n) * pi / (6 * sphere_volume(r));
  if (ph.rwidth == 0) return moment;
  return p(r, ph.rmean, ph.rwidth) * moment;
}

double sphvol2(const PhaseParameters& ph, double r) {
  return sphvol(ph, r, density_of(ph.disttype), ph.npow);
}

double volsph(const PhaseParameters& ph, double r, Density p) {
  // A zero width is refused here, where sphad and sphvol fall back to the value without density.
  if (ph.rwidth == 0) throw Failure(std::string(zero_width_text));
  return p(r, ph.rmean, ph.rwidth) * sphere_volume(r);
}

// The selector is dtype, which dmbfacd uses too, although the mean and width come from the radius
// fields. Setting disttype has no effect on this routine.
double volsphd(const PhaseParameters& ph, double r) { return volsph(ph, r, density_of(ph.dtype)); }

double dmbfac(const PhaseParameters& ph, double d) {
  const double x = ph.s * d;
  // The series also covers x = 0, where it gives 2 and the closed form would be 0/0.
  if (x < small_argument) return 2 - x * x * (0.1666666666666667 - x * x * 0.008333333333333333);
  return 1 + std::sin(x) / x;
}

double dmbfac2(const PhaseParameters& ph, double d, Density p) {
  if (ph.dwidth == 0) return dmbfac(ph, d);
  return dmbfac(ph, d) * p(d, ph.dmean, ph.dwidth);
}

double dmbfacd(const PhaseParameters& ph, double d) { return dmbfac2(ph, d, density_of(ph.dtype)); }

double ellamp(const PhaseParameters& ph, double c) {
  const double a = ph.ella, b = ph.ellb;
  const double v = 12.566370614359172 * a * a * a * b / 3;
  // The root gives the effective radius at this orientation: a for c = 0, a·b for c = 1, and a at
  // every c when b is 1, which is the sphere.
  const double x = a * ph.s * std::sqrt(c * c * (b * b - 1) + 1);
  const double amplitude = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return v * amplitude * amplitude;
}

double cylamp(const PhaseParameters& ph, double c) {
  const double r = ph.cylr, l = ph.cyll, q = ph.cyls;
  const double rc = ph.rcore < 0 ? 0.0 : ph.rcore;
  const double v = pi * r * r * l, vc = pi * rc * rc * l;
  // At q·c = 0 the length term would be 0/0. The value returned is its limit for s = 0, where the
  // amplitude is the scattering mass of core and shell.
  if (q * c < 1e-20) {
    const double mass = ph.rhoin * vc + ph.rhoout * (v - vc);
    return mass * mass / v;
  }
  // c must stay below 1, since at c = 1 the sine is zero and x divides below. The inner nodes of a
  // Legendre rule keep to this.
  const double sine = std::sqrt(1 - c * c);
  const double x = q * r * sine, xc = q * rc * sine;
  const double s = length_factor(q * c * l * 0.5);
  const double b = 2 * bessel_j1_of(x) / x;
  // Without a core xc is zero and the core term would be 0/0, so this case is computed apart.
  if (rc == 0) return v * (ph.rhoout * b * s) * (ph.rhoout * b * s);
  const double core = vc * 2 * bessel_j1_of(xc) / xc;
  const double a = s * (ph.rhoin * core + ph.rhoout * (v * b - core));
  return a * a / v;
}

double cylint(PhaseParameters& ph, double r, double l, double s) {
  // The integrand reads these fields from ph, so they are set before the integration and stay
  // changed afterwards. rcore, rhoin and rhoout must already be filled by the caller.
  ph.cylr = r, ph.cyll = l, ph.cyls = s;
  int status = 0;
  return gaussint(0, 0.0, 1.0, 32, [&ph](double c) { return cylamp(ph, c); }, status);
}

double cylamp2(const PhaseParameters& ph, double c) {
  const double r = ph.cylr, l = ph.cyll, q = ph.cyls;
  const double v = pi * r * r * l;
  if (q * c < 1e-20) return v;
  const double x = q * r * std::sqrt(1 - c * c);
  const double term = bessel_j1_of(x) / x * length_factor(q * c * l * 0.5);
  // J1(x)/x tends to 1/2 and the length factor to 1 as q falls, so 4v·(1/2)² = v joins the value
  // returned above for a vanishing q·c.
  return 4 * v * term * term;
}

// Only the three geometry fields are needed here, because cylamp2 reads neither core nor
// scattering densities.
double cylint2(PhaseParameters& ph, double r, double l, double s) {
  ph.cylr = r, ph.cyll = l, ph.cyls = s;
  int status = 0;
  return gaussint(0, 0.0, 1.0, 32, [&ph](double c) { return cylamp2(ph, c); }, status);
}

double ratsexp(double s, const double* a) {
  // The array must reach index 7; its first two elements are not read.
  const double eta = a[2], d = a[3], g = a[4], h = a[5], t = a[6], u = a[7];
  const double c = 1 - eta, f = 2 * eta + 1, l = f * f, e = 9 * d * d, m = s * s;
  const double r = eta * h - g * d, v = g * h, w = c * c;
  const double first = c * (3 * f * (r * g + d * (eta * t - g * g)) - l * (eta * u - v) - r * e) +
                       15 * d * w * (d * h - g * g) - 5 * f * w * (d * t - v);
  const double second =
      c * (f * (2 * (u - g * h) - 6 * (g * (h - g * d) + d * (t - g * g))) +
           18 * d * d * (h - g * d));
  const double numerator =
      c * c * ((e - 6 * f * g) * d + h * l) - m * (0.05 * first + 0.025 * second);
  const double denominator = l - m * (-0.2 * f * f * g - 0.25 * e + f * (g + 0.5 * d * d));
  return numerator / denominator;
}

float ranfrac(double& x) {
  // A seed of 0.1 gives 98.7 and so 0.7, then 690.9 and so 0.9. The values 0 and 0.5 reproduce
  // themselves (987·0.5 = 493.5), so a seed there never moves on. The sequence continues in double
  // precision, and only the returned copy is rounded.
  const double y = 987 * x;
  x = y - std::trunc(y);
  return static_cast<float>(x);
}

double NormalDeviates::rannorm(double mean, double sigma) {
  if (spare_) {
    spare_ = false;
    // The kept deviate is scaled with the mean and sigma of this call, not of the call that drew
    // it. It is returned even if ranseed was changed in between.
    return mean + sigma * v2_ * std::sqrt(-2 * std::log(r2_) / r2_);
  }
  double v1, v2, r2;
  do {
    const double u1 = ranfrac(ranseed), u2 = ranfrac(ranseed);
    v1 = 2 * u1 - 1, v2 = 2 * u2 - 1;
    // Points outside the unit circle are drawn again, since the logarithm below must not be
    // positive. From seed 0.1 the uniforms 0.7 and 0.9 give v1 = 0.4, v2 = 0.8 and r2 = 0.8, which
    // is accepted; for mean 0 and sigma 1 the pair is about 0.299 and 0.598.
    r2 = v1 * v1 + v2 * v2;
  } while (r2 > 1);
  r2_ = r2, v2_ = v2, spare_ = true;
  return mean + sigma * v1 * std::sqrt(-2 * std::log(r2) / r2);
}

}  // namespace pelmo::bodymix
