// The lines of the gnuplot back end's command, plot and data files. The commands are gnuplot 5
// forms ("unset key", "unset timestamp", a label offset written with "offset"); the number
// fields are the suite's edit descriptors (E14.7 ranges, F8.5 sizes, E10.3 label positions).
#include "plot/gnuplot/command_file.hpp"

#include <algorithm>
#include <cmath>

#include "sys/fixed_text.hpp"  // for trimmed_text, padded_text
#include "sys/format.hpp"      // for format_text, list_directed_text

namespace pelmo {

namespace {

// The settings both command files share, after the terminal lines. Texts are shown as typed:
// without enhanced text a "_" in a file name or title is no subscript.
const std::vector<std::string_view> common_settings = {
    "unset xzeroaxis", "unset yzeroaxis",    "unset timestamp", "set zero 1e-20",
    "set zero 1e-20",  "set pointsize 0.75", "set bar small",   "set termoption noenhanced"};

// The stamp label at the top left of the plot (one blank in front of the stamp).
std::string stamp_label(std::string_view stamp) {
  std::string line = "set label 1 ";
  std::string text(1, ' ');
  text += stamp;
  line += gnuplot_quoted(text);
  line += " at screen 0.01,0.98 left";
  return line;
}

// The text without blanks at either end, cut to at most `length` characters and trimmed again.
std::string_view trimmed_and_cut(std::string_view text, std::size_t length) {
  const std::string_view trimmed = trimmed_text(text);
  return significant_part(trimmed.substr(0, std::min(trimmed.size(), length)));
}

// An axis title: cut to 20 characters first, trimmed afterwards.
std::string_view cut_then_trimmed(std::string_view title) {
  constexpr std::size_t title_length = 20;
  return trimmed_text(title.substr(0, std::min(title.size(), title_length)));
}

// Relative padding of the plot ranges, so that points on the limits stay inside the frame.
constexpr double range_padding = 1e-6;

}  // namespace

std::string gnuplot_quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '`') {
      quoted.push_back('\\');
      quoted.push_back(c);
    } else if (code < 0x20 || code == 0x7f) {
      quoted.push_back(' ');
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('"');
  return quoted;
}

std::string curve_number_text(int curve_number) { return format_text("(I3.3)", {curve_number}); }

std::string data_file_name(int curve_number) {
  return format_text("('plgnu',I3.3,'.tmp')", {curve_number});
}

std::vector<std::string> screen_opening_lines(const ScreenTerminal& terminal,
                                              GnuplotVariant variant, std::string_view stamp) {
  // The field is 10 characters; a longer name (only the run setting can give one) is kept
  // whole, since a cut name would name no terminal.
  const std::size_t field = std::max(screen_terminal_length, terminal.name.size());
  std::vector<std::string> lines = {"reset", "set term " + padded_text(terminal.name, field)};
  if (!terminal.output_file.empty()) {
    lines.push_back("set output " + gnuplot_quoted(terminal.output_file));
  }
  lines.insert(lines.end(), common_settings.begin(), common_settings.end());
  lines.push_back(stamp_label(stamp));
  if (variant != GnuplotVariant::unix_like) {
    lines.push_back("set label \"Close window to continue\" at screen 0.99,0.98 right");
  }
  return lines;
}

std::vector<std::string> printer_opening_lines(std::string_view printer_terminal,
                                               std::string_view stamp) {
  std::vector<std::string> lines = {
      "reset", "set term " + padded_text(printer_terminal, printer_terminal_length),
      "set output " + gnuplot_quoted(printer_capture_file)};
  lines.insert(lines.end(), common_settings.begin(), common_settings.end());
  lines.push_back(stamp_label(stamp));
  return lines;
}

