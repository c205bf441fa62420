// The curve of a beadshape run. Everything from the .out file is in its length unit; unit 2
// (1/nm) is turned into 1/Å here, and the intensities keep the scale of the file.
#include "data_preparation.hpp"

#include <algorithm>
#include <cmath>

#include "report.hpp"                 // for to_both, real_to_both
#include "sasdata/guinier_porod.hpp"  // for porcon, pr2int
#include "num/sorting.hpp"            // for minmax
#include "sys/dialogue.hpp"           // for askinum, askdnum
#include "sys/units.hpp"              // for close_unit

namespace pelmo::beadshape {
namespace {

// Turns the PDIS file open on file_unit into the curve that is fitted. prepare_curve runs the
// steps in a fixed order, each working on run.curve: read, convert to Å, choose the range, lay the
// knots, compute the intensity there from p(r), subtract a constant and choose the order of
// harmonics. The unit conversion comes first because the Shannon channels, the knots and the
// reports all use the converted values. A false return may leave the curve partly filled, and the
// next call resets it.
constexpr double inverse_pi = 0.3183098861837907;

// The angular unit of the file: 2 (1/nm) by default for Dmax ≤ 30, else 1; the dialogue asks
// until the answer is 1 or 2, the only units of the factor table.
int angular_unit(const BeadRun& run) {
  // A Dmax of 8.5 is taken as nm and gives unit 2, while 85 is taken as Å and gives unit 1. Batch
  // mode uses this guess without asking.
  int unit = run.curve.dmax <= 30.0 ? 2 : 1;
  to_screen(" Angular units in the input file:");
  to_screen(" 4*pi*sin(theta)/lambda [1/angstrom] (1)");
  if (!run.settings.dialogue) return unit;
  const int offered = unit;
  for (;;) {
    // Restores the default before each question, so a refused answer is not offered back as the
    // next default.
    unit = offered;
    askinum("4*pi*sin(theta)/lambda [1/nm      ] (2)", unit);
    if (unit == 1 || unit == 2) return unit;
  }
}

void convert_to_angstrom(FitCurve& curve) {
  // One 1/nm is 0.1 1/Å, so s shrinks tenfold and lengths grow tenfold: s = 2 and Dmax = 8 become
  // 0.2 and 80. Their product, and with it the number of Shannon channels, stays the same. The r
  // values of p(r) are not touched here; prepare_curve converts them later.
  for (double& s : curve.out.s) s *= 0.1;
  real_to_both("Angular units multiplied by", 0.1);
  curve.dmax /= 0.1;
  curve.rg /= 0.1;
  real_to_both("Dmax and Rg divided by", 0.1);
}

// The fitted range: the points with s ≤ p·s_n for 0 < p < 1, else every point.
void choose_fitted_range(BeadRun& run) {
  FitCurve& curve = run.curve;
  double portion = 1.0;
  if (run.settings.dialogue) askdnum("Portion of the curve to be fitted", portion);
  curve.nf = curve.n;
  if (portion > 0.0 && portion < 1.0) {
    const double limit = portion * curve.out.s[curve.n - 1];
    // The count is used as the length of a leading range, which relies on s rising through the
    // file. With a last s of 0.5 and a portion of 0.6, the points up to 0.3 are kept.
    const auto count = std::count_if(curve.out.s.begin(), curve.out.s.end(),
                                     [limit](double s) { return s <= limit; });
    // At least one point is kept, so that the index nf - 1 stays valid even for a tiny portion.
    curve.nf = std::max(1, static_cast<int>(count));
    real_to_both("Reduced s maximum  ", curve.out.s[curve.nf - 1]);
    // The channels are Dmax·s/π: 80 Å and 0.3 1/Å give about 7.6.
    real_to_both("Reduced number of Shannon channels",
                 curve.dmax * curve.out.s[curve.nf - 1] * inverse_pi);
  }
}

// The automatic constant from the regularised curve, kept below 0.8 of its smallest value.
void subtract_constant(BeadRun& run) {
  FitCurve& curve = run.curve;
  const bool expert = run.settings.mode->expert;
  double c = 0.0;
  bool automatic = true;
  if (expert) {
    to_screen(" Constant subtraction procedure. Enter      ");
    to_screen(" Positive number: value to be subtracted, OR");
    to_screen(" Negative number: to skip subtraction   , OR");
    askdnum("Zero for automatic subtraction", c);
    // Exactly zero selects the automatic constant. A positive answer is used as it is, and a
    // negative one reaches the skip branch below.
    automatic = c == 0.0;
  } else {
    real_to_screen("Zero for automatic subtraction", c);
  }
  // Only the fitted range is used, so points beyond it affect neither the constant nor its upper
  // limit.
  const std::vector<double> ireg(curve.out.ireg.begin(), curve.out.ireg.begin() + curve.nf);
  if (automatic) {
    const std::vector<double> unit_weights(static_cast<std::size_t>(curve.nf), 1.0);
    const std::vector<double> s(curve.out.s.begin(), curve.out.s.begin() + curve.nf);
    int status = 0;
    porcon(ireg, unit_weights, s, curve.nf, c, status);
    // A failed estimate is turned into zero, which skips the subtraction.
    if (status < 0) c = 0.0;
  }
  if (c <= 0.0) {
    curve.constant = 0.0;
    to_both(" ** Constant subtraction procedure skipped **");
    return;
  }
  double smallest = 0.0, largest = 0.0;
  minmax(ireg, smallest, largest);
  // With a smallest value of 5 the limit is about 4: a constant of 4.5 is lowered to it, and 3 is
  // kept. Writing the test as a negation also catches a constant that is not a number.
  if (!(static_cast<double>(0.8f) * smallest > c)) {
    c = static_cast<double>(0.8f) * smallest;
    to_both(" *** Warning: constant reduced to avoid oversubtraction");
  }
  for (double& i : curve.intensity) i -= c;
  curve.constant = c;
  real_to_both("A constant was subtracted   ", c);
}

void choose_order(BeadRun& run) {
  // Fast uses order 10 and the other modes outside Expert use 15. An expert is offered 20, and an
  // answer of 25 is clamped back to 20.
  int order = run.settings.mode->letter == 'F' ? 10 : 15;
  if (run.settings.mode->expert) {
    order = 20;
    askinum("Maximum order of harmonics ", order);
  } else {
    int_to_screen("Maximum order of harmonics ", order);
  }
  run.curve.order = std::clamp(order, 0, max_order);
  int_to_log("Maximum order of harmonics ", run.curve.order);
}

}  // namespace

std::vector<double> knot_grid(int count, double s_last, double eps) {
  // The small τ puts the last knot just past s_last, so the last fitted point lies inside the
  // grid. With eps = 2.2e-16 it is about 5e-6. The count must be at least 2, because the step
  // divides by count - 1.
  const double tau = std::pow(0.01 * eps, 0.3);
  std::vector<double> knots(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    knots[k] = static_cast<double>(k) / static_cast<double>(count - 1) * (s_last + tau);
  }
  return knots;
}

int knot_count(double shannon_channels) {
  // Two knots per channel, rounded: 15.3 channels give 31 knots, 7.6 are raised to 20 and 200 are
  // cut to 256.
  return std::clamp(static_cast<int>(2.0 * shannon_channels + 0.5), 20, max_knots);
}

bool prepare_curve(BeadRun& run) {
  FitCurve& curve = run.curve;
  curve = FitCurve{};
  curve.out = read_pdis_out(file_unit, PdisOutCaptions{}, log_unit);
  // Closed before any of the returns below, so the unit is free when the dialogue asks for another
  // file.
  close_unit(file_unit);
  if (curve.out.status == PdisOutStatus::no_run || curve.out.status == PdisOutStatus::not_finite) {
    to_both(pdis_out_fault_text(curve.out, run.settings.input));
    return false;
  }
  curve.n = static_cast<int>(curve.out.s.size());
  if (curve.n < 10) {
    to_both(too_few_points);
    return false;
  }
  curve.dmax = curve.out.dmax;
  curve.rg = curve.out.rg;
  const int unit = angular_unit(run);
  if (unit == 2) convert_to_angstrom(curve);
  const double s_max = curve.out.s[curve.n - 1];
  real_to_both("Maximum s value [1/angstrom]", s_max);
  real_to_both("Number of Shannon channels", curve.dmax * s_max * inverse_pi);
  choose_fitted_range(run);
  const double channels = curve.dmax * curve.out.s[curve.nf - 1] * inverse_pi;
  // Only a warning: with 7.6 channels, fewer than 15.2 points trigger it and the run goes on.
  if (curve.nf < 2.0 * channels) to_both(" ** WARNING: number of points is too small **");
  int knots = knot_count(channels);
  if (run.settings.mode->expert) {
    askinum("Number of knots in the curve to fit ", knots);
    knots = std::clamp(knots, 20, max_knots);
  } else {
    int_to_screen("Number of knots in the curve to fit ", knots);
  }
  int_to_log("Number of knots in the curve to fit ", knots);
  curve.knots = knot_grid(knots, curve.out.s[curve.nf - 1], run.eps);
  // Stricter than the status test above: from here on p(r) is needed, so an incomplete run or
  // fewer than two r values ends the preparation.
  if (curve.out.status != PdisOutStatus::complete || curve.out.r.size() < 2) return false;
  if (unit == 2) {
    for (double& r : curve.out.r) r /= 0.1;
  }
  curve.intensity.assign(curve.knots.size(), 0.0);
  pr2int(static_cast<int>(curve.out.r.size()), curve.out.r, curve.out.p, knots, curve.knots,
         curve.intensity);
  if (unit == 2) {
    // p(r) is not rescaled when r grows tenfold, so the integral over r comes out ten times too
    // large. This factor restores the scale of the file.
    for (double& i : curve.intensity) i *= 0.1;
  }
  subtract_constant(run);
  choose_order(run);
  return true;
}

}  // namespace pelmo::beadshape
