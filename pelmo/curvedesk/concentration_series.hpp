// The two operations of the desk on one sample measured at several concentrations (the Conc
// column): ZerConc, one curve extrapolated to zero concentration at small angles, merged over
// the first curve's range and ending in the highest concentration's tail; and SamBuf, every
// point split into a sample term and a buffer term by weighted least squares over the curves.
// Both write their results through the operations' result frame.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "result_files.hpp"  // for OperationOutcome

namespace pelmo::curvedesk {

inline constexpr std::string_view zerconc_line = " ZerConC: extrapolation to zero concentration";
inline constexpr std::string_view zerconc_caption = "Extrapolated data (ZERCONC)";
inline constexpr std::string_view zerconc_read_failure = "ZerConc: Error data reading";
inline constexpr std::string_view series_no_overlap_text =
    " Abscissae do not overlap in\t        the input files";
inline constexpr std::string_view no_ns1_or_ns2_text = "The program failed to find ns1 or ns2";
inline constexpr std::string_view no_ns1_text = "The program failed to find ns1";
inline constexpr std::string_view not_enough_for_extrapolating_text =
    "Not enough active data for extrapolating";
inline constexpr std::string_view two_concentrations_text =
    "The data must have at least two(!)  different concentrations";
inline constexpr std::string_view extrapolation_title_start = " Extrapolation to c=0 from: ";

inline constexpr std::string_view zerconw_line = " ZerConW: extrapolation to zero concentration";
inline constexpr std::string_view zerconw_caption = "Extrapolation to zero concentration";
inline constexpr std::string_view zerconw_read_failure = "ZerConw: Error data reading";
inline constexpr std::string_view not_enough_for_extrapolation_text =
    "Not enough active data for extrapolation";
inline constexpr std::string_view concentrations_differ_text = "Concentrations must differ";
inline constexpr std::string_view separation_title =
    "Extrapolation to zero sample and buffer concentration";
inline constexpr std::string_view sample_heading = "Confile   Sample/Err";
inline constexpr std::string_view buffer_heading = "Confile   Buffer/Err";
inline constexpr std::string_view buffer_prefix = "Buffer";

// The sample's share of a measured curve per unit of Conc: 0.00073 as the single-precision
// value the desk always used (7.300000288523734e-4).
inline constexpr double sample_share_per_conc = static_cast<double>(0.00073f);

// The sample and buffer terms X and B of every point with their standard errors.
struct SeparatedTerms {
  std::vector<double> sample, sample_sigma, buffer, buffer_sigma;
};
// Solves y_k(i) ≈ φ_k·X(i) + (1 − φ_k)·B(i), φ_k = 0.00073·c_k, for every point i of the
// first `points` by least squares weighted by 1/σ_k(i)² over the curves k.
SeparatedTerms separate_terms(std::span<const double> concentrations,
                              const std::vector<std::vector<double>>& y,
                              const std::vector<std::vector<double>>& sigma, int points);

// ZerConc on the active rows 1 to 12: the rows' Multipliers become the scale factors onto the
// highest concentration's curve; result "ZeroC".
OperationOutcome zerconc(DeskState& state);
// SamBuf on the active rows 1 to 12: result "Sample" (X per unit of Conc) and its twin
// "Buffer" (B), which does not enter the slot table.
OperationOutcome zerconw(DeskState& state);

// The dialog's "ZerConc" and "SamBuf" buttons.
void zerconc_button(DeskState& state, DeskWindows& windows);
void sambuf_button(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
