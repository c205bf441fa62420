// The suite on the window layer: libpelmo's window services served by qw, and the main
// routine of a window program, which installs them, puts the command window behind the
// console units (unless PELMO_WINDOW_CONSOLE=stdio) and builds the menu bar before the
// program's own main routine runs on the layer's program thread.
#pragma once

#include <functional>

#include "sys/window_frame.hpp"  // for initialsettings
#include "sys/window_services.hpp"

namespace pelmo {

// libpelmo's window services over the qw layer of the running session.
class QwServices : public WindowServices {
 public:
  PixelSize largest_frame_size() override;
  void set_frame_geometry(int left, int top, int width, int height) override;
  PixelSize frame_size() override;
  void add_menu(std::string_view title, std::vector<MenuItem> items) override;
  void open_text_window(int unit, std::string_view title, int left_column, int top_row,
                        int columns, int rows) override;
  void write_text(int unit, std::string_view text) override;
  bool read_line(int unit, std::string& line) override;
  void scroll_window(int unit) override;
  void set_text_buffer(int unit, int columns, int rows) override;
  void set_text_colours(int unit, unsigned text_rgb, unsigned paper_rgb) override;
  PixelSize open_graphics_window(int unit, std::string_view title, int width, int height,
                                 int left_column, int top_row) override;
  void draw_line(int unit, const PixelRect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
                 unsigned mask) override;
  void draw_rectangle(int unit, const PixelRect& clip, const PixelRect& box, unsigned rgb,
                      bool filled) override;
  void draw_ellipse(int unit, const PixelRect& clip, const PixelRect& box, unsigned rgb,
                    bool filled) override;
  void draw_text(int unit, const PixelRect& clip, int x, int y, std::string_view text,
                 PixelSize cell, unsigned rgb) override;
  void set_pixels(int unit, const PixelRect& clip, std::span<const ColouredPixel> pixels) override;
  int register_fonts(std::string_view pattern) override;
  std::optional<PixelSize> select_font(int unit, std::string_view options) override;
  void clear_window(int unit, unsigned rgb) override;
  void activate_window(int unit) override;
  int wait_key(int unit) override;
  void close_window(int unit) override;
  void beep(int frequency, int milliseconds) override;
  void message_box(std::string_view text, std::string_view caption) override;
  std::optional<FileChoice> open_file_dialog(const FileDialogRequest& request) override;
  [[noreturn]] void end_program(int status) override;
};

// The start hook that builds a program's menu bar before its main routine runs.
using MenuBarHook = std::function<bool()>;

// Runs the body of a window program inside the layer's session: services installed, the
// pictures and pages a user saves written by the output service, the console units on the
// command window (or standard input and output with PELMO_WINDOW_CONSOLE=stdio), the menu bar
// built by the hook; returns the exit status.
int run_window_body(bool console_stdio, const std::function<int()>& body,
                    const MenuBarHook& menu_bar = initialsettings);
// The main routine of a window program (display check, script, trace; see qw::main_entry).
int window_main(int argc, char** argv, const std::function<int()>& body,
                const MenuBarHook& menu_bar = initialsettings);

}  // namespace pelmo
