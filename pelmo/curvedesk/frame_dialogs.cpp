// Framestack and MAR2D. The range list of the reduction program comes from the directory layer
// (names sorted, one a line) instead of a command interpreter's listing, so no typed name ever
// reaches a shell; the programs start by argument vector.
#include "frame_dialogs.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "data_dialog.hpp"          // for first_item
#include "desk_help.hpp"            // for show_log_file
#include "range_dialog.hpp"         // for no_range_text, not_ascending_text, field_char, is_digit
#include "slot_files.hpp"           // for desk_caption, desk_program_word
#include "sys/file_dialog.hpp"      // for work_directory_file, asknamqw_start_directory
#include "sys/fixed_text.hpp"       // for significant_text, padded_text, trimmed_text
#include "sys/format.hpp"           // for format_text, read_formatted, list_directed_text
#include "sys/held_name.hpp"        // for HeldName
#include "sys/number_text.hpp"      // for r02c2i1, r02c2r1
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/window_services.hpp"  // for mapped_work_path

namespace pelmo::curvedesk {

namespace {

namespace fs = std::filesystem;

// Builds the Framestack and MAR2D dialogs and turns their settings into the text files that the
// two reduction programs are started with. For each dialog a table function lists the fields, a
// chosen function reacts to a selected file, a clear function restores defaults, and a run
// function holds the file names, writes the files and launches the program. The MAR2D run also
// works out which raw frames exist, either by listing the directory or by counting through a
// number in the file name. The current directory is shared state here: several steps change it,
// and relative names resolve against it.
constexpr std::size_t axis_name_length = 20;
constexpr std::size_t range_name_length_40 = 40;
constexpr int listed_names_limit = 999;

// Moves the whole process, so later relative names resolve in the new place. A blank name changes
// nothing, and a failed change raises no error and leaves the current directory as it was.
void change_directory(const std::string& directory) {
  std::error_code error;
  if (!trimmed_text(directory).empty()) fs::current_path(std::string(trimmed_text(directory)), error);
}

// ---- Framestack ----

ToolDialog make_framestack_table(DeskState& state) {
  FrameAverageSettings& s = state.frame_average;
  ToolDialog dialog = tool_dialog_head(framestack_dialog, framestack_dialog_caption, s.place);
  dialog.fields = {
      name_field(framestack_axis_box, "Angular Axis", s.angular_axis, 256, framestack_axis_select, axis_file_filter),
      integer_field(framestack_first_channel_box, "First channel", s.first_channel, s.first_channel_text, 256,
                    framestack_first_spinner, 1, 1024, SpinForm::right4_blank),
      integer_field(framestack_last_channel_box, "Last channel", s.last_channel, s.last_channel_text, 256,
                    framestack_last_spinner, 1, 1024, SpinForm::right4_blank),
      name_field(framestack_first_file_box, "First File", s.first_file, 256, framestack_first_select,
                 frame_file_filter),
      name_field(framestack_last_file_box, "Last File", s.last_file, 256, framestack_last_select, frame_file_filter),
  };
  // Each Select button repeats the number that its name field was given above; the two have to
  // agree.
  dialog.buttons = {{framestack_axis_select, "Select", ToolButtonRole::select},
                    {framestack_first_select, "Select", ToolButtonRole::select},
                    {framestack_last_select, "Select", ToolButtonRole::select},
                    {framestack_cancel_button, "Cancel", ToolButtonRole::cancel},
                    {framestack_apply_button, "Apply", ToolButtonRole::action},
                    {framestack_clear_button, "Clear", ToolButtonRole::clear}};
  dialog.labels = {{"Range"}};
  return dialog;
}

// Handles the three Select buttons of the dialog: the axis file is taken as it is, the last file
// is turned into its header name, and the first file also sets the last channel from its header.
void framestack_chosen(DeskState& state, DeskWindows& windows, const ToolField& field, std::string& name,
                       const std::string& directory) {
  FrameAverageSettings& s = state.frame_average;
  if (field.control == framestack_last_file_box) name = header_name_of(name);
  if (field.control != framestack_first_file_box) return;
  name = header_name_of(name);
  // A name ending in these letters keeps the channel range as it stands, and no header is looked
  // for.
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "dat") == 0) return;
  // The chosen directory is the current one by now; it is named so that nothing else matters.
  if (const std::optional<HeaderCounts> counts = read_header_counts(significant_text(directory) + name)) {
    // Changed in the settings and in the box alike, so that the box does not go on showing the old
    // channel.
    s.last_channel = counts->channels;
    windows.dialog_set_text(framestack_dialog, framestack_last_channel_box, std::to_string(s.last_channel));
  } else {
    windows.ok_cancel_box(std::string(cannot_read_header_text) + name, desk_caption);
  }
}

