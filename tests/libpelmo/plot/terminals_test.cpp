// Terminal choice of the gnuplot back end (words, defaults, the display rule and the
// PELMO_PLOT_TERMINAL setting) and the quoting of texts, read back by the real gnuplot.
#include "plot/gnuplot/terminals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "plot/gnuplot/command_file.hpp"
#include "plot_test_support.hpp"
#include "sys/shell.hpp"

namespace pelmo {
namespace {

using testing::console_output_of;
using testing::file_text;
using testing::ScopedVariable;
using testing::ScratchDirectory;

// These tests check how the gnuplot back end picks a terminal and how it quotes texts. The tables
// of cases are run through one function at a time: a setting or the environment gives
// GnuplotSettings, these and a plot's word give a terminal, and the terminal gives the first lines
// of the command file. The quoting is compared with fixed strings and then with what gnuplot
// itself prints. Environment variables are changed within small blocks that restore them. Two
// tests run the gnuplot found on PATH, so they need it installed.
TEST(GnuplotTerminals, ScreenTerminalOfTheWordsAndSettings) {
  const GnuplotVariant unix_like = GnuplotVariant::unix_like;
  const GnuplotVariant windows = GnuplotVariant::windows;
  struct Case {
    std::string size_word;
    GnuplotVariant variant;
    bool display;
    std::string override_name;
    std::string override_output;
    std::string name;
    std::string output;
    // Label of the row, shown when an expectation fails; several rows share a blank word, so the
    // word alone would not tell them apart.
    const char* source;
  };
  const std::vector<Case> cases = {
      {"", unix_like, true, "", "", "x11", "", "blank word, UNIX default"},
      {"", windows, true, "", "", "windows", "", "blank word, other default"},
      {"png", unix_like, true, "", "", "png", "", "a terminal word"},
      {"HALF", unix_like, true, "", "", "x11", "", "size keyword"},
      {"THRQUART", windows, true, "", "", "windows", "", "size keyword"},
      {"FULL    ", unix_like, true, "", "", "x11", "", "trailing blanks ignored"},
      {"half", unix_like, true, "", "", "x11", "", "keywords are upper case; not a terminal"},
      {"  svg", unix_like, true, "", "", "svg", "", "leading blanks are not part of the name"},
      {"postscripts", unix_like, true, "", "", "postscript", "", "its first 10 characters"},
      {"x11;!sh", unix_like, true, "", "", "x11", "", "unknown word: the default"},
      {"", unix_like, false, "", "", "pngcairo", "gnu-screen", "no display: a file"},
      {"qt", unix_like, false, "", "", "pngcairo", "gnu-screen", "no display for qt either"},
      {"dumb", unix_like, false, "", "", "dumb", "", "a text terminal needs no display"},
      {"", windows, false, "", "", "windows", "", "DISPLAY only matters on UNIX"},
      {"x11", unix_like, true, "pngcairo", "", "pngcairo", "gnu-screen", "setting, no file"},
      {"", unix_like, true, "svg", "a b.svg", "svg", "a b.svg", "setting with a file"},
      {"", unix_like, false, "x11", "", "x11", "", "a window terminal named by the setting"},
      {"", windows, true, "png", "p.png", "png", "p.png", "the setting in both variants"},
  };
  for (const Case& c : cases) {
    // New settings for each row, so that nothing carries over from the row before; fields the
    // table does not name keep their defaults.
    GnuplotSettings settings;
    settings.variant = c.variant;
    settings.display_available = c.display;
    settings.screen_terminal_override = c.override_name;
    settings.screen_output_override = c.override_output;
    // The override wins over both the word and the display rule: the word x11 with the override
    // pngcairo gives pngcairo, and x11 as override stays a window terminal even without a display.
    // A file terminal from the override without a file name writes to gnu-screen.
    const ScreenTerminal terminal = choose_screen_terminal(c.size_word, settings);
    EXPECT_EQ(terminal.name, c.name) << c.source;
    EXPECT_EQ(terminal.output_file, c.output) << c.source;
  }
}

// With a display, a window terminal the installed gnuplot lacks becomes one it has, in the order
// qt, wxt, x11; with none of them the plot is a PNG file (pngcairo, else png) that is told.
TEST(GnuplotTerminals, WindowTerminalsThisGnuplotHas) {
  const std::vector<std::string> no_window = {"dumb", "png", "pngcairo", "svg"};
  struct Case {
    std::string size_word;
    bool display;
    std::vector<std::string> known;
    std::string name;
    std::string output;
    // True where a window was wanted and a display exists but the known list has no window
    // terminal. Without a display the same file is chosen with false, so a caller can tell the two
    // apart.
    bool instead_of_window;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"", true, {"png", "qt", "x11"}, "x11", "", false, "the default is there"},
      {"", true, {"png", "wxt", "qt"}, "qt", "", false, "x11 lacking: qt first"},
      {"", true, {"png", "wxt"}, "wxt", "", false, "x11 lacking: wxt"},
      {"qt", true, {"x11"}, "x11", "", false, "a word's window terminal lacking"},
      {"", true, no_window, "pngcairo", "gnu-screen", true, "no window terminal: the PNG"},
      {"", true, {"png", "dumb"}, "png", "gnu-screen", true, "no cairo: the plain PNG"},
      {"", true, {}, "x11", "", false, "not told: the default stands"},
      {"svg", true, no_window, "svg", "", false, "a file terminal is not touched"},
      {"", false, no_window, "pngcairo", "gnu-screen", false, "no display: the quiet file"},
  };
  for (const Case& c : cases) {
    // The variant stays at its default here, and the rows with a blank word expect x11, so that
    // default has to be the UNIX one.
    GnuplotSettings settings;
    settings.display_available = c.display;
    settings.known_terminals = c.known;
    const ScreenTerminal terminal = choose_screen_terminal(c.size_word, settings);
    EXPECT_EQ(terminal.name, c.name) << c.source;
    EXPECT_EQ(terminal.output_file, c.output) << c.source;
    EXPECT_EQ(terminal.instead_of_window, c.instead_of_window) << c.source;
  }
}

TEST(GnuplotTerminals, TerminalLinesArePadded) {
  struct Case {
    ScreenTerminal terminal;
    GnuplotVariant variant;
    // The third line depends on the output: with a file name it is the set output line, without
    // one the unset xzeroaxis line comes directly after the terminal.
    std::vector<std::string> first_lines;
  };
  const std::vector<Case> cases = {
      {{"x11", ""}, GnuplotVariant::unix_like, {"reset", "set term x11       ", "unset xzeroaxis"}},
      {{"windows", ""},
       GnuplotVariant::windows,
       {"reset", "set term windows   ", "unset xzeroaxis"}},
      {{"png", ""}, GnuplotVariant::unix_like, {"reset", "set term png       ", "unset xzeroaxis"}},
      {{"pngcairo", "my \"plot\".png"},
       GnuplotVariant::unix_like,
       {"reset", "set term pngcairo  ", "set output \"my \\\"plot\\\".png\""}},
      // A name longer than the field, from the setting, is written whole: cut, it would
      // name no terminal.
      {{"epson_lx800", "gnu-screen"},
       GnuplotVariant::unix_like,
       {"reset", "set term epson_lx800", "set output \"gnu-screen\""}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines =
        screen_opening_lines(c.terminal, c.variant, "  01-Jan-2026   00:00:00");
    // Stops the test before the next line, which would step past the end of a shorter vector.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), c.first_lines)
        << c.terminal.name;
  }
  // The printer's terminal line stands at index 1, behind its first line, and pads the name to a
  // wider field than the ten characters used for the screen.
  EXPECT_EQ(printer_opening_lines("latex", "  01-Jan-2026   00:00:00")[1],
            "set term latex               ");
}

// The word of a plot may hold a position such as CENTER instead of a terminal. Words that are not
// known terminals, among them one with quotes and a command in it, give postscript and are not
// copied into the command file.
TEST(GnuplotTerminals, PrinterTerminalOfThePositionWord) {
  struct Case {
    std::string word;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"", "postscript"},
      {"latex", "latex"},
      {"CENTER", "postscript"},
      {"DNRIGHT ", "postscript"},
      {"cgm", "cgm"},
      {"gif", "gif"},
      {"corel", "corel"},
      {"LATEX", "postscript"},
      {"postscript eps", "postscript"},
      {"x\"; system 'rm'", "postscript"},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_printer_terminal(c.word), c.name) << c.word;
}

// The first word of the value names the terminal and the rest, without its outer blanks, is the
// file: "  pngcairo   out put.png " gives pngcairo and "out put.png", whose inner blank stays. A
// blank value is accepted and changes nothing, while none is accepted and turns the gnuplot run
// off.
TEST(GnuplotTerminals, SettingValues) {
  struct Case {
    std::string value;
    bool accepted;
    bool runs;
    std::string name;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"", true, true, "", ""},
      {"   ", true, true, "", ""},
      {"none", true, false, "", ""},
      {"pngcairo", true, true, "pngcairo", ""},
      {"  pngcairo   out put.png ", true, true, "pngcairo", "out put.png"},
      {"nonsense x.png", false, true, "", ""},
      {"png;rm", false, true, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<GnuplotSettings> settings = apply_terminal_setting({}, c.value);
    ASSERT_EQ(settings.has_value(), c.accepted) << c.value;
    // A refused value has no settings to look at, so the last three columns of its row are not
    // compared.
    if (!settings) continue;
    EXPECT_EQ(settings->run_gnuplot, c.runs) << c.value;
    EXPECT_EQ(settings->screen_terminal_override, c.name) << c.value;
    EXPECT_EQ(settings->screen_output_override, c.output) << c.value;
  }
}

TEST(GnuplotTerminals, SettingsFromTheEnvironment) {
  {
    ScopedVariable display("DISPLAY", std::nullopt);
    ScopedVariable terminal(plot_terminal_variable, "none");
    // The system name may come padded with blanks, as from a field of fixed width, and still has
    // to be recognised.
    const GnuplotSettings settings = gnuplot_settings_from_environment("UNIX            ");
    EXPECT_EQ(settings.variant, GnuplotVariant::unix_like);
    EXPECT_FALSE(settings.display_available);
    EXPECT_FALSE(settings.run_gnuplot);
  }
  {
    ScopedVariable display("DISPLAY", ":0");
    ScopedVariable terminal(plot_terminal_variable, std::nullopt);
    const GnuplotSettings settings = gnuplot_settings_from_environment("UNIX");
    EXPECT_TRUE(settings.display_available);
    EXPECT_TRUE(settings.run_gnuplot);
    // The gnuplot of PATH was asked for its terminals; it has at least the file ones.
    EXPECT_NE(std::find(settings.known_terminals.begin(), settings.known_terminals.end(), "png"),
              settings.known_terminals.end());
    // Asking gnuplot for its terminals must not leave this file in the working directory. The test
    // makes no directory of its own, so a file left there earlier would fail it too.
    EXPECT_FALSE(std::filesystem::exists("plgnuter.tmp"));
  }
  {
    ScopedVariable display("DISPLAY", ":0");
    ScopedVariable terminal(plot_terminal_variable, "pngcairo");
    // With a terminal named by the setting the list stays empty, although a display is set;
    // choose_screen_terminal takes an empty list as not told and replaces nothing.
    EXPECT_TRUE(gnuplot_settings_from_environment("UNIX").known_terminals.empty());
  }
  {
    ScopedVariable display("DISPLAY", "");
    ScopedVariable terminal(plot_terminal_variable, "bogus");
    // Declared outside the lambda so that the settings can still be checked once the console is
    // back to normal.
    GnuplotSettings settings;
    const std::string messages =
        console_output_of([&] { settings = gnuplot_settings_from_environment("WIN_NT"); });
    // The whole output is compared, so the warning has to appear once and alone.
    EXPECT_EQ(messages, " OPENGR --W-: PELMO_PLOT_TERMINAL names no gnuplot terminal: bogus\n");
    EXPECT_EQ(settings.variant, GnuplotVariant::windows);
    EXPECT_TRUE(settings.display_available);  // not read outside UNIX
    // A refused value leaves no trace in the settings, and the choice goes on as if the variable
    // were not set.
    EXPECT_TRUE(settings.screen_terminal_override.empty());
  }
}

TEST(GnuplotQuoting, EscapesEveryWayOutOfTheString) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // Backslashes, double quotes and backquotes get a backslash in front, so a backslash followed by
  // a backquote becomes three backslashes and a backquote. A control character turns into one
  // blank, so CR and DEL at the end give two. Bytes above 0x7f pass unchanged, which keeps UTF-8
  // letters whole.
  const std::vector<Case> cases = {
      {"lg I", "\"lg I\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"c:\\data\\x.dat", "\"c:\\\\data\\\\x.dat\""},
      {"`id`", "\"\\`id\\`\""},
      {"\\`", "\"\\\\\\`\""},
      {"one\ntwo\tthree\r\x7f", "\"one two three  \""},
      {"\xc3\x85ngstr\xc3\xb6m", "\"\xc3\x85ngstr\xc3\xb6m\""},
  };
  for (const Case& c : cases) EXPECT_EQ(gnuplot_quoted(c.text), c.quoted) << c.text;
}

