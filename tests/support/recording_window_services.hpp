// Window services for the tests of window plots without a display: they draw nothing and
// count what they are asked (graphics windows, lines, pixel runs such as beads, texts, waits,
// file dialogs), so that a test can install them around a run.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/window_services.hpp"  // for WindowServices, install_window_services

namespace pelmo::test {

class RecordingServices : public WindowServices {
 public:
  int windows_opened = 0, lines = 0, beads = 0, waits = 0, dialogs = 0;
  std::vector<std::string> texts;

  // The last text drawn that starts with `prefix` (empty when there is none).
  std::string last_text_starting(std::string_view prefix) const {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
      if (it->starts_with(prefix)) return *it;
    return "";
  }

  PixelSize largest_frame_size() override { return {1280, 1024}; }
  void set_frame_geometry(int, int, int, int) override {}
  PixelSize frame_size() override { return {1024, 768}; }
  void add_menu(std::string_view, std::vector<MenuItem>) override {}
  void open_text_window(int, std::string_view, int, int, int, int) override {}
  void write_text(int, std::string_view) override {}
  bool read_line(int, std::string&) override { return false; }
  void scroll_window(int) override {}
  PixelSize open_graphics_window(int, std::string_view, int width, int height, int, int) override {
    ++windows_opened;
    return {width, height};
  }
  void draw_line(int, const PixelRect&, int, int, int, int, unsigned, unsigned) override {
    ++lines;
  }
  // Symbol boxes as drawn: the box, its colour, filled or not.
  struct DrawnBox {
    PixelRect box;
    unsigned rgb = 0;
    bool filled = false;
  };
  std::vector<DrawnBox> rectangles, ellipses;
  void draw_rectangle(int, const PixelRect&, const PixelRect& box, unsigned rgb, bool filled) override {
    rectangles.push_back({box, rgb, filled});
  }
  void draw_ellipse(int, const PixelRect&, const PixelRect& box, unsigned rgb, bool filled) override {
    ellipses.push_back({box, rgb, filled});
  }
  void draw_text(int, const PixelRect&, int, int, std::string_view text, PixelSize,
                 unsigned) override {
    texts.emplace_back(text);
  }
  void set_pixels(int, const PixelRect&, std::span<const ColouredPixel>) override { ++beads; }
  void clear_window(int, unsigned) override {}
  void activate_window(int) override {}
  int wait_key(int) override {
    ++waits;
    return 13;
  }
  void close_window(int) override {}
  void message_box(std::string_view, std::string_view) override {}
  std::optional<FileChoice> open_file_dialog(const FileDialogRequest&) override {
    ++dialogs;
    return std::nullopt;  // cancelled: the program asks for the name
  }
  [[noreturn]] void end_program(int) override { std::abort(); }

  bool drew(const std::string& text) const {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(text) != std::string::npos; });
  }
};

// Installs the services for one scope.
struct InstalledServices {
  explicit InstalledServices(WindowServices* s) { install_window_services(s); }
  ~InstalledServices() { install_window_services(nullptr); }
};

}  // namespace pelmo::test
