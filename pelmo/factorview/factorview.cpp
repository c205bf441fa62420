// factorview's run flow over the library's table reader, file question, plot library and the
// window services; the command interpreter's "type", "del /q" and "copy" are done in-process.
#include "factorview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "component_count.hpp"    // for decompose_curves, orient_first_vector, count_components
#include "factorview_files.hpp"   // for log_lines, vector_file_lines, value_file_lines
#include "num/sorting.hpp"        // for minmax
#include "plot/plot.hpp"          // for opengr, reglim, axes, attrib, curve, wrtext, mkplot
#include "sys/command_line.hpp"   // for s_getcl, r02twkv1_unix
#include "sys/data_rows.hpp"      // for refused_data_row
#include "sys/dialogue.hpp"       // for askinum
#include "sys/directory.hpp"      // for delete_files
#include "sys/failure.hpp"        // for Failure
#include "sys/file_identity.hpp"  // for input_replaced_by, input_replaced_text
#include "sys/file_question.hpp"  // for i05efnd, i05rra5
#include "sys/fixed_text.hpp"     // for trimmed_text
#include "sys/format.hpp"         // for format_text, list_directed_text
#include "sys/keyword_match.hpp"  // for abbreviation_matches
#include "sys/line_input.hpp"     // for note_refused_answer
#include "sys/program_frame.hpp"  // for run_program
#include "sys/run_scratch.hpp"    // for run_scratch_file
#include "sys/strings.hpp"        // for case_converted
#include "sys/sysinf.hpp"         // for fill_sysinf_dos
#include "sys/units.hpp"          // for open_unit, read_line, write_line, write_result_lines
#include "sys/wall_wait.hpp"      // for z02wait
#include "sys/window_frame.hpp"   // for frame_request, frame_geometry

