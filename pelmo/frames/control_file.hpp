// framered's control file, lines 1 to 4: the run parameters (line 1 free format, line 2 in
// fixed columns), the response and the mask names. One reader for framered's start-up and
// for the batch conversion of its results (frameconvsub).
#pragma once

#include <string>
#include <string_view>

namespace pelmo::frames {

// The parameters of lines 1 to 4 as read (the switches as their numbers).
struct ControlParameters {
  int ion_channel = 0;
  int time_channel = 0;
  int first_channel = 0, last_channel = 0;
  int average_switch = 0;  // 1: average only
  int reference_frame = 0;
  int rg_switch = 0;              // 1: the Rg phase runs
  int skip_reduction_switch = 0;  // 1: no reduction phase
  int skip_background_switch = 0;
  float offset = 0;  // per second, as read
  float scale = 0;
  int abs_negatives = 0;
  int packing = 0;
  int no_errors_switch = 0;  // 0: errors wanted
  float fidelity_threshold = 0;
  float min_rel_error = 0;
  float rejection_level = 0;  // 0 or less becomes -1
  std::string axis_name;      // columns 31-40 of line 2
  std::string output_mode;    // columns 41-50
  std::string subdir;         // columns 51-70
  std::string response_name;  // line 3, columns 1-10
  std::string mask_name;      // line 4, columns 1-10

  bool average_only() const { return average_switch == 1; }
  bool errors_wanted() const { return no_errors_switch == 0; }
};

// The outputs a mode word asks for.
struct OutputFlags {
  bool kalep_out = true, ascii_out = false, new_only = false;
};

// A value of a control-file line that could not be read: the line and its columns.
struct UnreadValue {
  int line = 0;  // 0: every value was read
  int first_column = 0, last_column = 0;
};

// Reads lines 1 to 4 from the open unit; false when a line is missing or the numbers of line 1
// do not convert. A value of line 2 that cannot be read leaves it and the rest of the line as
// they were (the texts blank) and the run goes on; where it stands is put in `unread`.
bool read_control_lines(int unit, ControlParameters& parameters, UnreadValue* unread = nullptr);
// The warning for a value that could not be read: the line, the columns and what stays.
std::string unread_value_warning(const UnreadValue& unread);
// The flags of the mode word: "KALEP", "DATA", "BOTH", "DATANEW", "BOTHNEW" (later matches
// override earlier ones; anything else: KALEP only).
OutputFlags output_flags(std::string_view mode);
// The working subdirectory: empty for a blank, "." or "none".
std::string working_subdirectory(std::string_view subdir);

}  // namespace pelmo::frames
