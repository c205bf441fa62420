// The gnuplot back end's plot: its files from opengr to endgr, the run of gnuplot and the
// deletion of exactly the files the plot created. The plot files are private to the back end
// and to the run: they stand in the run's scratch folder, where gnuplot runs, and are written
// through streams of their own, so they take no unit number a program uses. gnuplot writes
// its pictures into named pipes of that folder, which the back end reads as gnuplot writes:
// no full disk or file-size limit can cut a picture on its way without gnuplot's knowing, and
// the pictures become results under the names a user reads, through the output service, once
// gnuplot has ended well.
#include "plot/gnuplot/gnuplot_backend.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plot/gnuplot/command_file.hpp"  // for the lines and file names
#include "plot/gnuplot/picture_ends.hpp"  // for cut_picture_reason
#include "sys/directory.hpp"              // for delete_files
#include "sys/failure.hpp"                // for Failure
#include "sys/format.hpp"                 // for write_list_directed
#include "sys/messages.hpp"               // for i05mes, status_code_text
#include "sys/result_text.hpp"            // for write_result_set
#include "sys/run_scratch.hpp"            // for run_scratch_file, run_scratch_folder
#include "sys/shell.hpp"                  // for run_program_into_pipes
#include "sys/units.hpp"                  // for console_output_unit, cannot_write_caption

namespace pelmo {

namespace {

// One message line on the console, in free format (a blank, then the text as it is).
void report(std::string_view message) { write_list_directed(console_output_unit, {message}); }

void write_lines(std::ofstream& file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) file << line << '\n';
}

// The paths of the files of a plot in the run's scratch folder.
std::vector<std::string> scratch_paths(const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(run_scratch_file(name));
  return paths;
}

// The name with its extension (from its last dot, when the dot follows the last separator)
// replaced by another.
std::string with_extension(const std::string& name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  const std::size_t separator = name.find_last_of("/\\");
  const bool has_extension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (has_extension ? name.substr(0, dot) : name) + std::string(extension);
}

// True when the name of a LaTeX terminal's output file ends in ".tex" after a name of its own.
bool is_latex_name(const std::string& name) {
  const std::string file = std::filesystem::path(name).filename().string();
  return file.size() > 4 && file.ends_with(".tex");
}

// The bytes of a file gnuplot wrote in the scratch folder (none when it cannot be read); false
// when there is no such file.
bool read_scratch_picture(const std::string& name, std::string& bytes) {
  std::ifstream file(run_scratch_file(name), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) bytes.clear();
  return true;
}

// The name in the scratch folder under which gnuplot writes the picture of a screen terminal:
// the file-name part of the name the user reads, unless a file of the plot has that name.
std::string scratch_picture_name(const std::string& output_file) {
  std::string name = std::filesystem::path(output_file).filename().string();
  if (name.empty() || name == "." || name == ".." || name == printer_capture_file ||
      name.rfind("plgnu", 0) == 0)
    name = "screen-" + name;
  return name;
}

}  // namespace

void GnuplotPlot::open(std::string_view size_word, std::string_view position_word,
                       const GnuplotSettings& settings, std::string_view stamp, PlotState& state) {
  // A plot left open by a missing endgr is dropped, files and all.
  if (usable_ || !written_files_.empty()) {
    close_files();
    delete_files(scratch_paths(written_files_));
  }
  written_files_.clear();
  ready_to_show_ = false;
  unwritten_.clear();
  settings_ = settings;
  screen_terminal_ = choose_screen_terminal(size_word, settings);
  printer_terminal_ = choose_printer_terminal(position_word);
  state.curve_count = 0;

  if (!create(screen_, screen_command_file)) {
    report(opengr_file_error);
    return;
  }
  // gnuplot writes a picture into the scratch folder; it becomes the user's file at the end.
  ScreenTerminal in_scratch = screen_terminal_;
  if (!in_scratch.output_file.empty())
    in_scratch.output_file = scratch_picture_name(in_scratch.output_file);
  write_lines(screen_, screen_opening_lines(in_scratch, settings_.variant, stamp));
  if (!create(printer_, printer_command_file)) {
    report(opengr_file_error);
    return;
  }
  write_lines(printer_, printer_opening_lines(printer_terminal_, stamp));
  usable_ = true;
}

void GnuplotPlot::set_limits(double x_origin, double y_origin, double x_length, double y_length,
                             int mode, double x_min, double x_max, double y_min, double y_max) {
  write_both(limit_lines(x_origin, y_origin, x_length, y_length, mode, x_min, x_max, y_min, y_max));
}

