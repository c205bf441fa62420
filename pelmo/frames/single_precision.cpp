// The first-edition Numerical Recipes routines in single precision, as framered has them.
#include "single_precision.hpp"

#include <array>
#include <cmath>

#include "sys/units.hpp"  // for write_line

namespace pelmo::frames::single {

// Supplies a straight-line fit with its goodness of fit, and a table search that stands apart from
// it. For weighted data fit passes its chi-square to gammq, which picks gser or gcf for the
// incomplete gamma function; both scale their result with gammln. Failures are not returned as a
// status: a message goes to the console and the caller still gets a number.
float gammln(float xx) {
  static constexpr std::array<double, 6> cof = {76.18009173,   -86.50532033,  24.01409822,
                                                -1.231739516,  0.120858003e-2, -0.536382e-5};
  constexpr double stp = 2.50662827465;
  // The series gives the gamma function of x + 1, so the argument is lowered by one first.
  double x = static_cast<double>(xx) - 1.0;
  double tmp = x + 5.5;
  tmp = (x + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (double c : cof) {
    x += 1.0;
    ser += c / x;
  }
  return static_cast<float>(tmp + std::log(stp * ser));
}

void gser(float& result, float a, float x, float& gln) {
  gln = gammln(a);
  // Zero has the exact result 0 and must not reach the logarithm below.
  if (x <= 0.0f) {
    if (x < 0.0f) write_line(console_output_unit, gser_negative_argument);
    result = 0.0f;
    return;
  }
  float ap = a, sum = 1.0f / a, del = sum;
  bool converged = false;
  for (int n = 1; n <= itmax; ++n) {
    ap += 1.0f;
    // Each term is the one before times x / (a + n), starting from 1 / a.
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * eps) {
      converged = true;
      break;
    }
  }
  if (!converged) write_line(console_output_unit, gser_no_convergence);
  // The factor is built from logarithms, since the power and the gamma function could each
  // overflow alone.
  result = sum * std::exp(-x + a * std::log(x) - gln);
}

void gcf(float& result, float a, float x, float& gln) {
  gln = gammln(a);
  float gold = 0.0f, a0 = 1.0f, a1 = x, b0 = 0.0f, b1 = 1.0f, fac = 1.0f, g = 0.0f;
  bool converged = false;
  for (int n = 1; n <= itmax; ++n) {
    const float an = static_cast<float>(n);
    const float ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const float anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    // With a1 at zero there is no ratio to form, so this round keeps the old fac and estimate.
    // Otherwise fac rescales the recurrence to keep its terms in range.
    if (a1 != 0.0f) {
      fac = 1.0f / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < eps) {
        converged = true;
        break;
      }
      gold = g;
    }
  }
  if (!converged) write_line(console_output_unit, gcf_no_convergence);
  result = std::exp(-x + a * std::log(x) - gln) * g;
}

float gammq(float a, float x) {
  if (x < 0.0f || a <= 0.0f) {
    write_line(console_output_unit, gammq_bad_arguments);
    return 0.0f;
  }
  float result = 0.0f, gln = 0.0f;
  // The series converges quickly below a + 1 and the fraction above it. gser yields the lower
  // part, hence the complement: a = 2 uses the series for x = 1 and the fraction for x = 3.
  if (x < a + 1.0f) {
    gser(result, a, x, gln);
    return 1.0f - result;
  }
  gcf(result, a, x, gln);
  return result;
}

LineFit fit(std::span<const float> x, std::span<const float> y, std::span<const float> sigma,
            bool weighted) {
  const std::size_t n = x.size();
  LineFit r;
  float sx = 0, sy = 0, st2 = 0, ss = 0, b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float wt = weighted ? 1.0f / (sigma[i] * sigma[i]) : 1.0f;
    ss += wt;
    sx += x[i] * wt;
    sy += y[i] * wt;
  }
  // Measuring x from its weighted mean decouples slope and intercept and reduces rounding loss.
  const float sxoss = sx / ss;
  for (std::size_t i = 0; i < n; ++i) {
    const float s = weighted ? sigma[i] : 1.0f;
    const float t = (x[i] - sxoss) / s;
    st2 += t * t;
    b += t * y[i] / s;
  }
  r.b = b / st2;
  r.a = (sy - sx * r.b) / ss;
  r.sigma_a = std::sqrt((1.0f + sx * sx / (ss * st2)) / ss);
  r.sigma_b = std::sqrt(1.0f / st2);
  for (std::size_t i = 0; i < n; ++i) {
    const float s = weighted ? sigma[i] : 1.0f;
    const float d = (y[i] - r.a - r.b * x[i]) / s;
    r.chi2 += d * d;
  }
  const float dof = static_cast<float>(n) - 2.0f;
  if (weighted) {
    r.q = gammq(0.5f * dof, 0.5f * r.chi2);
  } else {
    // Without given errors the scatter about the line sets the scale of both sigmas, and q is not
    // computed. This needs more than two points.
    const float sigdat = std::sqrt(r.chi2 / dof);
    r.sigma_a *= sigdat;
    r.sigma_b *= sigdat;
  }
  return r;
}

void locate(std::span<const float> table, float value, int& j) {
  const int n = static_cast<int>(table.size());
  int lower = 0, upper = n + 1;
  const bool ascending = n > 0 && table[static_cast<std::size_t>(n - 1)] > table[0];
  while (upper - lower > 1) {
    const int middle = (upper + lower) / 2;
    // One comparison serves rising and falling tables. For 1, 3, 5 and value 4 the bounds go from
    // 0 and 4 to 2 and 4, then 2 and 3, so j = 2. Results 0 and n mean outside the table.
    if (ascending == (value > table[static_cast<std::size_t>(middle - 1)])) {
      lower = middle;
    } else {
      upper = middle;
    }
  }
  j = lower;
}

}  // namespace pelmo::frames::single
