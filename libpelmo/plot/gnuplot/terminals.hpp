// The terminals of the gnuplot back end: which words name a gnuplot terminal, how opengr's size
// and position words choose the screen and printer terminals, and the run setting
// PELMO_PLOT_TERMINAL, which keeps plots from blocking unattended runs.
//
// PELMO_PLOT_TERMINAL (read by every opengr):
//   unset or blank  the terminals the words choose; on UNIX an X window terminal (x11, qt,
//                   wxt) with no DISPLAY becomes the file terminal pngcairo writing "gnu-screen";
//                   with a DISPLAY, a window terminal this gnuplot lacks becomes one it has
//                   (qt, wxt, x11, in that order), else the PNG "gnu-screen", whose place the
//                   plot tells once it is written
//   "none"          the command and data files are written and deleted as usual, but gnuplot is
//                   not started (the test runs set this)
//   "TERM [FILE]"   TERM, a gnuplot terminal name, replaces the screen terminal of every plot;
//                   unless it is a window terminal its output goes to FILE (default
//                   "gnu-screen"), e.g. "pngcairo plot.png"; a TERM that names no gnuplot
//                   terminal is reported and the setting ignored
// A plot whose screen terminal writes a file never waits for the Enter key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The environment variable of the run setting.
inline constexpr const char* plot_terminal_variable = "PELMO_PLOT_TERMINAL";
// Its value that stops gnuplot from being started.
inline constexpr std::string_view plot_terminal_none = "none";
// The warning for a setting that names no terminal; the setting's value follows it.
inline constexpr std::string_view unknown_terminal_setting_warning =
    "OPENGR --W-: PELMO_PLOT_TERMINAL names no gnuplot terminal: ";
// Output file of a screen terminal that writes a file, when the setting names none.
inline constexpr std::string_view default_screen_output = "gnu-screen";
// File terminal that stands in for a window terminal where there is no display.
inline constexpr std::string_view headless_screen_terminal = "pngcairo";
// Lengths of the two terminal fields of the command files.
inline constexpr std::size_t screen_terminal_length = 10;
inline constexpr std::size_t printer_terminal_length = 20;

// The two variants of the back end, chosen by the operating-system word.
enum class GnuplotVariant {
  unix_like,  // "UNIX": gnuplot, x11, "Press CR to continue"
  windows     // any other word: wgnuplot, windows, "Close window to continue"
};

// How this run shows its plots: the variant and what the environment says.
struct GnuplotSettings {
  GnuplotVariant variant = GnuplotVariant::unix_like;
  bool display_available = true;         // a non-blank DISPLAY (read in the UNIX variant only)
  std::string screen_terminal_override;  // from PELMO_PLOT_TERMINAL; empty when not set
  std::string screen_output_override;    // its FILE; empty when not given
  bool run_gnuplot = true;               // false for PELMO_PLOT_TERMINAL=none
  // The terminals this gnuplot has, asked when a window may be shown; empty when not asked or
  // not told (the words' choice then stands).
  std::vector<std::string> known_terminals;
};

// The screen terminal of one plot and the file it writes (empty: it shows on the screen).
struct ScreenTerminal {
  std::string name;
  std::string output_file;
  bool instead_of_window = false;  // a file written because gnuplot has no window terminal
};

// True when the word is the name of a gnuplot 5 terminal (any platform or build option);
// only such words ever reach a "set term" line.
bool is_gnuplot_terminal_name(std::string_view word);
// True for the terminals that open a window on an X display.
bool is_x_display_terminal(std::string_view name);
// True for the terminals that show the plot to the user (a window or the text terminal)
// rather than write it to a file.
bool is_screen_terminal(std::string_view name);

// True for a file terminal that completes its file by going back in it once the plot is drawn
// (emf writes its header's sizes last): it needs a file, no pipe, to write into.
bool rewrites_its_output(std::string_view name);
// The extension of the picture that a LaTeX terminal writes beside its output file, which
// holds the LaTeX text: ".eps" for epslatex, ".pdf" for cairolatex (its default mode); empty
// for every other terminal.
std::string_view latex_picture_extension(std::string_view name);

// The terminals the gnuplot of PATH has (its GPVAL_TERMINALS), asked once per run through a
// file "plgnuter.tmp" of the run's scratch folder that is removed again; empty when it cannot
// be asked.
const std::vector<std::string>& gnuplot_terminals();

// The variant of an operating-system word ("UNIX", trailing blanks ignored, or another).
GnuplotVariant gnuplot_variant(std::string_view os_word);
// The settings of this run: the variant of the word, DISPLAY and PELMO_PLOT_TERMINAL, and the
// terminals gnuplot has when its window may be shown. A setting that names no terminal is
// reported on the console and ignored.
GnuplotSettings gnuplot_settings_from_environment(std::string_view os_word);
// The settings a value of PELMO_PLOT_TERMINAL gives (display and variant as passed); nullopt
// for a value whose first word names no gnuplot terminal.
std::optional<GnuplotSettings> apply_terminal_setting(GnuplotSettings settings,
                                                      std::string_view value);

// The screen terminal: the size word (first 10 characters) when it names a gnuplot terminal and
// is no size keyword, otherwise x11 (UNIX) or windows; then the setting, the display rule and
// the window terminals gnuplot has.
ScreenTerminal choose_screen_terminal(std::string_view size_word, const GnuplotSettings& settings);
// The printer terminal: the position word (first 20 characters) when it names a gnuplot
// terminal and is no position keyword, otherwise "postscript".
std::string choose_printer_terminal(std::string_view position_word);

}  // namespace pelmo