void GnuplotPlot::set_axes(std::string_view x_title, int x_mode, std::string_view y_title,
                           int y_mode) {
  write_both(axes_lines(x_title, x_mode, y_title, y_mode));
}

void GnuplotPlot::add_title(std::string_view text, int mode) {
  write_both({title_line(text, mode)});
}

void GnuplotPlot::add_text(std::string_view text, int row, int column) {
  write_both({text_label_line(text, row, column)});
}

void GnuplotPlot::add_curve(PlotState& state, std::span<const double> x, std::span<const double> y,
                            std::string_view symbol, int mode) {
  if (!usable_) return;
  std::vector<std::string> lines;
  lines.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) lines.push_back(data_line(x[i], y[i]));
  const int number = write_data_file(state, lines, curve_data_file_error, curve_count_error);
  if (number == 0) return;
  const bool first = !plot_.is_open();
  append_clauses({curve_clause(first, number, curve_style(symbol, mode))},
                 curve_command_file_error);
}

void GnuplotPlot::add_error_curve(PlotState& state, std::span<const double> x,
                                  std::span<const double> y, std::span<const double> e, int mode) {
  if (!usable_) return;
  std::vector<std::string> lines;
  lines.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) lines.push_back(data_line(x[i], y[i], e[i]));
  const int number = write_data_file(state, lines, curer_data_file_error, curer_count_error);
  if (number == 0) return;
  const bool first = !plot_.is_open();
  append_clauses(error_curve_clauses(first, number, mode), curer_command_file_error);
}

void GnuplotPlot::close_files() {
  const bool has_plot_command = plot_.is_open();
  if (has_plot_command) {
    plot_ << '\n';  // ends the continued plot command
    close_plot_file(plot_, plot_command_file);
  }
  // Without a clause there is nothing to load: the command files end without the load line
  // and gnuplot is not started.
  ready_to_show_ = usable_ && has_plot_command;
  if (screen_.is_open()) {
    if (ready_to_show_) {
      write_lines(screen_,
                  screen_closing_lines(settings_.variant, screen_terminal_.output_file.empty()));
    }
    close_plot_file(screen_, screen_command_file);
  }
  if (printer_.is_open()) {
    if (ready_to_show_) write_lines(printer_, printer_closing_lines());
    close_plot_file(printer_, printer_command_file);
  }
  usable_ = false;
}

void GnuplotPlot::show_and_remove() {
  // A plot file cut short would show a part of the plot as if it were all of it.
  std::string stop = unwritten_;  // the message of the stop, once the plot's files are gone
  try {
    if (stop.empty() && ready_to_show_ && settings_.run_gnuplot) stop = draw_pictures();
  } catch (...) {
    remove_files();  // a result that could not be written stops the run from the service
    throw;
  }
  remove_files();
  if (!stop.empty()) throw Failure(stop);
}

std::string GnuplotPlot::draw_pictures() {
  if (std::string refusal = latex_name_message(); !refusal.empty()) return refusal;
  std::vector<Picture> drawn = pictures();
  std::vector<std::string> pipe_names;
  for (const Picture& picture : drawn)
    if (picture.piped) pipe_names.push_back(picture.scratch);
  std::vector<std::string> pipe_bytes;
  const int status = run_gnuplot(settings_.variant, pipe_names, pipe_bytes);
  // A failed run's pictures may be cut short or missing: none of them replaces the user's.
  if (status != 0) return " " + std::string(gnuplot_run_error);
  std::size_t next_pipe = 0;
  std::vector<ResultBytes> results;
  for (Picture& picture : drawn) {
    // A picture gnuplot did not open, or drew nothing into through its pipe (a run that ended
    // well draws every picture it opens), gives no result, as before; a file of its own that
    // stayed empty was cut.
    if (picture.piped) {
      picture.bytes = std::move(pipe_bytes[next_pipe++]);
      if (picture.bytes.empty()) continue;
    } else if (!read_scratch_picture(picture.scratch, picture.bytes)) {
      continue;
    }
    const std::string reason = cut_picture_reason(picture.terminal, picture.bytes);
    if (!reason.empty()) return cannot_write_caption + picture.result + ": " + reason;
    results.push_back({picture.result, picture.bytes});
  }
  // Every picture whole before any takes its name: a set cut short changes none of them.
  write_result_set(results);
  if (screen_terminal_.instead_of_window) {
    std::error_code error;
    const std::filesystem::path picture =
        std::filesystem::absolute(screen_terminal_.output_file, error);
    report(std::string(no_window_terminal_note) + picture.string());
  }
  return {};
}

