// Small table look-ups of the multipole programs: piecewise-linear tables on a uniform grid,
// kept either as plain values or as (slope, intercept) pairs per segment; form factors and the
// spherical Bessel segment table are read this way.
#pragma once

#include <cmath>
#include <span>

namespace pelmo {

// Turns n interleaved points (x, y) in place into (slope, intercept) of each segment; pair n
// copies pair n − 1. Two equal abscissae stop the program with " ANGLIN ==> Fatal error: two
// equal abscissae".
void anglin(std::span<double> pairs, int n);
// Linear interpolation at |x| in the uniform table y(1..n) of step h; beyond the table writes
// " ARBFF ==> Warning: out of range" and returns 0.
double arbff(std::span<const double> y, int n, double h, double x);
namespace detail {
// The out-of-range end of arbff2: writes its warning and returns 0.
double arbff2_out_of_range();
}  // namespace detail

// |x|·slope + intercept of segment int(|x|/h) + 1 of an anglin table; beyond it writes
// " ARBFF2 ==> Warning: out of range" and returns 0. Inline: the body fits read their tables
// some hundred thousand times per residual evaluation.
inline double arbff2(std::span<const double> pairs, int n, double h, double x) {
  const double t = std::fabs(x);
  // floor(t/h) + 1 <= n, read as t/h < n: the truncation is the floor of a non-negative value
  // (and a NaN fails the test as before).
  const double position = t / h;
  if (position < n) {
    const auto i = static_cast<std::size_t>(position);
    return t * pairs[2 * i] + pairs[2 * i + 1];
  }
  return detail::arbff2_out_of_range();
}

// The warning texts of the two look-ups (as written, with their leading blank).
inline constexpr const char* arbff_range_warning = " ARBFF ==> Warning: out of range";
inline constexpr const char* arbff2_range_warning = " ARBFF2 ==> Warning: out of range";
inline constexpr const char* anglin_equal_abscissae =
    " ANGLIN ==> Fatal error: two equal abscissae";

}  // namespace pelmo
