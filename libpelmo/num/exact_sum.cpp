// The scale of exact sums: the unit is the lowest bit set in any of the values, and the room
// left above the largest value must hold the number of terms.
#include "num/exact_sum.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace pelmo {

namespace {

constexpr int unit_bits = 126;  // magnitude bits of ExactUnits

// Bits needed to count up to n.
int bits_for(std::size_t n) { return static_cast<int>(std::bit_width(n)); }

// The exponent of the lowest bit set in a finite value other than 0.
int lowest_bit(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  const auto whole = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return exponent - 53 + std::countr_zero(whole);
}

}  // namespace

std::optional<ExactSumScale> ExactSumScale::for_values(std::span<const double> values,
                                                       std::size_t terms) {
  int finest = INT_MAX, top = INT_MIN;
  for (double v : values) {
    if (!std::isfinite(v)) return std::nullopt;
    if (v == 0.0) continue;
    finest = std::min(finest, lowest_bit(v));
    top = std::max(top, std::ilogb(v));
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