void framestack_clear(DeskState& state) {
  FrameAverageSettings& s = state.frame_average;
  reset_keeping_place(s);
  // Has to follow the reset, which would otherwise overwrite this name.
  s.angular_axis = "m01000.sax";
}

// The held names live in a local vector, so they last until the launch has returned. If the batch
// file cannot be held or written, the program is not started.
void run_framestack(DeskState& state, DeskWindows& windows) {
  // framestack reads its batch file by its fixed name, and the user finds it there afterwards.
  std::vector<HeldName> held;
  const std::string batch = mapped_work_path(framestack_batch_file);
  if (!hold_tool_file(windows, held, batch)) return;
  if (!tool_file_written(windows, batch,
                         framestack_batch_lines(state.frame_average)))
    return;
  launch_tool(state, windows, tool_vector(state, framestack_program, {}));
}

// ---- MAR2D ----

ToolDialog make_mar2d_table(DeskState& state) {
  Mar2dSettings& s = state.mar2d;
  ToolDialog dialog = tool_dialog_head(mar2d_dialog, mar2d_dialog_caption, s.place);
  const auto real = [](int box, std::string_view label, double& value, std::string& text) {
    return real_field(box, label, value, text, 256);
  };
  // Takes the field by value and hands back the marked copy, so it can wrap a field right inside
  // the list.
  const auto disabled = [](ToolField field) {
    field.disabled = true;
    return field;
  };
  constexpr std::string_view mask_filter = "MSK files (*.msk),*.msk;DAT files (*.dat),*.dat;ALL files (*.*),*.*";
  dialog.fields = {
      name_field(mar2d_log_box, "Log file name", s.log_file, 256),
      name_field(mar2d_response_box, "Detector response", s.detector_response, 256, mar2d_response_select,
                 "ALL files (*.*),*.*;Det files (*.det),*.det;DAT files (*.dat),*.dat"),
      name_field(mar2d_mask_box, "Mask file", s.mask_file, 256, mar2d_mask_select, mask_filter),
      integer_field(mar2d_calibration_box, "Calibration channel", s.calibration_channel, s.calibration_channel_text,
                    256, mar2d_calibration_spinner, 1, 10, SpinForm::right4_blank),
      name_field(mar2d_shielded_box, "Mask file (shielded)", s.shielded_mask_file, 256, mar2d_shielded_select,
                 mask_filter),
      real(mar2d_centre_x_box, "Beam Center (X)", s.beam_centre_x, s.beam_centre_x_text),
      real(mar2d_centre_y_box, "Beam Center (Y)", s.beam_centre_y, s.beam_centre_y_text),
      real(mar2d_scale_box, "Scale factor", s.scale_factor, s.scale_factor_text),
      real(mar2d_offset_box, "Offset value", s.offset_value, s.offset_value_text),
      name_field(mar2d_from_box, "From", s.range_from, 256, mar2d_from_select, frame_file_filter),
      name_field(mar2d_to_box, "To", s.range_to, 256, mar2d_to_select, frame_file_filter),
      integer_field(mar2d_first_channel_box, "First channel", s.first_channel, s.first_channel_text, 256,
                    mar2d_first_spinner, 1, 1024, SpinForm::right4_blank),
      integer_field(mar2d_last_channel_box, "Last channel", s.last_channel, s.last_channel_text, 256,
                    mar2d_last_spinner, 1, 1024, SpinForm::right4_blank),
      disabled(integer_field(mar2d_average_box, "Average frames", s.average_frames, s.average_frames_text, 256)),
      disabled(integer_field(mar2d_absolute_box, "Absolute values", s.absolute_values, s.absolute_values_text, 256)),
      disabled(integer_field(mar2d_packing_box, "Packing factor", s.packing_factor, s.packing_factor_text, 256)),
      disabled(integer_field(mar2d_errors_box, "Experimental errors", s.experimental_errors,
                             s.experimental_errors_text, 256)),
      disabled(name_field(mar2d_command_box, "Cmd file", s.cmd_file, 256, mar2d_set_par_button,
                          "Cmd files (*.cmd),*.cmd;Dat files (*.dat),*.dat;ALL files (*.*),*.*")),
      name_field(mar2d_axis_box, "Angular axis file", s.angular_axis_file, 256, mar2d_axis_select,
                 "DAT files (*.dat),*.dat;Sax files (*.sax),*.sax;ALL files (*.*),*.*"),
      name_field(mar2d_subdirectory_box, "Output subdirectory", s.output_subdirectory, 256),
      disabled(flag_field(mar2d_overwrite_box, "Overwrite KALEP", s.overwrite_kalep)),
      disabled(flag_field(mar2d_ascii_box, "ASCII Convertion", s.ascii_conversion)),
      flag_field(mar2d_only_new_box, "Create only new files", s.only_new_files),
  };
  dialog.buttons = {{mar2d_response_select, "Select", ToolButtonRole::select},
                    {mar2d_mask_select, "Select", ToolButtonRole::select},
                    {mar2d_shielded_select, "Select", ToolButtonRole::select},
                    {mar2d_axis_select, "Select", ToolButtonRole::select},
                    {mar2d_from_select, "Select", ToolButtonRole::select},
                    {mar2d_to_select, "Select", ToolButtonRole::select},
                    {mar2d_set_par_button, "Set Par", ToolButtonRole::select},
                    {mar2d_cancel_button, "Cancel", ToolButtonRole::cancel},
                    {mar2d_clear_button, "Clear", ToolButtonRole::clear},
                    {mar2d_apply_button, "Apply", ToolButtonRole::action},
                    {mar2d_fix_dir_button, "Fix Dir", ToolButtonRole::own}};
  dialog.labels = {{"File range:"}};
  dialog.shown_boxes = {{mar2d_raw_directory_box, "Current raw data directory"}};
  return dialog;
}

