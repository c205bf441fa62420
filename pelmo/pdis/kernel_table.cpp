// Table functions of the job types and the interpolation in their table. The constants 12.5664,
// 4.1888, 3.1416, 6.2832 and 1.3963 are kept at single precision, as the kernels always had
// them (12.5664 is 12.566399574..., not 4π to full precision).
#include "kernel_table.hpp"

#include <cassert>
#include <cmath>
#include <numbers>

#include "num/bessel.hpp"             // for bessj0
#include "num/machine_constants.hpp"  // for x02rmdc

namespace pelmo::pdis {

namespace {

// Supplies the kernel values from which the design matrix is interpolated. fill_kernel_table sets
// the power of r through kernel_power, then samples kernel_function at equal steps from 0 to xmax;
// the inline fp of the header later reads between those knots. The functions underneath switch to
// a series near zero, where their closed forms lose digits or divide by zero. kernel_function and
// kernel_power must treat job type and rad56 alike, since one supplies K(x) and the other the
// matching r^n.
constexpr double single(float value) { return static_cast<double>(value); }

// 12.566399574 against 4π = 12.566370614: a full-precision constant would shift the table values
// by about two parts in a million.
const double four_pi_single = single(12.5664f);
const double sphere_volume_factor = single(4.1888f);
const double pi_single = single(3.1416f);
const double two_pi_single = single(6.2832f);
const double shell_factor = single(1.3963f);

// Si(x) = π/2 - f(x) cos x - g(x) sin x for x >= 1, with the rational forms 5.2.38 and 5.2.39.
double sine_integral_asymptotic(double x) {
  const double x2 = x * x;
  const double f = (x2 * (x2 + 7.241163) + 2.463936) / (x2 * (x2 + 9.068580) + 7.157433) / x;
  const double g =
      (x2 * (x2 + 7.547478) + 1.564072) / (x2 * (x2 + 12.723684) + 15.723606) / x2;
  return std::numbers::pi / 2 - f * std::cos(x) - g * std::sin(x);
}

// Σ (-1)^k x^(2k+1) / ((2k+1)·(2k+1)!) until a term falls below 0.1 ε.
double sine_integral_series(double x) {
  // Below 1 the terms shrink fast, so this test ends the loop long before k reaches 100. For x =
  // 0.5 the terms are 0.5, -0.006944 and 0.000052, which already give 0.493108.
  const double tolerance = 0.1 * x02rmdc(2);
  double power_over_factorial = x;  // x^(2k+1)/(2k+1)!
  double sum = x;
  for (int k = 1; k < 100; ++k) {
    power_over_factorial *= -x * x / ((2.0 * k) * (2.0 * k + 1));
    const double term = power_over_factorial / (2.0 * k + 1);
    sum += term;
    if (std::fabs(term) < tolerance) break;
  }
  return sum;
}

}  // namespace

// Si is odd, so both forms are evaluated for |x| only and the sign is put back afterwards.
double siint(double x) {
  const double a = std::fabs(x);
  const double value = a < 1 ? sine_integral_series(a) : sine_integral_asymptotic(a);
  return x < 0 ? -value : value;
}

double sin_over_x(double x) {
  // Avoids 0/0 at x = 0. At the limit 0.01 the first term left out, x⁶/5040, is about 2e-16, so
  // the two branches join without a visible step.
  if (std::fabs(x) <= 0.01) {
    const double x2 = x * x;
    return 1 - x2 / 6 + x2 * x2 / 120;
  }
  return std::sin(x) / x;
}

double sphere_amplitude(double x) {
  // For small x, sin x and x cos x nearly cancel: at 0.1 both are near 0.1 and differ by only
  // 0.00033. The series avoids that loss and the division by zero.
  if (std::fabs(x) < 0.1) {
    const double x2 = x * x;
    return 1 - x2 / 10 + x2 * x2 / 280;
  }
  return 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

double kernel_function(int job_type, double x, double rad56) {
  switch (job_type) {
    case job_monodisperse:
      return four_pi_single * sin_over_x(x);
    case job_spheres: {
      const double phi = sphere_amplitude(x);
      return sphere_volume_factor * phi * phi;
    }
    case job_flat:
      return pi_single * std::cos(x);
    case job_rods:
      return two_pi_single * bessj0(x);
    case job_cylinders: {
      // The limit for x towards 0: 2·Si(x)/x tends to 2 and the square to 1, which leaves 1.
      if (x == 0) return 1;
      const double half = sin_over_x(x / 2);
      return 2 * siint(x) / x - half * half;
    }
    case job_shells: {
      const double t = rad56;
      // With t = 0 the outer and inner terms are equal and their difference would vanish, so the
      // infinitely thin shell has its own form.
      if (t == 0) {
        const double a = sin_over_x(x);
        return four_pi_single * a * a;
      }
      // At x = 0 and t = 0.5 this is 1.5³ - 0.5³ = 3.375 - 0.125 = 3.25, and the kernel is
      // shell_factor · 10.5625, about 14.75.
      const double outer = (1 + t) * (1 + t) * (1 + t) * sphere_amplitude((1 + t) * x);
      const double inner = (1 - t) * (1 - t) * (1 - t) * sphere_amplitude((1 - t) * x);
      return shell_factor * (outer - inner) * (outer - inner);
    }
    default:
      assert(false && "job type 2 reads its table from a file");
      return 0;
  }
}

int kernel_power(int job_type, double rad56) {
  switch (job_type) {
    case job_spheres:
      return 3;
    case job_cylinders:
      return 1;
    case job_shells:
      // The same test on rad56 as in kernel_function: the thin-shell form goes with r², the thick
      // one with r⁴. Changing one without the other would pair K(x) with the wrong power.
      return rad56 == 0 ? 2 : 4;
    default:
      return 0;
  }
}

// Sets every field, so nothing of a shorter form-factor table is left behind. xmax must be
// positive, or the reciprocal step is not finite. With xmax = 24.99 the step is 24.99/2499 = 0.01,
// and the last knot, k = 2499, lies at xmax.
void fill_kernel_table(KernelTable& table, int job_type, double rad56, double xmax) {
  table.length = kernel_table_capacity;
  table.values.assign(kernel_table_capacity, 0.0);
  table.power = kernel_power(job_type, rad56);
  table.step = xmax / (table.length - 1);
  table.inverse_step = 1 / table.step;
  for (int k = 0; k < table.length; ++k) {
    table.values[k] = kernel_function(job_type, k * table.step, rad56);
  }
}

}  // namespace pelmo::pdis
