// The plots whose command and data files are kept as golden files under data/<scenario>/: each
// scenario is one sequence of back-end calls from open to close_files, shared by the golden
// test and by the test that runs the real gnuplot on the same files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plot/gnuplot/gnuplot_backend.hpp"
#include "plot/gnuplot/terminals.hpp"

namespace pelmo::testing {

// The fixed stamp of the scenarios (a real plot takes the clock).
inline constexpr std::string_view scenario_stamp = "  18-Dec-2026   20:14:33";

struct PlotScenario {
  std::string name;  // the folder of its golden files
  std::string size_word;
  std::string position_word;
  GnuplotSettings settings;
  std::function<void(GnuplotPlot&, PlotState&)> calls;  // everything between open and close
};

inline GnuplotSettings scenario_settings(GnuplotVariant variant, bool display) {
  GnuplotSettings settings;
  settings.variant = variant;
  settings.display_available = display;
  settings.run_gnuplot = false;
  return settings;
}

inline std::vector<PlotScenario> plot_scenarios() {
  static const std::vector<double> x = {0.0, 0.25, 0.5};
  static const std::vector<double> y = {1.0, 10.0, 100.0};
  static const std::vector<double> x2 = {1.0, 1.5, 2.0};
  static const std::vector<double> y2 = {2.0, 0.5, 3.0};
  static const std::vector<double> e2 = {0.125, 0.25, 0.0625};
  const GnuplotVariant unix_like = GnuplotVariant::unix_like;
  return {
      // Blank words, UNIX with a display: x11, full frame, grid, titles, the three styles of
      // the worked example (modes 0, -1 with "o", 1), the x range padded by |xmax| only.
      {"unix_default", "", "", scenario_settings(unix_like, true),
       [](GnuplotPlot& plot, PlotState& state) {
         plot.set_limits(0.1, 0.1, 0.8, 0.8, 1, 0.0, 0.5, 0.0, 100.0);
         plot.set_axes("s, 1/A", 1, "lg I", 0);
         plot.add_title("  Data of a run  ", 1);
         plot.add_title("bottom label", 0);
         plot.add_text("  note  ", 10, 10);
         plot.add_curve(state, x, y, "x", 0);
         plot.add_curve(state, x, y, "o", -1);
         plot.add_curve(state, x, y, ".", 1);
       }},
      // Terminal words in the other variant: png on the screen, latex for the printer, the
      // window label, no key, no grid, a long title cut to 20 characters, error bars with and
      // without their line, dots and linespoints with the symbol ".".
      {"windows_words", "png", "latex", scenario_settings(GnuplotVariant::windows, true),
       [](GnuplotPlot& plot, PlotState& state) {
         plot.set_limits(0.0, 0.0, 1.0, 1.0, -1, 1.0, 2.0, -1.0, 3.0);
         plot.set_axes("  a very long x title that is cut", 0, "lg I", -2);
         plot.add_error_curve(state, x2, y2, e2, 0);
         plot.add_error_curve(state, x2, y2, e2, 1);
         plot.add_curve(state, x2, y2, ".", -3);
         plot.add_curve(state, x2, y2, ".", 2);
       }},
      // Size and position keywords where there is no display: the x11 default becomes the
      // pngcairo file terminal, no pause; mode -2 keeps the key.
      {"headless", "HALF", "CENTER", scenario_settings(unix_like, false),
       [](GnuplotPlot& plot, PlotState& state) {
         plot.set_limits(0.05, 0.1, 0.9, 0.85, -2, 0.0, 1.0, 1e-3, 1e3);
         plot.add_curve(state, x, y, "x", 0);
       }},
      // Words and texts that try to leave their strings: unknown terminal words fall back to
      // the defaults, quotes, backslashes, backquotes and a line end are escaped or blanked.
      {"hostile_texts", "x11; !rm -rf", "postscript\"; system \"touch pwned",
       scenario_settings(unix_like, true),
       [](GnuplotPlot& plot, PlotState& state) {
         plot.set_axes("a\"b\\c", 1, "it`s `id`", 1);
         plot.add_title("t\"\nsystem \"touch x", 1);
         plot.add_text("@x `whoami`", 1, 1);
         const std::vector<double> one_x = {0.5};
         const std::vector<double> one_y = {1.0};
         plot.add_curve(state, one_x, one_y, "+", -1);
       }},
      // A plot without curves: no plot command file and no load lines.
      {"no_curves", "", "", scenario_settings(unix_like, true),
       [](GnuplotPlot& plot, PlotState&) {
         plot.set_limits(0.1, 0.1, 0.8, 0.8, 1, 0.0, 0.5, 0.0, 100.0);
       }},
  };
}

}  // namespace pelmo::testing