// The raw-data directory is shown, never read back; Fix Dir stays disabled.
void show_raw_directory(DeskState& state, DeskWindows& windows, const ToolDialog&) {
  windows.dialog_set_text(mar2d_dialog, mar2d_raw_directory_box, state.mar2d.raw_data_directory);
  windows.dialog_set_enabled(mar2d_dialog, mar2d_fix_dir_button, false);
}

// A choice for From moves the raw-data directory to the chosen one. A choice for the command file
// loads a whole parameter set from it. Other fields need nothing here.
void mar2d_chosen(DeskState& state, DeskWindows& windows, const ToolField& field, std::string& name,
                  const std::string& directory) {
  Mar2dSettings& s = state.mar2d;
  if (field.control == mar2d_from_box) s.raw_data_directory = significant_text(directory);
  if (field.control != mar2d_command_box) return;
  // The file is read into a copy, so one that cannot be read leaves the settings and the screen as
  // they were.
  Mar2dSettings loaded = s;
  if (!read_mar_parameters(significant_text(directory) + name, loaded)) {
    windows.ok_cancel_box(std::string(cannot_read_parameters_text) + name, desk_caption);
    return;
  }
  loaded.cmd_file = name;
  s = loaded;
  // The table is built again from the new settings to get the texts of the boxes. Flags are passed
  // over, because a parameter file holds none and they cannot have changed.
  for (const ToolField& shown : make_mar2d_table(state).fields)
    if (shown.kind != FieldKind::flag) windows.dialog_set_text(mar2d_dialog, shown.control, field_box_text(shown));
  // The raw-data directory is a shown box and not a field of the table, so the loop above does not
  // reach it.
  windows.dialog_set_text(mar2d_dialog, mar2d_raw_directory_box, s.raw_data_directory);
}

// Keeps the file range, the two directories and the dialog's place. The whole settings are
// replaced at the end, so a value that shall survive a Clear has to be copied into the defaults
// before that.
void mar2d_clear(DeskState& state) {
  Mar2dSettings& s = state.mar2d;
  Mar2dSettings defaults;
  defaults.range_from = s.range_from;
  defaults.range_to = s.range_to;
  defaults.raw_data_directory = s.raw_data_directory;
  defaults.log_base_directory = s.log_base_directory;
  defaults.place = s.place;
  s = defaults;
}

