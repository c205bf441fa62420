// The curve plotter's window kit on the qw layer.
#include "wi/kit.hpp"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>

#include "qw/layer.hpp"
#include "qw/session.hpp"

namespace wi {
namespace {

constexpr unsigned white = 0xFFFFFF;
// Masks of line types 0 to 4: solid, long dashes, dots, dash-dot, dashes.
constexpr unsigned line_masks[] = {0xFFFF, 0xFF00, 0xCCCC, 0xFAFA, 0xF0F0};
// The kit's own window when none is asked for: this share of the screen, at its corner; and
// the smallest canvas of a window whose size was given as 0.
constexpr int default_share_percent = 75;
constexpr Size smallest_canvas{320, 240};
// The frame's share of a window that the canvas cannot use (the child window's border and
// title bar).
constexpr Size canvas_border{10, 40};
// Characters of relative size 1: a fiftieth of the canvas height, the width 0.6 of it (the
// proportion of the layer's fixed-pitch font).
constexpr double rows_of_default_size = 50.0;
constexpr double width_per_height = 0.6;

struct Kit {
  Size canvas{};
  double left = 0, bottom = 0, right = 1, top = 1;
  int line_type = 0;
  unsigned rgb = 0;
  double pen_x = 0, pen_y = 0;  // pixels
  double char_width = 1, char_height = 1;
  std::string justify = "L";
  std::deque<Message> messages;  // menu commands, touched on the program thread only
  std::map<int, std::string> strings;
};

Kit& kit() {
  static Kit k;
  return k;
}

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", v);
  return text;
}

void trace(const std::string& line) {
  if (qw::session().tracing()) qw::trace_line("wi " + line);
}

std::pair<double, double> pixel_of(double x, double y) {
  const Kit& k = kit();
  const double w = std::max(k.canvas.width - 1, 1), h = std::max(k.canvas.height - 1, 1);
  const double dx = k.right - k.left, dy = k.top - k.bottom;
  return {dx == 0 ? 0 : (x - k.left) / dx * w, dy == 0 ? 0 : (k.top - y) / dy * h};
}

int rounded(double v) {
  // Far-away points are held at a distance the raster's integers carry.
  return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
}

qw::Rect whole_canvas() { return {0, 0, kit().canvas.width - 1, kit().canvas.height - 1}; }

int window_units_of(int pixel, int extent) {
  return static_cast<int>(static_cast<long long>(std::clamp(pixel, 0, extent - 1)) * window_units /
                          std::max(extent - 1, 1));
}

// The kit's message of a mouse event of the layer; nothing for an event it does not give.
std::optional<Message> message_of(const qw::MouseEvent& event) {
  Message m;
  m.x = window_units_of(event.x, kit().canvas.width);
  m.y = window_units_of(event.y, kit().canvas.height);
  switch (event.event) {
    case qw::mouse_left_down:
    case qw::mouse_left_double: m.kind = MessageKind::mouse_press, m.value = left_button; break;
    case qw::mouse_right_down:
    case qw::mouse_right_double: m.kind = MessageKind::mouse_press, m.value = right_button; break;
    case qw::mouse_left_up: m.kind = MessageKind::mouse_release, m.value = left_button; break;
    case qw::mouse_right_up: m.kind = MessageKind::mouse_release, m.value = right_button; break;
    case qw::mouse_move: m.kind = MessageKind::mouse_move; break;
    default: return std::nullopt;
  }
  return m;
}

std::vector<std::string> filter_list(std::string_view filter) {
  std::vector<std::string> parts;
  while (!filter.empty()) {
    const std::size_t bar = filter.find('|');
    parts.emplace_back(filter.substr(0, bar));
    if (bar == std::string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }
  if (parts.size() % 2) parts.pop_back();
  return parts;
}

}  // namespace

void initialise(std::string_view) {
  kit() = Kit{};
  trace("initialise");
}

Size screen_size() {
  const qw::Size s = qw::largest_frame_size();
  return {s.width, s.height};
}

Size window_size() { return kit().canvas; }

void window_open(const WindowSpec& spec) {
  const Size screen = screen_size();
  int left = spec.left, top = spec.top, width = spec.width, height = spec.height;
  if (left < 0 && top < 0 && width < 0 && height < 0) {
    left = top = 0;
    width = screen.width * default_share_percent / 100;
    height = screen.height * default_share_percent / 100;
  }
  width = std::max(width, smallest_canvas.width + canvas_border.width);
  height = std::max(height, smallest_canvas.height + canvas_border.height);
  qw::set_frame_geometry(std::max(left, 0), std::max(top, 0), width, height);
  // A chosen command becomes a message of the program thread's wait.
  const auto post = [](int command) {
    return qw::on_program_thread([command] {
      kit().messages.push_back({MessageKind::menu_select, command, 0, 0});
    });
  };
  std::vector<std::string> popups;
  for (const MenuCommand& item : spec.menu) {
    if (item.popup.empty()) {
      qw::add_menu_action(item.caption, post(item.command));
      continue;
    }
    if (std::find(popups.begin(), popups.end(), item.popup) != popups.end()) continue;
    popups.push_back(item.popup);
    std::vector<qw::MenuEntry> entries;
    for (const MenuCommand& entry : spec.menu)
      if (entry.popup == item.popup) entries.push_back({entry.caption, post(entry.command)});
    qw::add_menu(item.popup, std::move(entries));
  }
  const qw::Size got = qw::open_graphics_window(canvas_unit, spec.title,
                                                width - canvas_border.width,
                                                height - canvas_border.height, 0, 0);
  kit().canvas = {got.width, got.height};
  qw::activate_window(canvas_unit);
}

void window_close() { qw::close_window(canvas_unit); }

void window_clear() { qw::clear_window(canvas_unit, white); }

Message message_wait() {
  qw::Session& s = qw::session();
  Kit& k = kit();
  for (;;) {
    if (!k.messages.empty()) {
      const Message m = k.messages.front();
      k.messages.pop_front();
      return m;
    }
    if (std::optional<std::function<void()>> command = s.take_command()) {
      (*command)();
      continue;
    }
    // A mouse wait of the canvas that a menu command wakes as well.
    qw::Wait wait;
    wait.kind = qw::Wait::Kind::mouse;
    wait.unit = canvas_unit;
    wait.mouse_events = ~0u;
    wait.takes_commands = true;
    s.trace("wait message " + std::to_string(canvas_unit));
    s.wait_for(wait);
    if (wait.key == qw::command_key) continue;
    if (const std::optional<Message> m = message_of(wait.mouse)) return *m;
  }
}

void units(double left, double bottom, double right, double top) {
  Kit& k = kit();
  k.left = left, k.bottom = bottom, k.right = right, k.top = top;
  trace("units " + number_text(left) + " " + number_text(bottom) + " " + number_text(right) + " " +
        number_text(top));
}

void line_type(int type) {
  kit().line_type = std::clamp(type, 0, 4);
  trace("line-type " + std::to_string(type));
}

unsigned colour_rgb(int number) {
  // The kit's 256 colours: 14 hues of 16 shades each (0 to 223), then 32 greys from black to
  // white. The shades run from a light to a dark tone of the hue so that every one shows on
  // the white canvas.
  number = std::clamp(number, 0, 255);
  if (number >= 224) {
    const int level = (number - 224) * 255 / 31;
    return static_cast<unsigned>(level * 0x010101);
  }
  const int hue = number / 16, shade = number % 16;
  const QColor c = QColor::fromHsvF(static_cast<float>(hue) / 14.0f, 0.55f + 0.03f * shade,
                                    0.95f - 0.04f * shade);
  return c.rgb() & 0xFFFFFFu;
}

void colour(int number) {
  kit().rgb = colour_rgb(number);
  trace("colour " + std::to_string(number));
}

void move_to(double x, double y) {
  const auto [px, py] = pixel_of(x, y);
  kit().pen_x = px, kit().pen_y = py;
}

void line_to(double x, double y) {
  Kit& k = kit();
  const auto [px, py] = pixel_of(x, y);
  qw::draw_line(canvas_unit, whole_canvas(), rounded(k.pen_x), rounded(k.pen_y), rounded(px),
                rounded(py), k.rgb, line_masks[k.line_type]);
  k.pen_x = px, k.pen_y = py;
}

void circle(double x, double y, double radius) {
  const auto [px, py] = pixel_of(x, y);
  const auto [rx, ry] = pixel_of(x + radius, y);
  const int r = std::max(rounded(std::abs(rx - px)), 1);
  qw::draw_ellipse(canvas_unit, whole_canvas(),
                   {rounded(px) - r, rounded(py) - r, rounded(px) + r, rounded(py) + r}, kit().rgb,
                   false);
}

void char_size(double width, double height) {
  kit().char_width = width, kit().char_height = height;
}

void char_justify(std::string_view how) { kit().justify = std::string(how); }

void char_out(double x, double y, std::string_view text) {
  Kit& k = kit();
  const double base = std::max(k.canvas.height / rows_of_default_size, 4.0);
  const qw::Size cell{std::max(rounded(base * width_per_height * k.char_width), 2),
                      std::max(rounded(base * k.char_height), 4)};
  const auto [px, py] = pixel_of(x, y);
  const int width = cell.width * static_cast<int>(text.size());
  const char how = k.justify.empty() ? 'L' : static_cast<char>(std::toupper(k.justify[0]));
  const int start = how == 'C' ? rounded(px) - width / 2 : how == 'R' ? rounded(px) - width : rounded(px);
  trace("text " + qw::trace_quoted(text) + " at " + number_text(x) + " " + number_text(y) + " " +
        k.justify);
  qw::draw_text(canvas_unit, whole_canvas(), start, rounded(py) - cell.height / 2, text, cell, k.rgb);
}

void set_string(int id, std::string text) { kit().strings[id] = std::move(text); }

std::string string_resource(int id) {
  const auto it = kit().strings.find(id);
  return it == kit().strings.end() ? std::string() : it->second;
}

std::optional<std::string> open_file(std::string_view title, std::string_view filter, int options) {
  qw::FileRequest request;
  request.title = std::string(title);
  request.filters = filter_list(filter);
  std::error_code error;
  request.initial_directory = std::filesystem::current_path(error).string();
  const std::optional<qw::FileAnswer> answer = qw::open_file_dialog(request);
  if (!answer || answer->path.empty()) return std::nullopt;
  std::string path = answer->path;
  if (options == open_and_change_directory) {
    // Later relative names, those of CON rows too, are taken from the chosen file's folder.
    const std::filesystem::path chosen = std::filesystem::absolute(path, error);
    if (!error && chosen.has_parent_path()) {
      std::filesystem::current_path(chosen.parent_path(), error);
      if (!error) trace("directory " + qw::trace_quoted(chosen.parent_path().string()));
    }
  }
  return path;
}

void message_box(std::string_view text, std::string_view caption) {
  // The kit ends lines with carriage returns; the layer's boxes with line feeds.
  std::string shown(text);
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  qw::message_box(shown, caption);
}

}  // namespace wi
