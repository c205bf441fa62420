// The curve questions every amplitude tool asks first: the data file, the angular unit and the
// fitting range, then the weights and (in most tools) the Guinier report.
#pragma once

#include <string>

#include "experimental_curve.hpp"  // for ExperimentalCurve
#include "tool_frame.hpp"          // for ToolFrame

namespace pelmo::amptools {

// How a tool sets its curve up.
struct CurveRules {
  std::string data_prompt = "Enter file name, experimental data ";
  // pairamp: the unit and range lines only interactively, " Number of experimental points "
  // after reading, and an interactive range ≤ 0 keeps the whole curve.
  bool quiet_command_file = false;
  double weight_floor = 1e-20;
  bool guinier_report = true;
};

// Asks the data file, the unit and the range and prepares the curve. A file that cannot be
// read (" Error opening data file ") or holds fewer than 2 points (" Error reading data
// file ") is fatal; a range that leaves fewer than 2 points is asked again, or is fatal in a
// command file (" Error reading fitting range in command file ").
ExperimentalCurve set_up_curve(ToolFrame& frame, const CurveRules& rules);

}  // namespace pelmo::amptools