void GnuplotPlot::remove_files() {
  ready_to_show_ = false;
  std::vector<std::string> names = written_files_;
  // A terminal that goes back in its file wrote it in the scratch folder.
  for (const Picture& picture : pictures())
    if (!picture.piped) names.push_back(picture.scratch);
  delete_files(scratch_paths(names));
  written_files_.clear();
}

std::vector<GnuplotPlot::Picture> GnuplotPlot::pictures() const {
  std::vector<Picture> pictures;
  const auto add = [&pictures](const std::string& terminal, const std::string& scratch,
                               const std::string& result) {
    pictures.push_back({terminal, scratch, result, !rewrites_its_output(terminal), {}});
    const std::string_view beside = latex_picture_extension(terminal);
    if (!beside.empty() && is_latex_name(result)) {
      pictures.push_back({terminal, with_extension(scratch, beside),
                          with_extension(result, beside), true, {}});
    }
  };
  if (!screen_terminal_.output_file.empty()) {
    add(screen_terminal_.name, scratch_picture_name(screen_terminal_.output_file),
        screen_terminal_.output_file);
  }
  add(printer_terminal_, std::string(printer_capture_file), std::string(printer_capture_file));
  return pictures;
}

std::string GnuplotPlot::latex_name_message() const {
  const auto refused = [](const std::string& terminal, const std::string& name) {
    return !latex_picture_extension(terminal).empty() && !is_latex_name(name);
  };
  if (!screen_terminal_.output_file.empty() &&
      refused(screen_terminal_.name, screen_terminal_.output_file)) {
    return cannot_write_caption + screen_terminal_.output_file + ": the terminal " +
           screen_terminal_.name + std::string(latex_name_refusal) + " (" +
           plot_terminal_variable + "=\"" + screen_terminal_.name + " plot.tex\")";
  }
  if (refused(printer_terminal_, std::string(printer_capture_file))) {
    return cannot_write_caption + std::string(printer_capture_file) + ": the printer terminal " +
           printer_terminal_ + std::string(latex_name_refusal);
  }
  return {};
}

void GnuplotPlot::close_plot_file(std::ofstream& file, std::string_view name) {
  errno = 0;
  file.close();
  if (!file.fail() || !unwritten_.empty()) return;
  const int error = errno;
  unwritten_ = cannot_write_caption + run_scratch_file(name) + ": " +
               (error != 0 ? std::strerror(error) : "write error");
}

void GnuplotPlot::write_both(const std::vector<std::string>& lines) {
  if (!usable_) return;
  write_lines(screen_, lines);
  write_lines(printer_, lines);
}

bool GnuplotPlot::create(std::ofstream& file, std::string_view name) {
  file.open(run_scratch_file(name), std::ios::out | std::ios::trunc);
  if (!file.is_open()) return false;
  written_files_.emplace_back(name);
  return true;
}

int GnuplotPlot::write_data_file(PlotState& state, const std::vector<std::string>& lines,
                                 std::string_view data_error, std::string_view count_error) {
  const int number = ++state.curve_count;
  // Three digits number the files; a thousandth curve would have no name of its own.
  if (number > most_curves_per_plot) {
    report(count_error);
    return 0;
  }
  std::ofstream data;
  if (!create(data, data_file_name(number))) {
    report(data_error);
    return 0;
  }
  write_lines(data, lines);
  close_plot_file(data, data_file_name(number));
  return number;
}

void GnuplotPlot::append_clauses(const std::vector<std::string>& clauses,
                                 std::string_view command_error) {
  if (!plot_.is_open() && !create(plot_, plot_command_file)) {
    report(command_error);
    return;
  }
  write_lines(plot_, clauses);
}

GnuplotPlot& gnuplot_plot() {
  static GnuplotPlot plot;
  return plot;
}

int run_gnuplot(GnuplotVariant variant, const std::vector<std::string>& pipe_names,
                std::vector<std::string>& pipe_bytes) {
  std::vector<std::string> argv = {"gnuplot", std::string(screen_command_file),
                                   std::string(printer_command_file)};
  if (variant != GnuplotVariant::unix_like) argv = {"wgnuplot", argv[1], argv[2], "-"};
  std::string error_text;
  const int status =
      run_program_into_pipes(argv, run_scratch_folder(), pipe_names, pipe_bytes, error_text);
  // The reason, as the run of a program always gave it: why it could not start, or its status.
  if (status != 0)
    i05mes("S_RUNQQ --E- " + (error_text.empty() ? status_code_text(status) : error_text));
  return status;
}

}  // namespace pelmo