std::vector<std::string> limit_lines(double x_origin, double y_origin, double x_length,
                                     double y_length, int mode, double x_min, double x_max,
                                     double y_min, double y_max) {
  // Both x limits are padded by the magnitude of xmax, as the plots of the suite always were.
  const double x_pad = range_padding * std::abs(x_max);
  std::vector<std::string> lines = {
      format_text("('set xrange [ ',E14.7,' : ',E14.7,' ]')", {x_min - x_pad, x_max + x_pad}),
      format_text(
          "('set yrange [ ',E14.7,' : ',E14.7,' ]')",
          {y_min - range_padding * std::abs(y_min), y_max + range_padding * std::abs(y_max)}),
      format_text("('set size ',F8.5,' , ',F8.5)", {x_origin + x_length, y_origin + y_length})};
  if (mode >= 1) {
    lines.push_back("set border");
  } else {
    lines.insert(lines.end(), {"set border 3", "set xtics nomirror", "set ytics nomirror"});
    if (mode == -1) lines.push_back("unset key");
  }
  return lines;
}

std::vector<std::string> axes_lines(std::string_view x_title, int x_mode, std::string_view y_title,
                                    int y_mode) {
  return {"set xlabel " + gnuplot_quoted(cut_then_trimmed(x_title)) + " offset 15,0.5",
          "set ylabel " + gnuplot_quoted(cut_then_trimmed(y_title)),
          x_mode > 0 || y_mode > 0 ? "set grid" : "unset grid"};
}

std::string title_line(std::string_view text, int mode) {
  constexpr std::size_t longest_title = 256;
  const std::string quoted = gnuplot_quoted(trimmed_and_cut(text, longest_title));
  if (mode > 0) return "set title " + quoted;
  return "set label " + quoted + " at screen 0.01,0.01";
}

std::string text_label_line(std::string_view text, int row, int column) {
  // Screen fractions of one text cell, single-precision constants as the suite always used.
  const float x = 0.0125f * static_cast<float>(column);
  const float y = 0.99f - 0.037f * static_cast<float>(row);
  const std::string quoted = gnuplot_quoted(trimmed_text(text));
  return format_text("('set label ',A,' at screen ',E10.3,',',E10.3)", {quoted, x, y});
}

std::string curve_style(std::string_view symbol, int mode) {
  constexpr std::size_t style_length = 11;
  std::string_view style = "lines";
  if (mode > 0) {
    style = "linespoints";
  } else if (mode < 0) {
    style = !symbol.empty() && symbol.front() == '.' ? "dots" : "points";
  }
  return padded_text(style, style_length);
}

std::string curve_clause(bool first_clause, int curve_number, std::string_view style) {
  return std::string(first_clause ? "plot " : ", ") + gnuplot_quoted(data_file_name(curve_number)) +
         " title " + gnuplot_quoted(curve_number_text(curve_number)) + " with " +
         std::string(style) + "\\";
}

std::vector<std::string> error_curve_clauses(bool first_clause, int curve_number, int mode) {
  const std::string file = gnuplot_quoted(data_file_name(curve_number));
  std::vector<std::string> clauses = {std::string(first_clause ? "plot " : ", ") + file +
                                      " title " + gnuplot_quoted(curve_number_text(curve_number)) +
                                      " with errorbars \\"};
  if (mode == 0) clauses.push_back(", " + file + " notitle with lines \\");
  return clauses;
}

std::string data_line(double x, double y) { return list_directed_text({x, y}); }

std::string data_line(double x, double y, double e) { return list_directed_text({x, y, e}); }

std::vector<std::string> screen_closing_lines(GnuplotVariant variant, bool waits_for_enter) {
  std::vector<std::string> lines = {"load " + gnuplot_quoted(plot_command_file)};
  if (variant == GnuplotVariant::unix_like && waits_for_enter) {
    lines.insert(lines.end(), {"", "pause -1 \"Press CR to continue\""});
  }
  return lines;
}

std::vector<std::string> printer_closing_lines() {
  return {"load " + gnuplot_quoted(plot_command_file)};
}

}  // namespace pelmo
