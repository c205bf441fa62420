// The front that every tool dialog of the desk (pdis, two-dimensional reduction, frame
// averaging, detector response, fracfit, bodymix, bodyfit) is run by: each dialog is a field
// table (kind, width, control, spinner with its range and text form, Select button with its
// filter, in read-back order) and a few particulars; opening, reading back, spinners, Select,
// Clear, Cancel and the action button's cycle are the same for all, on the layer's dialogs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState, DialogPlaceRecord
#include "desk_windows.hpp"  // for DeskWindows
#include "sys/held_name.hpp"  // for HeldName

namespace pelmo::curvedesk {

enum class FieldKind { name, integer, real, flag };

// What a spinner writes into its box: "%4d " (right in four, one blank), "%5d", one digit and
// four blanks, or a fixed-point value with four decimals left in twelve columns.
enum class SpinForm { none, right4_blank, right5, digit_four_blanks, fixed4 };

// One field of a tool dialog: its control (edit box or check box), the label beside it, the
// characters its text keeps, its spinner, its Select button, and the setting it edits. A number
// field keeps its text copy in `text` as well.
struct ToolField {
  int control = 0;
  FieldKind kind = FieldKind::name;
  std::string_view label;
  std::size_t width = 256;
  std::string* text = nullptr;
  int* integer = nullptr;
  double* real = nullptr;
  bool* flag = nullptr;
  int spinner = 0;  // 0: none
  int low = 0, high = 0;
  SpinForm spin_form = SpinForm::none;
  int positions_per_unit = 1;  // 2 for pdis' Rmax: a step of 0.5
  int select = 0;              // 0: none
  std::string_view filter;
  bool disabled = false;  // disabled at every opening
};

// What a push button of a tool dialog does.
enum class ToolButtonRole {
  action,  // read back, place, close, act, graphics cleared, reopened
  clear,   // the defaults, place, reopened
  cancel,  // read back, place, closed
  select,  // the Select of its field
  own      // the dialog's own handler does all
};

struct ToolButton {
  int id = 0;
  std::string_view caption;
  ToolButtonRole role = ToolButtonRole::own;
};

// A fixed label of a dialog (body types, group heads).
struct ToolLabel {
  std::string_view text;
};

// The table of one tool dialog.
struct ToolDialog {
  int number = 0;
  std::string_view caption;
  std::vector<ToolField> fields;  // in read-back order
  std::vector<ToolButton> buttons;
  std::vector<ToolLabel> labels;
  DialogPlaceRecord* place = nullptr;
  std::size_t text_width = 256;  // characters of the number fields' text copies
  // The buttons disabled while the file dialog is shown (empty: every Select button).
  std::vector<int> disabled_while_choosing;
  // Boxes that show a setting but are never read back, with their labels.
  std::vector<std::pair<int, std::string_view>> shown_boxes;
};

// A control of a tool dialog's layout, in dialog units.
enum class LaidKind { label, edit, check, spinner, button };
struct LaidControl {
  int id = -1;  // -1: a fixed label
  LaidKind kind = LaidKind::label;
  std::string_view text;
  int left = 0, top = 0, width = 0, height = 0;
};
struct ToolLayout {
  int width = 0, height = 0;
  std::vector<LaidControl> controls;
};
// The layout of a dialog from its table: one line per field (label, box, spinner, Select),
// the shown boxes and fixed labels, then the other buttons four to a line.
ToolLayout tool_dialog_layout(const ToolDialog& dialog);


// The particulars of one dialog: its table over the state, the action of its action button,
// its Clear defaults, what a chosen file does beyond filling the field (nothing: only that),
// what runs before the boxes are filled and after a spinner moved, and its own buttons.
struct ToolBehaviour {
  ToolDialog (*table)(DeskState& state) = nullptr;
  void (*act)(DeskState& state, DeskWindows& windows) = nullptr;
  void (*clear)(DeskState& state) = nullptr;
  void (*chosen)(DeskState& state, DeskWindows& windows, const ToolField& field,
                 std::string& name, const std::string& directory) = nullptr;
  void (*before_fill)(DeskState& state, DeskWindows& windows, const ToolDialog& dialog) = nullptr;
  void (*after_spin)(DeskState& state, DeskWindows& windows, const ToolDialog& dialog,
                     const ToolField& field) = nullptr;
  void (*own_button)(DeskState& state, DeskWindows& windows, int button) = nullptr;
  void (*after_read_back)(DeskState& state, DeskWindows& windows, const ToolDialog& dialog,
                          const ToolField& field) = nullptr;
};

// Fields of the four kinds; a number field's spinner with its range and text form.
ToolField name_field(int box, std::string_view label, std::string& text, std::size_t width,
                     int select = 0, std::string_view filter = {});
ToolField integer_field(int box, std::string_view label, int& value, std::string& text,
                        std::size_t width, int spinner = 0, int low = 0, int high = 0,
                        SpinForm form = SpinForm::none);
ToolField real_field(int box, std::string_view label, double& value, std::string& text,
                     std::size_t width, int spinner = 0, int low = 0, int high = 0,
                     SpinForm form = SpinForm::none, int positions_per_unit = 1);
ToolField flag_field(int box, std::string_view label, bool& value);
// A dialog's table without fields: number, caption and place record.
ToolDialog tool_dialog_head(int number, std::string_view caption, DialogPlaceRecord& place);

// The text a spinner writes into its box for a position.
std::string spinner_text(SpinForm form, int position, int positions_per_unit = 1);
// The spinner's position for a field's value (twice Rmax truncated for pdis' Rmax).
int spinner_position(const ToolField& field);
// The box text of a number field at an opening: the integer left-justified, the real by
// r02r2c3 with format code 1.
std::string field_box_text(const ToolField& field);
// The item a box's text gives a field: its first list-directed item cut to the width, nothing
// when the box holds none (the field then keeps its text).
std::optional<std::string> box_item(std::string_view box_text, std::size_t width);
// Reads one box or check box back into its field: the item into the text, then the number
// converted from it whatever the conversion's status; a blank box keeps text and number.
void read_back_field(DeskWindows& windows, int dialog, const ToolField& field);
// The field of a control, spinner or Select button (nullptr when none).
const ToolField* field_of_control(const ToolDialog& dialog, int id);

// Opens a tool dialog with the current settings and serves it through the layer's dialog
// module; the place is restored when its init event comes.
void open_tool_dialog(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour);
// Reads every field back in the table's order.
void read_back_all(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour,
                   const ToolDialog& dialog);
// Stores where the dialog stands in its place record.
void store_tool_place(DeskWindows& windows, const ToolDialog& dialog);
// Store the place, close, graphics active, open again.
void reopen_tool_dialog(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour);
// Makes the graphics window active and clears it.
void clear_graphics(DeskWindows& windows);

// The argument vector of a program beside the desk: its file in the desk's directory, then
// the words.
std::vector<std::string> tool_vector(const DeskState& state, std::string_view program,
                                     std::vector<std::string> words);
// Starts a program of a tool dialog in the current directory with standard input /dev/null
// and waits; its status is not looked at, a program that cannot start is named in one line of
// the command window.
void launch_tool(DeskState& state, DeskWindows& windows, const std::vector<std::string>& argv);

// An item in free form as the desk writes it: one blank, then the integer's digits or the real
// in its shortest form that reads back to the same double.
std::string free_item(int value);
std::string free_item(double value);

// Writes a text file of the lines, replacing an earlier one; false when it cannot be opened
// or written whole.
bool write_tool_file(const std::string& path, const std::vector<std::string>& lines);
// The same for a file a program about to be started reads: when it cannot be written whole,
// the box of tool_file_failure says so and the caller starts nothing.
bool tool_file_written(DeskWindows& windows, const std::string& path,
                       const std::vector<std::string>& lines);
// The box "Cannot open file <path>" of a tool's file that could not be written.
void tool_file_failure(DeskWindows& windows, const std::string& path);

// A file the desk hands to a program it starts under the file's fixed name (the program reads
// it by that name, or the user finds it there) is held from its writing to the program's end,
// so that another desk in the same folder or suite directory cannot change it under this run:
// the hold joins the run's holds. False, after the box naming the other run, when another run
// holds it; the caller then writes and starts nothing.
bool hold_tool_file(DeskWindows& windows, std::vector<HeldName>& held, const std::string& path);

}  // namespace pelmo::curvedesk
