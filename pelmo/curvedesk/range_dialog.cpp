// The Range parameters dialog and the series loading. Select and Clear rebuild the modal
// dialog after it has returned, in a loop, so that reopening never nests modal loops.
#include "range_dialog.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data_dialog.hpp"        // for dodialog, first_item, resource_missing_line
#include "slot_files.hpp"         // for readconc, desk_program_word, desk_caption
#include "sys/file_dialog.hpp"    // for work_directory_file
#include "sys/fixed_text.hpp"     // for padded_text, trimmed_text
#include "sys/number_format.hpp"  // for r02i2c2
#include "sys/number_text.hpp"    // for r02c2i1

namespace pelmo::curvedesk {

namespace {

// Where the dialog goes when its modal run has returned.
enum class RangeNext { data_dialog, reopen };

// The last row a series may fill. It limits the First Row spinner and ends the loop in
// load_series, so a typed First Row of 13 loads nothing.
constexpr int input_rows = 12;

// One integer setting of the dialog: its box, its spinner and range, and the default that
// replaces a typed 0 (none: the 0 is kept).
struct IntegerField {
  int box;
  int spinner;
  int low, high;
  // A pointer to member, so that state.range.*field.value reaches the setting and the same loop
  // can serve all the integer boxes.
  int RangeSettings::*value;
  std::optional<int> zero_default;
};
// dodialog2 fills and binds from this table, spindlg2 finds the box of a spinner in it, and
// read_back_box finds the setting of a box. The low and high limits go to the spinner only; a
// typed number is not held to them.
constexpr std::array<IntegerField, 5> integer_fields = {{
    {first_row_box, first_row_spinner, 1, input_rows, &RangeSettings::first_row, std::nullopt},
    {range_units_box, range_units_spinner, 1, 4, &RangeSettings::units, std::nullopt},
    {range_nbeg_box, range_nbeg_spinner, 1, 9999, &RangeSettings::nbeg, 1},
    {range_nend_box, range_nend_spinner, 1, 9999, &RangeSettings::nend, 9999},
    {increment_box, increment_spinner, 1, 9999, &RangeSettings::increment, 1},
}};
// Used only to enable the buttons. Each one's handler is bound separately in dodialog2, so a new
// button needs both.
constexpr std::array<int, 4> range_buttons = {apply_button, range_clear_button, cancel_button,
                                              range_select_button};

// How many numbers a run can show: 1000 for three digits, 100 for two. find_digit_run yields no
// other width. load_series uses it as the length of an open-ended series and as the first number
// that no longer fits.
int power_of_ten(int width) { return width == 3 ? 1000 : 100; }

// The handlers call this before dialog_close, while the dialog can still report its place. When no
// place comes back, the stored one is kept.
void store_range_place(DeskState& state, DeskWindows& windows) {
  if (const std::optional<ScreenRect> place = windows.dialog_place(range_dialog))
    state.range.place = {place->left, place->top, place->width, place->height};
}

// Copies one box into its setting, using only the first item of its text. When first_item finds
// none, the setting keeps its former value.
void read_back_box(DeskState& state, DeskWindows& windows, int box) {
  std::optional<std::string> item = first_item(windows.dialog_text(range_dialog, box));
  if (!item) return;
  if (item->size() > range_name_length) item->resize(range_name_length);
  if (box == first_file_box) {
    state.range.first_file = *item;
    return;
  }
  if (box == last_file_box) {
    state.range.last_file = *item;
    return;
  }
  for (const IntegerField& field : integer_fields) {
    if (field.box != box) continue;
    int status = 0;
    int value = r02c2i1(*item, status);
    // A 0 becomes 1 for nBeg and the increment and 9999 for nEnd. First Row and the units have no
    // such default and keep the 0; load_series later raises the First Row to 1.
    if (value == 0 && field.zero_default) value = *field.zero_default;
    state.range.*field.value = value;
  }
}

// Has to run before dialog_close, because the values come from the dialog's boxes.
void read_back_boxes(DeskState& state, DeskWindows& windows) {
  read_back_box(state, windows, first_file_box);
  read_back_box(state, windows, last_file_box);
  for (const IntegerField& field : integer_fields) read_back_box(state, windows, field.box);
}

void clear_graphics(DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  windows.clear_window(graphics_unit);
}

// Writes the spinner's position to the setting and to the box. Both are needed: Apply reads the
// boxes back, and an old text there would replace the new value.
void spindlg2(DeskState& state, DeskWindows& windows, int spinner, DialogEvent event) {
  if (event != DialogEvent::change) return;
  for (const IntegerField& field : integer_fields) {
    if (field.spinner != spinner) continue;
    const int position = windows.dialog_position(range_dialog, spinner);
    state.range.*field.value = position;
    char text[16];
    std::snprintf(text, sizeof text, "%4d ", position);
    windows.dialog_set_text(range_dialog, field.box, text);
  }
}

void selectfile2(DeskState& state, DeskWindows& windows, RangeNext& next) {
  // The button is off while the file chooser is open and on again before the first return, so a
  // cancelled choice leaves it usable.
  windows.dialog_set_enabled(range_dialog, range_select_button, false);
  const ChosenFile chosen = windows.choose_file(desk_program_word, range_file_filter);
  windows.dialog_set_enabled(range_dialog, range_select_button, true);
  windows.activate_window(graphics_unit);
  // An empty name means nothing was chosen: the dialog stays open with its settings unchanged.
  if (trimmed_text(chosen.name).empty()) return;
  std::error_code error;
  const std::string directory(trimmed_text(chosen.directory));
  // Changes the directory of the whole process. With the error code a failure does not throw, and
  // the former directory stays current.
  if (!directory.empty()) std::filesystem::current_path(directory, error);
  std::string name(trimmed_text(chosen.name));
  // Either kind of slash may separate the directories: "data\lyso_012.dat" is reduced to
  // "lyso_012.dat".
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  if (name.size() > range_name_length) name.resize(range_name_length);
  state.range.first_file = name;
  // The box must get the name before read_back_boxes runs, which copies this box into first_file
  // again and would otherwise bring the old name back.
  windows.dialog_set_text(range_dialog, first_file_box, name);
  clear_graphics(windows);
  store_range_place(state, windows);
  read_back_boxes(state, windows);
  windows.dialog_close(range_dialog);
  // Only asks for the reopening; the loop in rangebut does it once the modal run has returned.
  next = RangeNext::reopen;
}

void clearbutton2(DeskState& state, DeskWindows& windows, RangeNext& next) {
  read_back_boxes(state, windows);
  // The reopened dialog shows these defaults, because dodialog2 fills its boxes from state.range.
  // The first file name is then emptied separately, whatever the defaults give it.
  reset_keeping_place(state.range);
  state.range.first_file.clear();
  clear_graphics(windows);
  store_range_place(state, windows);
  windows.dialog_close(range_dialog);
  next = RangeNext::reopen;
}

// The boxes are not read back, so text typed since the opening is dropped. Spinner moves stay, as
// spindlg2 has already stored them. next is left alone, which ends the loop in rangebut.
void cancelbutton2(DeskState& state, DeskWindows& windows) {
  clear_graphics(windows);
  store_range_place(state, windows);
  windows.dialog_close(range_dialog);
}

void finishbutton2(DeskState& state, DeskWindows& windows) {
  read_back_boxes(state, windows);
  store_range_place(state, windows);
  windows.dialog_close(range_dialog);
  // The loading works from the settings alone, so it can follow the closing. A message does not
  // reopen this dialog; the Data processing dialog comes next either way.
  if (const std::optional<std::string_view> message = load_series(state))
    windows.ok_cancel_box(*message, desk_caption);
  clear_graphics(windows);
}

// Builds dialog 105 from the settings, binds its handlers and runs it; false when the
// resource is missing.
bool dodialog2(DeskState& state, DeskWindows& windows, RangeNext& next) {
  if (!windows.dialog_init(range_dialog)) {
    windows.write_text(command_unit, std::string(resource_missing_line) + "\n");
    return false;
  }
  for (int box : {first_file_box, last_file_box}) windows.dialog_set_enabled(range_dialog, box, true);
  for (const IntegerField& field : integer_fields) windows.dialog_set_enabled(range_dialog, field.box, true);
  for (int button : range_buttons) windows.dialog_set_enabled(range_dialog, button, true);
  windows.dialog_set_text(range_dialog, first_file_box, state.range.first_file);
  windows.dialog_set_text(range_dialog, last_file_box, state.range.last_file);
  for (const IntegerField& field : integer_fields) {
    // r02i2c2 writes the number into a field of 40 blanks, and the trim below removes the unused
    // ones.
    std::string text(40, ' ');
    int length = 0, status = 0;
    r02i2c2(text, state.range.*field.value, length, status);
    windows.dialog_set_text(range_dialog, field.box, trimmed_text(text));
    windows.dialog_set_range(range_dialog, field.spinner, field.low, field.high);
    windows.dialog_set_position(range_dialog, field.spinner, state.range.*field.value);
    windows.dialog_set_handler(range_dialog, field.spinner,
                               [&state, &windows](int, int control, DialogEvent event) {
                                 spindlg2(state, windows, control, event);
                               });
  }
  // The handler under the dialog's own id acts on its opening. A stored place with width and
  // height both 0 counts as none, and the dialog is then not moved.
  windows.dialog_set_handler(range_dialog, range_dialog, [&state, &windows](int, int, DialogEvent event) {
    const DialogPlaceRecord& place = state.range.place;
    if (event == DialogEvent::init && (place.width != 0 || place.height != 0))
      windows.dialog_move(range_dialog, {place.left, place.top, place.width, place.height});
  });
  // The handlers hold references, next being a local variable of rangebut. They stay valid during
  // the modal run below, which ends before rangebut returns.
  windows.dialog_set_handler(range_dialog, range_select_button,
                             [&state, &windows, &next](int, int, DialogEvent) { selectfile2(state, windows, next); });
  windows.dialog_set_handler(range_dialog, range_clear_button,
                             [&state, &windows, &next](int, int, DialogEvent) { clearbutton2(state, windows, next); });
  windows.dialog_set_handler(range_dialog, cancel_button,
                             [&state, &windows](int, int, DialogEvent) { cancelbutton2(state, windows); });
  windows.dialog_set_handler(range_dialog, apply_button,
                             [&state, &windows](int, int, DialogEvent) { finishbutton2(state, windows); });
  windows.dialog_show_modal(range_dialog);
  return true;
}

// The directory of the last file picked in the desk's file dialogs; false when its file
// exists but gives no line (the series stops).
bool enter_remembered_directory() {
  const std::string settings = work_directory_file(desk_program_word);
  std::error_code error;
  // Without a remembered directory the series is looked for in the current one.
  if (!std::filesystem::exists(settings, error)) return true;
  std::ifstream in(settings);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  const std::string directory(trimmed_text(line));
  // A directory that cannot be entered leaves the current one in place, and the result is still
  // true.
  std::filesystem::current_path(directory, error);
  return true;
}

}  // namespace

// Callers rely on the blank outside the field: find_digit_run looks as far as four positions past
// the one it tests, which can lie beyond the 20 characters.
char field_char(std::string_view field, int position) {
  if (position < 1 || position > static_cast<int>(field.size())) return ' ';
  return field[static_cast<std::size_t>(position - 1)];
}

// isdigit is undefined for negative values, which a plain char can hold for letters outside ASCII;
// hence the cast.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::optional<DigitRun> find_digit_run(std::string_view first_file) {
  const std::string field = padded_text(first_file, range_name_length);
  // A blank name gives 0, so the loop below does not start and no run is found.
  const int last = static_cast<int>(trimmed_text(field).size() == 0 ? 0 : field.find_last_not_of(' ') + 1);
  std::optional<DigitRun> run;
  // Goes from the end of the name towards the front, and each hit replaces the one before, so the
  // leftmost run wins unless a break comes first. In "lyso_012.dat" position 7 gives "12" with
  // width 2, then position 6 gives "012" with width 3, and the underscore before it ends the
  // search. A run starting at position 1 is not tried.
  for (int k = last - 1; k >= 2; --k) {
    if (!is_digit(field_char(field, k)) || !is_digit(field_char(field, k + 1))) continue;
    if (is_digit(field_char(field, k + 2))) {
      run = DigitRun{k, 3};
      // Two zeros right behind three digits also end the search: "ab01200.dat" gives "012" at
      // position 3.
      if (field_char(field, k - 1) == '_' ||
          (field_char(field, k + 3) == '0' && field_char(field, k + 4) == '0'))
        break;
    } else {
      run = DigitRun{k, 2};
      if (field_char(field, k - 1) == '_') break;
    }
  }
  return run;
}

