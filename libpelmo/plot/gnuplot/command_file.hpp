// The lines of the gnuplot back end's files: the screen and printer command files, the plot
// command file "plgnuplo.tmp" and the data files "plgnuNNN.tmp". Every line is built here, in
// gnuplot 5 syntax, and every text from a program or a data file is escaped on its way into a
// double-quoted gnuplot string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/gnuplot/terminals.hpp"  // for GnuplotVariant, ScreenTerminal

namespace pelmo {

// The fixed file names of a plot (all begin with "plgnu"), and the printer capture file.
inline constexpr std::string_view screen_command_file = "plgnucmd.tmp";
inline constexpr std::string_view printer_command_file = "plgnupri.tmp";
inline constexpr std::string_view plot_command_file = "plgnuplo.tmp";
inline constexpr std::string_view printer_capture_file = "gnu-capture";

// The text as a gnuplot double-quoted string: backslash, double quote and backquote (gnuplot
// runs a shell command between backquotes, even inside double quotes) get a backslash, control
// characters become blanks, so that no text can end the string or start a command.
std::string gnuplot_quoted(std::string_view text);

// The curve number with three digits ("001").
std::string curve_number_text(int curve_number);
// The data file of a curve: "plgnu" + three digits + ".tmp".
std::string data_file_name(int curve_number);

// The opening lines of the screen command file: reset, the terminal (10 characters, a longer
// name whole), its output file when it writes one, the common settings, the stamp label and,
// outside UNIX, the label "Close window to continue".
std::vector<std::string> screen_opening_lines(const ScreenTerminal& terminal,
                                              GnuplotVariant variant, std::string_view stamp);
// The opening lines of the printer command file: reset, the terminal (20 characters), the output
// "gnu-capture", the common settings and the stamp label.
std::vector<std::string> printer_opening_lines(std::string_view printer_terminal,
                                               std::string_view stamp);

// The ranges, size and border lines of reglim. The lower x limit is padded by 1e-6 of |xmax|,
// the y limits each by 1e-6 of their own magnitude.
std::vector<std::string> limit_lines(double x_origin, double y_origin, double x_length,
                                     double y_length, int mode, double x_min, double x_max,
                                     double y_min, double y_max);
// The axis titles (each cut to 20 characters, then trimmed) and the grid line of axes.
std::vector<std::string> axes_lines(std::string_view x_title, int x_mode, std::string_view y_title,
                                    int y_mode);
// The title (mode > 0) or bottom label (mode <= 0) line of gtitle; at most 256 characters.
std::string title_line(std::string_view text, int mode);
// The label line of wrtext at x = 0.0125·column, y = 0.99 − 0.037·row (screen fractions).
std::string text_label_line(std::string_view text, int row, int column);

// The 11-character style of a curve: "lines", "linespoints", "dots" or "points".
std::string curve_style(std::string_view symbol, int mode);
// The clause of a curve in the plot command, ending in the continuation backslash.
std::string curve_clause(bool first_clause, int curve_number, std::string_view style);
// The clauses of an error-bar curve: the error bars, and for mode 0 a line through the points.
std::vector<std::string> error_curve_clauses(bool first_clause, int curve_number, int mode);

// One data line: the values in free format (17 significant digits).
std::string data_line(double x, double y);
std::string data_line(double x, double y, double e);

// The closing lines of the screen command file: the load line and, in the UNIX variant when
// the plot shows on the screen, the pause for Enter.
std::vector<std::string> screen_closing_lines(GnuplotVariant variant, bool waits_for_enter);
// The closing line of the printer command file.
std::vector<std::string> printer_closing_lines();

}  // namespace pelmo
