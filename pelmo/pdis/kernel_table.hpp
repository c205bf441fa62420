// The transform kernels of pdis: the seven job types (what p(r) means), their table functions
// K(x) and powers n in I(s) = ∫ K(s r) r^n p(r) dr, the sine integral, and the equidistant
// table through which every design-matrix element is one linear interpolation.
#pragma once

#include <cmath>
#include <span>
#include <vector>

namespace pelmo::pdis {

// Job types (JOBTYP).
inline constexpr int job_monodisperse = 0;
inline constexpr int job_spheres = 1;
inline constexpr int job_arbitrary_polydisperse = 2;  // table from a form-factor file
inline constexpr int job_flat = 3;
inline constexpr int job_rods = 4;
inline constexpr int job_cylinders = 5;
inline constexpr int job_shells = 6;

// Most values the kernel table holds, and its length unless a form-factor file gives another.
inline constexpr int kernel_table_capacity = 2500;

struct KernelTable {
  std::vector<double> values = std::vector<double>(kernel_table_capacity, 0.0);
  int length = kernel_table_capacity;  // NT
  int power = 0;                       // n
  double step = 0;                     // h
  double inverse_step = 0;             // 1/h
};

// Sine integral Si(x): power series below 1, Abramowitz and Stegun 5.2.38/5.2.39 beyond.
double siint(double x);
// sin(x)/x, by 1 - x²/6 + x⁴/120 for x <= 0.01.
double sin_over_x(double x);
// Φ(x) = 3(sin x - x cos x)/x³ (the sphere amplitude), by 1 - x²/10 + x⁴/280 below 0.1.
double sphere_amplitude(double x);
// The table function T(x) of a job type other than 2; rad56 is the relative shell thickness of
// type 6 (ignored by the others).
double kernel_function(int job_type, double x, double rad56);
// The power n of r in the kernel of a job type other than 2.
int kernel_power(int job_type, double rad56);
// Fills the table of a job type other than 2 on 0..xmax: h = xmax/(NT - 1).
void fill_kernel_table(KernelTable& table, int job_type, double rad56, double xmax);

// The table value at |x| by linear interpolation; beyond the last knot the last interval is
// extrapolated. Inline: every element of a design matrix is one call.
inline double fp(const KernelTable& table, double x) {
  const double a = std::fabs(x);
  // Knot index from 0; clipped so that the last interval serves beyond the table.
  const double position = a * table.inverse_step;
  const int last_interval = table.length - 2;
  const int i = position < last_interval ? static_cast<int>(position) : last_interval;
  const double t0 = table.values[i];
  return t0 + (table.values[i + 1] - t0) * (a - i * table.step) * table.inverse_step;
}

}  // namespace pelmo::pdis
