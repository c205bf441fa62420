// The window services behind the window entries of the library: a frame that holds child
// windows on unit numbers (text windows in cells of 8 by 16 pixels, graphics windows in pixels),
// menus, message boxes and the file-open dialog. The library itself holds no window code: a
// window build installs its services before the program starts (qwin/); with none installed,
// as in every console build, the window entries act as their console forms and plots go to
// gnuplot. Drawing calls take window pixels, clipped to the rectangle they are given.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// A width and height in pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
};

// A rectangle of window pixels, both corners included (the drawing clip of a viewport).
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// One pixel to set: window pixel and colour as 0xRRGGBB.
struct ColouredPixel {
  int x = 0;
  int y = 0;
  unsigned rgb = 0;
};

// A menu item: its text and its action (run on the window thread). An item without an action
// runs the window library's standard action of the same text (print, save, exit, selection
// and clipboard, view, cascade, tile).
struct MenuItem {
  std::string text;
  std::function<void()> action;
};

// What the file-open dialog is asked for.
struct FileDialogRequest {
  std::string title;                 // the dialog's caption, as the program words it
  std::vector<std::string> filters;  // description and pattern, alternating
  std::string initial_directory;     // blank: the current directory
  std::string initial_selection;     // the previous choice, shown again
  std::string default_extension;     // appended to a name typed without one
  bool path_must_exist = true;
};

// The file the user chose, with the state of the read-only box.
struct FileChoice {
  std::string path;
  bool read_only = false;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // The frame: the largest inner size it can take on this screen, placing it, its inner size.
  virtual PixelSize largest_frame_size() = 0;
  virtual void set_frame_geometry(int left, int top, int width, int height) = 0;
  virtual PixelSize frame_size() = 0;
  // Adds a menu with its items, all enabled, to the frame's menu bar.
  virtual void add_menu(std::string_view title, std::vector<MenuItem> items) = 0;

  // Text windows, placed and sized in text cells of the frame. Opening a unit that is open
  // keeps its text and moves it.
  virtual void open_text_window(int unit, std::string_view title, int left_column, int top_row,
                                int columns, int rows) = 0;
  // Writes text at the text position of a unit ('\n' ends a line); a unit that is not open
  // is opened first.
  virtual void write_text(int unit, std::string_view text) = 0;
  // Reads one line typed into a text window, echoing it; false when no line can come.
  virtual bool read_line(int unit, std::string& line) = 0;
  // Scrolls a text window by one line.
  virtual void scroll_window(int unit) = 0;
  // Gives a text window a scrollable buffer of columns by rows (services without one keep
  // the window's place as its buffer).
  virtual void set_text_buffer(int unit, int columns, int rows) {
    (void)unit, (void)columns, (void)rows;
  }

  // A text window's colours (0xRRGGBB): its text and its paper (services without colours keep
  // their own).
  virtual void set_text_colours(int unit, unsigned text_rgb, unsigned paper_rgb) {
    (void)unit, (void)text_rgb, (void)paper_rgb;
  }

  // Graphics windows of the given pixel size, placed at a text cell of the frame; the size
  // the window got.
  virtual PixelSize open_graphics_window(int unit, std::string_view title, int width, int height,
                                         int left_column, int top_row) = 0;
  // Draws a line with both ends, setting the pixels whose bit of the 16-bit mask is set
  // (the first pixel takes the highest bit).
  virtual void draw_line(int unit, const PixelRect& clip, int x0, int y0, int x1, int y1,
                         unsigned rgb, unsigned mask) = 0;
  // A rectangle or an ellipse in its bounding box (corners included), border or filled.
  virtual void draw_rectangle(int unit, const PixelRect& clip, const PixelRect& box, unsigned rgb,
                              bool filled) = 0;
  virtual void draw_ellipse(int unit, const PixelRect& clip, const PixelRect& box, unsigned rgb,
                            bool filled) = 0;
  // Text with its upper-left corner at (x, y), in a font of the given cell.
  virtual void draw_text(int unit, const PixelRect& clip, int x, int y, std::string_view text,
                         PixelSize cell, unsigned rgb) = 0;
  // Sets many pixels in one call.
  virtual void set_pixels(int unit, const PixelRect& clip, std::span<const ColouredPixel> pixels) = 0;
  // Registers the font files of a pattern: their number, negative for none (services that
  // draw with fonts of their own have them always).
  virtual int register_fonts(std::string_view pattern) {
    (void)pattern;
    return 1;
  }
  // Selects a graphics window's font by an option text ("t'face'h24w12e"); the chosen font's
  // cell, nothing when refused (services without fonts refuse every text).
  virtual std::optional<PixelSize> select_font(int unit, std::string_view options) {
    (void)unit, (void)options;
    return std::nullopt;
  }

  // Every kind of window: clear to a colour (0xRRGGBB), bring to front and focus, wait for one
  // key (its character code, 13 for Enter), close.
  virtual void clear_window(int unit, unsigned rgb) = 0;
  virtual void activate_window(int unit) = 0;
  virtual int wait_key(int unit) = 0;
  virtual void close_window(int unit) = 0;

  // A beep of a frequency (Hz) and a length (milliseconds); services without sound keep quiet.
  virtual void beep(int frequency, int milliseconds) { (void)frequency, (void)milliseconds; }
  // A message box with an OK button.
  virtual void message_box(std::string_view text, std::string_view caption) = 0;
  // The file-open dialog; nothing when it was cancelled.
  virtual std::optional<FileChoice> open_file_dialog(const FileDialogRequest& request) = 0;

  // Ends the program at once with the exit status.
  [[noreturn]] virtual void end_program(int status) = 0;
};

// Installs the services of a window build (nullptr: none); done once before the program starts.
void install_window_services(WindowServices* services);
// The installed services, or nullptr in a console build.
WindowServices* window_services();
// Counts the installations: what lives for a run of the window program (the plot window's
// state, the bead pattern) starts again when it changes.
int window_services_generation();

// The suite directory, ending with "/": $PELMO when set and not blank, else the directory of
// the running program, where the suite's programs, help texts and data files stand together.
std::string suite_directory();
// A file of the suite directory by its name (or relative path).
std::string suite_file(std::string_view name);
// The message for a file that cannot be found, naming the file and its directory:
// "<message>: <name> in <directory>" (the message alone for an empty path).
std::string missing_file_text(std::string_view message, const std::string& path);
// A file name as the window programs write it, for this system: a leading "c:\Pelmo\" (any
// case, either slash) becomes the suite directory and every "\" becomes "/".
std::string mapped_path(std::string_view path);
// The same for a working file the programs write into the suite directory and read back
// (settings, answer and command files handed to another program): where the suite directory
// does not let this user write the file, as in an install owned by another user, the file
// goes to the user's own folder instead, $XDG_DATA_HOME/pelmo/ or else
// $HOME/.local/share/pelmo/ (made when missing). Every reader and writer of one such file
// names it through this, so both find the same place.
std::string mapped_work_path(std::string_view path);

}  // namespace pelmo
