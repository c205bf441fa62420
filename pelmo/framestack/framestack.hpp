// framestack: converts the first frame of a series of numbered KALEP sets into ASCII curves,
// all parameters from the desk's batch file (the axis set, the channel range, the first set
// with "/" for a series, the last file number), each curve with the frames averaged.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::framestack {

inline constexpr std::string_view program_word = "framestack";
// The batch file as the desk names it (the suite directory on this system).
inline constexpr std::string_view default_batch_file = "c:\\pelmo\\framestack.bat";
inline constexpr std::string_view missing_batch_file =
    " FRAMESTACK -E- Cannot open the batch file ";
inline constexpr std::string_view blank_data_name =
    " FRAMESTACK -E- No data set named in the batch file";
inline constexpr std::string_view series_below_first =
    " FRAMESTACK -E- The last file number ends the series before its first set";
// A count of the batch file (channel, last file number, increment) that is no whole number;
// the file, its line and the line's text follow.
inline constexpr std::string_view not_a_count =
    " FRAMESTACK -E- Not a whole number in the batch file ";
// A last file number L whose sets (up to L × 1000) go beyond the five digits of a set name.
inline constexpr std::string_view series_beyond_names =
    " FRAMESTACK -E- The series goes beyond set number 99999, the last a name can hold; "
    "last file number ";

// The batch file's values in their order.
struct BatchFile {
  std::string axis_name;
  int first = 0, last = 0;
  std::string data_name;
  int last_file = 0;
  int increment = 0;
};

// Reads the batch file (read-only); the end of the file leaves the remaining values as they
// were, and so does a blank line. A file that cannot be opened, or a count that is no whole
// number, stops the run with its message.
BatchFile read_batch_file(const std::string& path);

// The whole run on the batch file at `batch_path` (the desk's file when empty).
void run_framestack(const std::string& batch_path = "");

}  // namespace pelmo::framestack
