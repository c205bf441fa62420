// The desk's windows and fonts: the frame, the graphics window (unit 15), the command window
// (unit 6, the standard output) and the help window (unit 17), placed from the frame's size in
// text cells of 8 by 16 pixels; the raster fonts the plot text needs; the information banner;
// and what the desk asks of the window layer for all of it (DeskWindows), so that the rules
// run without a display.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sys/window_services.hpp"  // for PixelSize

namespace pelmo::curvedesk {

inline constexpr int graphics_unit = 15;
inline constexpr int command_unit = 6;
inline constexpr int help_unit = 17;
inline constexpr unsigned white_rgb = 0xFFFFFF;

// A font's cell as the layer measures it: pixel height and average width.
struct DeskFontCell {
  int height = 0;
  int width = 0;
};

// What made a dialog handler run: a box, check box or spinner changed, a push button was
// clicked, or the dialog is being shown (the handler bound to the dialog's own number).
enum class DialogEvent { change, clicked, init };
// A dialog handler: the dialog's number, the control's number, the kind.
using DialogHandler = std::function<void(int dialog, int control, DialogEvent event)>;

// A dialog's place on the screen in pixels.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A file chosen in the file-open dialog: its directory (ending in the separator) and its
// bare name; both blank when the dialog was cancelled.
struct ChosenFile {
  std::string directory;
  std::string name;
};

// What the desk needs of its windows. Units are the window library's unit numbers; places
// are in text cells, sizes of graphics windows in pixels.
class DeskWindows {
 public:
  virtual ~DeskWindows() = default;
  virtual PixelSize largest_frame_size() = 0;
  virtual PixelSize frame_size() = 0;
  virtual void set_frame_geometry(int left, int top, int width, int height) = 0;
  // Opens a text window (kept with its text when open) and gives it a buffer of columns by
  // buffer_rows rows (0: as many as are written).
  virtual void open_text_window(int unit, std::string_view title, int left_column, int top_row,
                                int columns, int rows, int buffer_rows) = 0;
  // Opens a graphics window; the size it got.
  virtual PixelSize open_graphics_window(int unit, std::string_view title, int width, int height,
                                         int left_column, int top_row) = 0;
  virtual bool is_open(int unit) = 0;
  virtual void write_text(int unit, std::string_view text) = 0;
  // Reads one line typed into the command window; false at the end of input.
  virtual bool read_line(std::string& line) = 0;
  virtual int wait_key(int unit) = 0;
  virtual void activate_window(int unit) = 0;
  // The unit made active last (0 before any).
  virtual int active_window() = 0;
  virtual void clear_window(int unit) = 0;
  // Scrolls a text window down one line.
  virtual void scroll_window(int unit) = 0;
  virtual void close_window(int unit) = 0;
  // A message box with OK and Cancel; the answer is not looked at.
  virtual void ok_cancel_box(std::string_view text, std::string_view caption) = 0;
  // Registers the font files of a pattern: how many, negative when none.
  virtual int register_fonts(std::string_view pattern) = 0;
  // Selects a font of the graphics window by option string; its cell, nothing when refused.
  virtual std::optional<DeskFontCell> select_font(std::string_view options) = 0;
  // Opens the plotting library's graphics window (opengr with two blank words).
  virtual void open_plot() = 0;
  // Disables and greys a top-level menu of the bar by its position (from 0), or enables it.
  virtual void set_menu_enabled(int menu, bool enabled) = 0;
  // Dialogs of the desk's table by number and their controls by number, as the window
  // layer's dialog module has them; a number the dialog lacks is ignored (reads give an empty
  // text, 0 and false).
  virtual bool dialog_init(int number) = 0;
  virtual bool dialog_exists(int number) = 0;
  virtual void dialog_set_text(int number, int control, std::string_view text) = 0;
  virtual std::string dialog_text(int number, int control) = 0;
  virtual void dialog_set_position(int number, int control, int position) = 0;
  virtual void dialog_set_range(int number, int control, int low, int high) = 0;
  virtual int dialog_position(int number, int control) = 0;
  virtual void dialog_set_checked(int number, int control, bool checked) = 0;
  virtual bool dialog_checked(int number, int control) = 0;
  virtual void dialog_set_enabled(int number, int control, bool enabled) = 0;
  // An empty handler unbinds; a push button without one closes its dialog.
  virtual void dialog_set_handler(int number, int control, DialogHandler handler) = 0;
  // The handler run when the dialog's own window closes it (the title bar's close box,
  // Escape); the controls still read as the window left them.
  virtual void dialog_set_close_handler(int number, DialogHandler handler) = 0;
  // Shows a dialog modeless, above the desk's frame.
  virtual void dialog_show_modeless(int number) = 0;
  // Shows a dialog modal until it closes: the push button that closed it, 0 for a close.
  virtual int dialog_show_modal(int number) = 0;
  virtual void dialog_close(int number) = 0;
  // Where a shown dialog stands (nothing when it is not shown); moving it there.
  virtual std::optional<ScreenRect> dialog_place(int number) = 0;
  virtual void dialog_move(int number, const ScreenRect& place) = 0;
  // The file-open dialog that remembers the program word's last work directory (the chosen
  // directory becomes the current one); blank names when cancelled.
  virtual ChosenFile choose_file(std::string_view program_word, std::string_view filter) = 0;
  // Writes a line into the trace of the window session (nothing without one).
  virtual void note(std::string_view line) = 0;
  // Ends the program with the status.
  [[noreturn]] virtual void end_program(int status) = 0;
};

// The plotting library's screen record, filled by winsize11 and staprods.
struct ScreenRecord {
  int frame_width = 0;
  int frame_height = 0;
  int graphics_width = 0;
  int graphics_height = 0;
  int text_columns = 0;
  int text_rows = 0;
  int char_height = 0;
  int char_width = 0;
};

// A child window's place in text cells.
struct CellPlace {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
};

// A frame's place and size in pixels.
struct FramePlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Text columns and rows of a frame: W / 8 - 1 and H / 16 - 2.
int frame_columns(PixelSize frame);
int frame_rows(PixelSize frame);
// Where winsize11 puts a frame of this largest size: nothing for one of at most 800 by 600,
// else (25, 25) with 12/13 of the width and height.
std::optional<FramePlace> desk_frame_place(PixelSize largest);
// The help window's place on a frame: column C/2 - 15, row 0, C/2 + 15 columns, R rows.
CellPlace help_window_place(PixelSize frame);
// The command window's place of wininfo: row R·0.76 (single precision), R/6 rows,
// C/2 + 15 columns.
CellPlace wininfo_place(PixelSize frame);
// The command window's place of wininfor: as wininfo's with C/2 + 25 columns.
CellPlace wininfor_place(PixelSize frame);
// The font pattern of an answer to the font prompt: its text up to the first blank (all of
// it when it has none) followed by "*.FON"; never cut.
std::string font_pattern(std::string_view answer);
// The five lines of the information banner, 81 characters each.
std::array<std::string, 5> information_banner();

// Font texts of winsize11.
inline constexpr std::string_view no_fonts_line1 =
    " There are no .FON files either in current directory,";
inline constexpr std::string_view no_fonts_line2 = "/or in the c:\\ or c:\\f32\\lib\\ directories.";
inline constexpr std::string_view font_prompt = "/Enter directory for .FON files ([CR] for none):";
inline constexpr std::string_view no_font_warning =
    " Warning: no font files found --- no text will appear";
inline constexpr std::string_view fonts_found_line = " OK, font files have been found";

// The rows of help and log windows' buffers, and the command window's.
inline constexpr int help_buffer_rows = 300;
inline constexpr int help_buffer_columns = 82;
inline constexpr int command_buffer_rows = 200;

// Frame, graphics window and fonts of the desk (called once at start-up).
ScreenRecord winsize11(DeskWindows& windows);
// Opens or reopens the help window, makes it active and clears it; updates the record's
// frame size.
void staprods(DeskWindows& windows, ScreenRecord& screen);
// Places the command window as the "Command Window" and clears it (called by nothing).
void wininfo(DeskWindows& windows);
// Places the command window at start-up and writes the information banner into it.
void wininfor(DeskWindows& windows);
// Clears the active window (the graphics window when winsize11 calls it).
void grclose(DeskWindows& windows);
// Returns at once; the detector fits pass it as their spare routine.
void nop();

}  // namespace pelmo::curvedesk
