// A DeskWindows that records every call as a line, answers keys and lines from queues, and
// registers fonts and selects them as a test tells it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desk_windows.hpp"

namespace pelmo::curvedesk::testing {

struct ProgramEnded {
  int status = 0;
};

class RecordingDeskWindows : public DeskWindows {
 public:
  PixelSize largest = {1024, 768};
  PixelSize frame = {1024, 768};
  std::vector<std::string> calls;
  std::deque<int> keys;
  std::deque<std::string> answers;
  // Font registration by pattern: how many fonts (negative: none).
  std::function<int(std::string_view)> fonts = [](std::string_view) { return 1; };
  std::set<std::string> refused_fonts;
  std::string text_of(int unit) const {
    auto it = texts.find(unit);
    return it == texts.end() ? std::string() : it->second;
  }
  std::map<int, std::string> texts;

  PixelSize largest_frame_size() override { return largest; }
  PixelSize frame_size() override { return frame; }
  void set_frame_geometry(int left, int top, int width, int height) override {
    frame = {width, height};
    record("frame " + std::to_string(left) + "," + std::to_string(top) + " " +
           std::to_string(width) + "x" + std::to_string(height));
  }
  void open_text_window(int unit, std::string_view title, int left, int top, int columns,
                        int rows, int buffer_rows) override {
    open.insert(unit);
    record("open-text " + std::to_string(unit) + " \"" + std::string(title) + "\" at " +
           std::to_string(left) + "," + std::to_string(top) + " size " + std::to_string(columns) +
           "x" + std::to_string(rows) + " buffer " + std::to_string(buffer_rows));
  }
  PixelSize open_graphics_window(int unit, std::string_view title, int width, int height, int left,
                                 int top) override {
    open.insert(unit);
    record("open-graphics " + std::to_string(unit) + " \"" + std::string(title) + "\" " +
           std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(left) +
           "," + std::to_string(top));
    return {width, height};
  }
  bool is_open(int unit) override { return open.contains(unit); }
  void write_text(int unit, std::string_view text) override {
    texts[unit] += text;
    record("write " + std::to_string(unit) + " " + std::string(text));
  }
  bool read_line(std::string& line) override {
    if (answers.empty()) return false;
    line = answers.front();
    answers.pop_front();
    record("read " + line);
    return true;
  }
  int wait_key(int unit) override {
    if (keys.empty()) throw ProgramEnded{-1};
    const int key = keys.front();
    keys.pop_front();
    record("key " + std::to_string(unit) + " " + std::to_string(key));
    return key;
  }
  void activate_window(int unit) override {
    active = unit;
    record("activate " + std::to_string(unit));
  }
  int active_window() override { return active; }
  void clear_window(int unit) override {
    texts[unit].clear();
    record("clear " + std::to_string(unit));
  }
  void close_window(int unit) override {
    open.erase(unit);
    record("close " + std::to_string(unit));
  }
  void ok_cancel_box(std::string_view text, std::string_view caption) override {
    record("box \"" + std::string(caption) + "\" \"" + std::string(text) + "\"");
  }
  int register_fonts(std::string_view pattern) override {
    record("register " + std::string(pattern));
    return fonts(pattern);
  }
  std::optional<DeskFontCell> select_font(std::string_view options) override {
    record("font " + std::string(options));
    if (refused_fonts.contains(std::string(options))) return std::nullopt;
    return DeskFontCell{17, 8};
  }
  void open_plot() override { record("open-plot"); }
  void note(std::string_view line) override { record("note " + std::string(line)); }
  void end_program(int status) override {
    record("end " + std::to_string(status));
    throw ProgramEnded{status};
  }

  // The calls that start with a prefix.
  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }
  bool has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }

 private:
  void record(std::string line) { calls.push_back(std::move(line)); }
  std::set<int> open;
  int active = 0;
};

}  // namespace pelmo::curvedesk::testing