// Puts in the slash where it is lacking: "/data" and "/data/" both give "/data/a" for the name a.
// An empty directory gives the bare name, which then resolves in the current directory.
std::string joined_path(std::string_view directory, std::string_view name) {
  std::string path = significant_text(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

// The names of a numbered range that exist in the raw-data directory (or a variant with a
// three-character extension); the log base directory as the numbering leaves it.
std::vector<std::string> numbered_range(Mar2dSettings& s, int field, const RangeNumbers& numbers) {
  std::vector<std::string> names;
  const std::string settings_file = work_directory_file(desk_program_word);
  std::string last_line;
  bool reached_limit = false;
  for (int k = 0, n = numbers.first; k < numbers.count; ++k, ++n) {
    // Ends an open range: without a last number the count equals this limit, so a range that
    // starts above 0 stops here and not by the count.
    if (n >= range_names_limit) {
      reached_limit = true;
      break;
    }
    const std::string candidate = range_candidate(significant_text(s.range_from), field, n);
    // The first line of the settings file, when there is such a file, becomes the current
    // directory before each look-up. This matters for a raw-data directory that is blank or
    // relative. A file without a line ends the search with the names found so far.
    if (fs::exists(settings_file)) {
      std::ifstream file(settings_file);
      if (!std::getline(file, last_line)) break;
      change_directory(last_line);
    }
    const std::string path = joined_path(s.raw_data_directory, candidate);
    if (fs::exists(path)) {
      names.push_back(candidate);
      continue;
    }
    std::error_code error;
    const fs::path folder = fs::path(path).parent_path();
    std::vector<std::string> found;
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
      const std::string file = entry.path().filename().string();
      // Accepts the candidate plus a dot and three characters: for a_001.mar a file a_001.mar.xyz
      // fits, but a_001.mar.gz does not.
      if (file.size() == candidate.size() + 4 && file.compare(0, candidate.size(), candidate) == 0 &&
          file[candidate.size()] == '.')
        found.push_back(file);
    }
    // Directory entries come in no fixed order; sorting makes the choice among several matches
    // repeatable.
    std::sort(found.begin(), found.end());
    // The last four characters of the candidate give way to those of the file found: a_001.mar
    // with a_001.mar.xyz enters the list as a_001.xyz. The length test keeps the subtraction from
    // wrapping around.
    if (!found.empty() && candidate.size() >= 4)
      names.push_back(candidate.substr(0, candidate.size() - 4) + found.front().substr(found.front().size() - 4));
  }
  // A search that ran into the limit leaves the log base directory as it was; otherwise it becomes
  // the line read last, or the current directory when there is no settings file.
  if (!reached_limit) {
    s.log_base_directory = fs::exists(settings_file) ? std::string(trimmed_text(last_line))
                                                     : fs::current_path().string();
  }
  return names;
}

// Lists the raw-data directory for a range whose names have no extension. The first character of
// From selects the files; the numbers of the range play no part in it.
std::vector<std::string> listed_names(DeskState& state, DeskWindows& windows) {
  Mar2dSettings& s = state.mar2d;
  const std::string drive = padded_text(s.raw_data_directory, 2);
  windows.write_text(command_unit, list_directed_text({"result", 0}) + "\n");
  windows.write_text(command_unit, list_directed_text({drive}) + "\n");
  // Comes before the listing, because both "." and the list file are meant in the raw-data
  // directory. The directory stays changed after the return.
  change_directory(s.raw_data_directory);
  std::vector<std::string> names = listed_range(".", field_char(s.range_from, 1));
  write_tool_file(std::string(range_list_file), names);
  std::vector<std::string> taken;
  std::ifstream list{std::string(range_list_file)};
  // The names are taken from the file just written, cut to 40 characters. The count is tested
  // before the read, so the list ends at 999 names.
  for (std::string line; static_cast<int>(taken.size()) < listed_names_limit && std::getline(list, line);)
    taken.push_back(line.substr(0, range_name_length_40));
  return taken;
}

// Runs in a fixed order: find the names, write the parameter file, write the command file, move to
// the raw-data directory, launch, remove the command file and show the log. A file that cannot be
// held or written ends the run before the launch.
void run_mar2d(DeskState& state, DeskWindows& windows) {
  Mar2dSettings& s = state.mar2d;
  std::vector<HeldName> held;
  // At most three names are held, for the list, the parameter file and the command file. The
  // reserved room keeps the vector from moving a HeldName while it is in use.
  held.reserve(3);
  const std::string data_word = s.only_new_files ? "DATANEW" : "DATA";
  std::vector<std::string> names;
  const std::string from = significant_text(s.range_from);
  const std::optional<int> field = range_number_field(from);
  // The messages of this block do not end the run: the list of names stays empty, and the command
  // file then has its seven fixed lines alone.
  if (!field) {
    windows.ok_cancel_box(no_range_text, desk_caption);
  } else {
    const RangeNumbers numbers = range_numbers(from, s.range_to, *field);
    // From 010 to 005 gives a count of -4 and is reported as not ascending.
    if (numbers.count < 1) {
      windows.ok_cancel_box(not_ascending_text, desk_caption);
    } else if (from.find('.') == std::string::npos) {
      // The same place that listed_names writes to after its change of directory, so the name is
      // held before the file is made.
      const std::string list = joined_path(s.raw_data_directory, std::string(range_list_file));
      if (!hold_tool_file(windows, held, list)) return;
      names = listed_names(state, windows);
    } else {
      names = numbered_range(s, *field, numbers);
    }
  }
  // Used as it stands, without joined_path or mapped_work_path, so a relative name resolves in the
  // directory that the search for names has left current.
  if (!hold_tool_file(windows, held, std::string(mar_param_file))) return;
  if (!tool_file_written(windows, std::string(mar_param_file), mar_param_lines(s))) return;
  const std::string command = mapped_work_path(mar2d_command_file);
  if (!hold_tool_file(windows, held, command)) return;
  // Clears away a file left from an earlier run before the new one is written. The second removal
  // follows the launch, so the file does not outlive this function.
  remove_file(command);
  if (!tool_file_written(windows, command, mar2d_command_lines(s, data_word, names))) return;
  change_directory(s.raw_data_directory);
  launch_tool(state, windows, tool_vector(state, mar2d_program, {}));
  remove_file(command);
  clear_graphics(windows);
  OneShotDirectory& start = asknamqw_start_directory();
  // Base directory "/data" and subdirectory "out" give "/data/out/", padded to 256 characters.
  start.text = padded_text(significant_text(s.log_base_directory) + "/" + significant_text(s.output_subdirectory) + "/", 256);
  start.flag = -1;
  logfileshow(state, windows);
}

}  // namespace

