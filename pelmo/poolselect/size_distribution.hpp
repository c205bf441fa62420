// The size and Rg distribution analysis (mixy): histograms of the maximum size and of the
// radius of gyration over the whole pool (from its size list) and over the curves that a job's
// cycles selected (from its frequency file), written with their averages to Size_distr and
// Rg_distr files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::poolselect {

// Most size-list entries, selected occurrences and bins the analysis holds.
inline constexpr int max_distribution_entries = 110000;

// Flags of mixy: the end of a selection job (nothing asked) and the analysis mode.
inline constexpr int mixy_after_job = 1;
inline constexpr int mixy_analysis_mode = 0;

// The screen texts of the analysis.
inline constexpr const char* no_size_list_text = "There is no Size_list file for this construct";
inline constexpr const char* no_frequency_file_text =
    "Cannot find the corresponding best_curve file";
// Our own refusals (the analysis writes no distribution file then).
inline constexpr const char* no_occupied_bin_text =
    "--Error-- No pool value lies in the histogram range; no distribution written";
inline constexpr const char* zero_bin_width_text =
    "--Error-- The histogram interval must be positive; no distribution written";
inline constexpr const char* too_many_bins_text =
    "--Error-- More than 110000 histogram intervals; no distribution written";
inline constexpr const char* too_many_entries_text =
    "--Error-- More than 110000 entries in the size list; no distribution written";
inline constexpr const char* no_occurrences_text =
    "--Error-- No selected curves to analyse; no distribution written";
inline constexpr const char* too_many_occurrences_text =
    "--Error-- More than 110000 selected curves; no distribution written";
// Our own stops for files that end early; the file name follows.
inline constexpr const char* short_size_list_text = " The size list ends early: ";
inline constexpr const char* short_intermediate_text = " The intermediate file ends early: ";

// One size-list record: a model number, its Rg and maximum size in Å.
struct SizeEntry {
  int model = 0;
  double rg = 0.0;
  double size = 0.0;
};

// The bins of one parameter: width w, nbins = int(1000 / w) bins [(i - 1) w, i w) and one more.
struct BinGrid {
  double width = 0.0;
  int bins = 0;  // nbins + 1, the last one never filled
  // Left edge of bin i (1-based).
  double left_edge(int i) const { return (i - 1) * width; }
  // The bin (1-based) of a value, 0 when it lies in none.
  int bin_of(double value) const;
};

// The grid of width w; false (grid untouched) when w is not positive or more than 110000
// bins would result.
bool make_bin_grid(double width, BinGrid& grid);
// Frequencies per bin (index 1..bins, index 0 unused) of the values: counts / total.
std::vector<double> bin_frequencies(const BinGrid& grid, std::span<const double> values,
                                    double total);
// Σ frequency × bin centre.
double histogram_average(const BinGrid& grid, std::span<const double> frequencies);

// One table row: the bin's left edge, the pool and the selected value.
struct DistributionRow {
  double edge = 0.0, pool = 0.0, selected = 0.0;
};
// The table rows from the first to the last occupied pool bin, or with smoothing the
// five-point moving averages from three bins before to three after; rows outside the bins
// 1..nb are left out. Empty when no pool bin is occupied.
std::vector<DistributionRow> distribution_rows(const BinGrid& grid, std::span<const double> pool,
                                               std::span<const double> selected, bool smoothing);

// The analysis (arguments as the job and the analysis mode pass them): pool_count is the
// number of size-list records to read with flag 1, and becomes the count read with flag 0.
// With flag 0 the bin width and the smoothing are asked and the size list may lie in the
// parent folder (the working folder then moves into the job folder and stays there).
void mixy(int& pool_count, std::string_view stem, std::string_view job,
          std::string_view intermediate_extension, std::string_view distribution_extension,
          std::string_view experimental_name, int cycles, int curves, int flag);

}  // namespace pelmo::poolselect
