// The plotter's command-line switches, ini file, window place and mouse protocol.
#include "plotter_settings.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "sys/number_text.hpp"     // for r02c2i1, r02c2r1
#include "sys/window_services.hpp"  // for mapped_path

namespace pelmo::curveplot {
namespace {

// Longer axis titles from the switches are cut to this many characters.
constexpr std::size_t title_length = 32;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Whether the word's characters from position `from` (the "/" is 1) are the key, any case.
bool key_at(std::string_view word, std::size_t from, std::string_view key) {
  // Positions count from 1, so position `from` is index from − 1. A word too short for the key
  // does not match, and the key itself must be in capitals, since only the word is converted.
  if (word.size() < from - 1 + key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (upper(word[from - 1 + i]) != key[i]) return false;
  return true;
}

// The word from character `from` on (1 the "/"), without trailing blanks.
std::string_view rest(std::string_view word, std::size_t from) {
  // This test must come first, because removing a prefix longer than the view is undefined.
  if (word.size() < from) return {};
  word.remove_prefix(from - 1);
  // For nothing but blanks the search returns npos, and adding 1 wraps it to 0, which gives an
  // empty view.
  return word.substr(0, word.find_last_not_of(' ') + 1);
}

// An empty text is not an error here: the value that r02c2i1 returned for it is passed on. Other
// non-zero statuses give no value.
std::optional<int> integer_of(std::string_view text) {
  int status = 0;
  const int value = r02c2i1(text, status);
  if (status != 0 && status != c2r_empty) return std::nullopt;
  return value;
}

void take_switch(std::string_view word, FrameSwitches& s, PlotAppearance& look) {
  if (!is_key_word(word)) return;
  word.remove_prefix(word.find('/'));
  int* const places[] = {&s.win_x, &s.win_y, &s.win_h, &s.win_w};
  const char* const place_keys[] = {"WX=", "WY=", "WH=", "WW="};
  // The value starts at position 5, behind the slash, two letters and the equals sign. An
  // unreadable one leaves the earlier setting. Values are held to 0..100, and height and width are
  // then raised to least_window_percent, so an explicit 0 does not stay 0 for them.
  for (int i = 0; i < 4; ++i) {
    if (!key_at(word, 2, place_keys[i])) continue;
    const std::optional<int> value = integer_of(rest(word, 5));
    if (!value) return;
    *places[i] = std::clamp(*value, 0, 100);
    if (i >= 2) *places[i] = std::max(*places[i], least_window_percent);
    return;
  }
  if (key_at(word, 2, "XT=") || key_at(word, 2, "YT=")) {
    std::string& title = upper(word[1]) == 'X' ? s.x_title : s.y_title;
    // A switch with nothing behind the equals sign keeps the title as it was.
    if (word.size() > 4) title = std::string(rest(word, 5).substr(0, title_length));
    return;
  }
  // This test must stay ahead of the one for M, which would match the same word and take the size
  // for marker characters.
  if (key_at(word, 2, "MS")) {
    int status = 0;
    const double size = r02c2r1(rest(word, 5), status);
    look.marker_size = status == 0 ? size : 1.0;
    return;
  }
  // With /M=OXZ three markers are set and the other positions are blank. A bare /M turns markers
  // on but leaves markers_set false, which tells the ini reading to supply the characters.
  if (key_at(word, 2, "M")) {
    look.markers_on = true;
    const std::string_view chars = rest(word, 4);
    look.marker_chars.assign(marker_positions, ' ');
    if (!chars.empty()) {
      look.marker_chars.replace(0, std::min(chars.size(), marker_positions),
                                chars.substr(0, marker_positions));
      look.n_markers = static_cast<int>(std::min(chars.size(), marker_positions));
      look.markers_set = true;
    } else {
      look.markers_set = false;
      look.n_markers = 0;
    }
    return;
  }
  if (key_at(word, 2, "NSIM=")) {
    // The value starts at position 7; a missing or unreadable one gives 5.
    const std::optional<int> value = word.size() > 6 ? integer_of(rest(word, 7)) : std::nullopt;
    s.n_sim = value ? *value : 5;
  }
}

// The words of an ini line (blanks and commas separate; a quoted character stands alone).
std::vector<std::string> ini_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  char quote = 0;
  for (char c : line) {
    if (quoted) {
      if (c == quote) {
        // An empty quotation becomes one blank, so no word is ever empty and read_ini_text may
        // take the first character of a word without a check.
        words.push_back(word.empty() ? " " : word);
        word.clear();
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quoted = true;
      quote = c;
    } else if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

// Words are taken in order, so a later switch overrides an earlier one of the same kind.
void take_frame_switches(std::span<const std::string> words, FrameSwitches& switches,
                         PlotAppearance& appearance) {
  for (const std::string& word : words) take_switch(word, switches, appearance);
}

// The colours are always replaced, but the markers only after a bare /M, so characters given with
// the switch survive.
void set_ini_defaults(PlotAppearance& look) {
  look.curve_colours = default_curve_colours;
  if (look.markers_on && !look.markers_set) {
    look.marker_chars = std::string(default_markers);
    look.marker_chars.resize(marker_positions, ' ');
    look.markers_set = true;
    look.n_markers = static_cast<int>(default_markers.size());
  }
}

bool read_ini_text(std::string_view text, PlotAppearance& look) {
  // One line per curve: the colour number, then the marker character. The lines are counted
  // up to the first whose colour does not read.
  std::vector<std::pair<int, char>> lines;
  std::istringstream in{std::string(text)};
  // The count is tested before the read, so reading stops at the limit without taking another
  // line.
  for (std::string line; lines.size() < most_ini_lines && std::getline(in, line);) {
    // The file is opened in binary mode, so the carriage return of a CR LF ending is still there
    // and would stick to the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> words = ini_words(line);
    const std::optional<int> colour = words.empty() ? std::nullopt : integer_of(words[0]);
    // A blank line ends the list as well. What follows is ignored, and the text still counts as
    // read if one line came before it.
    if (!colour) break;
    lines.push_back({*colour, words.size() > 1 ? words[1][0] : ' '});
  }
  if (lines.empty()) {
    set_ini_defaults(look);
    return false;
  }
  // Only a bare /M takes its characters from the file; those given with the switch stay.
  const bool bare_markers = look.markers_on && !look.markers_set;
  look.curve_colours.clear();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto [colour, marker] = lines[k];
    look.curve_colours.push_back(colour < 0 || colour > 255 ? colour_for_out_of_range : colour);
    // An exclamation mark stands for no marker, since a plain blank would be lost as a separator.
    // The write by index relies on marker_chars already having marker_positions characters, as
    // take_switch makes it.
    if (bare_markers && k < marker_positions) look.marker_chars[k] = marker == '!' ? ' ' : marker;
  }
  if (look.marker_chars.find_first_not_of(' ') != std::string::npos) {
    look.markers_set = true;
    // The count is that of the lines and not of the non-blank markers, so a curve without a marker
    // keeps its place in the sequence.
    if (look.n_markers == 0)
      look.n_markers = static_cast<int>(std::min(lines.size(), marker_positions));
  }
  return true;
}

// Writes what read_ini_text reads back: colour 12 without a marker becomes "12 !".
std::string ini_text(const PlotAppearance& look) {
  std::string text;
  for (std::size_t k = 0; k < look.curve_colours.size(); ++k) {
    const char marker = k < look.marker_chars.size() ? look.marker_chars[k] : ' ';
    text += std::to_string(look.curve_colours[k]) + " " + (marker == ' ' ? '!' : marker) + "\n";
  }
  return text;
}

void load_ini_file(PlotAppearance& look, const std::function<void(const std::string&)>& show) {
  for (const std::string& place : ini_file_places) {
    const std::string path = mapped_path(place);
    std::ifstream in(path, std::ios::binary);
    // The first place that opens ends the search, even when its text does not read; read_ini_text
    // has then already set the defaults.
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    if (!read_ini_text(text.str(), look) && show) show(std::string(bad_ini_file) + " \"" + path + "\"");
    return;
  }
  set_ini_defaults(look);
}

WindowPlace window_place(const FrameSwitches& s, int screen_width, int screen_height) {
  if (s.win_x == 0 && s.win_w == 0 && s.win_h == 0) return {};
  // Multiplying before dividing keeps the integer arithmetic accurate: 33 percent of 1280 is 42240
  // / 100 = 422, whereas dividing first would give 396.
  return {s.win_x * screen_width / 100, s.win_y * screen_height / 100,
          s.win_w * screen_width / 100, s.win_h * screen_height / 100};
}

void apply_mouse(MouseInput input, int x, int y, PlotState& s, bool& dragging,
                 const std::function<void()>& draw) {
  switch (input) {
    case MouseInput::left_press:
      // A zoom pending from a right release is left on, so a drawing through plot_transforms shows
      // the selected part and clears the flag. The next left press then draws the full plot.
      s.show_selection = false;
      draw();
      return;
    case MouseInput::right_press:
      dragging = true;
      // Both corners start at the same point, and plot_transforms draws no rectangle while they
      // coincide.
      s.sel_x0 = s.sel_x1 = x;
      s.sel_y0 = s.sel_y1 = y;
      s.show_selection = true;
      draw();
      // The flag holds only during this drawing, so a later redraw for another reason shows no
      // rectangle.
      s.show_selection = false;
      return;
    case MouseInput::right_release:
      dragging = false;
      s.sel_x1 = x;
      s.sel_y1 = y;
      // Nothing is drawn here; the zoom waits for the next drawing. plot_transforms then uses the
      // rectangle of the latest drawing that showed one.
      s.zoom_on = true;
      s.show_selection = false;
      return;
    case MouseInput::move:
      if (!dragging) return;
      s.sel_x1 = x;
      s.sel_y1 = y;
      s.show_selection = true;
      // A pending zoom must be off while dragging, or the drawing would zoom instead of following
      // the mouse.
      s.zoom_on = false;
      draw();
      s.show_selection = false;
      return;
    case MouseInput::other: return;
  }
}

}  // namespace pelmo::curveplot
