// Pair intensity, regridding onto the curve, scale and chi.
#include "curve_comparison.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/curve_conditioning.hpp"  // for regrid

namespace pelmo::amptools {

// Computes model intensities and scores them against an experimental curve. The pair intensity is
// formed first on the amplitude grid; the scoring then interpolates it onto the experimental s
// values, solves for the scale and derives chi. The full fit reuses the interpolated values that
// the scoring leaves in the shared work vector, so it must run after the scoring.
void pair_intensity(std::span<const double> fixed_self, std::span<const double> moving_self,
                    std::span<const double> cross_term, double fixed_multiplier,
                    double moving_multiplier, int n, std::span<double> intensity) {
  for (int k = 0; k < n; ++k) {
    intensity[k] = fixed_multiplier * fixed_multiplier * fixed_self[k] +
                   moving_multiplier * moving_multiplier * moving_self[k] +
                   fixed_multiplier * moving_multiplier * cross_term[k];
  }
}

CurveFit scale_and_chi(std::span<const double> s_amp, std::span<const double> model, int first,
                       int last, const ExperimentalCurve& curve, const FitRules& rules,
                       std::vector<double>& on_curve) {
  const int n = curve.count;
  // The work vector grows but does not shrink, so repeated calls reuse its memory; elements past n
  // may be left from a larger curve.
  on_curve.resize(std::max<std::size_t>(on_curve.size(), static_cast<std::size_t>(n)));
  const auto from = static_cast<std::size_t>(first - 1);
  const auto points = static_cast<std::size_t>(last - first + 1);
  // Grid and model are cut by the same window to stay paired: first 3 and last 10 give offset 2
  // and 8 points.
  regrid(static_cast<int>(points), s_amp.subspan(from, points), model.subspan(from, points), n,
         curve.s, on_curve);
  double cross_sum = 0, model_sum = 0;
  for (int k = 0; k < n; ++k) {
    cross_sum += curve.w[k] * curve.i[k] * on_curve[k];
    model_sum += curve.w[k] * on_curve[k] * on_curve[k];
  }
  CurveFit fit;
  // With a model of zeros both sums are 0, and the floor turns 0/0 into a scale of 0.
  fit.scale = cross_sum / std::max(model_sum, rules.floor);
  double residual = 0;
  for (int k = 0; k < n; ++k) {
    const double d = curve.i[k] - fit.scale * on_curve[k];
    residual += curve.w[k] * d * d;
  }
  // The reduced divisor needs at least two points, since n = 1 would divide by zero.
  const int divisor = rules.divide_by_count_less_one ? n - 1 : n;
  fit.chi = std::sqrt(residual / divisor);
  return fit;
}

CurveFit fit_to_curve(std::span<const double> s_amp, std::span<const double> model, int first,
                      int last, const ExperimentalCurve& curve, const FitRules& rules,
                      std::vector<double>& on_curve) {
  CurveFit fit = scale_and_chi(s_amp, model, first, last, curve, rules, on_curve);
  fit.fitted.resize(static_cast<std::size_t>(curve.count));
  for (int k = 0; k < curve.count; ++k) fit.fitted[k] = fit.scale * on_curve[k];
  return fit;
}

}  // namespace pelmo::amptools
