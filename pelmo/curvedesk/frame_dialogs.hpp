// The two detector-frame dialogs that start a program: Framestack (108, the batch file
// framestack.bat for frame averaging) and MAR2D (107, the outside two-dimensional reduction
// program: the range of raw files, mar_param.cmd, mar2D.cmd, range.lst, and its log shown in the
// help window afterwards).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "tool_dialog.hpp"   // for ToolBehaviour

namespace pelmo::curvedesk {

// Dialog 108.
inline constexpr int framestack_dialog = 108;
inline constexpr std::string_view framestack_dialog_caption = "Framestack parameters";
inline constexpr int framestack_axis_box = 14047, framestack_first_channel_box = 14048,
                     framestack_last_channel_box = 14049, framestack_first_file_box = 14050,
                     framestack_last_file_box = 14051;
inline constexpr int framestack_axis_select = 14052, framestack_first_select = 14053,
                     framestack_last_select = 14054, framestack_cancel_button = 14055,
                     framestack_apply_button = 14056, framestack_clear_button = 14057,
                     framestack_first_spinner = 14058, framestack_last_spinner = 14059;
inline constexpr std::string_view axis_file_filter =
    "Sax files (*.sax),*.sax;Wax files (*.wax),*.wax;ALL files (*.*),*.*";
inline constexpr std::string_view frame_file_filter =
    "ALL files (*.*),*.*;Dat files (*.dat),*.dat;Txt files (*.txt),*.txt";
inline constexpr std::string_view framestack_batch_file = "c:\\pelmo\\framestack.bat";
inline constexpr std::string_view framestack_program = "framestack";
inline constexpr std::string_view cannot_read_header_text = "Cannot read header file ";

// Dialog 107.
inline constexpr int mar2d_dialog = 107;
inline constexpr std::string_view mar2d_dialog_caption = "MAR2D data processing";
inline constexpr int mar2d_log_box = 14023, mar2d_response_box = 14024, mar2d_mask_box = 14025,
                     mar2d_calibration_box = 14026, mar2d_shielded_box = 14027,
                     mar2d_centre_x_box = 14028, mar2d_centre_y_box = 14029, mar2d_scale_box = 14030,
                     mar2d_offset_box = 14031, mar2d_from_box = 14032, mar2d_to_box = 14033,
                     mar2d_first_channel_box = 14034, mar2d_last_channel_box = 14035,
                     mar2d_average_box = 14060, mar2d_absolute_box = 14061, mar2d_packing_box = 14062,
                     mar2d_errors_box = 14063, mar2d_command_box = 14097, mar2d_axis_box = 14137,
                     mar2d_subdirectory_box = 14142, mar2d_raw_directory_box = 14143,
                     mar2d_overwrite_box = 14140, mar2d_ascii_box = 14139, mar2d_only_new_box = 14141;
inline constexpr int mar2d_response_select = 14040, mar2d_mask_select = 14041,
                     mar2d_shielded_select = 14151, mar2d_axis_select = 14138,
                     mar2d_from_select = 14042, mar2d_to_select = 14043, mar2d_set_par_button = 14098,
                     mar2d_cancel_button = 14044, mar2d_clear_button = 14045,
                     mar2d_apply_button = 14046, mar2d_fix_dir_button = 14150,
                     mar2d_calibration_spinner = 14036, mar2d_first_spinner = 14038,
                     mar2d_last_spinner = 14039;
inline constexpr std::string_view mar2d_program = "detreduce_2mask_curvedesk";
inline constexpr std::string_view mar_param_file = "mar_param.cmd";
inline constexpr std::string_view mar2d_command_file = "c:\\pelmo\\mar2D.cmd";
inline constexpr std::string_view range_list_file = "range.lst";
inline constexpr std::string_view cannot_read_parameters_text = "Cannot read parameter file ";
// The most names of a range.
inline constexpr int range_names_limit = 1000;

ToolDialog framestack_table(DeskState& state);
const ToolBehaviour& framestack_behaviour();
ToolDialog mar2d_table(DeskState& state);
const ToolBehaviour& mar2d_behaviour();

// The KALEP header name of a frame file: characters 4 to 6 replaced by "000" (a shorter name
// filled with blanks to 6 first, the blanks at its end dropped again).
std::string header_name_of(std::string_view name);
// The channel and frame counts of a KALEP header file (its third line), nothing when the file
// is missing or that line is short or not numeric.
struct HeaderCounts {
  int channels = 0;
  int frames = 0;
};
std::optional<HeaderCounts> read_header_counts(const std::string& path);
// The seven records of framestack.bat.
std::vector<std::string> framestack_batch_lines(const FrameAverageSettings& settings);

// The three-digit number field of a From name: the start position (from 1), nothing when it
// has none (the scan from the right stops after "_" or before "0").
std::optional<int> range_number_field(std::string_view from);
// The numbers of a range from the From and To names at the field: first, and the count (below
// 1 for a range that does not ascend).
struct RangeNumbers {
  int first = 0;
  int count = 0;
};
RangeNumbers range_numbers(std::string_view from, std::string_view to, int field);
// The name of number n of a numbered range.
std::string range_candidate(std::string_view from, int field, int number);
// The sorted names of a directory that a bare listing of "<first>*.mar*" gives.
std::vector<std::string> listed_range(const std::string& directory, char first);
// The lines of mar_param.cmd and of mar2D.cmd for the settings, the data word and the names.
std::vector<std::string> mar_param_lines(const Mar2dSettings& settings);
std::vector<std::string> mar2d_command_lines(const Mar2dSettings& settings, std::string_view data_word,
                                             const std::vector<std::string>& names);
// Reads the fourteen items of a parameter file in mar_param.cmd's order into the settings;
// false (settings unchanged) when the file is missing, short or an item is of the wrong kind.
bool read_mar_parameters(const std::string& path, Mar2dSettings& settings);
// Shows the detector program's log in the help window until a key: Enter closes it.
void logfileshow(DeskState& state, DeskWindows& windows);

// The menu commands.
void framestack_menu(DeskState& state, DeskWindows& windows);
void mar2d_menu(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
