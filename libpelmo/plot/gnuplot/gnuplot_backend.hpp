// The gnuplot back end of the plotting interface: one plot is a screen command file, a printer
// command file, a plot command file and one data file per curve in the run's scratch folder;
// finishing the plot runs gnuplot there on the two command files (started directly, no shell),
// reads the pictures it writes (the screen terminal's file and "gnu-capture", and the picture a
// LaTeX terminal writes beside its text) through named pipes of that folder as they come, makes
// them results of the working directory through the output service when all are whole, and
// deletes exactly the files this plot wrote. A gnuplot that fails stops the run.
#pragma once

#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/gnuplot/terminals.hpp"  // for GnuplotSettings, ScreenTerminal
#include "plot/plot.hpp"               // for PlotState

namespace pelmo {

// The message lines of the back end (each written as one free-format line).
inline constexpr std::string_view opengr_file_error =
    "OPENGR --E-: Error opening GNUPLOT command file";
inline constexpr std::string_view curve_data_file_error =
    "CURVE  --E-: Error opening GNUPLOT data file ";
inline constexpr std::string_view curve_command_file_error =
    "CURVE  --E-: Error opening GNUPLOT command file";
inline constexpr std::string_view curer_data_file_error =
    "CURER  --E-: Error opening GNUPLOT data file ";
inline constexpr std::string_view curer_command_file_error =
    "CURER  --E-: Error opening GNUPLOT command file";
inline constexpr std::string_view curve_count_error =
    "CURVE  --E-: More than 999 curves in one plot";
inline constexpr std::string_view curer_count_error =
    "CURER  --E-: More than 999 curves in one plot";
inline constexpr std::string_view gnuplot_run_error = "ERROR running Gnuplot";
// Why the output of a LaTeX terminal (epslatex, cairolatex) cannot be written under a name
// that does not end in ".tex": the picture beside it takes the name with that ending replaced.
inline constexpr std::string_view latex_name_refusal =
    " writes a LaTeX file and its picture beside it, and takes a name that ends in .tex";
// Said after a plot that gnuplot wrote to a PNG file for want of a window terminal; the file's
// full path follows.
inline constexpr std::string_view no_window_terminal_note =
    "OPENGR --W-: gnuplot has no window terminal; the plot is the PNG file ";

// One gnuplot plot from opengr to endgr. Calls without an open plot, and calls after opengr
// could not create its command files, write nothing.
class GnuplotPlot {
 public:
  // Opens a plot: chooses the terminals, resets the curve counter and writes the opening lines
  // of both command files; stamp is the 24-character date-and-time stamp.
  void open(std::string_view size_word, std::string_view position_word,
            const GnuplotSettings& settings, std::string_view stamp, PlotState& state);
  // The lines of reglim, to both command files.
  void set_limits(double x_origin, double y_origin, double x_length, double y_length, int mode,
                  double x_min, double x_max, double y_min, double y_max);
  // The lines of axes, to both command files.
  void set_axes(std::string_view x_title, int x_mode, std::string_view y_title, int y_mode);
  // The line of gtitle, to both command files.
  void add_title(std::string_view text, int mode);
  // The line of wrtext, to both command files.
  void add_text(std::string_view text, int row, int column);
  // One curve: counts it, writes its data file and its clause of the plot command.
  void add_curve(PlotState& state, std::span<const double> x, std::span<const double> y,
                 std::string_view symbol, int mode);
  // One curve with error bars: as add_curve with a third data column.
  void add_error_curve(PlotState& state, std::span<const double> x, std::span<const double> y,
                       std::span<const double> e, int mode);
  // Ends the plot command and the two command files and closes all files (first half of endgr).
  void close_files();
  // Runs gnuplot on the command files when there is a plot to show and the settings allow it,
  // makes its pictures results, then deletes the files of this plot (second half of endgr).
  // A gnuplot that fails (" ERROR running Gnuplot"), a picture that it did not write whole
  // (see picture_ends.hpp) and one that cannot be written whole leave every earlier picture as
  // it was and stop the run (a Failure naming the picture and the reason) once the plot's files
  // are gone; so do a LaTeX terminal's output whose name does not end in ".tex" and a file of
  // the plot that could not be written whole (gnuplot is then not started).
  void show_and_remove();
  // The names of the files this plot has created in the run's scratch folder, in the order of
  // creation.
  const std::vector<std::string>& written_files() const { return written_files_; }
  // True between a successful open and close_files.
  bool is_open() const { return usable_; }

 private:
  // Writes lines to the screen and then to the printer command file.
  void write_both(const std::vector<std::string>& lines);
  // Closes a file of this plot; the first one that did not reach its file whole gives the
  // message of the stop at endgr.
  void close_plot_file(std::ofstream& file, std::string_view name);
  // Creates a file of this plot and records its name; false when it cannot be created.
  bool create(std::ofstream& file, std::string_view name);
  // Counts a curve and writes its data file: the curve number, or 0 when the curve is skipped
  // (the counter keeps its new value); the messages name the routine.
  int write_data_file(PlotState& state, const std::vector<std::string>& lines,
                      std::string_view data_error, std::string_view count_error);
  // A picture of the plot: its terminal, its name in the scratch folder (a named pipe there,
  // or a file for a terminal that goes back in its file), the result it becomes and its bytes.
  struct Picture {
    std::string terminal;
    std::string scratch;
    std::string result;
    bool piped = true;
    std::string bytes;
  };
  // The pictures of the plot: the screen terminal's file, when it writes one, and the capture,
  // each with the picture a LaTeX terminal writes beside it.
  std::vector<Picture> pictures() const;
  // The fatal message for an output of a LaTeX terminal whose name does not end in ".tex";
  // "" when there is none.
  std::string latex_name_message() const;
  // Runs gnuplot, with the pictures read as it writes them; the fatal message of a failed run
  // or of a picture that is not whole, or "" once every picture has become a result.
  std::string draw_pictures();
  // Deletes the files of this plot.
  void remove_files();
  // Appends clauses to the plot command, creating its file at the first clause.
  void append_clauses(const std::vector<std::string>& clauses, std::string_view command_error);

  std::ofstream screen_;
  std::ofstream printer_;
  std::ofstream plot_;
  bool usable_ = false;         // both command files were created
  bool ready_to_show_ = false;  // closed with a plot command to load
  GnuplotSettings settings_;
  ScreenTerminal screen_terminal_;
  std::string printer_terminal_;
  std::vector<std::string> written_files_;
  std::string unwritten_;  // the stop for a file of this plot that was not written whole
};

// The plot of the process.
GnuplotPlot& gnuplot_plot();

// Runs gnuplot (UNIX: "gnuplot plgnucmd.tmp plgnupri.tmp") or wgnuplot (otherwise, with the
// arguments "plgnucmd.tmp plgnupri.tmp -") directly, without a shell, in the run's scratch
// folder that holds those files, reading the named pipes of that folder under the names given
// into their bytes as gnuplot writes them (run_program_into_pipes); its exit status, after the
// reason on the console when it failed ("S_RUNQQ --E- " and why it could not start, or its
// status).
int run_gnuplot(GnuplotVariant variant, const std::vector<std::string>& pipe_names,
                std::vector<std::string>& pipe_bytes);

}  // namespace pelmo
