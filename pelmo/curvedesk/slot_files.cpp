// Loading curves into rows and viewing their headers.
#include "slot_files.hpp"

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data_dialog.hpp"          // for the dialog's cycle
#include "sasdata/curve_files.hpp"  // for loadatfmy
#include "sys/fixed_text.hpp"       // for trimmed_text
#include "sys/number_text.hpp"      // for r02c2r1
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/strings.hpp"          // for locase

namespace pelmo::curvedesk {

namespace {

// Fills rows of the slot table from curve files and shows the top and end of a row's file in the
// desk's windows. Choosing a file changes the process's current directory, notes name and path in
// the row, loads the points and rebuilds the data dialog from the table. Viewing a header first
// reads the dialog back, so that retyped names count, and loads the curve only to check it and
// learn its header line count. Both store the dialog's place before closing it and reach dodialog
// only when the load succeeds.
constexpr std::size_t line_buffer = 256;
constexpr std::size_t shown_width = 80;
constexpr std::size_t first_lines = 15;
constexpr std::size_t last_lines = 17;
constexpr double no_concentration = 1.0;
constexpr double highest_concentration = 1000.0;
constexpr std::array<int, slot_rows> all_rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// Reads one line cut to the buffer's length; false at the end of the file.
bool read_cut_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // A carriage return is dropped before the cut, so files with CRLF line ends give the same text
  // as others.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The rest of a longer line is discarded, not handed out as the next line, so line counts stay
  // those of the file.
  if (line.size() > line_buffer) line.resize(line_buffer);
  return true;
}

void set_select_buttons(DeskWindows& windows, bool enabled) {
  for (int r : all_rows) windows.dialog_set_enabled(data_dialog, select_button(r), enabled);
}

// The bare name: what follows the last separator of the chosen name.
std::string bare_name(std::string_view name) {
  name = trimmed_text(name);
  // Both kinds of slash count as separators: "C:\data\run1.dat" and "data/run1.dat" both give
  // "run1.dat". A name without one is kept whole, and the result is cut to row_name_length.
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  return std::string(name.substr(0, row_name_length));
}

void show_fatal_reading(DeskWindows& windows) { windows.ok_cancel_box(fatal_reading_text, desk_caption); }


// The separator of the command window: ending in column 80, or its first 80 characters.
std::string separator_line(std::string_view path) {
  // The dashes take 16 columns. A path of 20 characters makes 36, so 44 blanks go in front; a path
  // of more than 64 loses its end.
  std::string line = "-------" + std::string(trimmed_text(path)) + "---------";
  if (line.size() > shown_width) return line.substr(0, shown_width);
  return std::string(shown_width - line.size(), ' ') + line;
}

void write_header_lines(DeskWindows& windows, const std::string& path, int header_lines) {
  windows.write_text(command_unit, separator_line(path) + "\n");
  std::ifstream in(path);
  note_run_input(path);
  std::string line;
  // The count comes from the loader, and the loop also stops at the end of the file, should the
  // file have become shorter since.
  for (int i = 0; i < header_lines && read_cut_line(in, line); ++i) {
    windows.write_text(command_unit, shown_line(line) + "\n");
    windows.scroll_window(command_unit);
  }
  windows.scroll_window(command_unit);
}

void write_first_and_last_lines(DeskWindows& windows, const std::string& path) {
  std::vector<std::string> first;
  std::deque<std::string> last;
  std::ifstream in(path);
  note_run_input(path);
  std::string line;
  while (read_cut_line(in, line)) {
    if (first.size() < first_lines) first.push_back(line);
    last.push_back(line);
    if (last.size() > last_lines) last.pop_front();
  }
  const auto write = [&windows](std::string_view text) {
    windows.write_text(help_unit, std::string(text) + "\n");
  };
  write(header_ruler);
  for (const std::string& text : first) write(shown_line(text));
  write(header_ruler);
  write(gap_line);
  write(gap_line);
  write(footer_ruler);
  for (const std::string& text : last) write(shown_line(text));
  write(closing_ruler);
}

}  // namespace

RowCurve load_row_curve(std::string_view path, int limit) {
  // One point more than the limit is read, all of it asked for (the loader then warns of
  // nothing), so that a longer file is told from one that just fits.
  const int capacity = limit + 1;
  RowCurve curve;
  // The vectors get their full size before the load, so count, not their size, tells how many
  // entries are points.
  curve.s.resize(static_cast<std::size_t>(capacity));
  curve.intensity.resize(static_cast<std::size_t>(capacity));
  curve.sigma.resize(static_cast<std::size_t>(capacity));
  std::string title(line_buffer, ' ');
  curve.count = capacity;
  loadatfmy("READ SAS", 2, trimmed_text(path), title, curve.s, curve.intensity, curve.sigma,
            capacity, curve.count, curve.columns, curve.header_lines, 2, curve.status);
  // After a loader failure the count is still brought into 0 to limit, so a caller may use it as a
  // length.
  if (curve.status < 0) curve.count = std::max(0, std::min(curve.count, limit));
  // With the limit of 3000, a file of 3000 points passes unchanged, while one that fills all 3001
  // places is cut to 3000 and reported as too long.
  if (curve.status >= 0 && curve.count > limit) {
    curve.count = limit;
    curve.status = curve_capacity_reached;
  }
  return curve;
}