std::string series_file_name(std::string_view first_file, const DigitRun& run, int number) {
  const std::string field = padded_text(first_file, range_name_length);
  const std::size_t last = field.find_last_not_of(' ') + 1;
  char digits[8];
  // Leading zeros keep the width of the run: number 7 in a run of three is "007". load_series
  // stops before a number needs more digits.
  std::snprintf(digits, sizeof digits, "%0*d", run.width, number);
  const std::string before = field.substr(0, static_cast<std::size_t>(run.position - 1));
  // A name of up to three characters is completed with a fixed ending: "a01" with number 5 becomes
  // "a05000.dat".
  if (last <= 3) return before + digits + "000.dat";
  const std::size_t after = static_cast<std::size_t>(run.position - 1 + run.width);
  // Otherwise the text behind the run is kept: "lyso_012.dat" with number 13 becomes
  // "lyso_013.dat". A name without a dot gets the extension, so "run_01" leads to "run_02.dat".
  std::string name = before + digits + (after < last ? field.substr(after, last - after) : "");
  if (field.substr(0, last).find('.') == std::string::npos) name += ".dat";
  return name;
}

std::optional<std::string_view> load_series(DeskState& state) {
  const RangeSettings& range = state.range;
  const std::optional<DigitRun> run = find_digit_run(range.first_file);
  if (!run) return no_range_text;
  const std::string first_field = padded_text(range.first_file, range_name_length);
  const std::string last_field = padded_text(range.last_file, range_name_length);
  int first = 0, last = 0;
  // The last number is read at the positions of the first name's run, and anything but a digit
  // there counts as 0. A blank last name therefore gives 0, the open-ended series. "lyso_003.dat"
  // and "lyso_010.dat" give 3, 10 and a count of 8.
  for (int i = 0; i < run->width; ++i) {
    const char f = field_char(first_field, run->position + i);
    const char l = field_char(last_field, run->position + i);
    first = first * 10 + (f - '0');
    last = last * 10 + (is_digit(l) ? l - '0' : 0);
  }
  // An open-ended series runs to the highest number of the width. A series from number 0
  // ends at the last number, as every other does.
  const int count = last == 0 ? power_of_ten(run->width) : last - first + 1;
  // Reached when the last number is not 0 and lies below the first: 10 to 5 gives -4.
  if (count <= 0) return not_ascending_text;
  // A First Row typed below 1 is row 1.
  const int first_row = std::max(range.first_row, 1);
  std::vector<int> filled;
  // The count spans numbers, not files: from 3 with a count of 8 and an increment of 2, the loop
  // takes 3, 5, 7 and 9. The test of the increment keeps a value below 1 from looping without end.
  for (int n = first; range.increment >= 1 && n - first + 1 <= count; n += range.increment) {
    // The row follows from the files found so far, so a missing number leaves no empty row.
    const int r = first_row + static_cast<int>(filled.size());
    if (r > input_rows) break;
    // Needed for an open-ended series that starts above 0: from 3 with three digits the count
    // alone would allow numbers up to 1002.
    if (n >= power_of_ten(run->width)) break;
    const std::string name = series_file_name(range.first_file, *run, n);
    // Must come before the current directory is read, since the path is built from it. A failure
    // ends the search, but the rows already filled still get their settings below.
    if (!enter_remembered_directory()) break;
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    if (directory.empty() || directory.back() != '/') directory += '/';
    const std::string path = directory + name;
    if (!std::filesystem::exists(path, error)) continue;
    SlotRow& row = state.row(r);
    row.path = path;
    // Only the displayed name is cut to the row's length; the path keeps the whole name for
    // reading.
    row.file_name = name.substr(0, std::min(name.size(), row_name_length));
    row.active = true;
    filled.push_back(r);
  }
  // Only rows filled by this series get the common settings; the others keep theirs.
  for (int r : filled) {
    SlotRow& row = state.row(r);
    row.units = range.units;
    row.nbeg = range.nbeg;
    row.nend = range.nend;
    row.conc = readconc(row.path);
  }
  // Also the result when no file of the series exists; the two messages concern the names alone.
  return std::nullopt;
}

void rangebut(DeskState& state, DeskWindows& windows) {
  // The rows' typed values go into the slot table before the dialog is closed.
  read_back_rows(state, windows);
  store_dialog_place(state, windows);
  windows.dialog_close(data_dialog);
  windows.activate_window(graphics_unit);
  RangeNext next = RangeNext::reopen;
  while (next == RangeNext::reopen) {
    // Reset before each run, so that only Select or Clear, which set it again, repeats the loop.
    next = RangeNext::data_dialog;
    if (!dodialog2(state, windows, next)) break;
  }
  // Reached after a missing resource too, so the user gets back to the Data processing dialog in
  // every case.
  dodialog(state, windows);
}

}  // namespace pelmo::curvedesk
