// The frame of the window programs: the command window that serves as their console (stapro),
// the help window (stapro19), the closing prompt (endpro), the menu bar (initialsettings) and
// the two Help actions that show sections of the program's help text (habout, hinstruct).
// Without window services (console builds) stapro and endpro do nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sys/end_prompt.hpp"       // for end_prompt_text
#include "sys/window_services.hpp"  // for PixelSize

namespace pelmo {

// The frame geometry kept for the run: pixels, and text columns (width / 8 - 1) and rows
// (height / 16 - 2).
struct FrameGeometry {
  int width = 0;
  int height = 0;
  int columns = 0;
  int rows = 0;
};

// Placement of a text window in text cells.
struct TextWindowPlace {
  int left_column = 0;
  int top_row = 0;
  int columns = 0;
  int rows = 0;
};

// Text cell of the command and help windows, in pixels.
inline constexpr int text_cell_width = 8;
inline constexpr int text_cell_height = 16;
// Instructions lines between two pauses of hinstruct.
inline constexpr int instructions_page_lines = 45;
// Longest About text; the rest is lost.
inline constexpr std::size_t longest_about_text = 1200;
// Help text records: only the first 80 characters of a line count.
inline constexpr std::size_t help_record_length = 80;

inline constexpr std::string_view missing_help_text = "Cannot find help file";
inline constexpr std::string_view about_caption = "ABOUT";
inline constexpr std::string_view continue_prompt_text = " Press ENTER to continue";
inline constexpr std::string_view close_prompt_text = " Press ENTER to close window";
// The extended-key prefix that the key wait of hinstruct's last prompt skips.
inline constexpr int extended_key_prefix = 224;

// The frame size stapro asks for: the largest size, shrunk to 95 % from a width of 900 on.
PixelSize frame_request(PixelSize largest);
// The geometry record of a frame size.
FrameGeometry frame_geometry(PixelSize frame);
// The command window: 82 columns at the right edge of the frame (left edge when the frame has
// 81 columns or fewer), all rows.
TextWindowPlace command_window_place(const FrameGeometry& frame);
// The help window from the columns and rows the window library gives a frame-sized window:
// half the columns less 8, the rows less 4, at the top left.
TextWindowPlace help_window_place(int library_columns, int library_rows);
// The About section of a help file as the box shows it: " " + the lines (trailing blanks
// dropped) each followed by LF CR, at most 1200 characters, cut after the last visible
// character, then a blank. Nothing when the file, the section or its closing "%%%" line is
// missing.
std::optional<std::string> about_text(const std::string& help_file);
// The program's name as the "Cannot find help file" box shows it: argument 0 without its
// directory and extension (the whole argument when it has either part missing).
std::string program_caption(std::string_view argument_zero);
// The frame geometry of the run (zero until stapro or stapro19).
const FrameGeometry& frame_geometry_of_run();

// Sets up the frame and the command window (unit 6).
void stapro19();
// The menu bar the window library asks for before the main routine: File, Edit, View,
// Window, Help; true.
bool initialsettings();
// The Help menu's About: the ABOUT section in a box captioned "ABOUT".
void habout();
// The Help menu's Instructions: the INSTRUCTIONS section in the help window, page by page.
void hinstruct();

}  // namespace pelmo
