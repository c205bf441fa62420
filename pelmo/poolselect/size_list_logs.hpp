// The size list from atomscat's model logs (fish): for the numbered log files 1, 2, 3, ...
// each model's maximum size (the envelope diameter) and Rg, written as the size list that the
// distribution analysis reads, in the layout chainpool writes for its own pools.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::poolselect {

// Lines of a log read for the two values.
inline constexpr int log_lines_read = 100;
// The starts of the two lines and the columns of their values.
inline constexpr std::string_view shell_width_start = " Shell    width  :";
inline constexpr std::string_view rg_slope_start = " Rg from the slope of net intensity ...";

inline constexpr const char* no_log_files_text = "There are no files with this extension";
// Our own stop for a log that ends before its Rg line; the file name follows.
inline constexpr const char* log_without_rg_text = " The log file ends before its Rg line: ";

// One model's values from its log: maximum size and Rg in Å, 0 for a line not found in the
// first 100 lines. A log that ends before its Rg line within them stops the run.
struct LogSizes {
  double size = 0.0;
  double rg = 0.0;
};
// Reads the values from the log open on the unit (its name for the stop's text).
LogSizes read_log_sizes(int unit);

// The run (arguments as poolselect passes them): asks for the experimental file name and the
// logs' suffix, reads up to model_count logs and writes stem + base + extension.
void fish(int capacity, int& model_count, std::string_view extension, std::string_view stem);

}  // namespace pelmo::poolselect
