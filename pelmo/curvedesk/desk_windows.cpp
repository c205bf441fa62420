// The desk's windows and fonts. Placements follow the window library's text cells of 8 by 16
// pixels: C = W/8 - 1 columns and R = H/16 - 2 rows of a frame of W by H pixels.
#include "desk_windows.hpp"

namespace pelmo::curvedesk {

namespace {

constexpr int frame_margin = 25;
constexpr std::string_view first_graphics_title = " 3D-GRAPHICS ";
constexpr std::string_view help_title = "Help Window";
constexpr std::string_view command_title = "Command Window";
// The font files the desk looks for first, then the fonts of the plots.
constexpr std::string_view font_patterns[] = {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon"};
constexpr std::string_view plot_fonts[] = {"h14w10f", "h14w10r", "h14w10v"};
// The cell of a font whose information cannot be read.
constexpr DeskFontCell unmeasured_font{12, 9};
// Banner lines are filled up to this length with '='; a line already longer is left as it is.
constexpr std::size_t banner_width = 81;

// The command window's top row: R times the factor 0.76 held in single precision
// (0.7599999905), the product truncated; a product rounded to single precision would give 19
// for R = 25 again.
int command_top_row(int rows) {
  // Both operands are widened to double before the multiplication, so the product stays just below
  // a whole number where 0.76 exactly would reach it: 50 rows give 37.9999995, hence row 37 and
  // not 38.
  const float factor = 0.76f;
  return static_cast<int>(static_cast<double>(rows) * static_cast<double>(factor));
}

// Puts the given number of '=' before the text and fills only the right side: "version2.3" with 36
// leading signs makes 46 characters, so 35 more follow.
std::string framed(std::string_view text, std::size_t leading) {
  std::string line(leading, '=');
  line += text;
  if (line.size() < banner_width) line.append(banner_width - line.size(), '=');
  return line;
}

// The fonts of the plots' text: a registration, else the user's directory; then a font of
// the three.
void set_up_fonts(DeskWindows& windows, ScreenRecord& screen) {
  bool registered = false;
  // The order of the patterns is their precedence: the first one that registers ends the search,
  // and the user is asked only when all three fail.
  for (std::string_view pattern : font_patterns) {
    if (windows.register_fonts(pattern) >= 0) {
      registered = true;
      break;
    }
  }
  bool fonts = registered;
  if (!registered) {
    windows.write_text(command_unit, std::string(no_fonts_line1) + "\n");
    windows.write_text(command_unit, std::string(no_fonts_line2) + "\n");
    windows.write_text(command_unit, font_prompt);
    std::string answer;
    // End of input counts as an empty answer, which font_pattern turns into the bare "*.FON".
    if (!windows.read_line(answer)) answer.clear();
    if (windows.register_fonts(font_pattern(answer)) < 0) {
      windows.write_text(command_unit, std::string(no_font_warning) + "\n");
      grclose(windows);
    } else {
      windows.write_text(command_unit, std::string(fonts_found_line) + "\n");
      grclose(windows);
      fonts = true;
    }
  }
  // Stays empty when no font was registered or when all three options are refused; both cases end
  // in the 12 by 9 cell, so the record always gets a character size.
  std::optional<DeskFontCell> cell;
  if (fonts) {
    for (std::string_view options : plot_fonts) {
      cell = windows.select_font(options);
      if (cell) break;
    }
  }
  const DeskFontCell measured = cell.value_or(unmeasured_font);
  screen.char_height = measured.height;
  screen.char_width = measured.width;
}

}  // namespace

// Integer division drops a partial cell: a frame 1024 pixels wide has 127 columns, and one 768
// high has 46 rows.
int frame_columns(PixelSize frame) { return frame.width / 8 - 1; }
int frame_rows(PixelSize frame) { return frame.height / 16 - 2; }

std::optional<FramePlace> desk_frame_place(PixelSize largest) {
  // Both sides must be small for the frame to be left alone; 1024 by 600 is still resized. The
  // multiplication comes before the division because 12 / 13 alone is 0 in integers: 1024 by 768
  // becomes 945 by 708.
  if (largest.width < 801 && largest.height < 601) return std::nullopt;
  return FramePlace{frame_margin, frame_margin, largest.width * 12 / 13, largest.height * 12 / 13};
}

CellPlace help_window_place(PixelSize frame) {
  const int c = frame_columns(frame);
  // Left column and width add up to twice C/2, so the window ends within the frame's columns: C =
  // 127 gives column 48 and 78 columns. Below C = 30 the left column turns negative.
  return {c / 2 - 15, 0, c / 2 + 15, frame_rows(frame)};
}

CellPlace wininfo_place(PixelSize frame) {
  const int r = frame_rows(frame);
  // For a frame of 1024 by 768 (C = 127, R = 46) this is row 34, 78 columns and 7 rows.
  return {0, command_top_row(r), frame_columns(frame) / 2 + 15, r / 6};
}

CellPlace wininfor_place(PixelSize frame) {
  CellPlace place = wininfo_place(frame);
  place.columns = frame_columns(frame) / 2 + 25;
  return place;
}

std::string font_pattern(std::string_view answer) {
  // Without a blank, find gives npos and substr takes the whole answer. No separator is added, so
  // the answer must bring its own: "c:\f32\" becomes "c:\f32\*.FON".
  const std::size_t blank = answer.find(' ');
  return std::string(answer.substr(0, blank)) + "*.FON";
}

std::array<std::string, 5> information_banner() {
  return {framed("CURVEDESK Information window", 26), framed("version2.3", 36),
          framed(" Please cite the published description of this desk ", 6),
          framed(" and of the small-angle scattering suite it belongs to ", 6),
          framed(" in work that uses its results. ", 6)};
}

ScreenRecord winsize11(DeskWindows& windows) {
  ScreenRecord screen;
  if (const auto place = desk_frame_place(windows.largest_frame_size()))
    windows.set_frame_geometry(place->left, place->top, place->width, place->height);
  // Read only after the frame has been placed, since the graphics window is sized from the frame
  // as it now stands.
  const PixelSize frame = windows.frame_size();
  screen.frame_width = frame.width;
  screen.frame_height = frame.height;
  const PixelSize graphics = windows.open_graphics_window(
      graphics_unit, first_graphics_title, static_cast<int>(0.65 * frame.width),
      static_cast<int>(0.65 * frame.height), 0, 0);
  // Must come before set_up_fonts, whose grclose calls clear whichever window is active.
  windows.activate_window(graphics_unit);
  // The record keeps the size the layer returned, not the 0.65 share asked for, and the text
  // columns and rows follow from it.
  screen.graphics_width = graphics.width;
  screen.graphics_height = graphics.height;
  screen.text_columns = graphics.width / 8;
  screen.text_rows = graphics.height / 16;
  set_up_fonts(windows, screen);
  windows.clear_window(graphics_unit);
  return screen;
}

void staprods(DeskWindows& windows, ScreenRecord& screen) {
  // The frame is measured anew at each call, so a reopened help window follows a resized frame;
  // the record's graphics and font fields stay untouched.
  const PixelSize frame = windows.frame_size();
  screen.frame_width = frame.width;
  screen.frame_height = frame.height;
  const CellPlace place = help_window_place(frame);
  windows.open_text_window(help_unit, help_title, place.left, place.top, place.columns,
                           place.rows, help_buffer_rows);
  windows.activate_window(help_unit);
  windows.clear_window(help_unit);
}

void wininfo(DeskWindows& windows) {
  const CellPlace place = wininfo_place(windows.largest_frame_size());
  windows.open_text_window(command_unit, command_title, place.left, place.top, place.columns,
                           place.rows, 0);
  windows.activate_window(command_unit);
  windows.clear_window(command_unit);
}

void wininfor(DeskWindows& windows) {
  const CellPlace place = wininfor_place(windows.frame_size());
  windows.open_text_window(command_unit, command_title, place.left, place.top, place.columns,
                           place.rows, command_buffer_rows);
  windows.activate_window(command_unit);
  // Clearing has to precede the banner, which would otherwise be wiped out.
  windows.clear_window(command_unit);
  for (const std::string& line : information_banner()) windows.write_text(command_unit, line + "\n");
}

void grclose(DeskWindows& windows) { windows.clear_window(windows.active_window()); }

void nop() {}

}  // namespace pelmo::curvedesk