TEST(GnuplotQuoting, GnuplotReadsTheTextsBack) {
  // Starts from an empty directory, so a file pwned found at the end can come only from this run.
  ScratchDirectory scratch;
  // Texts that gnuplot would act on if they left their string: backquotes run a shell command, a
  // closing quote starts a new command, and @GPVAL_TERM has to be printed as it stands.
  const std::vector<std::string> texts = {
      "plain",           "a\"b",
      "c:\\data\\",      "`touch pwned`",
      "\\`touch pwned`", "\"; system \"touch pwned",
      "@GPVAL_TERM",     "x\ny",
  };
  std::ofstream script("quoted.gp");
  for (const std::string& text : texts) script << "print " << gnuplot_quoted(text) << '\n';
  // Writes out the buffered lines before gnuplot opens the script.
  script.close();
  // The print command of gnuplot writes to standard error by default, hence the redirection of
  // stream 2.
  ASSERT_EQ(s_system("gnuplot quoted.gp 2> printed.txt"), 0);
  std::string expected;
  // Works on a copy, because gnuplot_quoted writes a newline as a blank and the expected text has
  // to follow: "x\ny" is printed as "x y".
  for (std::string text : texts) {
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    expected += text + "\n";
  }
  EXPECT_EQ(file_text("printed.txt"), expected);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

}  // namespace
}  // namespace pelmo
