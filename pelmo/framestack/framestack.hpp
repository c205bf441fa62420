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

// The batch file's values in their order.
struct BatchFile {
  std::string axis_name;
  int first = 0, last = 0;
  std::string data_name;
  int last_file = 0;
  int increment = 0;
};

// Reads the batch file (read-only); the end of the file leaves the remaining values as they
// were. A file that cannot be opened stops the run with its message.
BatchFile read_batch_file(const std::string& path);

// The whole run on the batch file at `batch_path` (the desk's file when empty).
void run_framestack(const std::string& batch_path = "");

}  // namespace pelmo::framestack
