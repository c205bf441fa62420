// The intensity kernel of the amplitude tools: the intensity of a pair of placed sets with
// their pre-multipliers, the model put on the experimental s values, the fitted scale and the
// discrepancy chi.
#pragma once

#include <span>
#include <vector>

#include "experimental_curve.hpp"  // for ExperimentalCurve

namespace pelmo::amptools {

// I = m_F² I_F + m_M² I_M + m_F m_M C at each of the n amplitude points.
void pair_intensity(std::span<const double> fixed_self, std::span<const double> moving_self,
                    std::span<const double> cross_term, double fixed_multiplier,
                    double moving_multiplier, int n, std::span<double> intensity);

// The comparison of one model curve with the experimental curve.
struct CurveFit {
  double scale = 0;  // k
  double chi = 0;
  std::vector<double> fitted;  // k·I_model on the experimental points in use
};

// How a tool fits: the floor of the scale's denominator and the divisor of chi (NExp − 1 in
// the later generation, NExp in the earlier one).
struct FitRules {
  double floor = 1e-20;
  bool divide_by_count_less_one = true;
};

// The model, known on amplitude points first..last (1-based) of s_amp, put on the curve's s by
// linear interpolation (regrid); k = Σ w I_exp I_mod / max(Σ w I_mod², floor) and
// chi = sqrt(Σ w (I_exp − k I_mod)² / D). `on_curve` is work of the curve's size.
CurveFit fit_to_curve(std::span<const double> s_amp, std::span<const double> model, int first,
                      int last, const ExperimentalCurve& curve, const FitRules& rules,
                      std::vector<double>& on_curve);
// The scale and chi only (the search loops), fitted left empty.
CurveFit scale_and_chi(std::span<const double> s_amp, std::span<const double> model, int first,
                       int last, const ExperimentalCurve& curve, const FitRules& rules,
                       std::vector<double>& on_curve);

}  // namespace pelmo::amptools
