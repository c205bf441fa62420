// The exports of the active curves. The programs are started from the desk's own directory by
// argument vector, standard input /dev/null, and waited for.
#include "desk_exports.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_dialog.hpp"          // for read_back_rows
#include "desk_menus.hpp"           // for cannot_start_prefix
#include "desk_plot.hpp"            // for complete_names, slot_file_path, desk_unit_factor, row_holding
#include "slot_files.hpp"           // for fatal_reading_text, desk_caption, row_point_limit
#include "tool_dialog.hpp"          // for hold_tool_file
#include "sys/file_question.hpp"    // for i05rra5
#include "sys/fixed_text.hpp"       // for trimmed_text
#include "sys/format.hpp"           // for format_text
#include "sys/number_format.hpp"    // for r02r2c3
#include "sys/result_text.hpp"      // for write_whole_text
#include "sys/run_inputs.hpp"       // for run_input_at
#include "sys/units.hpp"            // for open_unit, close_unit
#include "sys/window_services.hpp"  // for mapped_work_path

namespace pelmo::curvedesk {

namespace {

constexpr int table_unit = 2;
constexpr int table_columns = 13;
// A title's names start no later than this column (from 1).
constexpr std::size_t last_name_column = 247;
constexpr std::size_t title_name_length = 12;
// The factor viewer's line holds the values of at most this many curves.
constexpr std::size_t values_per_line = 11;

std::string in_current_directory(std::string_view name) {
  return current_directory() + "/" + std::string(trimmed_text(name));
}

void show_box(DeskWindows& windows, std::string_view text) {
  windows.ok_cancel_box(text, desk_caption);
}

// The refusal of a save file that row `row` holds (its path given).
std::string held_save_file_text(int row, const std::string& path) {
  const std::string number = std::to_string(row);
  return "Row " + number + " holds " + path +
         ", which Save_data would replace: it writes dksave<N>.dat (N = 1, 2, ...) in the current folder " +
         current_directory() + ". Load another file into row " + number + " or work in another folder.";
}

void append_to_title(std::string& title, std::string_view name) {
  const std::size_t used = trimmed_text(title).empty() ? 0 : title.find_last_not_of(' ') + 1;
  title.resize(std::min(used, last_name_column - 1));
  title += "  ";
  title += name.substr(0, std::min(name.size(), title_name_length));
  title.resize(export_title_length, ' ');
}

double at(const std::vector<double>& values, int i) {
  return i >= 1 && i <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i - 1)] : 0.0;
}

std::string real_text(double value) {
  int length = 0, status = 0;
  return std::string(trimmed_text(r02r2c3(value, length, 1, status, 40)));
}

std::string e12(double value) { return format_text("(e12.5)", {value}); }

// An E12.5 field with a blank before it: a negative value fills its whole field and would
// otherwise meet the number before it.
std::string blank_e12(double value) { return format_text("(1x,e12.5)", {value}); }

bool same_s(double a, double b) {
  return std::abs(a - b) <= same_s_tolerance * std::max(std::abs(a), std::abs(b));
}

// The file indices of a curve's range: nBeg (from 1 at least) to nEnd.
std::vector<int> range_indices(const ExportCurve& curve) {
  std::vector<int> indices;
  for (int i = std::max(curve.nbeg, 1); i <= curve.nend; ++i) indices.push_back(i);
  return indices;
}

struct Span {
  double low = 0, high = 0;
};

std::optional<Span> s_span(const ExportCurve& curve) {
  const std::vector<int> indices = range_indices(curve);
  if (indices.empty()) return std::nullopt;
  Span span{at(curve.s, indices.front()), at(curve.s, indices.front())};
  for (int i : indices) {
    span.low = std::min(span.low, at(curve.s, i));
    span.high = std::max(span.high, at(curve.s, i));
  }
  return span;
}

std::string program_path(const DeskState& state, std::string_view program) {
  std::string directory = state.desk_directory;
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + std::string(program);
}

void run_program(DeskState& state, DeskWindows& windows, const std::vector<std::string>& argv) {
  windows.note("start " + argv.front());
  if (!state.runner) return;
  const std::string reason = state.runner(argv, "/dev/null");
  if (!reason.empty()) windows.write_text(command_unit, std::string(cannot_start_prefix) + reason + "\n");
}

