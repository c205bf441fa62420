// The desk's windows over the window layer. Calls come from the program thread (start-up,
// wait loop) and from the GUI thread (menu commands), one at a time, as the layer allows.
#include "desk_window.hpp"

#include "plot/plot.hpp"  // for opengr
#include "qw/layer.hpp"
#include <ostream>

#include "sys/units.hpp"  // for console_out

namespace pelmo::curvedesk {

PixelSize LayerDeskWindows::largest_frame_size() {
  const qw::Size size = qw::largest_frame_size();
  return {size.width, size.height};
}

PixelSize LayerDeskWindows::frame_size() {
  const qw::Size size = qw::frame_size();
  return {size.width, size.height};
}

void LayerDeskWindows::set_frame_geometry(int left, int top, int width, int height) {
  qw::set_frame_geometry(left, top, width, height);
}

void LayerDeskWindows::open_text_window(int unit, std::string_view title, int left_column,
                                        int top_row, int columns, int rows, int buffer_rows) {
  console_out().flush();
  qw::open_text_window(unit, title, left_column, top_row, columns, rows);
  if (buffer_rows > 0) qw::set_text_buffer(unit, std::max(columns, help_buffer_columns), buffer_rows);
  open_.insert(unit);
}

PixelSize LayerDeskWindows::open_graphics_window(int unit, std::string_view title, int width,
                                                 int height, int left_column, int top_row) {
  const qw::Size size = qw::open_graphics_window(unit, title, width, height, left_column, top_row);
  open_.insert(unit);
  return {size.width, size.height};
}

bool LayerDeskWindows::is_open(int unit) { return open_.contains(unit); }

void LayerDeskWindows::write_text(int unit, std::string_view text) {
  // The command window is the standard output: what the console holds goes first.
  console_out().flush();
  qw::write_text(unit, text);
}

bool LayerDeskWindows::read_line(std::string& line) {
  console_out().flush();
  return qw::read_line(command_unit, line);
}

int LayerDeskWindows::wait_key(int unit) {
  console_out().flush();
  return qw::wait_key(unit);
}

void LayerDeskWindows::activate_window(int unit) {
  active_ = unit;
  qw::activate_window(unit);
}

int LayerDeskWindows::active_window() { return active_; }

void LayerDeskWindows::clear_window(int unit) { qw::clear_window(unit, white_rgb); }

void LayerDeskWindows::close_window(int unit) {
  qw::close_window(unit);
  open_.erase(unit);
}

void LayerDeskWindows::ok_cancel_box(std::string_view text, std::string_view caption) {
  qw::ok_cancel_box(text, caption);
}

int LayerDeskWindows::register_fonts(std::string_view pattern) { return qw::register_fonts(pattern); }

std::optional<DeskFontCell> LayerDeskWindows::select_font(std::string_view options) {
  const std::optional<qw::FontCell> cell = qw::select_font(graphics_unit, options);
  if (!cell) return std::nullopt;
  return DeskFontCell{cell->height, cell->average_width};
}

void LayerDeskWindows::open_plot() {
  opengr(" ", " ");
  open_.insert(graphics_unit);
}

void LayerDeskWindows::note(std::string_view line) { qw::trace_line(std::string(line)); }

void LayerDeskWindows::end_program(int status) {
  console_out().flush();
  qw::end_program(status);
}

bool initialsettings(DeskRun& run, DeskWindows& windows) {
  const qw::Size largest = qw::largest_frame_size();
  qw::set_frame_geometry(0, 0, largest.width, largest.height);
  for (const DeskMenu& menu : desk_menu_bar()) {
    if (menu.items.empty()) {
      qw::add_menu_action(menu.title, [&run, &windows, &menu] { run_command(run, windows, menu.top); });
      continue;
    }
    std::vector<qw::MenuEntry> entries;
    for (const DeskMenuItem& item : menu.items) {
      std::function<void()> action;
      if (item.command != DeskCommand::standard_action)
        action = [&run, &windows, &item] { run_command(run, windows, item); };
      entries.push_back({std::string(item.text), std::move(action)});
    }
    qw::add_menu(menu.title, std::move(entries));
  }
  return true;
}

}  // namespace pelmo::curvedesk
