// The desk's windows over the window layer. Calls come from the program thread (start-up,
// wait loop) and from the GUI thread (menu commands), one at a time, as the layer allows.
#include "desk_window.hpp"

#include <ostream>

#include "data_dialog.hpp"       // for the Data processing dialog's numbers
#include "range_dialog.hpp"      // for the Range parameters dialog's numbers
#include "tool_menus.hpp"        // for desk_tool_dialogs, tool_dialog_layout
#include "plot/plot.hpp"         // for opengr
#include "qw/dialog.hpp"
#include "qw/layer.hpp"
#include "sys/file_dialog.hpp"   // for asknamqw
#include "sys/units.hpp"         // for console_out

namespace pelmo::curvedesk {

// Carries the desk's window calls to the qw layer and builds the dialogs and menus that the layer
// shows. Most methods only convert types and pass the call on, but the class keeps a record of its
// own: the open units, the unit last activated and the layer's index of each menu. Questions about
// open and active windows are answered from that record, not by the layer. Console text is flushed
// before window text is written or a key or line is awaited, which keeps the output in order.
// initialsettings registers the dialog templates and fills the menu indexes, so it comes before
// dialogs and menus are used.
PixelSize LayerDeskWindows::largest_frame_size() {
  const qw::Size size = qw::largest_frame_size();
  return {size.width, size.height};
}

PixelSize LayerDeskWindows::frame_size() {
  const qw::Size size = qw::frame_size();
  return {size.width, size.height};
}

void LayerDeskWindows::set_frame_geometry(int left, int top, int width, int height) {
  qw::set_frame_geometry(left, top, width, height);
}

void LayerDeskWindows::open_text_window(int unit, std::string_view title, int left_column,
                                        int top_row, int columns, int rows, int buffer_rows) {
  console_out().flush();
  qw::open_text_window(unit, title, left_column, top_row, columns, rows);
  // The buffer is at least help_buffer_columns wide, and as wide as the window when that is wider.
  // With buffer_rows at 0 or below the layer's own buffer is left as it is.
  if (buffer_rows > 0) qw::set_text_buffer(unit, std::max(columns, help_buffer_columns), buffer_rows);
  open_.insert(unit);
}

PixelSize LayerDeskWindows::open_graphics_window(int unit, std::string_view title, int width,
                                                 int height, int left_column, int top_row) {
  const qw::Size size = qw::open_graphics_window(unit, title, width, height, left_column, top_row);
  open_.insert(unit);
  // The caller gets the size the layer reports, which need not be the width and height it asked
  // for.
  return {size.width, size.height};
}

// Knows just the windows entered by the open methods here; one opened by a direct call to the
// layer or the plot library is not in the set.
bool LayerDeskWindows::is_open(int unit) { return open_.contains(unit); }

void LayerDeskWindows::write_text(int unit, std::string_view text) {
  // The command window is the standard output: what the console holds goes first.
  console_out().flush();
  qw::write_text(unit, text);
}

bool LayerDeskWindows::read_line(std::string& line) {
  // A prompt still held by the console has to be on the screen before the program waits for the
  // answer.
  console_out().flush();
  return qw::read_line(command_unit, line);
}

int LayerDeskWindows::wait_key(int unit) {
  console_out().flush();
  return qw::wait_key(unit);
}

void LayerDeskWindows::activate_window(int unit) {
  // Recorded here because active_window answers from this field, so a change of window has to come
  // through this method to be seen there.
  active_ = unit;
  qw::activate_window(unit);
}

int LayerDeskWindows::active_window() { return active_; }

void LayerDeskWindows::clear_window(int unit) { qw::clear_window(unit, white_rgb); }

void LayerDeskWindows::close_window(int unit) {
  qw::close_window(unit);
  open_.erase(unit);
}

// The user's choice between the two buttons is not handed back, so callers can use the box only as
// a notice.
void LayerDeskWindows::ok_cancel_box(std::string_view text, std::string_view caption) {
  qw::ok_cancel_box(text, caption);
}

int LayerDeskWindows::register_fonts(std::string_view pattern) { return qw::register_fonts(pattern); }

std::optional<DeskFontCell> LayerDeskWindows::select_font(std::string_view options) {
  // The font is chosen for the graphics window whichever unit is active. An empty result means
  // that the layer gave no font cell.
  const std::optional<qw::FontCell> cell = qw::select_font(graphics_unit, options);
  if (!cell) return std::nullopt;
  return DeskFontCell{cell->height, cell->average_width};
}

void LayerDeskWindows::open_plot() {
  opengr(" ", " ");
  // opengr is not given a unit, so the graphics window is entered by hand; otherwise is_open would
  // not know of it.
  open_.insert(graphics_unit);
}

void LayerDeskWindows::note(std::string_view line) { qw::trace_line(std::string(line)); }

void LayerDeskWindows::end_program(int status) {
  console_out().flush();
  qw::end_program(status);
}

void LayerDeskWindows::scroll_window(int unit) { qw::scroll_window(unit); }

void LayerDeskWindows::set_menu_enabled(int menu, bool enabled) {
  // menu counts from 0 in the order of desk_menu_bar. A number outside the list is ignored, and so
  // is every number before initialsettings has filled it.
  if (menu >= 0 && static_cast<std::size_t>(menu) < menu_indexes.size())
    qw::set_menu_enabled(menu_indexes[static_cast<std::size_t>(menu)], enabled);
}

bool LayerDeskWindows::dialog_init(int number) { return qw::dialog_init(number); }
bool LayerDeskWindows::dialog_exists(int number) { return qw::dialog_exists(number); }
void LayerDeskWindows::dialog_set_text(int number, int control, std::string_view text) {
  qw::dialog_set_text(number, control, text);
}
std::string LayerDeskWindows::dialog_text(int number, int control) {
  return qw::dialog_text(number, control);
}
void LayerDeskWindows::dialog_set_position(int number, int control, int position) {
  qw::dialog_set_position(number, control, position);
}
void LayerDeskWindows::dialog_set_range(int number, int control, int low, int high) {
  qw::dialog_set_range(number, control, low, high);
}
int LayerDeskWindows::dialog_position(int number, int control) {
  return qw::dialog_position(number, control);
}
void LayerDeskWindows::dialog_set_checked(int number, int control, bool checked) {
  qw::dialog_set_checked(number, control, checked);
}
bool LayerDeskWindows::dialog_checked(int number, int control) {
  return qw::dialog_checked(number, control);
}
void LayerDeskWindows::dialog_set_enabled(int number, int control, bool enabled) {
  qw::dialog_set_enabled(number, control, enabled);
}
void LayerDeskWindows::dialog_set_handler(int number, int control, DialogHandler handler) {
  // An empty handler goes on as an empty one. Wrapped in the lambda below it would look set to the
  // layer and fail at the first event.
  if (!handler) {
    qw::dialog_set_handler(number, control, {});
    return;
  }
  qw::dialog_set_handler(number, control,
                         [handler = std::move(handler)](int dialog, int id, qw::CallbackKind kind) {
                           // Change and clicked are matched by name; whatever other kind the layer
                           // sends reaches the handler as init.
                           handler(dialog, id,
                                   kind == qw::CallbackKind::change    ? DialogEvent::change
                                   : kind == qw::CallbackKind::clicked ? DialogEvent::clicked
                                                                       : DialogEvent::init);
                         });
}
void LayerDeskWindows::dialog_set_close_handler(int number, DialogHandler handler) {
  if (!handler) {
    qw::dialog_set_close_handler(number, {});
    return;
  }
  // The layer's event kind is dropped and the handler is told clicked, so one handler can serve
  // both a button and the closing of the window.
  qw::dialog_set_close_handler(number, [handler = std::move(handler)](int dialog, int id, qw::CallbackKind) {
    handler(dialog, id, DialogEvent::clicked);
  });
}
void LayerDeskWindows::dialog_show_modeless(int number) {
  // Owned by the frame: it stays above the desk, so a click on the graphics window does not
  // hide it.
  qw::dialog_show_modeless(number, qw::DialogOwner::frame);
}
int LayerDeskWindows::dialog_show_modal(int number) { return qw::dialog_show_modal(number); }
void LayerDeskWindows::dialog_close(int number) { qw::dialog_close(number); }
std::optional<ScreenRect> LayerDeskWindows::dialog_place(int number) {
  const std::optional<qw::ScreenPlace> place = qw::dialog_place(number);
  if (!place) return std::nullopt;
  return ScreenRect{place->left, place->top, place->width, place->height};
}
void LayerDeskWindows::dialog_move(int number, const ScreenRect& place) {
  qw::dialog_move(number, {place.left, place.top, place.width, place.height});
}

ChosenFile LayerDeskWindows::choose_file(std::string_view program_word, std::string_view filter) {
  // Both texts go in as 256 blanks for asknamqw to fill, and they are handed back without trimming
  // here.
  std::string directory(256, ' ');
  std::string name(256, ' ');
  console_out().flush();
  asknamqw(2, program_word, " ", filter, "OLD", directory, name);
  return {directory, name};
}

namespace {

using qw::ControlKind;

// The Data processing dialog's layout in dialog units: a head line, thirteen rows of 16 units
// (Active box, name, then Units, nBeg and nEnd each with its spinner, Conc, Multiplier,
// Select and the row's header button), the Sync and range line, and the operation buttons
// six to a line. Each box is wide enough for the longest text it shows ("9999",
// "-1.234e-10").
qw::DialogTemplate data_dialog_template() {
  qw::DialogTemplate dialog{data_dialog, std::string(data_dialog_caption), {250, 130, 373, 321}, {}};
  // Controls the code has no need to address, the labels, share the id -1; the others need the id
  // by which their texts and handlers are reached.
  auto add = [&dialog](int id, ControlKind kind, std::string_view text, qw::DialogPlace place) {
    dialog.controls.push_back({id, kind, std::string(text), place});
  };
  constexpr int head_top = 3, first_row_top = 14, row_step = 16, row_height = 12;
  add(-1, ControlKind::label, file_name_head, {16, head_top, 100, 9});
  add(-1, ControlKind::label, "Units", {118, head_top, 24, 9});
  add(-1, ControlKind::label, "nBeg", {144, head_top, 36, 9});
  add(-1, ControlKind::label, "nEnd", {182, head_top, 36, 9});
  add(-1, ControlKind::label, "Conc", {220, head_top, 44, 9});
  add(-1, ControlKind::label, "Multiplier", {266, head_top, 60, 9});
  for (int r = 1; r <= slot_rows; ++r) {
    const int top = first_row_top + (r - 1) * row_step;
    // The second argument is the field's number, not its place from the left: the Active box is
    // field 7 although it stands first, and the name is field 1.
    add(row_control(r, 7), ControlKind::check, "", {4, top, 10, row_height});
    add(row_control(r, 1), ControlKind::edit, "", {16, top, 100, row_height});
    add(row_control(r, 2), ControlKind::edit, "", {118, top, 16, row_height});
    // Each spinner starts where its box ends, here 118 + 16 = 134, so a change of a box's width
    // has to move the spinner and what follows it.
    add(units_spinner(r), ControlKind::spinner, "", {134, top, 8, row_height});
    add(row_control(r, 3), ControlKind::edit, "", {144, top, 28, row_height});
    add(nbeg_spinner(r), ControlKind::spinner, "", {172, top, 8, row_height});
    add(row_control(r, 4), ControlKind::edit, "", {182, top, 28, row_height});
    add(nend_spinner(r), ControlKind::spinner, "", {210, top, 8, row_height});
    add(row_control(r, 5), ControlKind::edit, "", {220, top, 44, row_height});
    add(row_control(r, 6), ControlKind::edit, "", {266, top, 44, row_height});
  }
  // With thirteen rows this is 14 + 13 * 16 + 2 = 224; the operation buttons below are placed from
  // it, so another row moves them down too.
  constexpr int range_top = first_row_top + slot_rows * row_step + 2;
  add(sync_box, ControlKind::check, "Sync", {4, range_top, 36, row_height});
  add(full_range_box, ControlKind::check, "Full range", {42, range_top, 56, row_height});
  add(-1, ControlKind::label, "Range for plotting: from", {100, range_top + 2, 98, 9});
  add(range_from_box, ControlKind::edit, "", {200, range_top, 30, row_height});
  add(-1, ControlKind::label, "to", {234, range_top + 2, 10, 9});
  add(range_to_box, ControlKind::edit, "", {246, range_top, 30, row_height});
  // Counts just the operation buttons. The row buttons leave the loop body early, so they use up
  // no place in the grid.
  int operation = 0;
  for (const DataButton& button : data_buttons()) {
    if (button.action == DataButtonAction::select || button.action == DataButtonAction::header) {
      // The row is read out of the button's id. The result row's button is tested first, as its id
      // follows neither scheme; a header id less 12200 is the row, so 12203 gives 3, and a select
      // id has the row in its thousands, so 3000 to 3999 give 3.
      const int r = button.id == out_button ? result_row
                    : button.action == DataButtonAction::header ? button.id - 12200
                                                                : button.id == 12115 ? 12
                                                                : button.id / 1000;
      const int top = first_row_top + (r - 1) * row_step;
      // The Multiplier box ends at 310, so Select takes 312 to 340 and the header button 342 to
      // 370, just inside the dialog's width of 373.
      const int left = button.action == DataButtonAction::select ? 312 : 342;
      add(button.id, ControlKind::button, button.label, {left, top, 28, row_height});
      continue;
    }
    const int line = operation / 6, place = operation % 6;
    add(button.id, ControlKind::button, button.label,
        {4 + place * 55, range_top + 16 + line * 16, 52, 14});
    ++operation;
  }
  return dialog;
}

// The Range parameters dialog: the two names, then five integer boxes each with its
// spinner, and the four buttons.
qw::DialogTemplate range_dialog_template() {
  qw::DialogTemplate dialog{range_dialog, std::string(range_dialog_caption), {300, 160, 200, 150}, {}};
  auto add = [&dialog](int id, ControlKind kind, std::string_view text, qw::DialogPlace place) {
    dialog.controls.push_back({id, kind, std::string(text), place});
  };
  add(-1, ControlKind::label, "First File", {6, 8, 50, 9});
  add(first_file_box, ControlKind::edit, "", {60, 6, 90, 12});
  add(range_select_button, ControlKind::button, "Select", {154, 6, 40, 12});
  add(-1, ControlKind::label, "Last  File", {6, 24, 50, 9});
  add(last_file_box, ControlKind::edit, "", {60, 22, 90, 12});
  // Each entry ties a box to its own spinner and label; the loop below lays them out in this
  // order.
  const struct {
    int box, spinner;
    std::string_view label;
  } integers[] = {{first_row_box, first_row_spinner, "First Row "},
                  {range_units_box, range_units_spinner, "iUnits"},
                  {range_nbeg_box, range_nbeg_spinner, "nBeg"},
                  {range_nend_box, range_nend_spinner, "nEnd"},
                  {increment_box, increment_spinner, "Number Increment"}};
  // The five fields stand at 40, 56, 72, 88 and 104, and the last ends at 116. A sixth would reach
  // from 120 to 132 and run into the buttons at 128.
  int top = 40;
  for (const auto& field : integers) {
    add(-1, ControlKind::label, field.label, {6, top + 2, 60, 9});
    add(field.box, ControlKind::edit, "", {70, top, 40, 12});
    add(field.spinner, ControlKind::spinner, "", {110, top, 8, 12});
    top += 16;
  }
  add(apply_button, ControlKind::button, "Apply", {6, 128, 44, 14});
  add(range_clear_button, ControlKind::button, "Clear", {54, 128, 44, 14});
  add(cancel_button, ControlKind::button, "Cancel", {102, 128, 44, 14});
  return dialog;
}

// A tool dialog's template from the layout of its field table.
qw::DialogTemplate tool_dialog_template(const ToolDialog& table) {
  const ToolLayout layout = tool_dialog_layout(table);
  qw::DialogTemplate dialog{table.number, std::string(table.caption), {260, 120, layout.width, layout.height}, {}};
  for (const LaidControl& c : layout.controls) {
    // A kind not named in this chain becomes a label, so a new LaidKind needs its own branch here
    // to work as a control.
    const ControlKind kind = c.kind == LaidKind::edit      ? ControlKind::edit
                             : c.kind == LaidKind::check   ? ControlKind::check
                             : c.kind == LaidKind::spinner ? ControlKind::spinner
                             : c.kind == LaidKind::button  ? ControlKind::button
                                                           : ControlKind::label;
    dialog.controls.push_back({c.id, kind, std::string(c.text), {c.left, c.top, c.width, c.height}});
  }
  return dialog;
}

}  // namespace

// The menu actions keep references to run and windows, so both must live as long as the menus can
// be used. The result is true on every path.
bool initialsettings(DeskRun& run, LayerDeskWindows& windows) {
  const qw::Size largest = qw::largest_frame_size();
  qw::set_frame_geometry(0, 0, largest.width, largest.height);
  qw::add_dialog_template(data_dialog_template());
  qw::add_dialog_template(range_dialog_template());
  // Each tool's table is made from the run's state, so the state has to be set up before this
  // call.
  for (const ToolBehaviour* tool : desk_tool_dialogs()) qw::add_dialog_template(tool_dialog_template(tool->table(run.state)));
  // Emptied first, so that a second call does not append behind the old indexes and leave
  // set_menu_enabled with the wrong ones.
  windows.menu_indexes.clear();
  for (const DeskMenu& menu : desk_menu_bar()) {
    // A title without items is a command in itself. Its index is stored like the others, which
    // keeps the list in step with desk_menu_bar.
    if (menu.items.empty()) {
      windows.menu_indexes.push_back(
          qw::add_menu_action(menu.title, [&run, &windows, &menu] { run_command(run, windows, menu.top); }));
      continue;
    }
    std::vector<qw::MenuEntry> entries;
    for (const DeskMenuItem& item : menu.items) {
      std::function<void()> action;
      // The action stays empty for a standard action, so choosing such an item does not reach
      // run_command. The other actions hold a reference to their item, so the menu bar's list must
      // outlive the menus.
      if (item.command != DeskCommand::standard_action)
        action = [&run, &windows, &item] { run_command(run, windows, item); };
      entries.push_back({std::string(item.text), std::move(action)});
    }
    windows.menu_indexes.push_back(qw::add_menu(menu.title, std::move(entries)));
  }
  return true;
}

}  // namespace pelmo::curvedesk
