// The desk on the window layer: its windows served by qw, and its menu bar (the start hook
// that sizes the frame and builds the sixteen menus before the main routine runs).
#pragma once

#include <set>
#include <vector>

#include "desk_menus.hpp"    // for DeskRun
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

class LayerDeskWindows : public DeskWindows {
 public:
  PixelSize largest_frame_size() override;
  PixelSize frame_size() override;
  void set_frame_geometry(int left, int top, int width, int height) override;
  void open_text_window(int unit, std::string_view title, int left_column, int top_row,
                        int columns, int rows, int buffer_rows) override;
  PixelSize open_graphics_window(int unit, std::string_view title, int width, int height,
                                 int left_column, int top_row) override;
  bool is_open(int unit) override;
  void write_text(int unit, std::string_view text) override;
  bool read_line(std::string& line) override;
  int wait_key(int unit) override;
  void activate_window(int unit) override;
  int active_window() override;
  void clear_window(int unit) override;
  void close_window(int unit) override;
  void ok_cancel_box(std::string_view text, std::string_view caption) override;
  int register_fonts(std::string_view pattern) override;
  std::optional<DeskFontCell> select_font(std::string_view options) override;
  void open_plot() override;
  void note(std::string_view line) override;
  [[noreturn]] void end_program(int status) override;
  void scroll_window(int unit) override;
  void set_menu_enabled(int menu, bool enabled) override;
  bool dialog_init(int number) override;
  bool dialog_exists(int number) override;
  void dialog_set_text(int number, int control, std::string_view text) override;
  std::string dialog_text(int number, int control) override;
  void dialog_set_position(int number, int control, int position) override;
  void dialog_set_range(int number, int control, int low, int high) override;
  int dialog_position(int number, int control) override;
  void dialog_set_checked(int number, int control, bool checked) override;
  bool dialog_checked(int number, int control) override;
  void dialog_set_enabled(int number, int control, bool enabled) override;
  void dialog_set_handler(int number, int control, DialogHandler handler) override;
  void dialog_set_close_handler(int number, DialogHandler handler) override;
  void dialog_show_modeless(int number) override;
  int dialog_show_modal(int number) override;
  void dialog_close(int number) override;
  std::optional<ScreenRect> dialog_place(int number) override;
  void dialog_move(int number, const ScreenRect& place) override;
  ChosenFile choose_file(std::string_view program_word, std::string_view filter) override;

  // The layer's index of each menu of the bar, in the bar's order.
  std::vector<int> menu_indexes;

 private:
  std::set<int> open_;
  int active_ = 0;
};

// The desk's start hook: the frame at its largest size, the desk's dialogs in the layer's
// table and the menu bar, each item bound to its command; true.
bool initialsettings(DeskRun& run, LayerDeskWindows& windows);

}  // namespace pelmo::curvedesk
