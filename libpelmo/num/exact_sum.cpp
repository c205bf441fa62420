// The scale of exact sums: the unit is the last bit of the value with the finest one, and the
// room left above the largest value must hold the number of terms.
#include "num/exact_sum.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pelmo {

namespace {

constexpr int mantissa_bits = 52;     // bits after the point of a double's mantissa
constexpr int lowest_exponent = -1074;  // the last bit of the smallest subnormal
constexpr int unit_bits = 126;        // magnitude bits of ExactUnits

// Bits needed to count up to n.
int bits_for(std::size_t n) {
  int bits = 0;
  while (n > 0) {
    ++bits;
    n >>= 1;
  }
  return bits;
}

}  // namespace

std::optional<ExactSumScale> ExactSumScale::for_values(std::span<const double> values,
                                                       std::size_t terms) {
  int finest = INT_MAX, top = INT_MIN;
  for (double v : values) {
    if (!std::isfinite(v)) return std::nullopt;
    if (v == 0.0) continue;
    const int e = std::ilogb(v);
    finest = std::min(finest, std::max(e - mantissa_bits, lowest_exponent));
    top = std::max(top, e);
  }
  ExactSumScale scale;
  if (finest == INT_MAX) return scale;  // every value is 0
  // The largest value is below 2^(top + 1), so in units below 2^(top + 1 - finest).
  if (top + 1 - finest + bits_for(terms) > unit_bits) return std::nullopt;
  scale.exponent_ = finest;
  return scale;
}

ExactUnits ExactSumScale::units(double value) const {
  return static_cast<ExactUnits>(std::ldexp(value, -exponent_));
}

double ExactSumScale::value(ExactUnits total) const {
  return std::ldexp(static_cast<double>(total), exponent_);
}

}  // namespace pelmo