// As run_program, with the program's answer (its standard output) shown in the command
// window as well.
void run_answering_program(DeskState& state, DeskWindows& windows, const std::vector<std::string>& argv) {
  if (!state.answering_runner) {
    run_program(state, windows, argv);
    return;
  }
  windows.note("start " + argv.front());
  std::string answer;
  const std::string reason = state.answering_runner(argv, "/dev/null", answer);
  if (!reason.empty()) {
    windows.write_text(command_unit, std::string(cannot_start_prefix) + reason + "\n");
    return;
  }
  if (answer.empty()) return;
  if (answer.back() != '\n') answer += '\n';
  windows.activate_window(command_unit);
  windows.write_text(command_unit, answer);
  windows.scroll_window(command_unit);
  windows.activate_window(graphics_unit);
}

}  // namespace

PairedPoints pair_by_s(const std::vector<ExportCurve>& curves) {
  PairedPoints paired;
  if (curves.empty()) return paired;
  // The s span every range reaches; the first curve whose range leaves it empty is named.
  std::optional<Span> common = s_span(curves.front());
  if (!common) {
    paired.differing = 0;
    return paired;
  }
  for (std::size_t j = 1; j < curves.size(); ++j) {
    const std::optional<Span> span = s_span(curves[j]);
    if (span) common = Span{std::max(common->low, span->low), std::min(common->high, span->high)};
    if (!span || (common->low > common->high && !same_s(common->low, common->high))) {
      paired.differing = j;
      return paired;
    }
  }
  const auto inside = [&](double s) {
    return (s >= common->low || same_s(s, common->low)) && (s <= common->high || same_s(s, common->high));
  };
  for (const ExportCurve& curve : curves) {
    std::vector<int> in_span;
    for (int i : range_indices(curve))
      if (inside(at(curve.s, i))) in_span.push_back(i);
    paired.indices.push_back(std::move(in_span));
  }
  const std::vector<int>& first = paired.indices.front();
  for (std::size_t j = 1; j < curves.size(); ++j) {
    const std::vector<int>& other = paired.indices[j];
    bool same = other.size() == first.size();
    for (std::size_t k = 0; same && k < first.size(); ++k)
      same = same_s(at(curves.front().s, first[k]), at(curves[j].s, other[k]));
    if (!same) {
      paired.differing = j;
      paired.indices.clear();
      return paired;
    }
  }
  return paired;
}

std::string different_grid_text(const ExportCurve& differing, const ExportCurve& first) {
  return "The s values of row " + std::to_string(differing.row) + " (" + differing.name +
         ") are not those of row " + std::to_string(first.row) + " (" + first.name +
         "): Factorview takes curves on one s grid";
}

