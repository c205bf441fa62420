// Lines 1 to 4 of framered's control file through the format layer: line 1 list-directed,
// line 2 as (3f10.0, a10, a10, a20), lines 3 and 4 as (a10).
#include "control_file.hpp"

#include "sys/fixed_text.hpp"  // for padded_text, trimmed_text
#include "sys/format.hpp"      // for read_formatted, read_list_directed
#include "sys/units.hpp"       // for read_line

namespace pelmo::frames {

namespace {

// Line 2 item by item as (3f10.0, a10, a10, a20): a real that does not convert leaves itself and
// the items after it unread. The columns of that real, or line 0 when all were read.
UnreadValue read_line2(const std::string& line, ControlParameters& p) {
  const std::string record = padded_text(line, 70);
  float* reals[] = {&p.fidelity_threshold, &p.min_rel_error, &p.rejection_level};
  for (int i = 0; i < 3; ++i) {
    const std::size_t start = static_cast<std::size_t>(10 * i);
    if (read_formatted(std::string_view(record).substr(start, 10), "(f10.0)", {reals[i]}) !=
        io_success) {
      return {2, 10 * i + 1, 10 * i + 10};
    }
  }
  p.axis_name = record.substr(30, 10);
  p.output_mode = record.substr(40, 10);
  p.subdir = record.substr(50, 20);
  return {};
}

}  // namespace

bool read_control_lines(int unit, ControlParameters& p, UnreadValue* unread) {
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
  const UnreadValue line2_unread = read_line2(line2, p);
  if (unread) *unread = line2_unread;
  if (p.rejection_level <= 0.0f) p.rejection_level = -1.0f;
  p.response_name = padded_text(line3, 10);
  p.mask_name = padded_text(line4, 10);
  return true;
}

std::string unread_value_warning(const UnreadValue& unread) {
  return " WARNING: Control file line " + std::to_string(unread.line) + ", columns " +
         std::to_string(unread.first_column) + "-" + std::to_string(unread.last_column) +
         ": not a number; this value and the rest of the line keep their previous values";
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
