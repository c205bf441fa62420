// Sums of doubles kept exactly: every value is written as a whole number of one power of two
// (the lowest bit set in any of them), so values added and taken away in any order leave the
// same integer total, and the total read back is the exact sum rounded once. Running totals of
// a changing set (the atoms of a phase) so depend on the set only, never on its history.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace pelmo {

// A whole number of units; wide enough for 2^126 in magnitude.
using ExactUnits = __int128;

class ExactSumScale {
 public:
  // The scale that writes every one of the values exactly and holds the sum of up to `terms`
  // of the largest in magnitude; none when no such scale exists (values too far apart, or a
  // value that is not finite).
  static std::optional<ExactSumScale> for_values(std::span<const double> values, std::size_t terms);
  // The value as a whole number of units (exact for the values the scale was made for).
  ExactUnits units(double value) const;
  // A total of units as the nearest double.
  double value(ExactUnits total) const;

 private:
  int exponent_ = 0;  // one unit is 2^exponent_
};

}  // namespace pelmo