namespace pelmo::factorview {

namespace {

constexpr int screen = console_output_unit;
constexpr int data_unit = 10;
constexpr int log_read_unit = 3;
// The table of the data file: points by columns (the abscissa and at most 49 curves).
constexpr int row_capacity = 1001;
constexpr int column_capacity = 50;
constexpr std::size_t name_field = 256;
// Lines of the log copied into the text window are cut here.
constexpr std::size_t window_log_width = 72;
// Text grid of the graphics window (the plot library's, 80 by 25).
constexpr int graphics_columns = 80;
constexpr int graphics_rows = 25;

constexpr const char* file_question = "Enter input file name";
constexpr const char* points_question = "Enter # of points to be read (0: all)";
constexpr const char* columns_question = "Enter # of columns to be read (0: all)";
constexpr const char* input_open_error = " Input file open error: ";
constexpr const char* continue_text = "Press to continue";
constexpr const char* plotter_arguments = " _U_.dat /A /WX=10 /WY=5 /WW=40 /WH=40";

// Colours of the curves by j mod 10 (0 read as 10) and markers by j mod 4 (0 read as 4).
constexpr int curve_colours[10] = {9, 12, 13, 2, 0, 1, 6, 11, 3, 8};
constexpr const char* curve_markers[4] = {"c", "d", "r", "s"};

std::string trimmed(std::string_view text) { return std::string(trimmed_text(text)); }

// The frame at the top left (95 % from a width of 900 on) and the command window in its right
// part: from column C/2 - 15, C/2 + 15 columns wide, all R rows.
void open_command_window() {
  WindowServices* services = window_services();
  if (!services) return;
  const PixelSize request = frame_request(services->largest_frame_size());
  services->set_frame_geometry(0, 0, request.width, request.height);
  const FrameGeometry frame = frame_geometry(services->frame_size());
  services->open_text_window(screen, "Command Window", frame.columns / 2 - 15, 0,
                             frame.columns / 2 + 15, frame.rows);
}

struct Options {
  std::string data_name;
  bool interactive = true;
  bool keep = false;
};

// The command line: the first positional word names the data file (its case kept, as the
// file system needs it); of the first four switches "K" keeps the files, "I", "D" and "P" do
// nothing and others are ignored.
Options read_command_line() {
  Options options;
  const std::string line = s_getcl();
  if (trimmed(line).empty()) return options;
  constexpr int most_words = 32;
  std::vector<std::string> keys(most_words, std::string(longest_joined_line, ' ')), values = keys,
                                                                                    words = keys;
  int key_count = 0, word_count = 0, status = 0;
  r02twkv1_unix(line, " ,", "''\"\"", "=*", "/-", keys, values, key_count, words, word_count,
                status);
  static const std::vector<std::string> switches{"I", "D", "P", "K"};
  for (int i = 0; i < std::min(key_count, 4); ++i) {
    const std::string word = case_converted(trimmed(keys[i]), case_upper).substr(1);
    const std::vector<int> matches = abbreviation_matches(word, switches);
    if (matches.size() == 1 && matches.front() == 3) options.keep = true;
  }
  if (word_count > 0) {
    options.data_name = trimmed(words[0]);
    options.interactive = false;
  }
  return options;
}

// The data table as read: the points, columns read and the values column by column.
struct DataTable {
  int rows = 0;
  int columns = 0;
  std::vector<double> values = std::vector<double>(row_capacity * column_capacity, 0.0);
  std::span<const double> column(int k) const {
    return std::span<const double>(values).subspan(static_cast<std::size_t>(k) * row_capacity,
                                                   rows);
  }
};

std::string ask_data_name() {
  int status = -1;
  std::string spec;
  while (status < 0) {
    spec.assign("*.dat");
    spec.resize(name_field, ' ');
    i05efnd(file_question, spec, "", 45, status);
  }
  return trimmed(spec);
}

// The refusal of a data file that one of the run's own files would replace (and the clean-up
// delete); empty when it is none of them.
std::string own_file_refusal(const std::string& data_name) {
  const std::string own_files[] = {log_file, vectors_file, values_file};
  for (const std::string& own : own_files) {
    if (!input_replaced_by(own, std::span(&data_name, 1)).empty())
      return input_replaced_text(own, data_name);
  }
  return {};
}

// Opens the data file; one that cannot be opened, or that the run's own files would replace,
// is asked for again in an interactive run and ends a batch run.
void open_data_file(Options& options) {
  for (;;) {
    if (options.interactive) options.data_name = ask_data_name();
    std::string message = own_file_refusal(options.data_name);
    if (message.empty()) {
      if (open_unit(data_unit, options.data_name,
                    OpenSpec{.status = FileStatus::existing, .read_only = true}) == io_success)
        return;
      message = input_open_error + ("\"" + options.data_name + "\"");
    }
    if (!options.interactive) throw Failure(message);
    write_line(screen, message);
    note_refused_answer(message);
    // The file question keeps its default at the end of the input: the same refusal would
    // come back for ever.
    if (console_in().eof()) throw InputEnded();
  }
}

// The refusal of a data file with a data row holding a NaN, an infinity or a value beyond
// 1e150 (the one rule of the table reader, which refuses the file there), naming the file, the
// line and the value; empty when there is none.
std::string non_finite_refusal(const std::string& data_name) {
  if (open_unit(data_unit, data_name,
                OpenSpec{.status = FileStatus::existing, .read_only = true}) != io_success)
    return {};
  std::string line, refusal;
  for (int number = 1; refusal.empty() && read_line(data_unit, line) == io_success; ++number) {
    refusal = detail::refused_data_row(line, static_cast<std::size_t>(number), data_name,
                                       column_capacity + 1, detail::curve_line_length);
  }
  close_unit(data_unit);
  return refusal;
}

// Reads the data file; a table the reader cannot read sends the run back to the questions.
DataTable read_data(Options& options) {
  for (;;) {
    int rows = 0, columns = 0;
    if (options.interactive) {
      write_line(screen, "");
      for (const std::string& line : banner_lines()) write_line(screen, line);
    }
    open_data_file(options);
    if (options.interactive) {
      askinum(points_question, rows);
      askinum(columns_question, columns);
    }
    DataTable table;
    const RealTable view{table.values, row_capacity, column_capacity};
    std::string header;
    int status = 0;
    i05rra5("READ 2D", data_unit, view, rows, columns, header, status);
    close_unit(data_unit);
    if (status == rra_io_error) {
      // A row with a number not to compute with, named by the reader: a batch run ends there.
      if (const std::string refusal = non_finite_refusal(options.data_name); !refusal.empty()) {
        if (!options.interactive) throw Failure(refusal);
        note_refused_answer(refusal);
      }
      options.interactive = true;
      continue;
    }
    // Counts beyond the table (more than 1001 points or 50 columns) are refused with the
    // reader's message; going on would decompose an empty table.
    if (status == rra_over_capacity) throw Failure("");
    // A file without a block of numbers (empty, or bytes that are no text) is named: going on
    // would decompose an empty table.
    if (status != 0 || rows < 1) {
      const std::string refusal = " No table of numbers read from the file " +
                                  printable_text(options.data_name);
      if (!options.interactive) throw Failure(refusal);
      say(refusal);
      note_refused_answer(refusal);
      continue;
    }
    table.rows = rows;
    table.columns = columns;
    return table;
  }
}

// Shows a file on standard output, as the command interpreter's "type" did.
void type_file(const std::string& path) {
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         if (open_unit(log_read_unit, path,
                       OpenSpec{.status = FileStatus::existing, .read_only = true}) != io_success)
           return lines;
         std::string line;
         while (read_line(log_read_unit, line) == io_success) lines.push_back(line);
         close_unit(log_read_unit);
         return lines;
       }())
    std::cout << line << '\n';
  std::cout.flush();
}

// The curve plotter's command as the program composes it; it is not run, since the program
// draws the vectors itself.
std::string plotter_command() {
  const char* installed = "c:\\pelmo\\curveplot.exe";
  const std::string path = std::filesystem::exists(installed) ? installed : "curveplot.exe";
  return "start " + path + plotter_arguments + " /XT=" + "Point_No" + " /YT=" + "I_relative";
}

