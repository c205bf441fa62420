// The tool dialogs' common front. Each reopening happens inside the handler that closed the
// dialog, as the desk always did; the layer's own message loop serves them all, so no loops
// nest.
#include "tool_dialog.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data_dialog.hpp"        // for first_item, integer_box_text, real_box_text
#include "desk_exports.hpp"       // for cannot_open_prefix
#include "desk_menus.hpp"         // for cannot_start_prefix
#include "slot_files.hpp"         // for desk_program_word, desk_caption
#include "sys/fixed_text.hpp"     // for significant_text
#include "sys/format.hpp"         // for format_text
#include "sys/number_text.hpp"    // for r02c2i1, r02c2r1
#include "sys/units.hpp"          // for open_unit, write_line, close_unit

namespace pelmo::curvedesk {

namespace {

// Runs every tool dialog from a table of fields and buttons that the tool's ToolBehaviour builds
// from the desk state. Opening fills the controls through the fields' pointers and binds handlers;
// a handler builds the table afresh, moves box contents back into the state where they are to be
// kept, closes the dialog and mostly opens it again. The fields point into the tool's own
// variables, so these are the state all steps share. The behaviour is held by address and must
// outlive the dialog. Helpers write the tools' input files, start the programs and compute a
// dialog's layout.
void bind_handlers(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour,
                   const ToolDialog& dialog);

void restore_place(DeskWindows& windows, const ToolDialog& dialog, DialogEvent event) {
  // Only the init event moves the dialog; later events must not pull it back from where the user
  // has put it.
  if (event != DialogEvent::init || !dialog.place) return;
  const DialogPlaceRecord& place = *dialog.place;
  // A record with both sizes zero counts as no stored place, and the dialog stays where the layer
  // puts it.
  if (place.width != 0 || place.height != 0)
    windows.dialog_move(dialog.number, {place.left, place.top, place.width, place.height});
}

void set_selects_enabled(DeskWindows& windows, const ToolDialog& dialog, bool enabled) {
  // A list given by the dialog replaces the rule below, under which just the select buttons are
  // switched.
  if (!dialog.disabled_while_choosing.empty()) {
    for (int id : dialog.disabled_while_choosing) windows.dialog_set_enabled(dialog.number, id, enabled);
    return;
  }
  for (const ToolButton& button : dialog.buttons)
    if (button.role == ToolButtonRole::select) windows.dialog_set_enabled(dialog.number, button.id, enabled);
}

void select_file(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour,
                 int button) {
  const ToolDialog dialog = behaviour.table(state);
  const ToolField* field = field_of_control(dialog, button);
  if (!field) return;
  set_selects_enabled(windows, dialog, false);
  const ChosenFile chosen = windows.choose_file(desk_program_word, field->filter);
  set_selects_enabled(windows, dialog, true);
  windows.activate_window(graphics_unit);
  std::string name = significant_text(chosen.name);
  // Without a name the dialog stays open as it is, its select buttons enabled again.
  if (name.empty()) return;
  if (name.size() > field->width) name.resize(field->width);
  // The hook gets the name already cut to the field's width and runs while the field still holds
  // its former text, so it can compare the two.
  if (behaviour.chosen) behaviour.chosen(state, windows, *field, name, chosen.directory);
  if (field->text) *field->text = name;
  // The box needs the new name too: read_back_all below copies the boxes into the fields and would
  // otherwise bring back the old name.
  windows.dialog_set_text(dialog.number, field->control, name);
  clear_graphics(windows);
  store_tool_place(windows, dialog);
  read_back_all(state, windows, behaviour, dialog);
  windows.dialog_close(dialog.number);
  open_tool_dialog(state, windows, behaviour);
}

// Empties the tool's values through its clear hook and opens the dialog anew. The boxes are
// deliberately not read back, as that would put the old entries over the cleared values.
void clear_button(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour) {
  const ToolDialog dialog = behaviour.table(state);
  if (behaviour.clear) behaviour.clear(state);
  clear_graphics(windows);
  store_tool_place(windows, dialog);
  windows.dialog_close(dialog.number);
  open_tool_dialog(state, windows, behaviour);
}

// Closes the dialog for good but does not undo: what was typed is read back first and appears at
// the next opening.
void cancel_button(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour) {
  const ToolDialog dialog = behaviour.table(state);
  read_back_all(state, windows, behaviour, dialog);
  store_tool_place(windows, dialog);
  windows.dialog_close(dialog.number);
  clear_graphics(windows);
}

// The order matters: the boxes are read while the dialog exists, act then works on the stored
// values with the dialog closed, and the reopening builds a fresh table, so values changed by act
// are shown.
void action_button(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour) {
  const ToolDialog dialog = behaviour.table(state);
  read_back_all(state, windows, behaviour, dialog);
  store_tool_place(windows, dialog);
  windows.dialog_close(dialog.number);
  if (behaviour.act) behaviour.act(state, windows);
  clear_graphics(windows);
  open_tool_dialog(state, windows, behaviour);
}

void spin(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour, int spinner,
          DialogEvent event) {
  const ToolDialog dialog = behaviour.table(state);
  const ToolField* field = field_of_control(dialog, spinner);
  if (!field) return;
  // A change turns the position into the value: with 100 positions per unit, position 125 stores
  // 1.25 in a real field, while an integer field takes the position itself. The field's text is
  // left alone here and follows when the box is read back.
  if (event == DialogEvent::change) {
    const int position = windows.dialog_position(dialog.number, spinner);
    if (field->integer) *field->integer = position;
    if (field->real) *field->real = static_cast<double>(position) / field->positions_per_unit;
    windows.dialog_set_text(dialog.number, field->control,
                            spinner_text(field->spin_form, position, field->positions_per_unit));
  }
  // This hook runs on every event of the spinner, not just on changes.
  if (behaviour.after_spin) behaviour.after_spin(state, windows, dialog, *field);
}

void run_button(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour,
                const ToolButton& button) {
  switch (button.role) {
    case ToolButtonRole::action: action_button(state, windows, behaviour); return;
    case ToolButtonRole::clear: clear_button(state, windows, behaviour); return;
    case ToolButtonRole::cancel: cancel_button(state, windows, behaviour); return;
    case ToolButtonRole::select: select_file(state, windows, behaviour, button.id); return;
    // The tool's own buttons do nothing by themselves: reading back, closing and reopening are
    // left to the hook.
    case ToolButtonRole::own:
      if (behaviour.own_button) behaviour.own_button(state, windows, button.id);
      return;
  }
}

void bind_handlers(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour,
                   const ToolDialog& dialog) {
  // The handlers capture this pointer and a copy of their button, because the dialog table belongs
  // to the caller and is gone when they run.
  const ToolBehaviour* tool = &behaviour;
  for (const ToolButton& button : dialog.buttons) {
    windows.dialog_set_handler(dialog.number, button.id,
                               [&state, &windows, tool, button](int, int, DialogEvent) {
                                 run_button(state, windows, *tool, button);
                               });
  }
  for (const ToolField& field : dialog.fields) {
    if (!field.spinner) continue;
    windows.dialog_set_handler(dialog.number, field.spinner,
                               [&state, &windows, tool](int, int control, DialogEvent event) {
                                 spin(state, windows, *tool, control, event);
                               });
  }
  // The dialog's own number stands for the dialog itself here. The table is built at the event, so
  // the place used is the one its record then holds.
  windows.dialog_set_handler(dialog.number, dialog.number,
                             [&state, &windows, tool](int, int, DialogEvent event) {
                               restore_place(windows, tool->table(state), event);
                             });
}

}  // namespace

// The field keeps a pointer to text, not a copy, so the string must live as long as the field is
// used. A select of 0 means no select button.
ToolField name_field(int box, std::string_view label, std::string& text, std::size_t width,
                     int select, std::string_view filter) {
  ToolField field;
  field.control = box;
  field.kind = FieldKind::name;
  field.label = label;
  field.width = width;
  field.text = &text;
  field.select = select;
  field.filter = filter;
  return field;
}

namespace {

// A number's box of the given kind with its spinner (none when spinner is 0): the positions
// low to high and the form of the text a position shows.
ToolField spun_field(int box, std::string_view label, FieldKind kind, std::string& text,
                     std::size_t width, int spinner, int low, int high, SpinForm form) {
  // Starts as a name field for the box, label, text and width, then gets its own kind. Spinner
  // limits are in positions, not in units of the value.
  ToolField field = name_field(box, label, text, width);
  field.kind = kind;
  field.spinner = spinner;
  field.low = low;
  field.high = high;
  field.spin_form = form;
  return field;
}

}  // namespace

ToolField integer_field(int box, std::string_view label, int& value, std::string& text,
                        std::size_t width, int spinner, int low, int high, SpinForm form) {
  ToolField field =
      spun_field(box, label, FieldKind::integer, text, width, spinner, low, high, form);
  // Number fields carry both the number and its text: the box is filled from the number, and
  // reading back sets the text first and parses the number from it.
  field.integer = &value;
  return field;
}

ToolField real_field(int box, std::string_view label, double& value, std::string& text,
                     std::size_t width, int spinner, int low, int high, SpinForm form,
                     int positions_per_unit) {
  ToolField field = spun_field(box, label, FieldKind::real, text, width, spinner, low, high, form);
  field.real = &value;
  // It scales between position and value in both directions: limits 0 to 500 with 100 per unit
  // span the values 0 to 5.
  field.positions_per_unit = positions_per_unit;
  return field;
}

// A flag has no text and no spinner; its box is read and set as a check mark through the pointer.
ToolField flag_field(int box, std::string_view label, bool& value) {
  ToolField field;
  field.control = box;
  field.kind = FieldKind::flag;
  field.label = label;
  field.flag = &value;
  return field;
}

ToolDialog tool_dialog_head(int number, std::string_view caption, DialogPlaceRecord& place) {
  ToolDialog dialog;
  dialog.number = number;
  dialog.caption = caption;
  // The record is the caller's and outlives the table, which is how a dialog's place survives
  // closing and reopening.
  dialog.place = &place;
  return dialog;
}

// The three integer forms all fill five columns: position 7 becomes "   7 ", "    7" or "7    ".
// The one-digit form has room for 0 to 9 only. The fixed form divides first, so 125 at 100 per
// unit is written as 1.25 with four decimals, in 12 columns.
std::string spinner_text(SpinForm form, int position, int positions_per_unit) {
  switch (form) {
    case SpinForm::none: break;
    case SpinForm::right4_blank: return format_text("(I4,' ')", {position});
    case SpinForm::right5: return format_text("(I5)", {position});
    case SpinForm::digit_four_blanks: return format_text("(I1,'    ')", {position});
    case SpinForm::fixed4: {
      const double value = static_cast<double>(position) / positions_per_unit;
      return padded_text(significant_text(trimmed_text(format_text("(F12.4)", {value}))), 12);
    }
  }
  return std::to_string(position);
}

int spinner_position(const ToolField& field) {
  if (field.integer) return *field.integer;
  // The fraction of a position is dropped toward zero: 1.259 at 100 per unit gives 125, and -1.259
  // gives -125.
  if (field.real) return static_cast<int>(std::trunc(*field.real * field.positions_per_unit));
  return 0;
}

std::string field_box_text(const ToolField& field) {
  // The number goes before the text, so a reopened dialog shows the value as it was understood,
  // not as it was typed.
  if (field.integer) return integer_box_text(*field.integer);
  if (field.real) return real_box_text(*field.real);
  return field.text ? *field.text : std::string();
}

std::optional<std::string> box_item(std::string_view box_text, std::size_t width) {
  // At most the first 256 characters are searched for an item. Nothing found stays nothing, which
  // callers must tell from an item cut to the width.
  std::optional<std::string> item = first_item(box_text.substr(0, std::min<std::size_t>(box_text.size(), 256)));
  if (item && item->size() > width) item->resize(width);
  return item;
}

void read_back_field(DeskWindows& windows, int dialog, const ToolField& field) {
  if (field.kind == FieldKind::flag) {
    if (field.flag) *field.flag = windows.dialog_checked(dialog, field.control);
    return;
  }
  if (!field.text) return;
  // A box without an item leaves the stored text, so the number parsed below comes from the former
  // text again and is not taken from an empty box.
  if (std::optional<std::string> item = box_item(windows.dialog_text(dialog, field.control), field.width))
    *field.text = std::move(*item);
  int status = 0;
  // The parse status is not looked at; the number takes whatever the conversion returns.
  if (field.integer) *field.integer = r02c2i1(significant_text(*field.text), status);
  if (field.real) *field.real = r02c2r1(*field.text, status);
}

const ToolField* field_of_control(const ToolDialog& dialog, int id) {
  // A spinner or select of 0 means the field has none and never matches. The pointer returned
  // points into the given dialog and must not be used after it.
  for (const ToolField& field : dialog.fields)
    if (field.control == id || (field.spinner && field.spinner == id) || (field.select && field.select == id))
      return &field;
  return nullptr;
}

void open_tool_dialog(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour) {
  const ToolDialog dialog = behaviour.table(state);
  // If the dialog cannot be set up, a line in the command window is all that happens: nothing is
  // filled, bound or shown.
  if (!windows.dialog_init(dialog.number)) {
    windows.write_text(command_unit, std::string(resource_missing_line) + "\n");
    return;
  }
  for (const ToolField& field : dialog.fields) {
    windows.dialog_set_enabled(dialog.number, field.control, !field.disabled);
    if (field.spinner) windows.dialog_set_enabled(dialog.number, field.spinner, true);
  }
  for (const ToolButton& button : dialog.buttons) windows.dialog_set_enabled(dialog.number, button.id, true);
  for (const ToolField& field : dialog.fields)
    if (field.kind == FieldKind::flag && field.flag)
      windows.dialog_set_checked(dialog.number, field.control, *field.flag);
  // The hook may still change the tool's values: the fields hold pointers, so the spinners and
  // boxes filled below show the change. The check marks are already set by now.
  if (behaviour.before_fill) behaviour.before_fill(state, windows, dialog);
  // The range goes before the position: the layer keeps a position inside the range it has.
  for (const ToolField& field : dialog.fields) {
    if (!field.spinner) continue;
    windows.dialog_set_range(dialog.number, field.spinner, field.low, field.high);
    windows.dialog_set_position(dialog.number, field.spinner, spinner_position(field));
  }
  for (const ToolField& field : dialog.fields) {
    if (field.kind == FieldKind::flag) continue;
    const std::string text = field_box_text(field);
    // The shown number also becomes the field's text, so a box the user empties falls back to this
    // value at read-back.
    if (field.kind != FieldKind::name && field.text) *field.text = text.substr(0, dialog.text_width);
    windows.dialog_set_text(dialog.number, field.control, text);
  }
  // Bound before the dialog is shown, so that the handlers are in place from its first event on.
  bind_handlers(state, windows, behaviour, dialog);
  windows.activate_window(graphics_unit);
  windows.dialog_show_modeless(dialog.number);
  windows.activate_window(graphics_unit);
}

void read_back_all(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour,
                   const ToolDialog& dialog) {
  for (const ToolField& field : dialog.fields) {
    read_back_field(windows, dialog.number, field);
    // The hook runs after each field, not after all of them: the fields further down the table
    // still hold their former values then.
    if (behaviour.after_read_back) behaviour.after_read_back(state, windows, dialog, field);
  }
}

void store_tool_place(DeskWindows& windows, const ToolDialog& dialog) {
  if (!dialog.place) return;
  // When the layer has no place to give, the last stored one is kept.
  if (const std::optional<ScreenRect> place = windows.dialog_place(dialog.number))
    *dialog.place = {place->left, place->top, place->width, place->height};
}

// Closes and opens the dialog without reading the boxes, so typed entries not yet stored are lost.
// A caller that wants to keep them calls read_back_all first.
void reopen_tool_dialog(DeskState& state, DeskWindows& windows, const ToolBehaviour& behaviour) {
  const ToolDialog dialog = behaviour.table(state);
  store_tool_place(windows, dialog);
  windows.dialog_close(dialog.number);
  windows.activate_window(graphics_unit);
  open_tool_dialog(state, windows, behaviour);
}

std::vector<std::string> tool_vector(const DeskState& state, std::string_view program,
                                     std::vector<std::string> words) {
  std::string directory = state.desk_directory;
  // The separator is added only where it is missing: "/opt/desk" and "/opt/desk/" give the same
  // program path. An empty directory leaves the bare program name.
  if (!directory.empty() && directory.back() != '/') directory += '/';
  words.insert(words.begin(), directory + std::string(program));
  return words;
}

void launch_tool(DeskState& state, DeskWindows& windows, const std::vector<std::string>& argv) {
  // argv must hold at least the program. The start is noted even when no runner is set and nothing
  // is launched.
  windows.note("start " + argv.front());
  if (!state.runner) return;
  const std::string reason = state.runner(argv, "/dev/null");
  // An empty reason means success; otherwise the text is shown after the prefix.
  if (!reason.empty()) windows.write_text(command_unit, std::string(cannot_start_prefix) + reason + "\n");
}

std::string free_item(int value) {
  // The leading blank separates items, so they can be strung together into one line: 12 gives "
  // 12".
  std::string item(1, ' ');
  return item.append(std::to_string(value));
}

std::string free_item(double value) {
  char text[32];
  // Gives the shortest text that reads back as the same double, so 0.1 becomes " 0.1". The 32
  // characters hold any double in this form, so the result needs no check.
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string item(1, ' ');
  return item.append(text, result.ptr);
}

bool write_tool_file(const std::string& path, const std::vector<std::string>& lines) {
  constexpr int tool_file_unit = 2;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(tool_file_unit, path, spec) != io_success) return false;
  bool written = true;
  // The write stands before the flag in the condition, so the remaining lines are still written
  // after one fails, and the failure is remembered.
  for (const std::string& line : lines) written = write_line(tool_file_unit, line) == io_success && written;
  // The unit is closed whatever happened before, and a failed close also makes the result false.
  return close_unit(tool_file_unit) == io_success && written;
}

