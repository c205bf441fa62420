// The operations on curves that cover overlapping ranges of s: Merge joins them into one
// result curve, Scale fits every curve's Multiplier to a reference. Both choose the reference
// and build one grid from it by the same rules, and bring every curve onto it with the
// desk's rebin.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "result_files.hpp"  // for OperationOutcome

namespace pelmo::curvedesk {

inline constexpr std::string_view merge_line = " Merge: manipulation with data";
inline constexpr std::string_view merge_caption = "Merged data";
inline constexpr std::string_view no_overlap_text = "No overlap for merging";
inline constexpr std::string_view too_many_points_text = "Too many points for merging";
// The most points of a curve that Merge and Scale load.
inline constexpr int overlap_point_limit = 5000;

// The reference among curves with these first and last abscissae (counted from 0): of those
// that overlap every curve the one starting lowest (the first of equal starts), else the first
// whose overlap count exceeds the first curve's; of two curves the one starting lower (the
// first of equal starts); nothing when there is none.
std::optional<std::size_t> overlap_reference(std::span<const double> first, std::span<const double> last);

// The common grid: the abscissae of the curve starting lowest below the reference's first, all
// of the reference's, and those of the curve ending highest above its last (the lowest and
// highest by the library's heap sort, whose order of equal values decides).
std::vector<double> merged_grid(std::span<const std::vector<double>> abscissae, std::size_t reference);

// The active rows 1 to 12 joined: each curve regridded onto the common grid, scaled to the
// reference by its fitted factor (or by a fixed negative Multiplier's absolute value), and
// averaged point by point; thinned by the output row's Units when it exceeds 1. Writes the
// result file "Merge"NN.dat and sets the rows' Multipliers to their factors.
OperationOutcome merge(DeskState& state);

// The Multiplier of every active row 1 to 12 fitted so that its curve matches the reference
// where they overlap (0 becomes 1, a negative one its absolute value unfitted); no file.
OperationOutcome scale(DeskState& state);

// The dialog's "Merge" and "Scale" buttons.
void merge_button(DeskState& state, DeskWindows& windows);
void scale_button(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