ToolDialog framestack_table(DeskState& state) { return make_framestack_table(state); }
ToolDialog mar2d_table(DeskState& state) { return make_mar2d_table(state); }

const ToolBehaviour& framestack_behaviour() {
  static const ToolBehaviour behaviour{.table = make_framestack_table,
                                       .act = run_framestack,
                                       .clear = framestack_clear,
                                       .chosen = framestack_chosen};
  return behaviour;
}

const ToolBehaviour& mar2d_behaviour() {
  // Fix Dir has the role own, but no own_button is set here; show_raw_directory keeps that button
  // disabled.
  static const ToolBehaviour behaviour{.table = make_mar2d_table,
                                       .act = run_mar2d,
                                       .clear = mar2d_clear,
                                       .chosen = mar2d_chosen,
                                       .before_fill = show_raw_directory};
  return behaviour;
}

// Puts 000 in place of characters four to six, so m17042.mar becomes m17000.mar and the first
// three characters stay. A shorter name is filled with blanks to six first, because replace throws
// when its position lies beyond the end: ab becomes "ab 000".
std::string header_name_of(std::string_view name) {
  std::string header(name);
  if (header.size() < 6) header.resize(6, ' ');
  header.replace(3, 3, "000");
  return significant_text(header);
}

// Takes the channel and frame counts from the third line of a header. Nothing comes back when the
// file cannot be opened, has fewer lines, or holds no two integers there.
std::optional<HeaderCounts> read_header_counts(const std::string& path) {
  std::ifstream file(path);
  note_run_input(path);
  std::string line;
  for (int i = 0; i < 3; ++i)
    if (!std::getline(file, line)) return std::nullopt;
  // A carriage return would count as a character in the length test below.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Two integers of eight columns each need 16 columns, as in "    1024      50" for 1024 channels
  // and 50 frames. A shorter line is refused and not read in part.
  if (significant_length(line) < 16) return std::nullopt;
  int channels = 0, frames = 0;
  if (read_formatted(line, "(2I8)", {&channels, &frames}) != 0) return std::nullopt;
  return HeaderCounts{channels, frames};
}

