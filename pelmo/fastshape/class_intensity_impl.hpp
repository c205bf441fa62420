// intensity: one scattering curve on the run's s grid (which starts at s = 0): the target from
// the distance distribution with its constant subtracted, a model curve from the summed
// amplitudes, or the model scaled to the target; and the weighted discrepancy between them.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "util_value_types.hpp"  // for angular_unit

namespace pelmo::fastshape {

class log;
struct pdis_file;
struct summed_amplitude;
struct weights;

// Outcomes of the constant subtraction.
inline constexpr int constant_not_done = 0;
inline constexpr int constant_automatic = 1;
inline constexpr int constant_user = 2;
inline constexpr int constant_negative = -1;
inline constexpr int constant_curve_too_short = -2;
inline constexpr int constant_not_subtractable = -3;

// The command line's constant default: determine the constant automatically.
inline constexpr double automatic_constant = std::numeric_limits<double>::max();

struct intensity {
  std::vector<double> values;
  int constant_status = constant_not_done;
  double constant = 0;
};

// Values absent, status 0, constant 0.
void intensity_init(intensity& curve);
// Releases the values; status and constant stay.
void intensity_free(intensity& curve);
// dst becomes a copy of src.
void intensity_copy(intensity& dst, const intensity& src);
// Multiplies every value by the factor.
void intensity_scale(intensity& curve, double factor);
// The target: I(s) = 4 pi ∫ p(r) sinc(s r) dr by trapezoids, times the unit factor, then the
// user constant subtracted, or the automatic constant when it is automatic_constant.
void intensity_from_pdis(intensity& curve, std::span<const double> s_grid, const pdis_file& pdis,
                         const angular_unit& unit, double user_constant);
// Fits I = C + K/s^4 to the I reg column up to s_max and subtracts C when it can.
void intensity_auto_constant(intensity& curve, const pdis_file& pdis, double s_max);
// Writes the outcome of the constant subtraction.
void intensity_log_constant(const intensity& curve, const log& to);
// The model curve 2 pi^2 sum (|A_l0|^2 + 2 sum |A_lm|^2), one value per s row.
void intensity_from_amplitudes(intensity& curve, const summed_amplitude& amplitude);
// The least-squares factor k = sum w^2 a b / sum w^2 b^2 of model b to target a.
double intensity_scale_factor(const intensity& target, const intensity& model, const weights& w);
// result = k model, status 0, constant 0.
void intensity_fit_scale(intensity& result, const intensity& target, const intensity& model,
                         const weights& w);
// The relative discrepancy after scaling (log form for the log weighting); 0 for an empty range.
double intensity_discrepancy(const intensity& target, const intensity& model, const weights& w);

}  // namespace pelmo::fastshape