std::string shown_line(std::string_view line) {
  std::string shown(line.substr(0, std::min(line.size(), shown_width)));
  shown.resize(shown_width, ' ');
  return shown;
}

double readconc(std::string_view path) {
  const std::string name(trimmed_text(path));
  std::error_code error;
  // A missing file, an empty name or a directory gives the neutral concentration instead of an
  // error.
  if (name.empty() || !std::filesystem::is_regular_file(name, error)) return no_concentration;
  std::ifstream in(name);
  std::string first, second;
  if (!read_cut_line(in, first) || !read_cut_line(in, second)) return no_concentration;
  std::string lowered(second.size(), ' ');
  locase(second, lowered);
  lowered.resize(static_cast<std::size_t>(r02len(lowered)));
  // The blank before the c is part of the marker, so "conc=5" does not match. In "Sample c=
  // 5.00mg/ml" the marker is at 6, the search for the value starts at 9 and the value at 10.
  std::size_t marker = lowered.find(" c=");
  std::size_t after = marker + 3;
  if (marker == std::string::npos) {
    marker = lowered.find(" c =");
    after = marker + 4;
  }
  if (marker == std::string::npos) return no_concentration;
  const std::size_t start = lowered.find_first_not_of(' ', after);
  if (start == std::string::npos) return no_concentration;
  const std::size_t end = lowered.find(' ', start);
  int status = 0;
  // Its status is not looked at: "5.00mg/ml" gives the leading number.
  const double value = r02c2r1(lowered.substr(start, end == std::string::npos ? end : end - start), status);
  // Both ends are excluded: 0 and 1000 themselves also give 1.0.
  if (value <= 0.0 || value >= highest_concentration) return no_concentration;
  return value;
}

void selectfile(DeskState& state, DeskWindows& windows, int control) {
  // The row is the control number's thousands: 1009 gives 1, 12115 gives 12. Numbers that lead to
  // no row are ignored.
  const int r = control / 1000;
  if (r < 1 || r > slot_rows) return;
  // The buttons are off while the file dialog is up, so no second choice can start, and come back
  // on before the result is looked at.
  set_select_buttons(windows, false);
  windows.activate_window(graphics_unit);
  store_dialog_place(state, windows);
  const ChosenFile chosen = windows.choose_file(desk_program_word, curve_file_filter);
  set_select_buttons(windows, true);
  windows.activate_window(graphics_unit);
  // Without a chosen name the row, the current directory and the open dialog stay as they were.
  if (trimmed_text(chosen.name).empty()) return;
  // What was typed into the other rows stays: the new dialog is built from the slot table.
  read_back_rows(state, windows);
  const std::string directory(trimmed_text(chosen.directory));
  std::error_code error;
  // This has to come before the load below, which opens the file by its bare name.
  if (!directory.empty()) std::filesystem::current_path(directory, error);
  SlotRow& row = state.row(r);
  row.file_name = bare_name(chosen.name);
  // The two parts are joined without adding a separator, so they have to bring it themselves.
  row.path = directory + std::string(trimmed_text(chosen.name));
  row.active = true;
  // Read by its bare name from the new current directory, as the row's later readers do.
  const RowCurve curve = load_row_curve(row.file_name);
  row.conc = readconc(row.path);
  // By now the row has its new name, path and concentration; a failed load skips only the point
  // range and the rebuilding of the dialog.
  if (curve.status < 0) {
    show_fatal_reading(windows);
    return;
  }
  // Points are counted from 1, so the new range takes in the whole curve.
  row.nbeg = 1;
  row.nend = curve.count;
  row.npts = curve.count;
  windows.dialog_close(data_dialog);
  windows.activate_window(graphics_unit);
  dodialog(state, windows);
}

// Shows the file of row n, which must be a valid row, since it is used without a check. The names
// are noted before the dialog is read back; only rows whose name differs afterwards get a path in
// the current directory, and the others keep the directory they were chosen from.
void headerview(DeskState& state, DeskWindows& windows, int n) {
  std::array<std::string, slot_rows> noted;
  for (int r : all_rows) noted[static_cast<std::size_t>(r - 1)] = state.row(r).file_name;
  updatetemp(state, windows, sync_box);
  read_back_rows(state, windows);
  for (int r : all_rows) {
    SlotRow& row = state.row(r);
    if (row.file_name == noted[static_cast<std::size_t>(r - 1)]) continue;
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    if (directory.empty() || directory.back() != '/') directory += '/';
    row.path = directory + std::string(trimmed_text(row.file_name));
  }
  const std::string path(trimmed_text(state.row(n).path));
  if (path.empty()) return;
  const RowCurve curve = load_row_curve(path);
  if (curve.status < 0) {
    show_fatal_reading(windows);
    return;
  }
  write_header_lines(windows, path, curve.header_lines);
  windows.activate_window(graphics_unit);
  store_dialog_place(state, windows);
  // The dialog is closed for the display and built anew at the end from the slot table, which
  // already holds what was typed.
  windows.dialog_close(data_dialog);
  ScreenRecord screen;
  staprods(windows, screen);
  staprods(windows, screen);
  windows.activate_window(help_unit);
  write_first_and_last_lines(windows, path);
  windows.activate_window(graphics_unit);
  dodialog(state, windows);
}

std::string current_directory() {
  // The error code form does not throw on a file system error but returns an empty path.
  std::error_code error;
  return std::filesystem::current_path(error).string();
}

void remove_file(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

}  // namespace pelmo::curvedesk
