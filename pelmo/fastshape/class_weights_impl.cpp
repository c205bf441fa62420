// The four curve weightings.
#include "class_weights_impl.hpp"

#include <algorithm>

#include "class_intensity_impl.hpp"  // for intensity
#include "util_die.hpp"              // for util_die

namespace pelmo::fastshape {
namespace {

// 2^-511, the square root of the smallest normal double: the log weight stays finite.
constexpr double smallest_log_target = 1.4916681462400413e-154;

}  // namespace

// `s` and the target intensities must run over the same grid, and the emphasised weighting needs
// at least one point because it reads the first before its loop.
void weights_init(weights& w, const weighting_function& function, std::span<const double> s,
                  const intensity& target) {
  const std::size_t n = s.size();
  const auto& I = target.values;
  w.function = function;
  w.values.assign(n, 1.0);
  if (function == weighting_none) return;
  if (function == weighting_log) {
    // Zero or negative intensities are raised to the floor, giving the weight 2^511, whose square
    // is still finite.
    for (std::size_t i = 0; i < n; ++i) w.values[i] = 1.0 / std::max(I[i], smallest_log_target);
  } else if (function == weighting_porod) {
    for (std::size_t i = 0; i < n; ++i) w.values[i] = s[i] * s[i];
  } else if (function == weighting_emphasised_porod) {
    std::size_t q = 0;
    double largest = s[0] * s[0] * I[0];
    for (std::size_t i = 1; i < n; ++i) {
      if (s[i] * s[i] * I[i] > largest) {
        largest = s[i] * s[i] * I[i];
        q = i;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      w.values[i] = i <= q ? (s[i] * s[i] + largest / I[i]) / 2 : s[i] * s[i];
    }
  } else {
    util_die("weights_init", "unknown weighting function");
  }
}

void weights_free(weights& w) {
  w.values = {};
  w.function = weighting_none;
}

}  // namespace pelmo::fastshape