// The log read back into the text window, each line cut at 72 characters.
void copy_log_to_window(const std::string& log_path) {
  if (open_unit(log_read_unit, log_path,
                OpenSpec{.status = FileStatus::existing, .read_only = true}) != io_success)
    return;
  std::string line;
  while (read_line(log_read_unit, line) == io_success)
    write_line(screen, line.substr(0, std::min(line.size(), window_log_width)));
  close_unit(log_read_unit);
}

// Both limits of a direction apart: equal ones are moved a tenth of their size (plus 1e-15).
void widen_if_equal(double& low, double& high) {
  if (low != high) return;
  low -= (std::abs(low) + 1e-15) / 10;
  high += (std::abs(high) + 1e-15) / 10;
}

std::string centred_text_column(const std::string& text, int& column) {
  column = std::max(1, (graphics_columns - static_cast<int>(text.size())) / 2 + 1);
  return text;
}

void draw_vectors(std::span<const double> abscissa, const Decomposition& decomposition,
                  const std::vector<std::string>& messages) {
  const int m = decomposition.rows, n = decomposition.columns;
  std::vector<std::vector<double>> stacked(n, std::vector<double>(m));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i)
      stacked[j][i] = decomposition.left_vector(j)[i] + stacking_offset(j, n);
  double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
  if (m > 0) minmax(abscissa, xmin, xmax);
  for (int j = 0; j < n && m > 0; ++j) {
    double low = 0.0, high = 0.0;
    minmax(stacked[j], low, high);
    ymin = j == 0 ? low : std::min(ymin, low);
    ymax = j == 0 ? high : std::max(ymax, high);
  }
  widen_if_equal(xmin, xmax);
  widen_if_equal(ymin, ymax);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, xmin, xmax, ymin, ymax);
  axes("S", 0.0, ymin, 0, " log I", 0.0, xmin, 0);
  for (int row = 0; row < 2; ++row) {
    int column = 1;
    wrtext(centred_text_column(messages[row], column), row + 1, column, 0);
  }
  std::string type(2, ' ');
  gratyp(type);
  for (int j = 1; j <= n; ++j) {
    const int colour = curve_colours[(j - 1) % 10];
    if (type == "QW") {
      std::string legend(1, '(');
      legend.append(format_text("(I0)", {j})).append(") ");
      wrtext(legend, j + 4, 65, colour);
    }
    attrib(-1, colour);
    curve(m, abscissa, stacked[j - 1], curve_markers[(j - 1) % 4], 1);
  }
  int column = 1;
  const std::string directory = std::filesystem::current_path().string();
  wrtext(centred_text_column(directory, column), graphics_rows - 2, column, 0);
  wrtext("PLOT", 2, 75, 2);
  mkplot();
  mkplot();
}

void remove_temporary_files() {
  z02wait(0.5);
  const std::string files[] = {vectors_file, values_file, log_file};
  delete_files(files);
}

// The closing prompt: it waits for a line only in an interactive run; a batch run and end of
// input go on at once.
void closing_prompt(bool interactive) {
  if (WindowServices* services = window_services()) services->activate_window(screen);
  write_line(screen, list_directed_text({continue_text}));
  write_line(screen, " ");
  console_out().flush();
  if (!interactive) return;
  std::string line;
  std::getline(console_in(), line);
}

// Writes one of the run's files under its name for the user and as the run's own copy in its
// scratch folder, which is the one the run reads back (another run in the folder may replace
// the first).
std::string write_own_and_user_copy(const char* name, const std::vector<std::string>& lines) {
  const std::string own_copy = run_scratch_file(name);
  write_result_lines(own_copy, lines);
  write_result_lines(name, lines);
  return own_copy;
}

void run() {
  fill_sysinf_dos();
  open_command_window();
  Options options = read_command_line();
  const DataTable table = read_data(options);
  const int curves = std::max(table.columns - 1, 0);
  std::vector<double> matrix;
  for (int k = 1; k <= curves; ++k) {
    const auto column = table.column(k);
    matrix.insert(matrix.end(), column.begin(), column.end());
  }
  Decomposition decomposition = decompose_curves(matrix, table.rows, curves);
  orient_first_vector(decomposition);
  const ComponentVerdict verdict = count_components(matrix, table.rows, curves, decomposition);
  const std::string own_log = write_own_and_user_copy(
      log_file, log_lines(verdict.tests, verdict.count, verdict.even_noise));
  type_file(own_log);
  const auto abscissa = table.column(0);
  write_result_lines(vectors_file, vector_file_lines(options.data_name, abscissa, decomposition));
  [[maybe_unused]] const std::string plotter = plotter_command();
  write_result_lines(values_file, value_file_lines(options.data_name, decomposition));
  copy_log_to_window(own_log);
  draw_vectors(abscissa, decomposition, result_message_lines(verdict.count));
  if (!options.keep) remove_temporary_files();
  closing_prompt(options.interactive);
}

}  // namespace

int run_factorview() { return run_program(help_word, run); }

}  // namespace pelmo::factorview
