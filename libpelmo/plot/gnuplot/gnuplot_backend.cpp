// The gnuplot back end's plot: its files from opengr to endgr, the run of gnuplot and the
// deletion of exactly the files the plot created. The plot files are private to the back end
// and to the run: they stand in the run's scratch folder, where gnuplot runs and writes its
// pictures, and are written through streams of their own, so they take no unit number a
// program uses. The pictures become results under the names a user reads once gnuplot ends.
#include "plot/gnuplot/gnuplot_backend.hpp"

#include <filesystem>

#include "plot/gnuplot/command_file.hpp"  // for the lines and file names
#include "plot/gnuplot/picture_ends.hpp"  // for cut_picture_file_reason
#include "sys/failure.hpp"                // for Failure
#include "sys/directory.hpp"              // for delete_files
#include "sys/format.hpp"                 // for write_list_directed
#include "sys/run_scratch.hpp"            // for run_scratch_file, publish_scratch_file
#include "sys/shell.hpp"                  // for s_runqq_in_folder
#include "sys/units.hpp"                  // for console_output_unit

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
    plot_.close();
  }
  // Without a clause there is nothing to load: the command files end without the load line
  // and gnuplot is not started.
  ready_to_show_ = usable_ && has_plot_command;
  if (screen_.is_open()) {
    if (ready_to_show_) {
      write_lines(screen_,
                  screen_closing_lines(settings_.variant, screen_terminal_.output_file.empty()));
    }
    screen_.close();
  }
  if (printer_.is_open()) {
    if (ready_to_show_) write_lines(printer_, printer_closing_lines());
    printer_.close();
  }
  usable_ = false;
}

void GnuplotPlot::show_and_remove() {
  std::string cut_picture;  // the stop for a picture that gnuplot did not write whole
  if (ready_to_show_ && settings_.run_gnuplot) {
    const int status = run_gnuplot(settings_.variant);
    // A failed run's pictures may be cut short, and so may a run's that ended well but met a
    // full disk or a file-size limit: only whole pictures replace the user's, and a cut one
    // keeps them all as they were and stops the run once the plot's files are gone.
    if (status == 0) cut_picture = cut_picture_message();
    take_pictures(status == 0 && cut_picture.empty());
    if (status != 0) {
      report(gnuplot_run_error);
    } else if (cut_picture.empty() && screen_terminal_.instead_of_window) {
      std::error_code error;
      const std::filesystem::path picture =
          std::filesystem::absolute(screen_terminal_.output_file, error);
      report(std::string(no_window_terminal_note) + picture.string());
    }
  }
  ready_to_show_ = false;
  delete_files(scratch_paths(written_files_));
  written_files_.clear();
  if (!cut_picture.empty()) throw Failure(cut_picture);
}

std::vector<GnuplotPlot::Picture> GnuplotPlot::pictures() const {
  std::vector<Picture> pictures;
  if (!screen_terminal_.output_file.empty()) {
    pictures.push_back({screen_terminal_.name,
                        run_scratch_file(scratch_picture_name(screen_terminal_.output_file)),
                        screen_terminal_.output_file});
  }
  pictures.push_back({printer_terminal_, run_scratch_file(printer_capture_file),
                      std::string(printer_capture_file)});
  return pictures;
}

std::string GnuplotPlot::cut_picture_message() const {
  for (const Picture& picture : pictures()) {
    std::error_code error;
    // A picture gnuplot did not write at all gives no result, as before.
    if (!std::filesystem::exists(picture.scratch, error)) continue;
    const std::string reason = cut_picture_file_reason(picture.terminal, picture.scratch);
    if (!reason.empty()) return cannot_write_caption + picture.result + ": " + reason;
  }
  return {};
}

void GnuplotPlot::take_pictures(bool publish) {
  for (const Picture& picture : pictures()) {
    if (publish) {
      publish_scratch_file(picture.scratch, picture.result);
    } else {
      delete_files(std::vector<std::string>{picture.scratch});
    }
  }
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

int run_gnuplot(GnuplotVariant variant) {
  const std::string folder = run_scratch_folder();
  if (variant == GnuplotVariant::unix_like)
    return s_runqq_in_folder(folder, "gnuplot", "plgnucmd.tmp plgnupri.tmp");
  return s_runqq_in_folder(folder, "wgnuplot", "plgnucmd.tmp plgnupri.tmp -");
}

}  // namespace pelmo
