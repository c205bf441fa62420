// The Data processing dialog over the layer's dialog module: built from the slot table on
// every opening, read back into it before every operation.
#include "data_dialog.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "slot_files.hpp"           // for selectfile, headerview, load_row_curve
#include "concentration_series.hpp"  // for zerconc_button, sambuf_button
#include "data_operations.hpp"      // for average_button
#include "overlap_operations.hpp"   // for merge_button, scale_button
#include "desk_analyses.hpp"        // for guinier, rod, flat, porod and their redraws
#include "desk_exports.hpp"         // for saxsplot
#include "desk_plot.hpp"            // for plot, plot_range, plot2, hold_row_inputs
#include "range_dialog.hpp"         // for rangebut
#include "sys/fixed_text.hpp"       // for trimmed_text
#include "sys/number_format.hpp"    // for r02r2c3
#include "sys/number_text.hpp"      // for r02c2i1, r02c2r1

namespace pelmo::curvedesk {

namespace {

using Action = DataButtonAction;

// Each entry gives the control number, the caption and the action that run_button switches on. The
// size is fixed at 48 and the list fills it: a shorter list would still compile and leave
// value-initialised entries at the end, so change the size together with the entries. The "# n"
// buttons are numbered 12200 + n, which run_button relies on.
constexpr std::array<DataButton, 48> button_table = {{
    {1000, "Average", Action::average},
    {1021, "Subtract", Action::subtract},
    {11015, "Divide", Action::divide},
    {11021, "Subcst", Action::subcst},
    {11020, "Divcst", Action::divcst},
    {1022, "Merge", Action::merge},
    {11018, "Scale", Action::scale},
    {11010, "Adjust", Action::adjust},
    {11014, "Guinier", Action::guinier},
    {11023, "Rod", Action::rod},
    {11022, "Flat", Action::flat},
    {11019, "Porod", Action::porod},
    {11017, "ZerConc", Action::zerconc},
    {1093, "SamBuf", Action::sambuf},
    {11024, "Range", Action::range},
    {1023, "Plot", Action::plot},
    {12213, "Plot Range", Action::plot_range},
    {11016, "Curveplot", Action::curveplot},
    {1009, " Select ", Action::select},
    {2009, "Select ", Action::select},
    {3009, "Select ", Action::select},
    {4009, "Select ", Action::select},
    {5009, "Select ", Action::select},
    {6009, "Select ", Action::select},
    {7009, "Select ", Action::select},
    {8009, "Select ", Action::select},
    {9009, "Select ", Action::select},
    {10009, "Select ", Action::select},
    {11009, "Select", Action::select},
    {12115, "Select", Action::select},
    {13109, "Select", Action::select},
    {12201, "# 1", Action::header},
    {12202, "# 2", Action::header},
    {12203, "# 3", Action::header},
    {12204, "# 4", Action::header},
    {12205, "# 5", Action::header},
    {12206, "# 6", Action::header},
    {12207, "# 7", Action::header},
    {12208, "# 8", Action::header},
    {12209, "# 9", Action::header},
    {12210, "# 10", Action::header},
    {12211, "# 11", Action::header},
    {12212, "# 12", Action::header},
    // "OUT" was left without a handler, and the layer closes a dialog at an unbound button
    // without giving the Tools menu back: it shows row 13's file as the other rows' buttons do.
    {out_button, "OUT", Action::header},
    {11011, "Finish", Action::finish},
    {11013, "Clear", Action::clear},
    {14064, "Active Toggle", Action::active_toggle},
    {14159, "Reserved", Action::reserved},
}};
// The second "Reserved" button.
constexpr DataButton second_reserved = {14160, "Reserved", Action::reserved};

// dodialog gives these limits to the spinners. A typed number does not pass through them on its
// way into the row.
constexpr int units_low = 1, units_high = 4;
// points_high doubles as the nEnd that means no limit set yet: refresh writes it, and
// read_point_box puts it in place of a typed 0.
constexpr int points_low = 1, points_high = 9999;

// The three row fields that have a spinner beside their box. field_of, spinner_of and column_of
// each map the same value, to the stored number, the spinner's control and the box's column, so a
// new field needs a case in all three.
enum class SpunField { units, nbeg, nend };

// The row numbers 1 to 13.
constexpr std::array<int, slot_rows> all_rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// Returns a reference, so callers write through it as well as read. The nend case leaves the
// switch and shares the final return, which gives every path a value.
int& field_of(SlotRow& row, SpunField field) {
  switch (field) {
    case SpunField::units: return row.units;
    case SpunField::nbeg: return row.nbeg;
    case SpunField::nend: break;
  }
  return row.nend;
}

// Inverse of the row lookup in spindlg, which subtracts the spinner number of row 0. Both depend
// on the spinners of one field being numbered consecutively by row.
int spinner_of(SpunField field, int row) {
  switch (field) {
    case SpunField::units: return units_spinner(row);
    case SpunField::nbeg: return nbeg_spinner(row);
    case SpunField::nend: break;
  }
  return nend_spinner(row);
}

// These columns have to agree with the cases of read_back_column and with the order of the texts
// array in dodialog. Otherwise a spun value would be shown in one box and read back as another
// field.
int column_of(SpunField field) {
  switch (field) {
    case SpunField::units: return 2;
    case SpunField::nbeg: return 3;
    case SpunField::nend: break;
  }
  return 4;
}

// The conversion status is dropped here and in real_of, so callers see just the number that comes
// back.
int integer_of(const std::string& text) {
  int status = 0;
  return r02c2i1(text, status);
}

double real_of(const std::string& text) {
  int status = 0;
  return r02c2r1(text, status);
}

// A box's word into its text: the text keeps its previous value when the box is blank.
void take_item(std::string& text, DeskWindows& windows, int control) {
  // A blank box and an empty quoted word differ: the first yields no item and keeps the old text,
  // while '' yields an empty item and clears it.
  if (std::optional<std::string> item = first_item(windows.dialog_text(data_dialog, control)))
    text = std::move(*item);
}

// The Sync capture of a typed nBeg or nEnd (true when the change was captured).
bool capture_for_sync(DeskState& state, DeskWindows& windows, int r, SpunField field,
                      int before) {
  // The flag and the value are references into the desk state, so a capture made at one row is
  // still there when a later row is read. Any field other than nbeg is taken as nEnd.
  bool& armed = field == SpunField::nbeg ? state.sync_beg_armed : state.sync_end_armed;
  int& value = field == SpunField::nbeg ? state.sync_beg_value : state.sync_end_value;
  const int now = field_of(state.row(r), field);
  bool captured = false;
  // The first active row whose number changed while Sync is on supplies the common value. Lowering
  // the flag keeps rows read after it from replacing that value.
  if (state.row(r).active && armed && state.sync && now != before) {
    value = now;
    armed = false;
    captured = true;
  }
  // Brings the spinner into line with the typed number. A captured row is left out because the
  // loop below sets its spinner along with those of the other active rows.
  if (!captured) windows.dialog_set_position(data_dialog, spinner_of(field, r), now);
  // Row 13 is the last that read_back_rows reaches, so the value is spread after every box has
  // been read; spread sooner, it could be overwritten by the rows still to come. With rows 1 to 3
  // active at nBeg 1 and a 5 typed in row 2, row 1 shows no change, row 2 is captured, row 3 shows
  // no change, and row 13 then sets nBeg to 5 in all three.
  if (!armed && state.sync && r == result_row) {
    for (int other : all_rows) {
      if (!state.row(other).active) continue;
      field_of(state.row(other), field) = value;
      windows.dialog_set_position(data_dialog, spinner_of(field, other), value);
    }
  }
  return captured;
}

// The nBeg or nEnd box of a row: its number, a 0 read as 1 or 9999, then the Sync capture.
void read_point_box(DeskState& state, DeskWindows& windows, int r, int control, SpunField field,
                    int before) {
  SlotRow& row = state.row(r);
  std::string& text = field == SpunField::nbeg ? row.nbeg_text : row.nend_text;
  take_item(text, windows, control);
  int& value = field_of(row, field);
  // This overwrites the stored number, which is why the caller passes the earlier one in:
  // capture_for_sync recognises a typed change by comparing the two.
  value = integer_of(text);
  if (value == 0) value = field == SpunField::nbeg ? 1 : points_high;
  capture_for_sync(state, windows, r, field, before);
}

// Takes columns 1 to 6 of one row into the text and, except for the file name, into the number
// parsed from it. The Active column is handled in updatetemp before this is reached. A blank box
// leaves the old text, so parsing it again gives the number that text stood for.
void read_back_column(DeskState& state, DeskWindows& windows, int r, int c, int control) {
  SlotRow& row = state.row(r);
  // Both numbers are saved before the switch, since read_point_box replaces them before it looks
  // for a change.
  const int nbeg_before = row.nbeg;
  const int nend_before = row.nend;
  switch (c) {
    case 1: take_item(row.file_name, windows, control); return;
    case 2:
      take_item(row.units_text, windows, control);
      row.units = integer_of(row.units_text);
      return;
    case 3:
      read_point_box(state, windows, r, control, SpunField::nbeg, nbeg_before);
      return;
    case 4:
      read_point_box(state, windows, r, control, SpunField::nend, nend_before);
      return;
    case 5:
      take_item(row.conc_text, windows, control);
      row.conc = real_of(row.conc_text);
      return;
    case 6:
      take_item(row.multiplier_text, windows, control);
      row.multiplier = real_of(row.multiplier_text);
      return;
    default: return;
  }
}

// Every bound button comes through here, and hold_row_inputs runs ahead of each action, Finish and
// Clear included.
void run_button(DeskState& state, DeskWindows& windows, const DataButton& button) {
  hold_row_inputs(state);
  switch (button.action) {
    case Action::select: selectfile(state, windows, button.id); return;
    case Action::header:
      // The row is taken from the control number: 12207 − 12200 = 7. OUT lies outside that
      // numbering and is mapped to the result row by name.
      headerview(state, windows, button.id == out_button ? result_row : button.id - 12200);
      return;
    case Action::average: average_button(state, windows); return;
    case Action::subtract: subtract_button(state, windows); return;
    case Action::divide: divide_button(state, windows); return;
    case Action::adjust: adjust_button(state, windows); return;
    case Action::subcst: subcst_button(state, windows); return;
    case Action::divcst: divcst_button(state, windows); return;
    case Action::merge: merge_button(state, windows); return;
    case Action::scale: scale_button(state, windows); return;
    case Action::guinier: guinier(state, windows); return;
    case Action::rod: rod(state, windows); return;
    case Action::flat: flat(state, windows); return;
    case Action::porod: porod(state, windows); return;
    case Action::zerconc: zerconc_button(state, windows); return;
    case Action::sambuf: sambuf_button(state, windows); return;
    case Action::plot: plot(state, windows); return;
    case Action::range: rangebut(state, windows); return;
    case Action::curveplot: saxsplot(state, windows); return;
    case Action::plot_range: plot_range(state, windows); return;
    case Action::finish: finishbutton(state, windows); return;
    case Action::clear: refresh(state, windows); return;
    case Action::active_toggle: activetoggle(state, windows); return;
    // The operations of later work and the two reserved buttons do nothing yet.
    default: return;
  }
}

// Called by dodialog on each opening, before the dialog is shown. The handlers hold the state and
// the windows by reference, so both must outlive the dialog. The row boxes are not bound here:
// read_back_rows binds them when asked to, and spindlg binds the Active boxes.
void bind_handlers(DeskState& state, DeskWindows& windows) {
  for (const DataButton& button : data_buttons()) {
    // The button is captured by value, so each handler keeps its own entry after the loop variable
    // is gone. Reserved buttons are bound too, as an unbound one would make the layer close the
    // dialog.
    windows.dialog_set_handler(data_dialog, button.id,
                               [&state, &windows, button](int, int, DialogEvent) {
                                 run_button(state, windows, button);
                               });
  }
  // A handler set on the dialog's own number gets events of the dialog as a whole; positiondlg
  // picks the init event out of them.
  windows.dialog_set_handler(data_dialog, data_dialog, [&state, &windows](int, int, DialogEvent event) {
    positiondlg(state, windows, event);
  });
  // Closed by its title bar's close box, the dialog ends as Finish ends it: the Tools menu
  // comes back.
  windows.dialog_set_close_handler(data_dialog, [&state, &windows](int, int, DialogEvent) {
    finishbutton(state, windows);
  });
  // One handler serves all 39 spinners, three for each of 13 rows; spindlg works out the row and
  // field from the control number.
  const DialogHandler spin = [&state, &windows](int, int control, DialogEvent event) {
    spindlg(state, windows, control, event);
  };
  for (int r : all_rows) {
    windows.dialog_set_handler(data_dialog, nbeg_spinner(r), spin);
    windows.dialog_set_handler(data_dialog, nend_spinner(r), spin);
    windows.dialog_set_handler(data_dialog, units_spinner(r), spin);
  }
}

// Makes the handler that sends an edited box straight to updatetemp. It keeps references, so the
// state and the windows must outlive it.
DialogHandler read_back_handler(DeskState& state, DeskWindows& windows) {
  return [&state, &windows](int, int control, DialogEvent) { updatetemp(state, windows, control); };
}

// The point count the loader reports for a row's file (its status not looked at).
int points_of_file(const std::string& path) { return load_row_curve(path).count; }

// Writes the spun number into the box, because a later read back takes the box and would otherwise
// restore the old number. The width of 5 pads on the left, 12 becoming three blanks and 12, and
// first_item skips such blanks. The longest int has 11 characters, so 16 are enough.
void show_spun_value(DeskWindows& windows, int r, SpunField field, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%5d", value);
  windows.dialog_set_text(data_dialog, row_control(r, column_of(field)), text);
}

}  // namespace

// The list is built at the first call and kept until the program ends, so the returned span stays
// valid. It holds the table's 48 entries followed by the second Reserved button, 49 in all.
std::span<const DataButton> data_buttons() {
  static const std::vector<DataButton> buttons = [] {
    std::vector<DataButton> all(button_table.begin(), button_table.end());
    all.push_back(second_reserved);
    return all;
  }();
  return buttons;
}

std::string integer_box_text(int value) { return std::to_string(value); }

std::string real_box_text(double value) {
  int length = 0, status = 0;
  return std::string(trimmed_text(r02r2c3(value, length, 1, status, 40)));
}

// Gives the first word of a box, or nullopt when there is nothing but white space. Callers depend
// on that difference: nullopt keeps the old value, an empty word replaces it.
std::optional<std::string> first_item(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  const char first = text[start];
  if (first == '\'' || first == '"') {
    // A quoted word; a doubled quote inside stands for one.
    std::string word;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
      if (text[i] == first) {
        // A doubled quote adds one character and the index skips its partner, which would
        // otherwise end the word: 'it''s' gives it's. If the closing quote is absent, the word
        // runs to the end of the text.
        if (i + 1 < text.size() && text[i + 1] == first) {
          word += first;
          ++i;
          continue;
        }
        break;
      }
      word += text[i];
    }
    return word;
  }
  // An unquoted word also ends at a comma or a slash, so a name containing one must be quoted:
  // a/b.dat gives a, while 'a/b.dat' gives the whole name.
  const std::size_t end = text.find_first_of(" \t,/", start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

void saxsanalysis(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  dodialog(state, windows);
}

// Fills the whole dialog from the desk state, so anything typed but not yet read back is lost when
// an open dialog is rebuilt. Callers that reopen it must read the boxes first.
void dodialog(DeskState& state, DeskWindows& windows) {
  // The menu stays disabled while the dialog is open; finishbutton enables it again.
  windows.set_menu_enabled(tools_menu, false);
  if (!windows.dialog_init(data_dialog)) {
    windows.write_text(command_unit, std::string(resource_missing_line) + "\n");
    return;
  }
  for (int r : all_rows) {
    for (int c = 1; c <= row_columns; ++c) windows.dialog_set_enabled(data_dialog, row_control(r, c), true);
    windows.dialog_set_checked(data_dialog, row_control(r, active_column), state.row(r).active);
  }
  for (int box : {sync_box, full_range_box}) windows.dialog_set_enabled(data_dialog, box, true);
  windows.dialog_set_checked(data_dialog, sync_box, state.sync);
  windows.dialog_set_checked(data_dialog, full_range_box, state.full_range);
  // The range goes before the position: the layer keeps a position inside the range it has.
  for (int r : all_rows) {
    const SlotRow& row = state.row(r);
    const std::array<std::pair<int, int>, 3> spinners = {
        {{nbeg_spinner(r), row.nbeg}, {nend_spinner(r), row.nend}, {units_spinner(r), row.units}}};
    for (const auto& [spinner, value] : spinners) {
      windows.dialog_set_enabled(data_dialog, spinner, true);
      // The three spinners of a row share this loop, and the control number tells the units
      // spinner, with its range 1 to 4, from the two point spinners.
      const bool units = spinner == units_spinner(r);
      windows.dialog_set_range(data_dialog, spinner, units ? units_low : points_low,
                               units ? units_high : points_high);
      windows.dialog_set_position(data_dialog, spinner, value);
    }
  }
  for (const DataButton& button : data_buttons()) windows.dialog_set_enabled(data_dialog, button.id, true);
  for (int r : all_rows) {
    SlotRow& row = state.row(r);
    // The texts are made anew from the numbers, so the boxes show what the desk works with. An
    // nEnd typed as 0 was stored as 9999 and reads 9999 after the next opening.
    row.units_text = integer_box_text(row.units);
    row.nbeg_text = integer_box_text(row.nbeg);
    row.nend_text = integer_box_text(row.nend);
    row.conc_text = real_box_text(row.conc);
    row.multiplier_text = real_box_text(row.multiplier);
    // The order is that of columns 1 to 6, as read_back_column expects; the loop below uses the
    // index plus one as the column.
    const std::array<const std::string*, 6> texts = {&row.file_name, &row.units_text, &row.nbeg_text,
                                                     &row.nend_text, &row.conc_text, &row.multiplier_text};
    for (int c = 1; c <= 6; ++c)
      windows.dialog_set_text(data_dialog, row_control(r, c), *texts[static_cast<std::size_t>(c - 1)]);
  }
  state.range_from_text = integer_box_text(state.range_from);
  state.range_to_text = integer_box_text(state.range_to);
  windows.dialog_set_text(data_dialog, range_from_box, state.range_from_text);
  windows.dialog_set_text(data_dialog, range_to_box, state.range_to_text);
  // Binding comes before showing, so that positiondlg and the button handlers are in place once
  // the dialog starts to receive events.
  bind_handlers(state, windows);
  windows.activate_window(graphics_unit);
  windows.dialog_show_modeless(data_dialog);
  windows.activate_window(graphics_unit);
}

// Stores one control's content in the desk state. A row control is numbered 1000 × row + column,
// so 3004 splits into row 3 and column 4, its nEnd. Numbers that fit no row field, Sync box, Full
// range box or range box change nothing.
void updatetemp(DeskState& state, DeskWindows& windows, int control) {
  const int r = control / 1000;
  const int c = control % 1000;
  if (control == sync_box) state.sync = windows.dialog_checked(data_dialog, control);
  if (control == full_range_box) state.full_range = windows.dialog_checked(data_dialog, control);
  // Both bounds are needed: other controls also have numbers whose thousands look like a row, such
  // as 12204, which splits into 12 and 204.
  const bool row_field = r >= 1 && r <= slot_rows && c >= 1 && c <= row_columns;
  if (row_field && c == active_column) {
    state.row(r).active = windows.dialog_checked(data_dialog, control);
    return;
  }
  if (row_field) {
    read_back_column(state, windows, r, c, control);
    return;
  }
  if (control == range_from_box) {
    take_item(state.range_from_text, windows, control);
    state.range_from = integer_of(state.range_from_text);
  } else if (control == range_to_box) {
    take_item(state.range_to_text, windows, control);
    state.range_to = integer_of(state.range_to_text);
  }
}

// Reads the rows in ascending order, which capture_for_sync needs because it spreads a captured
// value at row 13. With attach set, each box also gets a handler, so later edits reach updatetemp
// without waiting for the next full read.
void read_back_rows(DeskState& state, DeskWindows& windows, bool attach) {
  for (int r : all_rows) {
    for (int c = 1; c <= row_columns; ++c) {
      if (attach) windows.dialog_set_handler(data_dialog, row_control(r, c), read_back_handler(state, windows));
      updatetemp(state, windows, row_control(r, c));
    }
  }
}

void read_back_dialog(DeskState& state, DeskWindows& windows) {
  if (!windows.dialog_exists(data_dialog)) return;
  // Sync is read before the rows because capture_for_sync tests it while they are read; in the
  // other order a box just ticked would count one read too late.
  updatetemp(state, windows, sync_box);
  updatetemp(state, windows, full_range_box);
  read_back_rows(state, windows);
  updatetemp(state, windows, range_from_box);
  updatetemp(state, windows, range_to_box);
}

// Moves the dialog to the place kept by store_dialog_place. A record with zero width and zero
// height counts as no stored place, and the dialog then stays where the layer put it.
void positiondlg(DeskState& state, DeskWindows& windows, DialogEvent event) {
  if (event != DialogEvent::init) return;
  const DialogPlaceRecord& place = state.data_dialog_place;
  if (place.width != 0 || place.height != 0)
    windows.dialog_move(data_dialog, {place.left, place.top, place.width, place.height});
}

// Handles one spinner event in three steps: store the new position in its row, or under Sync in
// all active rows; read the boxes back; redraw the current kind of plot. A change that is turned
// down returns early and redraws nothing.
void spindlg(DeskState& state, DeskWindows& windows, int spinner, DialogEvent event) {
  // Sync and the Active marks are refreshed first, since they decide whether the step is accepted
  // and which rows it reaches.
  state.sync = windows.dialog_checked(data_dialog, sync_box);
  for (int r : all_rows) {
    const int box = row_control(r, active_column);
    state.row(r).active = windows.dialog_checked(data_dialog, box);
    windows.dialog_set_handler(data_dialog, box, read_back_handler(state, windows));
  }
  if (event == DialogEvent::change) {
    int p = windows.dialog_position(data_dialog, spinner);
    int r = 0;
    SpunField field = SpunField::units;
    // Row 0 is no real row, just the base of the numbering: subtracting its spinner number leaves
    // 1 to 13. The three number ranges must not overlap, or the first test that matches would
    // claim the spinner.
    if (spinner > units_spinner(0) && spinner <= units_spinner(slot_rows)) {
      r = spinner - units_spinner(0);
    } else if (spinner > nbeg_spinner(0) && spinner <= nbeg_spinner(slot_rows)) {
      r = spinner - nbeg_spinner(0);
      field = SpunField::nbeg;
    } else if (spinner > nend_spinner(0) && spinner <= nend_spinner(slot_rows)) {
      r = spinner - nend_spinner(0);
      field = SpunField::nend;
    } else {
      return;
    }
    SlotRow& row = state.row(r);
    // The result row's units can be stepped without a file or an Active mark. Any other spinner
    // needs both.
    const bool needs_file = field != SpunField::units || r != result_row;
    if (needs_file && (trimmed_text(row.path).empty() || !row.active)) return;
    field_of(row, field) = p;
    // nEnd may not pass the end of the spun row's file: with 480 points, a step to 481 goes back
    // to 480. Correcting p as well makes the box, and under Sync the other active rows, receive
    // 480. The file is loaded at each such step to get its count.
    if (field == SpunField::nend) {
      const int points = points_of_file(row.path);
      // A file that cannot be read reports no point: nEnd stays as stepped.
      if (points > 0 && row.nend > points) {
        row.nend = points;
        p = points;
        windows.dialog_set_position(data_dialog, spinner, points);
      }
    }
    if (!state.sync) {
      show_spun_value(windows, r, field, p);
    } else {
      // The rows get the number, the box text and the spinner position together, because the read
      // back below takes the text and would undo a change made to the number alone.
      for (int other : all_rows) {
        if (!state.row(other).active) continue;
        field_of(state.row(other), field) = p;
        show_spun_value(windows, other, field, p);
        windows.dialog_set_position(data_dialog, spinner_of(field, other), p);
      }
    }
  }
  // The replot takes what the boxes show, values typed into other rows included.
  read_back_dialog(state, windows);
  // For the Porod, flat and rod plots the rows are read once more with handlers attached, so that
  // later edits are stored as they are made. Modes without a case here have nothing to redraw.
  switch (state.plot_mode) {
    case 1: plot2(state, windows); return;
    case guinier_plot_mode: guinier2(state, windows); return;
    case porod_plot_mode:
      read_back_rows(state, windows, true);
      porod2(state, windows);
      return;
    case flat_plot_mode:
      read_back_rows(state, windows, true);
      flat2(state, windows);
      return;
    case rod_plot_mode:
      read_back_rows(state, windows, true);
      rod2(state, windows);
      return;
    default: return;
  }
}

// Must run before dialog_close, while the dialog still has a place to ask for. If none is
// reported, the earlier record stays.
void store_dialog_place(DeskState& state, DeskWindows& windows) {
  if (const std::optional<ScreenRect> place = windows.dialog_place(data_dialog))
    state.data_dialog_place = {place->left, place->top, place->width, place->height};
}

// Closes and rebuilds the dialog at the same place, leaving the plot as it is. It reads no boxes
// itself, so the caller has to do that first.
void reopen_dialog(DeskState& state, DeskWindows& windows) {
  store_dialog_place(state, windows);
  windows.dialog_close(data_dialog);
  windows.activate_window(graphics_unit);
  dodialog(state, windows);
}

// Reached from the Finish button and from the title bar's close box. The boxes and the place are
// taken before closing, since afterwards there is no dialog to read.
void finishbutton(DeskState& state, DeskWindows& windows) {
  read_back_rows(state, windows, true);
  store_dialog_place(state, windows);
  windows.dialog_close(data_dialog);
  windows.activate_window(graphics_unit);
  windows.clear_window(graphics_unit);
  windows.set_menu_enabled(tools_menu, true);
}

void refresh(DeskState& state, DeskWindows& windows) {
  read_back_rows(state, windows);
  // Only the row fields listed here go back to their starting values; Sync, Full range and the
  // range limits are kept. The box texts for the numbers need no reset, as dodialog rebuilds them.
  for (SlotRow& row : state.rows) {
    row.file_name.clear();
    row.nbeg = 1;
    row.nend = points_high;
    row.npts = points_high;
    row.units = 1;
    row.conc = 1.0;
    row.multiplier = 1.0;
    row.active = false;
  }
  store_dialog_place(state, windows);
  windows.dialog_close(data_dialog);
  windows.activate_window(graphics_unit);
  // The plot is wiped along with the rows, which is why this does not go through reopen_dialog.
  windows.clear_window(graphics_unit);
  dodialog(state, windows);
}

// Inverts the Active mark of each row that has a file name: with files in rows 1 to 3 and rows 1
// and 2 active, just row 3 is active afterwards. The read back comes first so that names and marks
// entered since the last read are counted and survive the rebuild.
void activetoggle(DeskState& state, DeskWindows& windows) {
  read_back_rows(state, windows);
  for (SlotRow& row : state.rows)
    if (!trimmed_text(row.file_name).empty()) row.active = !row.active;
  reopen_dialog(state, windows);
}

}  // namespace pelmo::curvedesk
