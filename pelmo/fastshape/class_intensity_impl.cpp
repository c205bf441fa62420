// Target and model curves. The automatic constant is the least-squares C of I = C + K/s^4 over
// the Porod tail of the regularised curve, from twice the position of the largest s^2 I to
// s_max, lowered to the smallest tail value when the tail dips below it.
#include "class_intensity_impl.hpp"

#include <algorithm>
#include <cmath>

#include "class_log_impl.hpp"               // for log
#include "class_pdis_impl.hpp"              // for pdis_file
#include "class_summed_amplitude_impl.hpp"  // for summed_amplitude_intensity
#include "class_weights_impl.hpp"           // for weights
#include "num/bessel.hpp"                   // for sinxx
#include "util_die.hpp"                     // for util_die
#include "util_numerics.hpp"                // for trapezoid

namespace pelmo::fastshape {
namespace {

constexpr double four_pi = 12.566370614359172;
constexpr double smallest_normal_float = 1.1754944e-38;  // 2^-126
// Single-precision 0.9 widened to double is about 0.899999976, so the tail bound falls slightly
// under nine tenths of s_m.
constexpr double tail_fraction = static_cast<double>(0.9f);

}  // namespace

void intensity_init(intensity& curve) { curve = {}; }

// The storage is kept for the next curve: a candidate's curve is freed and refilled every move.
void intensity_free(intensity& curve) { curve.values.clear(); }

void intensity_copy(intensity& dst, const intensity& src) { dst = src; }

// Only the values are scaled. A stored constant keeps its old scale, which is why
// intensity_fit_scale clears it afterwards.
void intensity_scale(intensity& curve, double factor) {
  for (double& v : curve.values) v *= factor;
}

// Each grid value is a trapezoid sum over the r rows of p(r) sinxx(s r), so the cost is grid
// points times rows. A user constant equal to automatic_constant is the signal to fit one instead.
void intensity_from_pdis(intensity& curve, std::span<const double> s_grid, const pdis_file& pdis,
                         const angular_unit& unit, double user_constant) {
  const double unit_factor = angular_unit_factor(unit);
  const std::size_t rows = pdis.pr.size();
  std::vector<double> r(rows), v(rows);
  for (std::size_t j = 0; j < rows; ++j) r[j] = pdis.pr[j][0];
  curve.values.assign(s_grid.size(), 0.0);
  for (std::size_t i = 0; i < s_grid.size(); ++i) {
    for (std::size_t j = 0; j < rows; ++j) v[j] = pdis.pr[j][1] * sinxx(s_grid[i] * r[j]);
    curve.values[i] = four_pi * trapezoid(static_cast<int>(rows), r, v) * unit_factor;
  }
  if (user_constant != automatic_constant) {
    for (double& value : curve.values) value -= user_constant;
    curve.constant = user_constant;
    curve.constant_status = constant_user;
    return;
  }
  intensity_auto_constant(curve, pdis, s_grid.empty() ? 0.0 : s_grid.back());
}

// The constant is fitted to the tabulated curve but subtracted from the grid values. The early
// returns set only the status and leave the values and the constant as they came in.
void intensity_auto_constant(intensity& curve, const pdis_file& pdis, double s_max) {
  // The count m is then used as "the first m rows", which holds only if the table ascends in s.
  std::size_t m = 0;
  for (const auto& row : pdis.curve) {
    if (row[0] <= s_max) ++m;
  }
  auto s = [&](std::size_t k) { return pdis.curve[k - 1][0]; };
  auto I = [&](std::size_t k) { return pdis.curve[k - 1][4]; };
  if (m == 0) {
    curve.constant_status = constant_curve_too_short;
    return;
  }
  std::size_t p = 1;
  for (std::size_t k = 2; k <= m; ++k) {
    if (s(k) * s(k) * I(k) > s(p) * s(p) * I(p)) p = k;
  }
  // This doubles the row number, not s: with the peak at row 30 of 100, rows 60 to 100 are fitted;
  // with only 50 rows there is no tail.
  const std::size_t u = 2 * p;
  if (u > m) {
    curve.constant_status = constant_curve_too_short;
    return;
  }
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (std::size_t k = u; k <= m; ++k) {
    const double s4 = std::pow(s(k), 4);
    s0 += I(k);
    s1 += I(k) / s4;
    s2 += 1.0 / s4;
    s3 += 1.0 / (s4 * s4);
  }
  const double count = static_cast<double>(m - u + 1);
  // C solves the normal equations of a straight line in x = 1/s^4. For x = 1, 2 and I = 5, 7 the
  // sums are s0 = 12, s1 = 19, s2 = 3, s3 = 5, so C = (60 - 57) / (10 - 9) = 3.
  double c = (s3 * s0 - s2 * s1) / (s3 * count - s2 * s2);
  // Written as a negation so that NaN is turned away too, as when a single fitted row gives 0/0.
  if (!(c > 0)) {
    curve.constant_status = constant_negative;
    return;
  }
  // The tail: from the last tabulated s below 0.9 s_m to s_m.
  const double bound = tail_fraction * s(m);
  // Row numbers start at 1, so 0 means none found. With s_m = 0.50 the bound is about 0.45, and of
  // rows at 0.43, 0.44 and 0.46 the one at 0.44 is taken.
  std::size_t t = 0;
  for (std::size_t k = 1; k <= m; ++k) {
    if (s(k) < bound && (t == 0 || s(k) > s(t))) t = k;
  }
  if (t == 0) {
    curve.constant_status = constant_curve_too_short;
    return;
  }
  double tail_minimum = I(t);
  for (std::size_t k = t; k <= m; ++k) tail_minimum = std::min(tail_minimum, I(k));
  if (tail_minimum < c) c = tail_minimum;
  curve.constant = c;
  // The grid values come from p(r), not from the table, so they can dip below c even though the
  // tabulated tail does not. One such value cancels the whole subtraction.
  if (std::any_of(curve.values.begin(), curve.values.end(), [&](double v) { return v < c; })) {
    curve.constant = 0;
    curve.constant_status = constant_not_subtractable;
    return;
  }
  // A value equal to c becomes 2^-126 instead of 0, which keeps its logarithm finite; for values
  // well above c the addend is lost in rounding.
  for (double& v : curve.values) v = v - c + smallest_normal_float;
  curve.constant_status = constant_automatic;
}

void intensity_log_constant(const intensity& curve, const log& to) {
  switch (curve.constant_status) {
    case constant_automatic:
      to.write_real("Constant subtraction", curve.constant);
      return;
    case constant_user:
      to.write_real("Constant subtraction (user defined)", curve.constant);
      return;
    case constant_not_done:
      return;
    case constant_negative:
      to.write("Constant subtraction", "skipped (negative value)");
      return;
    case constant_curve_too_short:
      to.write("Constant subtraction", "skipped (curve to short)");
      return;
    case constant_not_subtractable:
      to.write("Constant subtraction", "skipped (unable to determine constant)");
      return;
    // A newly added status needs its own case above, or logging it ends here.
    default:
      util_die("internal error", "unknown constant subtraction status");
  }
}

// The values are sized to the amplitude's points before the call, which writes into them; constant
// and status are untouched.
void intensity_from_amplitudes(intensity& curve, const summed_amplitude& amplitude) {
  curve.values.assign(amplitude.points, 0.0);
  summed_amplitude_intensity(amplitude, curve.values);
}

// The factor k minimises the sum of w^2 (target - k model)^2. With unit weights, target (2, 4) and
// model (1, 2) give 10 / 5 = 2. Target and weights must be at least as long as the model, and the
// weighted model must not be all zero, since its square sum is the divisor.
double intensity_scale_factor(const intensity& target, const intensity& model, const weights& w) {
  double above = 0, below = 0;
  for (std::size_t i = 0; i < model.values.size(); ++i) {
    const double w2 = w.values[i] * w.values[i];
    above += w2 * target.values[i] * model.values[i];
    below += w2 * model.values[i] * model.values[i];
  }
  return above / below;
}

void intensity_fit_scale(intensity& result, const intensity& target, const intensity& model,
                         const weights& w) {
  const double k = intensity_scale_factor(target, model, w);
  result.values = model.values;
  intensity_scale(result, k);
  result.constant_status = constant_not_done;
  result.constant = 0;
}

// The model is scaled by the weighted k in both branches, but the logarithmic one sums unweighted
// differences and needs positive values. In the other, target (2, 4) and model (1, 1) with unit
// weights give k = 3 and 2 / 20 = 0.1.
double intensity_discrepancy(const intensity& target, const intensity& model, const weights& w) {
  const double k = intensity_scale_factor(target, model, w);
  const auto& a = target.values;
  const auto& b = model.values;
  double above = 0, below = 0;
  if (w.function == weighting_log) {
    for (std::size_t i = 0; i < b.size(); ++i) {
      const double d = std::log(a[i]) - std::log(k * b[i]);
      above += d * d;
    }
    for (double v : a) below += std::log(v) * std::log(v);
  } else {
    for (std::size_t i = 0; i < w.values.size(); ++i) {
      const double d = w.values[i] * (k * b[i] - a[i]);
      above += d * d;
      below += (w.values[i] * a[i]) * (w.values[i] * a[i]);
    }
  }
  // A zero reference sum would make the ratio undefined, so 0 is returned, the same as for a
  // perfect match.
  return below == 0 ? 0.0 : above / below;
}

}  // namespace pelmo::fastshape
