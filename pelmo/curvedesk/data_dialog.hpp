// The Data processing dialog (101): its control numbers and button table, building it from
// the slot table (dodialog), reading it back (updatetemp with the Sync capture), its place
// (positiondlg), the spinners (spindlg), Finish, Clear and Active Toggle, and the operation
// cycle every button that changes the slot table follows: read back, work, remember the
// dialog's place, close it, open a fresh one. The dialog lives in the window layer's dialog
// module; nothing of the desk's state lives in it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

inline constexpr int data_dialog = 101;
inline constexpr int row_columns = 7;
inline constexpr int active_column = 7;

// Control r × 1000 + c of row r and column c (1 file name, 2 units, 3 nBeg, 4 nEnd, 5 Conc,
// 6 Multiplier, 7 the Active check box).
constexpr int row_control(int row, int column) { return row * 1000 + column; }
constexpr int nbeg_spinner(int row) { return 11030 + row; }
constexpr int nend_spinner(int row) { return 11050 + row; }
constexpr int units_spinner(int row) { return 13200 + row; }
constexpr int select_button(int row) { return row <= 11 ? row * 1000 + 9 : row == 12 ? 12115 : 13109; }
// "# 1" to "# 12"; row 13 has "OUT" instead.
constexpr int header_button(int row) { return 12200 + row; }
inline constexpr int out_button = 13018;
inline constexpr int sync_box = 13016;
inline constexpr int full_range_box = 14161;
inline constexpr int range_from_box = 14169;
inline constexpr int range_to_box = 14170;

// What a push button of the dialog does.
enum class DataButtonAction {
  average, subtract, divide, subcst, divcst, merge, scale, adjust, guinier, rod, flat, porod,
  zerconc, sambuf, range, plot, plot_range, curveplot, select, header, finish, clear,
  active_toggle, reserved
};

struct DataButton {
  int id;
  std::string_view label;
  DataButtonAction action;
};

// The push buttons of the dialog in the order of its handler table.
std::span<const DataButton> data_buttons();

// Column heads and other labels of the dialog.
inline constexpr std::string_view data_dialog_caption = "Data processing";
inline constexpr std::string_view file_name_head = "FIle Name ";
inline constexpr std::string_view resource_missing_line = "error: resource no555555555555t found";
// The Tools menu's position on the desk's menu bar.
inline constexpr int tools_menu = 1;

// Texts of the row boxes: a decimal integer, a real by r02r2c3 with format code 1.
std::string integer_box_text(int value);
std::string real_box_text(double value);
// The first free-format item of a text: its first word, ended by a blank, a comma, a slash
// or the end (a quoted word may hold blanks); nothing for an empty or blank text.
std::optional<std::string> first_item(std::string_view text);

// The Tools menu: the graphics window active, then the dialog.
void saxsanalysis(DeskState& state, DeskWindows& windows);
// Builds dialog 101 from the slot table, binds the handlers and shows it modeless (the
// Tools menu greyed from here until Finish).
void dodialog(DeskState& state, DeskWindows& windows);
// The read-back of one control into the slot table.
void updatetemp(DeskState& state, DeskWindows& windows, int control);
// The read-back of the 91 row controls, row by row and column 1 to 7; with attach each gets
// updatetemp as its change handler.
void read_back_rows(DeskState& state, DeskWindows& windows, bool attach = false);
// What every command that uses the rows does first while the dialog is open: Sync, Full
// range, the 91 row controls and the range boxes read back, so that it computes from what the
// dialog shows. Nothing without an open dialog.
void read_back_dialog(DeskState& state, DeskWindows& windows);
// The dialog's own handler: an init moves it to the stored place.
void positiondlg(DeskState& state, DeskWindows& windows, DialogEvent event);
// A spinner step.
void spindlg(DeskState& state, DeskWindows& windows, int spinner, DialogEvent event);
void finishbutton(DeskState& state, DeskWindows& windows);
void refresh(DeskState& state, DeskWindows& windows);
void activetoggle(DeskState& state, DeskWindows& windows);
// Stores where the dialog stands in the state's place record.
void store_dialog_place(DeskState& state, DeskWindows& windows);
// The end of an operation cycle: the place stored, the dialog closed, the graphics window
// active, a new dialog.
void reopen_dialog(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
