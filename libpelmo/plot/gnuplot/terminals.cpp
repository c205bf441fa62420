// Terminal names of gnuplot 5 and the choice of the screen and printer terminals of a plot.
// The names are those of the terminal section of the gnuplot 5.4 manual, on every platform and
// build option (legacy drivers such as latex and corel included), so that a configured word is
// accepted whichever gnuplot the user has; no other word ever reaches a "set term" line.
#include "plot/gnuplot/terminals.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sys/fixed_text.hpp"   // for trimmed_text, significant_part
#include "sys/format.hpp"       // for write_list_directed
#include "sys/run_scratch.hpp"  // for run_scratch_folder, run_scratch_file
#include "sys/shell.hpp"        // for run_program_vector_in
#include "sys/units.hpp"        // for console_output_unit

namespace pelmo {

namespace {

// gnuplot 5 terminal names, sorted for binary search.
constexpr std::array<std::string_view, 82> gnuplot_terminal_names = {
    "aqua",        "caca",         "cairolatex",  "canvas",      "cgm",      "context",
    "corel",       "domterm",      "dospc",       "dpu414",      "dumb",     "dxf",
    "dxy800a",     "eepic",        "emf",         "emtex",       "emxvga",   "epscairo",
    "epslatex",    "epson_180dpi", "epson_60dpi", "epson_lx800", "excl",     "fig",
    "ggi",         "gif",          "gpic",        "hp2623a",     "hp2648",   "hp500c",
    "hpdj",        "hpgl",         "hpljii",      "hppj",        "imagen",   "jpeg",
    "kyo",         "latex",        "linux",       "lua",         "mf",       "mif",
    "mp",          "nec_cp6",      "okidata",     "pbm",         "pcl5",     "pdf",
    "pdfcairo",    "pict2e",       "pm",          "png",         "pngcairo", "postscript",
    "prescribe",   "pslatex",      "pstex",       "pstricks",    "qms",      "qt",
    "regis",       "sixelgd",      "sixeltek",    "starc",       "svg",      "svga",
    "tandy_60dpi", "tek40xx",      "tek410x",     "texdraw",     "tgif",     "tikz",
    "tkcanvas",    "tpic",         "vgagl",       "vttek",       "vws",      "windows",
    "wxt",         "x11",          "xlib",        "xterm",
};
static_assert(std::is_sorted(gnuplot_terminal_names.begin(), gnuplot_terminal_names.end()));
static_assert(gnuplot_terminal_names.front() == "aqua" && gnuplot_terminal_names.back() == "xterm");

// Terminals that show the plot to the user (a window or the text terminal itself) instead of
// writing a file; with these gnuplot waits for Enter in the UNIX variant. (xterm switches the
// terminal it runs in to its Tektronix mode: it draws there whatever the output file.)
constexpr std::array<std::string_view, 23> screen_terminal_names = {
    "aqua",  "caca",  "domterm", "dospc",   "dumb",     "emxvga", "ggi",     "linux",
    "pm",    "qt",    "regis",   "sixelgd", "sixeltek", "svga",   "tek40xx", "tek410x",
    "vgagl", "vttek", "vws",     "windows", "wxt",      "x11",    "xterm",
};

// Size and position keywords of opengr (window placement, never terminals).
constexpr std::array<std::string_view, 4> size_keywords = {"FULL", "HALF", "QUART", "THRQUART"};
constexpr std::array<std::string_view, 7> position_keywords = {
    "UPLEFT", "UPRIGHT", "DNLEFT", "DNRIGHT", "CENTER", "UPCENTER", "DNCENTER"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view word) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

// The terminal a word names: its first `length` characters without blanks at either end, when
// the word is not blank, is no keyword (compared exactly, trailing blanks ignored) and names a
// gnuplot terminal.
template <std::size_t N>
std::optional<std::string> terminal_of_word(std::string_view word, std::size_t length,
                                            const std::array<std::string_view, N>& keywords) {
  if (contains(keywords, significant_part(word))) return std::nullopt;
  const std::string_view name = trimmed_text(word.substr(0, std::min(word.size(), length)));
  if (!is_gnuplot_terminal_name(name)) return std::nullopt;
  return std::string(name);
}

}  // namespace

bool is_gnuplot_terminal_name(std::string_view word) {
  return std::binary_search(gnuplot_terminal_names.begin(), gnuplot_terminal_names.end(), word);
}

bool is_x_display_terminal(std::string_view name) {
  return name == "x11" || name == "qt" || name == "wxt";
}

bool is_screen_terminal(std::string_view name) { return contains(screen_terminal_names, name); }

bool rewrites_its_output(std::string_view name) { return name == "emf"; }

std::string_view latex_picture_extension(std::string_view name) {
  if (name == "epslatex") return ".eps";
  if (name == "cairolatex") return ".pdf";
  return {};
}

GnuplotVariant gnuplot_variant(std::string_view os_word) {
  return significant_part(os_word) == "UNIX" ? GnuplotVariant::unix_like : GnuplotVariant::windows;
}

std::optional<GnuplotSettings> apply_terminal_setting(GnuplotSettings settings,
                                                      std::string_view value) {
  const std::string_view text = trimmed_text(value);
  if (text.empty()) return settings;
  if (text == plot_terminal_none) {
    settings.run_gnuplot = false;
    return settings;
  }
  std::size_t end = 0;
  while (end < text.size() && !is_blank_char(text[end])) ++end;
  const std::string_view name = text.substr(0, end);
  if (!is_gnuplot_terminal_name(name)) return std::nullopt;
  settings.screen_terminal_override = std::string(name);
  settings.screen_output_override = std::string(trimmed_text(text.substr(end)));
  return settings;
}

const std::vector<std::string>& gnuplot_terminals() {
  static const std::vector<std::string> names = [] {
    constexpr const char* answer_name = "plgnuter.tmp";
    std::vector<std::string> words;
    std::string reason;
    // gnuplot answers into the run's scratch folder, where it runs.
    const int status = run_program_vector_in(
        {"gnuplot", "-e", std::string("set print \"") + answer_name + "\"; print GPVAL_TERMINALS"},
        run_scratch_folder(), reason);
    const std::string answer_file = run_scratch_file(answer_name);
    std::ifstream answer(answer_file);
    for (std::string word; status == 0 && answer >> word;) words.push_back(word);
    answer.close();
    std::error_code error;
    std::filesystem::remove(answer_file, error);
    return words;
  }();
  return names;
}

GnuplotSettings gnuplot_settings_from_environment(std::string_view os_word) {
  GnuplotSettings settings;
  settings.variant = gnuplot_variant(os_word);
  if (settings.variant == GnuplotVariant::unix_like) {
    const char* display = std::getenv("DISPLAY");
    settings.display_available = display != nullptr && !trimmed_text(display).empty();
  }
  const char* value = std::getenv(plot_terminal_variable);
  if (value != nullptr) {
    if (std::optional<GnuplotSettings> set = apply_terminal_setting(settings, value)) {
      settings = *set;
    } else {
      write_list_directed(console_output_unit,
                          {unknown_terminal_setting_warning, std::string_view(value)});
    }
  }
  if (settings.variant == GnuplotVariant::unix_like && settings.display_available &&
      settings.run_gnuplot && settings.screen_terminal_override.empty())
    settings.known_terminals = gnuplot_terminals();
  return settings;
}

ScreenTerminal choose_screen_terminal(std::string_view size_word, const GnuplotSettings& settings) {
  ScreenTerminal terminal;
  if (!settings.screen_terminal_override.empty()) {
    terminal.name = settings.screen_terminal_override;
    if (!is_screen_terminal(terminal.name)) {
      terminal.output_file = settings.screen_output_override.empty()
                                 ? std::string(default_screen_output)
                                 : settings.screen_output_override;
    }
    return terminal;
  }
  const bool unix_like = settings.variant == GnuplotVariant::unix_like;
  const std::optional<std::string> named =
      terminal_of_word(size_word, screen_terminal_length, size_keywords);
  terminal.name = named ? *named : std::string(unix_like ? "x11" : "windows");
  // Without a display an X window terminal would fail or hang an unattended run: the plot goes
  // to a file instead.
  if (unix_like && !settings.display_available && is_x_display_terminal(terminal.name)) {
    terminal.name = std::string(headless_screen_terminal);
    terminal.output_file = std::string(default_screen_output);
    return terminal;
  }
  // A gnuplot built without the window terminal asked for (Debian's gnuplot-nox has none)
  // takes one it has, or writes the picture to a file.
  const std::vector<std::string>& known = settings.known_terminals;
  const auto has = [&](std::string_view name) {
    return std::find(known.begin(), known.end(), name) != known.end();
  };
  if (unix_like && is_x_display_terminal(terminal.name) && !known.empty() && !has(terminal.name)) {
    for (const std::string_view window : {"qt", "wxt", "x11"}) {
      if (has(window)) {
        terminal.name = std::string(window);
        return terminal;
      }
    }
    terminal.name = has(headless_screen_terminal) ? std::string(headless_screen_terminal) : "png";
    terminal.output_file = std::string(default_screen_output);
    terminal.instead_of_window = true;
  }
  return terminal;
}

std::string choose_printer_terminal(std::string_view position_word) {
  const std::optional<std::string> named =
      terminal_of_word(position_word, printer_terminal_length, position_keywords);
  return named ? *named : std::string("postscript");
}

}  // namespace pelmo
