// The three dialogs that start a fitting program on a curve of the desk: Fracfit (110, the
// volume fractions: vofr.cmd and fracfit's keyword words), Bodymix (112: bodymix.cmd, the
// user's command file completed by four answers of the desk) and Bodyfit (113: bodyfit's six
// words). The answer files lie in the suite directory; the programs start beside the desk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "tool_dialog.hpp"   // for ToolBehaviour

namespace pelmo::curvedesk {

// Dialog 110.
// The message of an Apply with a file box left blank: the box's label between the two.
inline constexpr std::string_view empty_box_prefix = "The box \"";
inline constexpr std::string_view empty_box_suffix = "\" is empty: name a file in it and Apply again";

inline constexpr int fracfit_dialog = 110;
inline constexpr std::string_view fracfit_dialog_caption = "Fracfit";
inline constexpr int fracfit_form_box = 14100, fracfit_data_box = 14101, fracfit_count_box = 14102,
                     fracfit_weight_box = 14103, fracfit_output_box = 14104,
                     fracfit_units_box = 14105, fracfit_nbeg_box = 14106, fracfit_nend_box = 14147,
                     fracfit_default_box = 14112, fracfit_plot_box = 14113;
inline constexpr int fracfit_form_select = 14107, fracfit_data_select = 14108,
                     fracfit_apply_button = 14109, fracfit_clear_button = 14110,
                     fracfit_cancel_button = 14111;
inline constexpr int fracfit_count_spinner = 14114, fracfit_weight_spinner = 14115,
                     fracfit_units_spinner = 14116, fracfit_nbeg_spinner = 14148,
                     fracfit_nend_spinner = 14149;
inline constexpr std::string_view fracfit_file_filter =
    "DAT files (*.dat),*.dat;Txt files (*.txt),*.txt;ALL files (*.*),*.*";
inline constexpr std::string_view vofr_file = "c:\\pelmo\\vofr.cmd";
inline constexpr std::string_view fracfit_program = "fracfitqw";
// The most points fracfit's data file is read with.
inline constexpr int fracfit_point_limit = 10000;

// Dialog 112.
inline constexpr int bodymix_dialog = 112;
inline constexpr std::string_view bodymix_dialog_caption = "Bodymix";
inline constexpr int bodymix_command_box = 14121, bodymix_data_box = 14122, bodymix_units_box = 14124,
                     bodymix_fraction_box = 14125;
inline constexpr int bodymix_command_select = 14117, bodymix_data_select = 14123,
                     bodymix_apply_button = 14118, bodymix_clear_button = 14119,
                     bodymix_cancel_button = 14120, bodymix_units_spinner = 14126;
inline constexpr std::string_view bodymix_command_filter =
    "Cmd files (*.cmd),*.cmd;Txt files (*.txt),*.txt;ALL files (*.*),*.*";
inline constexpr std::string_view bodymix_data_filter =
    "Dat files (*.dat),*.dat;Txt files (*.txt),*.txt;ALL files (*.*),*.*";
inline constexpr std::string_view bodymix_answer_file = "c:\\pelmo\\bodymix.cmd";
inline constexpr std::string_view quarn_command_file = "c:\\pelmo\\quarn.cmd";
inline constexpr std::string_view bodymix_program = "bodymixqw";
// The text in columns 24 to 41 of the command file's line about the data type.
inline constexpr std::string_view input_type_marker = "!! Input data type";
inline constexpr std::size_t input_type_column = 24;
inline constexpr std::size_t answer_line_width = 256;

// Dialog 113.
inline constexpr int bodyfit_dialog = 113;
inline constexpr std::string_view bodyfit_dialog_caption = "Modeling with geometrical bodies";
inline constexpr int bodyfit_data_box = 14127, bodyfit_units_box = 14128, bodyfit_nbeg_box = 14129,
                     bodyfit_type_box = 14130, bodyfit_nend_box = 14144;
inline constexpr int bodyfit_select_button = 14136, bodyfit_apply_button = 14133,
                     bodyfit_clear_button = 14134, bodyfit_cancel_button = 14135;
inline constexpr int bodyfit_units_spinner = 14131, bodyfit_nbeg_spinner = 14145,
                     bodyfit_type_spinner = 14132, bodyfit_nend_spinner = 14146;
inline constexpr std::string_view bodyfit_file_filter =
    "Dat files (*.dat),*.dat;Txt files (*.txt),*.txt;ALL files (*.*),*.*";
inline constexpr std::string_view bodyfit_program = "bodyfitqw";

ToolDialog fracfit_table(DeskState& state);
const ToolBehaviour& fracfit_behaviour();
ToolDialog bodymix_table(DeskState& state);
const ToolBehaviour& bodymix_behaviour();
ToolDialog bodyfit_table(DeskState& state);
const ToolBehaviour& bodyfit_behaviour();

// The momentum-transfer range fracfit is given: s of the first point and of the last point
// (the curve's last when it ends before), times the unit's factor, in 1/Å; nothing for a curve
// that could not be read, a point outside it or a unit outside 1 to 4.
struct FracfitRange {
  double smin = 0.0;
  double smax = 0.0;
};
std::optional<FracfitRange> fracfit_range(const std::vector<double>& s, int first, int last, int units);
// The lines of vofr.cmd for the settings and the data file's column count.
std::vector<std::string> vofr_lines(const FracfitSettings& settings, int columns);
// The words after the program that start fracfit with the range.
std::vector<std::string> fracfit_words(const FracfitSettings& settings, const FracfitRange& range);
// A real as a word that reads back to the same double.
std::string exact_real_word(double value);

// The lines of bodymix.cmd: the command file's lines before its data-type line (all of them
// without one; none for a blank name or a missing file, which is not created), each padded to
// 256 characters and never cut, then "2", the data file, the unit and the fraction.
std::vector<std::string> bodymix_answer_lines(const BodymixSettings& settings);
// The words after the program that start bodymix with the package's and the desk's files.
std::vector<std::string> bodymix_words();

// The words after the program that start bodyfit: the data file, "/b", unit, first point,
// last point, body type, from the text copies.
std::vector<std::string> bodyfit_words(const BodyfitSettings& settings);

// The menu commands: the presets of the current data row, then the dialog.
void fracfit_menu(DeskState& state, DeskWindows& windows);
void bodymix_menu(DeskState& state, DeskWindows& windows);
void bodyfit_menu(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
