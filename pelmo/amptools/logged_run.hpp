// A grid tool's log read back for a restoration: the set-up lines before the solution table
// and the angles and centre of one solution.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "tool_frame.hpp"

namespace pelmo::amptools {

// What every grid tool's log holds of its set-up, and solution NN as logged.
struct LoggedSetUp {
  std::string data;
  int unit_code = 1;
  double fraction = 1.0;
  std::array<double, 6> values{};  // Alpha, Beta, Gamma in degrees, then X, Y, Z
};

// The text of a log line after its caption (column 34 on), trimmed.
std::string logged_field(const std::string& line);

// Reads `log` up to the head of its solution table (" #   Alpha"), handing each line before
// it, with its first ten characters, to `take_line` for the tool's own fields, then the line
// of solution `nn`. A log that does not open or read is the fatal exit with "Error opening log
// file <log>" or "Error reading log file <log>".
LoggedSetUp read_logged_run(
    ToolFrame& frame, const std::string& log, int nn,
    const std::function<void(const std::string& head, const std::string& line)>& take_line);

}  // namespace pelmo::amptools
