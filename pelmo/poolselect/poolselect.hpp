// poolselect: selects from a pool of theoretical curves the sets whose average fits a measured
// curve (mode 0), analyses the sizes and Rg of a finished job's selection (mode 1) or builds a
// size list from atomscat's model logs (mode 2). Every setting comes from the dialogue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "curve_set_search.hpp"  // for PoolCurves, MeasuredCurve, SearchSettings
#include "sys/clock.hpp"         // for LocalClock

namespace pelmo::poolselect {

// Most points of a measured curve (the loader's limit for this call) and of the pool's grid.
inline constexpr int max_data_points = 2501;
inline constexpr int max_grid_points = 101;
// Fewest points of a measured curve.
inline constexpr int min_data_points = 16;
// Pairs read from each file of a numbered pool.
inline constexpr int numbered_file_points = 51;
// Most generations a job keeps the best values of (for the convergence file).
inline constexpr int max_generations = 1000000;

inline constexpr const char* file_missing_text = "File does not exist";
inline constexpr const char* few_points_text = "Very small number of points";
inline constexpr const char* no_pool_files_text = "No files with this extension";
inline constexpr const char* wrong_intensities_text =
    " --Error-- Wrong format of the theoretical intensities";
inline constexpr const char* master_file_text = "Master file was used for this construct";
inline constexpr const char* mode_range_text = "Please choose a number between 0 and 2...";
// Our own refusals of a pool that cannot give a set without repetitions and of a curve with
// too few points in the pool's range.
inline constexpr const char* small_pool_text =
    " --Error-- Without repetitions the pool must hold more curves than a set";
inline constexpr const char* non_finite_pool_text =
    " --Error-- The pool holds a value that is not a finite number";
inline constexpr const char* few_points_in_range_text =
    " --Error-- Fewer than 2 points of the data lie in the range of the pool";

// How a run starts: the running program's file and the clock the seed and stamps are taken from.
struct PoolselectOptions {
  std::string program_file;
  std::function<LocalClock()> clock = local_clock_now;
};

// The version tag from the program's file name: the two characters before its last "." and
// everything from that "." on, or the last two characters of a name without one (up to 10).
std::string version_tag(std::string_view program_file);
// The word of the chainpool to start, found by the suite rule: "chainpool" + tag when the
// suite has a program of that name, else "chainpool".
std::string chainpool_word(const std::string& program_file);
// The seed from the clock: -(hour 10^7 + minute 10^5 + second 10^3 + milliseconds), mixed with
// the clock's finer part and process id (process_clock_seed; a clock made by hand keeps it).
std::int32_t clock_seed(const LocalClock& clock);

// The count line: "Number of theoretical curves" in 51 columns, " : " and the count in five.
std::string curve_count_line(int count);
// The pool of the curve files 1, 2, ... under the suffix (51 pairs each); a value that cannot
// be read stops the run.
PoolCurves read_numbered_pool(const std::string& suffix);
// True when every s value and intensity of the pool is a finite number.
bool pool_is_finite(const PoolCurves& pool);
// Keeps the points whose s lies within the grid's first and last s.
void cut_to_pool_range(MeasuredCurve& data, double first_s, double last_s);

// The whole run.
void run_poolselect(const PoolselectOptions& options);

}  // namespace pelmo::poolselect
