// The resolution of a neutron small-angle camera as a Gaussian in two dimensions projected on
// s, which gives the modified Bessel function I0 of s·s'/V; its width adds the collimation,
// wavelength-spread, detector and extra terms in quadrature (0.4246609 turns a FWHM into σ).
#include "sasdata/resolution.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "sys/failure.hpp"     // for fail
#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/format.hpp"      // for read_list_directed, write_list_directed
#include "sys/units.hpp"       // for open_unit, read_line, console_output_unit

namespace pelmo {

namespace {

// FWHM to standard deviation: 1/(2 sqrt(2 ln 2)).
constexpr double fwhm_to_sigma = 0.4246609;

// I0(x) for |x| <= 3.75 (Abramowitz and Stegun 9.8.1).
double bessel_i0_small(double x) {
  const double t = x / 3.75, t2 = t * t;
  return 1 + t2 * (3.5156229 +
                   t2 * (3.0899424 +
                         t2 * (1.2067492 + t2 * (0.2659732 + t2 * (0.0360768 + t2 * 0.0045813)))));
}

// sqrt(x)·exp(−x)·I0(x) for x > 3.75 (Abramowitz and Stegun 9.8.2), u = 3.75/x.
double bessel_i0_large_scaled(double u) {
  return 0.39894228 +
         u * (0.01328592 +
              u * (0.00225319 +
                   u * (-0.00157565 +
                        u * (0.00916281 +
                             u * (-0.02057706 +
                                  u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))));
}

// Reads value number `set` of each of the eight lines; false for a short file, a short line
// or a value that is not a number.
bool read_parameters(int unit, int set, std::array<double, resolution_parameter_count>& p) {
  std::string line;
  for (double& value : p) {
    if (read_line(unit, line) != io_success) return false;
    std::array<double, resolution_max_sets> row{};
    int io = io_success;
    switch (set) {
      case 1:
        io = read_list_directed(line, {&row[0]});
        break;
      case 2:
        io = read_list_directed(line, {&row[0], &row[1]});
        break;
      case 3:
        io = read_list_directed(line, {&row[0], &row[1], &row[2]});
        break;
      case 4:
        io = read_list_directed(line, {&row[0], &row[1], &row[2], &row[3]});
        break;
      default:
        io = read_list_directed(line, {&row[0], &row[1], &row[2], &row[3], &row[4]});
        break;
    }
    if (io != io_success) return false;
    value = row[static_cast<std::size_t>(set - 1)];
  }
  return true;
}

// Apertures, lengths and the wavelength (P1..P5) are positive and every value finite: a zero
// wavelength, camera length or aperture has no resolution function.
bool camera_is_physical(const std::array<double, resolution_parameter_count>& p) {
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (!std::isfinite(p[k]) || (k < 5 && p[k] <= 0)) return false;
  }
  return true;
}

void point_collimation(std::span<const double> s, int n, int& nfold, int ld,
                       std::span<double> nodes, std::span<double> weights) {
  write_list_directed(console_output_unit, {"Point collimation assumed, NFOLD=1 "});
  nfold = 1;
  for (int i = 0; i < n; ++i) {
    nodes[static_cast<std::size_t>(i) * ld] = s[i];
    weights[static_cast<std::size_t>(i) * ld] = 1;
  }
}

}  // namespace

double sigq(double s, double p1, double p2, double p3, double p4, double p5, double p6, double p7,
            double p8) {
  const double k = 6.2831854 / p5;
  const double o = (1 - s / k) * (1 - s / k);
  const double l = p3 + p4 / o;
  double delta_beta = 0;
  if (p1 / l >= o * p2 / p4) {
    delta_beta = 2 * p1 / p3 - p2 * p2 * l * l * o * o / (2 * p4 * p4 * p1 * p3);
  } else {
    delta_beta = 2 * p2 * (o / p4 + 1 / p3) - p1 * p1 * p4 / (2 * l * p3 * o * p2);
  }
  const double extra = fwhm_to_sigma * p8;
  const double detector = fwhm_to_sigma * k * p7 / p4;
  const double kb = k * delta_beta;
  return extra * extra +
         fwhm_to_sigma * fwhm_to_sigma * ((s * p6) * (s * p6) + kb * kb * (1 - s / (2 * k))) +
         detector * detector;
}

double fres(double v, double s, double s_prime) {
  if (std::abs(s - s_prime) > 3 * std::sqrt(v)) return 0;
  const double x = s * s_prime / v;
  if (std::abs(x) <= 3.75) {
    const double e = -(s * s + s_prime * s_prime) / (2 * v);
    if (std::abs(e) > 70) return 0;
    return s_prime / v * std::exp(e) * bessel_i0_small(x);
  }
  const double e = x - (s * s + s_prime * s_prime) / (2 * v);
  if (std::abs(e) > 70) return 0;
  return s_prime / v * std::exp(e) * bessel_i0_large_scaled(3.75 / x) / std::sqrt(x);
}

void resol(int unit, std::span<const double> s, int n, std::string_view file_name, int set,
           int& nfold, int /*ignored*/, int ld, std::span<double> nodes,
           std::span<double> weights) {
  const std::string file(significant_part(file_name));
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, file, spec) != io_success) {
    write_list_directed(console_output_unit, {"Error opening resolution file ", file});
    point_collimation(s, n, nfold, ld, nodes, weights);
    return;
  }
  if (set > resolution_max_sets) {
    close_unit(unit);
    fail("NSET>5! Change the parameter file..");
  }
  std::array<double, resolution_parameter_count> p{};
  const bool read = set >= 1 && read_parameters(unit, set, p) && camera_is_physical(p);
  close_unit(unit);
  // Every variance must be a positive number before a weight is formed: a zero width would
  // give not-a-number weights that smear every curve into nothing.
  std::vector<double> variance(static_cast<std::size_t>(std::max(n, 0)));
  bool usable = read;
  for (int i = 0; i < n && usable; ++i) {
    variance[i] = sigq(s[i], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    usable = std::isfinite(variance[i]) && variance[i] > 0;
  }
  if (!usable) {
    // A short line is not completed from the next lines: the parameters would belong to other
    // lines and data sets.
    write_list_directed(console_output_unit,
                        {"Error reading resolution file ", file, " for data set ", set});
    point_collimation(s, n, nfold, ld, nodes, weights);
    return;
  }
  if (nfold <= 0) return;
  assert(ld >= nfold);
  for (int i = 0; i < n; ++i) {
    const double v = variance[i];
    const double sigma = std::sqrt(v);
    const double low = std::max(s[i] - 3 * sigma, 1.0e-10);
    const double h = 6 * sigma / nfold;
    for (int j = 0; j < nfold; ++j) {
      const std::size_t at = static_cast<std::size_t>(i) * ld + j;
      nodes[at] = low + (j + 0.5) * h;
      weights[at] = fres(v, s[i], nodes[at]) * h;
    }
  }
}

}  // namespace pelmo
