// Tick steps and label layouts of the window back end's axes.
#include "plot/windows/tick_marks.hpp"

#include <algorithm>
#include <cmath>

#include "num/machine_constants.hpp"  // for x02rmdc, a01dint
#include "sys/fixed_text.hpp"         // for padded_text

namespace pelmo {

namespace {

constexpr std::size_t format_length = 20;

// The decimal exponent of a positive number, truncated toward zero and lowered by one below
// one, so that 10^e <= x < 10^(e + 1) up to rounding.
int decimal_exponent(double x) {
  const double e = std::log10(x);
  return static_cast<int>(e) - (e < 0.0 ? 1 : 0);
}

// Exponent k of the automatic label step of a range (or of a given step): the logarithm
// truncated toward zero, lowered by one when it is 0 or less.
int label_step_exponent(double length) {
  const double e = std::log10(length);
  return static_cast<int>(e) - (e <= 0.0 ? 1 : 0);
}

}  // namespace

TickStep j06rtic(double low, double high) {
  static const double g = 1.0 - x02rmdc(precision_code);
  TickStep result;
  const double e = std::log10(high - low);
  int f = decimal_exponent(high - low);
  const double h = std::pow(10.0, e - f);
  double m = 0.2;
  if (h < 1.2 * g) {
    m = 0.2;
  } else if (h < 3.0 * g) {
    m = 0.5;
  } else if (h < 6.0 * g) {
    m = 0.1;
    ++f;
  } else {
    m = 0.2;
    ++f;
  }
  const double step = m * std::pow(10.0, f);
  result.step = step;
  double quotient = a01dint(low / step, result.flag);
  if (low / step - quotient > 0.0) quotient += 1.0;
  result.first = step * quotient;
  if (result.first - low > 0.99 * step) result.first -= step;
  // The last multiple of the step at or below the upper end, also when that end is negative.
  result.last = step * std::floor(high / step);
  if (high - result.last > 0.99 * step) result.last += step;
  result.count = static_cast<int>((result.last - result.first) / (0.99 * step)) + 1;
  const double larger = std::max(std::fabs(result.first), std::fabs(result.last));
  result.exponent = larger > 0.0 ? decimal_exponent(larger) : 0;
  result.digits = std::max(result.exponent - f + 2, 2);
  if (result.exponent == 1 || result.exponent == -1) result.exponent = 0;
  return result;
}

AxisTicks tics(double& low, double& high, int exponent, double& step) {
  AxisTicks ticks;
  const TickStep rtic = j06rtic(low, high);
  for (int i = 0; i < rtic.count; ++i) ticks.values.push_back(rtic.first + i * rtic.step);
  const double scale = std::pow(10.0, exponent);
  low *= scale;
  high *= scale;
  double label_low = low;
  double label_high = high;
  if (std::abs(exponent) > 2) {
    label_low /= scale;
    label_high /= scale;
    step /= scale;
  }
  int k = 0;
  double d = step;
  if (step == 0.0) {
    k = label_step_exponent(label_high - label_low);
    const double u = std::pow(10.0, k);
    const double ratio = (label_high - label_low) / u;
    d = ratio >= 5.0 ? 2.0 * u : ratio >= 2.0 ? u : 0.5 * u;
  } else {
    // A given step sets the label decimals by itself, by the same rule as an automatic one.
    k = label_step_exponent(std::fabs(step));
    d = std::fabs(step);
  }
  double p1 = d * std::trunc(label_low / d);
  if (label_low > 0.0) p1 += d;
  const int m = static_cast<int>((label_high - p1) / d + 1.0);
  const double last = p1 + (m - 1) * d;
  int q = 0;
  if (last != 0.0) q = static_cast<int>(std::log10(std::fabs(last)));
  if (std::fabs(last) < std::fabs(p1)) q = static_cast<int>(std::log10(std::fabs(p1)));
  ticks.width = std::abs(q) + 3;
  if (k < 1) {
    ticks.decimals = std::abs(k) + 1;
    ticks.width = q + ticks.decimals - k + 3;
    ticks.format =
        "(F" + std::to_string(ticks.width) + "." + std::to_string(ticks.decimals) + ")";
  } else {
    ticks.decimals = 1;
    ticks.format = "(F" + std::to_string(std::abs(q) + 4) + ".1)";
  }
  ticks.format = padded_text(ticks.format, format_length);
  return ticks;
}

}  // namespace pelmo
