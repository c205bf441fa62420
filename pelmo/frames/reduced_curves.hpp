// framered's ASCII writers of reduced results: one reduced frame (frameconvsubnoave), the
// average of a data set with its fidelity table (frameconvsubave), and the batch conversion
// of every KALEP result a control file names (frameconvsub). They write into framered's
// working subdirectory (made in-process, and only when it is one plain name) and leave an
// existing file alone with new-only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control_file.hpp"  // for ControlParameters

namespace pelmo::frames {

inline constexpr std::string_view axis_read_error = "Error reading angular axis file";

// What goes with a reduced frame or average into its file: names, titles, the channel range,
// packing and the run parameters for the trailer.
struct ReducedCurve {
  std::string axis_name;    // the angular axis set (10 characters)
  std::string header_name;  // the data set's header name (10 characters)
  int frame = 0;            // frameconvsubnoave: the frame number in the output name
  std::vector<std::string> titles;  // three title lines (80 characters each)
  int first = 1, last = 1;          // the channel range
  bool new_only = false;
  std::string subdir;  // framered's working subdirectory (blank: none)
  ControlParameters run;  // the trailer's run parameters (offset as read, names as typed)
};

// Writes one reduced frame: values and errors hold channels 1..n (packed points 1..n with
// packing >= 2). Output chars 1-4 of the header name + the frame in two digits + ".dat".
// Messages go to the report unit (the log when framered has one, else the terminal).
void frameconvsubnoave(int report_unit, const ReducedCurve& curve, std::span<const double> values,
                       std::span<const double> errors);
// Writes the average of a data set (output chars 1-6 of the header name + ".dat") with the
// fidelities of its frames.
void frameconvsubave(int report_unit, const ReducedCurve& curve, std::span<const double> values,
                     std::span<const double> errors, std::span<const float> fidelities);
// Converts every result named in the control file (its lines after line 5): all frames, or
// the set itself for average-only runs.
void frameconvsub(int report_unit, const std::string& control_file, bool new_only,
                  std::string_view subdir);

// framered's working subdirectory, made when it is not there: empty for none, nullopt (with a
// message) when it is not one plain name.
std::optional<std::string> made_subdirectory(std::string_view subdir);
// The output path of a name in framered's subdirectory, which is made first; empty (with a
// message) when the subdirectory is not one plain name or cannot be made.
std::string reduced_output_path(const std::string& name, std::string_view subdir);

}  // namespace pelmo::frames