std::vector<std::string> framestack_batch_lines(const FrameAverageSettings& s) {
  // Padding to three characters makes the substr below work for an empty name too.
  const std::string last = padded_text(s.last_file, 3);
  std::string run = last.substr(1, 2);
  // Characters two and three of the last file name the last run: m17000 gives 17. Blank or 00
  // stands for no limit given and becomes 99.
  if (run == "  " || run == "00") run = "99";
  return {padded_text(s.angular_axis, 256),
          free_item(s.first_channel),
          free_item(s.last_channel),
          significant_text(s.first_file) + "/",
          run,
          run == "99" ? "1000" : free_item(1000),
          " "};
}

// Finds the three digits that number the files, as a position counted from 1, by moving a window
// of three from the right end. A name of fewer than four characters has none, because the window
// does not start at the first character.
std::optional<int> range_number_field(std::string_view from) {
  const int length = static_cast<int>(significant_length(from));
  std::optional<int> field;
  for (int p = length - 2; p >= 2; --p) {
    if (!(is_digit(field_char(from, p)) && is_digit(field_char(from, p + 1)) &&
          is_digit(field_char(from, p + 2))))
      continue;
    // Each match replaces the one before, so without a stop the leftmost wins: a12345 gives 2. A
    // match after an underscore or before a 0 ends the search at once: in ab_012.mar position 4 is
    // final.
    field = p;
    if (field_char(from, p - 1) == '_' || field_char(from, p + 3) == '0') break;
  }
  return field;
}

// Reads both numbers at the column found in From, so the two names have to line up. A character
// that is no digit counts as 0, and a To that reads as 0 leaves the range open. From 005 to 012
// gives first 5 and count 8.
RangeNumbers range_numbers(std::string_view from, std::string_view to, int field) {
  const auto number_at = [field](std::string_view text) {
    int value = 0;
    for (int i = 0; i < 3; ++i) {
      const char c = field_char(text, field + i);
      value = value * 10 + (is_digit(c) ? c - '0' : 0);
    }
    return value;
  };
  const int first = number_at(from), last = number_at(to);
  if (last == 0) return {first, range_names_limit};
  return {first, first == 0 ? last - first + 2 : last - first + 1};
}

// Puts a number into the name at the given field: ab_012.mar with field 4 and number 7 gives
// ab_007.mar. The leading zeros keep the width at three, so the rest of the name stays in its
// columns.
std::string range_candidate(std::string_view from, int field, int number) {
  const std::string digits = format_text("(I3.3)", {number});
  const std::size_t start = static_cast<std::size_t>(field - 1);
  return std::string(from.substr(0, start)) + digits + std::string(from.substr(std::min(from.size(), start + 3)));
}

