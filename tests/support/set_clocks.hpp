// Clocks for an amplitude tool run in a test: a fixed time stamp and a processor time that
// reads 0 at the start and `cpu` seconds at every later reading.
#pragma once

#include <string>

#include "tool_frame.hpp"  // for ToolClocks

namespace pelmo::testing {

inline amptools::ToolClocks set_clocks(const std::string& stamp, double cpu) {
  amptools::ToolClocks clocks;
  clocks.stamp = [stamp] { return stamp; };
  clocks.cpu_seconds = [cpu](int mode) { return mode == 0 ? 0.0 : cpu; };
  return clocks;
}

}  // namespace pelmo::testing