std::optional<std::vector<ExportCurve>> read_export_curves(DeskState& state, DeskWindows& windows,
                                                           std::string& title) {
  title.assign(export_title_length, ' ');
  complete_names(state, NameCompletion::blank_again);
  std::vector<ExportCurve> curves;
  std::vector<double> values(static_cast<std::size_t>(row_point_limit) * table_columns);
  for (int r = 1; r <= slot_rows; ++r) {
    SlotRow& row = state.row(r);
    if (!row.active) continue;
    const std::string path = slot_file_path(row);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(table_unit, path, spec) != io_success) {
      show_box(windows, std::string(cannot_open_prefix) + in_current_directory(row.file_name));
      return std::nullopt;
    }
    std::fill(values.begin(), values.end(), 0.0);
    const RealTable table{values, row_point_limit, table_columns};
    int rows = 0, columns = 0, status = 0;
    std::string header(256, ' ');
    i05rra5("READ 2D", table_unit, table, rows, columns, header, status);
    close_unit(table_unit);
    if (status < 0) {
      show_box(windows, fatal_reading_text);
      return std::nullopt;
    }
    append_to_title(title, trimmed_text(row.file_name));
    if (rows < row.nend) row.nend = rows;
    row.npts = row.nend - row.nbeg + 1;
    ExportCurve curve;
    curve.path = path;
    curve.row = r;
    curve.name = std::string(trimmed_text(row.file_name));
    curve.nbeg = row.nbeg;
    curve.nend = row.nend;
    const double factor = desk_unit_factor(row.units);
    for (int i = 1; i <= rows; ++i) {
      curve.s.push_back(table.at(i, 1) * factor);
      curve.intensity.push_back(table.at(i, 2) * row.multiplier);
      curve.sigma.push_back(table.at(i, 3) * row.multiplier);
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

std::string plotter_file_name(int j) {
  const std::string name = "curveplot" + std::to_string(j) + ".dat";
  return name.substr(0, std::string_view("curveplot").size() + 5);
}

void saxsplot(DeskState& state, DeskWindows& windows) {
  read_back_rows(state, windows, true);
  std::string title;
  const std::optional<std::vector<ExportCurve>> curves = read_export_curves(state, windows, title);
  if (!curves) return;
  std::vector<std::string> argv{program_path(state, plotter_program)};
  std::vector<std::string> written;
  // The plotter shows the files by their names in its key: each is held until it ends.
  std::vector<HeldName> held;
  for (std::size_t j = 0; j < curves->size(); ++j)
    if (!hold_tool_file(windows, held, plotter_file_name(static_cast<int>(j) + 1))) return;
  for (std::size_t j = 0; j < curves->size(); ++j) {
    const ExportCurve& curve = (*curves)[j];
    const std::string name = plotter_file_name(static_cast<int>(j) + 1);
    std::ostringstream out;
    out << title << "\n";
    // A range never reaches outside the rows read: a start below 1 begins at row 1.
    for (int i = std::max(curve.nbeg, 1); i <= curve.nend; ++i)
      out << " " << real_text(at(curve.s, i)) << " " << real_text(at(curve.intensity, i)) << "\n";
    if (!write_whole_text(name, out.str())) {
      show_box(windows, std::string(cannot_open_prefix) + in_current_directory(name));
      return;
    }
    written.push_back(name);
    argv.push_back(name);
  }
  run_program(state, windows, argv);
  // Only the files written here go: a "curveplot*.dat" the desk did not write stays.
  std::error_code error;
  for (const std::string& name : written) std::filesystem::remove(name, error);
}

void factorview(DeskState& state, DeskWindows& windows) {
  std::string title;
  const std::optional<std::vector<ExportCurve>> curves = read_export_curves(state, windows, title);
  if (!curves) return;
  std::vector<std::string> argv{program_path(state, factor_viewer_program)};
  std::vector<HeldName> held;
  if (!curves->empty()) {
    const PairedPoints paired = pair_by_s(*curves);
    if (paired.differing) {
      show_box(windows, different_grid_text((*curves)[*paired.differing], curves->front()));
      return;
    }
    const std::string list = mapped_work_path(factor_list_file);
    // The viewer is started on the list by its fixed name, which stays for the user: held
    // until the viewer ends.
    if (!hold_tool_file(windows, held, list)) return;
    std::ostringstream out;
    out << title << "\n";
    for (std::size_t k = 0; k < paired.indices.front().size(); ++k) {
      std::string line(1, ' ');
      line += e12(at(curves->front().s, paired.indices.front()[k])) + " ";
      for (std::size_t j = 0; j < curves->size(); ++j) {
        if (j == values_per_line) line += "\n";
        line += e12(at((*curves)[j].intensity, paired.indices[j][k])) + " ";
      }
      out << line << "\n";
    }
    if (!write_whole_text(list, out.str())) {
      show_box(windows, std::string(cannot_open_prefix) + list);
      return;
    }
    argv.push_back(list);
  }
  run_answering_program(state, windows, argv);
}

void saveall(DeskState& state, DeskWindows& windows) {
  std::string title;
  const std::optional<std::vector<ExportCurve>> curves = read_export_curves(state, windows, title);
  if (!curves) return;
  for (std::size_t j = 0; j < curves->size(); ++j) {
    const ExportCurve& curve = (*curves)[j];
    const std::string name = "dksave" + std::to_string(j + 1) + ".dat";
    std::ostringstream out;
    std::string first = std::string(saved_by_prefix) + std::string(trimmed_text(curve.path));
    if (first.size() > export_title_length) first.resize(export_title_length);
    out << first << "\n";
    for (int i = std::max(curve.nbeg, 1); i <= curve.nend; ++i) {
      out << blank_e12(at(curve.s, i)) << blank_e12(at(curve.intensity, i));
      if (at(curve.sigma, i) != 0.0) out << blank_e12(at(curve.sigma, i));
      out << "\n";
    }
    // A file that a row holds is an input of the desk: the box says which row and where
    // Save_data writes, so that the user knows what to change.
    if (!run_input_at(name).empty()) {
      if (const int row = row_holding(state, name); row != 0) {
        show_box(windows, held_save_file_text(row, in_current_directory(name)));
        return;
      }
    }
    if (!write_whole_text(name, out.str())) {
      show_box(windows, std::string(cannot_open_prefix) + in_current_directory(name));
      return;
    }
    windows.write_text(command_unit, std::string(saved_to_prefix) + in_current_directory(name) + "\n");
    windows.scroll_window(command_unit);
  }
}

}  // namespace pelmo::curvedesk
