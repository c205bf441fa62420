// The interval evaluation of the Guinier panel: straight intervals of the Guinier points
// found by a scan with running sums (each line fit O(1)), ranked by length and residual, the
// best one chosen, with its uncertainty, quality, labels, log lines and chart series.
#pragma once

#include "panel_state.hpp"

namespace pelmo::guinfitpanel {

// Rejections in a row after which the scan of a first index stops.
inline constexpr int most_rejections_in_a_row = 17;
// Rows whose sign-change fraction does not exceed this are dropped.
inline constexpr double least_sign_fraction = 0.23;

// Scans every interval of at least min_length points within the s·Rg limits into the table.
void scanintervals(const GuinierPoints& points, double smin_limit, double smax_limit,
                   int min_length, std::vector<IntervalRow>& table);
// Keeps the rows whose sign-change fraction exceeds 0.23, in order.
void filterintervals(std::vector<IntervalRow>& table);
// Ranks of values sorted largest first (stable; equal values share the rank), over n - 1.
std::vector<double> rankvalues(const std::vector<double>& values);
// The evaluation: table (unless evaluated), choice, labels, log and series.
void evaluaterg(const PanelSettings& settings, PanelState& state, PanelView& view);

}  // namespace pelmo::guinfitpanel