bool tool_file_written(DeskWindows& windows, const std::string& path,
                       const std::vector<std::string>& lines) {
  if (write_tool_file(path, lines)) return true;
  tool_file_failure(windows, path);
  return false;
}

void tool_file_failure(DeskWindows& windows, const std::string& path) {
  windows.ok_cancel_box(std::string(cannot_open_prefix) + path, desk_caption);
}

bool hold_tool_file(DeskWindows& windows, std::vector<HeldName>& held, const std::string& path) {
  // The entry lives in the caller's vector, which decides how long it lasts. A refused one stays
  // there as well.
  held.emplace_back(path, "curvedesk");
  if (held.back().held()) return true;
  windows.ok_cancel_box(held.back().refusal(), desk_caption);
  return false;
}

// Stacks one row per field, then the shown boxes, the labels and the button rows, with top as the
// running height. One name field and two buttons take top from 6 to 22, 26 and 44, giving a height
// of 48.
ToolLayout tool_dialog_layout(const ToolDialog& dialog) {
  constexpr int line = 16, height = 12, label_width = 104, box_left = 110, name_width = 150,
                number_width = 50, spinner_width = 8, select_left = 272, select_width = 44,
                button_width = 76, dialog_width = 322;
  ToolLayout layout;
  int top = 6;
  const auto add = [&layout](int id, LaidKind kind, std::string_view text, int left, int at, int width, int h) {
    layout.controls.push_back({id, kind, text, left, at, width, h});
  };
  for (const ToolField& field : dialog.fields) {
    if (field.kind == FieldKind::flag) {
      add(field.control, LaidKind::check, field.label, 4, top, 200, height);
      top += line;
      continue;
    }
    // Labels get the id -1, as no handler or field refers to them. They sit 2 lower than their
    // box.
    add(-1, LaidKind::label, field.label, 4, top + 2, label_width, 9);
    const int width = field.kind == FieldKind::name ? name_width : number_width;
    add(field.control, LaidKind::edit, "", box_left, top, width, height);
    if (field.spinner) add(field.spinner, LaidKind::spinner, "", box_left + width, top, spinner_width, height);
    if (field.select) {
      // A field's select button stands in the field's row and takes its caption from the button
      // table, or "Select" when the table has no such button.
      const auto button = std::find_if(dialog.buttons.begin(), dialog.buttons.end(),
                                       [&field](const ToolButton& b) { return b.id == field.select; });
      add(field.select, LaidKind::button, button != dialog.buttons.end() ? button->caption : "Select",
          select_left, top, select_width, height);
    }
    top += line;
  }
  for (const auto& [id, label] : dialog.shown_boxes) {
    add(-1, LaidKind::label, label, 4, top + 2, label_width, 9);
    add(id, LaidKind::edit, "", box_left, top, name_width, height);
    top += line;
  }
  for (const ToolLabel& label : dialog.labels) {
    add(-1, LaidKind::label, label.text, 4, top + 2, dialog_width - 8, 9);
    top += line - 4;
  }
  int place = 0;
  top += 4;
  for (const ToolButton& button : dialog.buttons) {
    // These were placed beside their fields above; a second control with the same id must not
    // appear here.
    if (button.role == ToolButtonRole::select) continue;
    // Four buttons fit a row, at 4, 84, 164 and 244; the last ends at 320, inside the width of
    // 322.
    add(button.id, LaidKind::button, button.caption, 4 + (place % 4) * (button_width + 4), top, button_width, 14);
    if (++place % 4 == 0) top += line + 2;
  }
  // Only a row left unfinished is closed here, as a full one already moved top: four buttons take
  // one row, five take two.
  if (place % 4 != 0) top += line + 2;
  layout.width = dialog_width;
  layout.height = top + 4;
  return layout;
}

void clear_graphics(DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  windows.clear_window(graphics_unit);
}

}  // namespace pelmo::curvedesk
