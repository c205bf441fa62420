// Lines 1 to 4 of framered's control file through the format layer: line 1 list-directed,
// line 2 as (3f10.0, a10, a10, a20), lines 3 and 4 as (a10).
#include "control_file.hpp"

#include "sys/fixed_text.hpp"  // for padded_text, trimmed_text
#include "sys/format.hpp"      // for read_formatted, read_list_directed
#include "sys/units.hpp"       // for read_line

namespace pelmo::frames {

bool read_control_lines(int unit, ControlParameters& p) {
  std::string line1, line2, line3, line4;
  if (read_line(unit, line1) != io_success || read_line(unit, line2) != io_success ||
      read_line(unit, line3) != io_success || read_line(unit, line4) != io_success) {
    return false;
  }
  if (read_list_directed(line1, {&p.ion_channel, &p.time_channel, &p.first_channel,
                                 &p.last_channel, &p.average_switch, &p.reference_frame,
                                 &p.rg_switch, &p.skip_reduction_switch,
                                 &p.skip_background_switch, &p.offset, &p.scale,
                                 &p.abs_negatives, &p.packing, &p.no_errors_switch}) !=
      io_success) {
    return false;
  }
  p.axis_name.assign(10, ' ');
  p.output_mode.assign(10, ' ');
  p.subdir.assign(20, ' ');
  if (read_formatted(padded_text(line2, 70), "(3f10.0,a10,a10,a20)",
                     {&p.fidelity_threshold, &p.min_rel_error, &p.rejection_level, &p.axis_name,
                      &p.output_mode, &p.subdir}) != io_success) {
    return false;
  }
  if (p.rejection_level <= 0.0f) p.rejection_level = -1.0f;
  p.response_name = padded_text(line3, 10);
  p.mask_name = padded_text(line4, 10);
  return true;
}

OutputFlags output_flags(std::string_view mode) {
  OutputFlags f;
  const auto starts = [&](std::string_view word) { return mode.substr(0, word.size()) == word; };
  if (starts("KALEP")) f = {true, false, false};
  if (starts("DATA")) f = {false, true, false};
  if (starts("BOTH")) f = {true, true, false};
  if (starts("DATANEW")) f = {false, true, true};
  if (starts("BOTHNEW")) f = {true, true, true};
  return f;
}

std::string working_subdirectory(std::string_view subdir) {
  const std::string_view s = trimmed_text(subdir);
  if (s.empty() || s == "." || s == "none") return "";
  return std::string(s);
}

}  // namespace pelmo::frames
