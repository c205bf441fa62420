// The Range parameters dialog (105, modal) and the loading of a numbered series of curve
// files into consecutive rows: the run of two or three digits in the first file's name, the
// numbers up to the last file's, the files that exist in the remembered work directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

inline constexpr int range_dialog = 105;
inline constexpr std::string_view range_dialog_caption = "Range parameters";
// Boxes, spinners and buttons of dialog 105.
inline constexpr int first_file_box = 11025, last_file_box = 11026, first_row_box = 11027,
                     range_units_box = 12112, range_nbeg_box = 12113, range_nend_box = 12114,
                     increment_box = 14171;
inline constexpr int first_row_spinner = 13112, range_units_spinner = 13113,
                     range_nbeg_spinner = 13114, range_nend_spinner = 13115,
                     increment_spinner = 14172;
inline constexpr int apply_button = 13018, range_clear_button = 13017, cancel_button = 13019,
                     range_select_button = 13020;
inline constexpr std::string_view range_file_filter =
    "DAT files (*.dat),*.dat;TXT files (*.txt),*.txt;ALL files (*.*),*.*";
inline constexpr std::string_view no_range_text = "There is no range data defined";
inline constexpr std::string_view not_ascending_text =
    "The data subscription must be in ascending order";
// The names of the settings' texts in the dialog.
inline constexpr std::size_t range_name_length = 20;

// The run of digits a series numbers: its first position (from 1) and its width, 2 or 3.
struct DigitRun {
  int position = 0;
  int width = 0;
};
// The character at a position (from 1) of a name field, a blank outside it.
char field_char(std::string_view field, int position);
// True for the ten decimal digits.
bool is_digit(char c);
// The digit run of a first file's name (a 20-character field), nothing when it has none.
std::optional<DigitRun> find_digit_run(std::string_view first_file);
// The name of number n of the series of the first file.
std::string series_file_name(std::string_view first_file, const DigitRun& run, int number);

// "Range" of the Data processing dialog: that dialog closed, dialog 105 run until Apply or
// Cancel, then the Data processing dialog again.
void rangebut(DeskState& state, DeskWindows& windows);
// Apply's loading of the series into the rows; the message it stops at, if any.
std::optional<std::string_view> load_series(DeskState& state);

}  // namespace pelmo::curvedesk