std::vector<std::string> listed_range(const std::string& directory, char first) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    // The search starts at the second character, so a name needs something before .mar. What
    // follows is free, and x001.mar.xyz is listed as well.
    if (!name.empty() && name[0] == first && name.find(".mar", 1) != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes seven numbers, seven names and a blank line, in the order in which read_mar_parameters
// takes them back. A change of order or count has to be made in both.
std::vector<std::string> mar_param_lines(const Mar2dSettings& s) {
  const auto name = [](const std::string& text, std::size_t width) {
    std::string item(1, ' ');
    return item.append(padded_text(text, width));
  };
  return {free_item(s.first_channel),
          free_item(s.last_channel),
          free_item(s.calibration_channel),
          free_item(s.offset_value),
          free_item(s.scale_factor),
          free_item(s.beam_centre_x),
          free_item(s.beam_centre_y),
          " " + significant_text(padded_text(s.output_subdirectory, axis_name_length)),
          " " + significant_text(padded_text(s.angular_axis_file, axis_name_length)),
          name(s.raw_data_directory, 256),
          name(s.detector_response, 256),
          name(s.mask_file, 256),
          name(s.shielded_mask_file, 256),
          name(s.log_file, 256),
          " "};
}

// Two lines of numbers and five names come first, always seven lines, and the frame names follow
// one to a line. The paddings to 20, 10 and 20 characters match the A20, A10 and A20 of the second
// format.
std::vector<std::string> mar2d_command_lines(const Mar2dSettings& s, std::string_view data_word,
                                             const std::vector<std::string>& names) {
  const std::string axis = padded_text(s.angular_axis_file, axis_name_length);
  const std::string word = padded_text(data_word, 10);
  const std::string subdirectory = padded_text(s.output_subdirectory, axis_name_length);
  std::vector<std::string> lines = {
      format_text("(I1,',',I4,',',I4,',',E9.2,',',E9.2)",
                  {s.calibration_channel, s.first_channel, s.last_channel, s.offset_value, s.scale_factor}),
      format_text("(E15.8,E15.8,A20,A10,A20)", {s.beam_centre_x, s.beam_centre_y, axis, word, subdirectory}),
      padded_text(s.raw_data_directory, 256),
      padded_text(s.detector_response, 256),
      padded_text(s.mask_file, 256),
      padded_text(s.shielded_mask_file, 256),
      padded_text(s.log_file, 256)};
  // A blank name is left out, so it cannot appear as an empty record among the frames.
  for (const std::string& name : names)
    if (!trimmed_text(name).empty()) lines.push_back(padded_text(name, range_name_length_40));
  return lines;
}

// Loads what mar_param_lines wrote. The result is true after all fourteen items were read and the
// numbers converted; otherwise the caller's settings are unchanged.
bool read_mar_parameters(const std::string& path, Mar2dSettings& settings) {
  std::ifstream file(path);
  if (!file) return false;
  note_run_input(path);
  // Numbers are list-directed items; names are the whole record without its blanks around,
  // since a path of this system holds the slashes that would end an item.
  std::vector<std::string> items;
  // The count is tested before the read, so the lines after the fourteenth item, such as the
  // closing blank one, are not looked at.
  for (std::string line; items.size() < 14 && std::getline(file, line);) {
    // Items 0 to 6 are the numbers; from item 7 on the lines are names.
    const bool name = items.size() >= 7;
    const std::optional<std::string> item = name ? std::optional<std::string>(trimmed_text(line)) : first_item(line);
    // An empty line is no placeholder: a blank name makes the whole load fail.
    if (!item || item->empty()) return false;
    items.push_back(*item);
  }
  if (items.size() < 14) return false;
  // Starts from the present settings, so values that the file does not hold, such as the flags and
  // the frame range, pass through unchanged.
  Mar2dSettings read = settings;
  int status = 0;
  const auto integer = [&status](const std::string& text, int& value) {
    value = r02c2i1(text, status);
    return status == 0;
  };
  const auto real = [&status](const std::string& text, double& value) {
    value = r02c2r1(text, status);
    return status == 0;
  };
  // Stops at the first text that does not convert. Values set up to then are in the copy alone.
  if (!(integer(items[0], read.first_channel) && integer(items[1], read.last_channel) &&
        integer(items[2], read.calibration_channel) && real(items[3], read.offset_value) &&
        real(items[4], read.scale_factor) && real(items[5], read.beam_centre_x) &&
        real(items[6], read.beam_centre_y)))
    return false;
  read.output_subdirectory = items[7].substr(0, std::min<std::size_t>(items[7].size(), axis_name_length));
  read.angular_axis_file = items[8].substr(0, std::min<std::size_t>(items[8].size(), axis_name_length));
  read.raw_data_directory = items[9];
  read.detector_response = items[10];
  read.mask_file = items[11];
  read.shielded_mask_file = items[12];
  read.log_file = items[13];
  settings = read;
  return true;
}

void logfileshow(DeskState& state, DeskWindows& windows) {
  const Mar2dSettings& s = state.mar2d;
  // The raw-data directory is joined as it stands, unlike in joined_path, so it has to end in a
  // slash for the subdirectory to follow it.
  const std::string path = significant_text(s.raw_data_directory) + significant_text(s.output_subdirectory) + "/" +
                           significant_text(s.log_file);
  ScreenRecord screen;
  show_log_file(windows, screen, path);
}

void framestack_menu(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  open_tool_dialog(state, windows, framestack_behaviour());
}

void mar2d_menu(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  open_tool_dialog(state, windows, mar2d_behaviour());
}

}  // namespace pelmo::curvedesk
