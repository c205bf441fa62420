// The layer's calls: each works on the running session, from the program thread or the GUI
// thread. Widgets are made and changed on the GUI thread only; drawing goes straight into the
// unit's image under its lock, and the widget repaints on the next tick.
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "qw/dialog_book.hpp"
#include "qw/layer.hpp"
#include "qw/raster.hpp"
#include "qw/script.hpp"
#include "qw/session.hpp"
#include "qw/views.hpp"

namespace qw {

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr std::size_t most_text_lines = 5000;

std::string point_text(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// The frame's place (its top left corner and its inner size with the menu bar) moved and cut
// so that the frame with its window manager's decoration, as far as it is known, lies inside
// the screen's available area.
QRect fitted_frame_place(const QMainWindow& frame, QRect place) {
  const QScreen* screen = frame.screen() ? frame.screen() : QGuiApplication::primaryScreen();
  if (!screen) return place;
  const QRect available = screen->availableGeometry();
  const QRect outer = frame.frameGeometry(), inner = frame.geometry();
  const int decoration_width = std::max(outer.width() - inner.width(), 0);
  const int decoration_height = std::max(outer.height() - inner.height(), 0);
  place.setWidth(std::max(1, std::min(place.width(), available.width() - decoration_width)));
  place.setHeight(std::max(1, std::min(place.height(), available.height() - decoration_height)));
  const int right = available.left() + available.width() - place.width() - decoration_width;
  const int bottom = available.top() + available.height() - place.height() - decoration_height;
  place.moveTo(std::clamp(place.left(), available.left(), std::max(available.left(), right)),
               std::clamp(place.top(), available.top(), std::max(available.top(), bottom)));
  return place;
}

// The windows opened after the one a program makes active stay in front of it: a window the
// program opened at the user's asking (a plot, a help text) is not hidden when the program
// goes back to an earlier window for its keys or its drawing.
void raise_later_windows(QMdiArea& area, QMdiSubWindow* active) {
  bool later = false;
  for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder)) {
    if (later && window->isVisible()) window->raise();
    later = later || window == active;
  }
}

std::string rect_text(const Rect& r) {
  return point_text(r.left, r.top) + " " + point_text(r.right, r.bottom);
}

// The question a line input waits for: the last write since the last answer (the dialogue
// writes a question, wrapped or not, at once), its last three lines that are not blank joined
// by blanks; without such a write the unit's last line.
std::string pending_question(Unit& unit) {
  constexpr std::size_t most_lines = 3;
  std::lock_guard<std::mutex> guard(unit.lock);
  std::vector<std::string> lines;
  std::istringstream in(unit.last_write.empty() ? unit.lines.back() : unit.last_write);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(" \r");
    if (first == std::string::npos) continue;
    lines.push_back(line.substr(first, line.find_last_not_of(" \r") - first + 1));
  }
  std::string question;
  for (std::size_t k = lines.size() > most_lines ? lines.size() - most_lines : 0; k < lines.size(); ++k)
    question += (question.empty() ? "" : " ") + lines[k];
  return question;
}

// Puts a unit's widget into the frame at a pixel place with a pixel size of its inside.
void place_view(Unit& unit, int x, int y, int width, int height) {
  Session& s = session();
  s.frame->show();
  const bool newly_shown = !unit.window || !unit.shown;
  if (!unit.window) {
    auto* view = new UnitView(unit);
    view->setObjectName(QString::fromStdString("unit-" + std::to_string(unit.number)));
    unit.view = view;
    unit.window = s.area->addSubWindow(view);
    unit.window->setWindowTitle(QString::fromStdString(unit.title));
  }
  unit.window->setWindowTitle(QString::fromStdString(unit.title));
  static_cast<UnitView*>(unit.view.data())->set_wanted_size(QSize(std::max(width, 1), std::max(height, 1)));
  unit.window->adjustSize();
  unit.window->move(x, y);
  unit.window->show();
  // A window the program opens comes to the front, its frame too when it was not showing it;
  // a window opened again over others is raised without taking the focus from a dialog.
  unit.window->raise();
  if (newly_shown) {
    s.frame->raise();
    detail::raise_frame_dialogs();
  }
  unit.shown = true;
}

// Where a window that opens by itself (a unit written before the program opened it) covers
// the fewest pixels of the windows shown: at the inside's corner, right of or below a shown
// window, or at the inside's other corners, its wanted inside size cut to the frame's inside
// (down to a fifth of it at the least). Ties go to the larger window, then to the earlier
// place. The result is the window's inside in the frame's inside.
QRect free_window_place(QMdiArea& area, QSize wanted) {
  // Before the frame shows, its inside has no size of its own yet.
  if (!area.isVisible()) return QRect(QPoint(0, 0), wanted);
  const QRect inside = area.viewport()->rect();
  std::vector<QRect> shown;
  QSize decoration(8, 30);
  for (QMdiSubWindow* window : area.subWindowList()) {
    if (!window->isVisible()) continue;
    shown.push_back(window->geometry());
    if (window->widget()) decoration = window->frameGeometry().size() - window->widget()->size();
  }
  const QSize outer = wanted + decoration;
  std::vector<QPoint> corners = {inside.topLeft()};
  for (const QRect& r : shown) {
    corners.push_back({r.right() + 1, r.top()});
    corners.push_back({r.left(), r.bottom() + 1});
    corners.push_back({r.right() + 1, inside.top()});
    corners.push_back({inside.left(), r.bottom() + 1});
  }
  corners.push_back({inside.right() + 1 - outer.width(), inside.top()});
  corners.push_back({inside.left(), inside.bottom() + 1 - outer.height()});
  corners.push_back({inside.right() + 1 - outer.width(), inside.bottom() + 1 - outer.height()});
  QRect best;
  long long best_cover = -1, best_area = 0;
  for (QPoint corner : corners) {
    corner.setX(std::max(corner.x(), inside.left()));
    corner.setY(std::max(corner.y(), inside.top()));
    const QRect place = QRect(corner, outer).intersected(inside);
    if (place.width() < outer.width() / 5 || place.height() < outer.height() / 5) continue;
    long long cover = 0;
    for (const QRect& r : shown) {
      const QRect common = place.intersected(r);
      if (!common.isEmpty()) cover += static_cast<long long>(common.width()) * common.height();
    }
    const long long size = static_cast<long long>(place.width()) * place.height();
    if (best_cover < 0 || cover < best_cover || (cover == best_cover && size > best_area)) {
      best = place;
      best_cover = cover;
      best_area = size;
    }
  }
  if (best_cover < 0) return QRect(inside.topLeft(), wanted);
  const QSize inner = (best.size() - decoration).expandedTo(QSize(cell_width, cell_height));
  return QRect(best.topLeft(), inner);
}

// The place of a text window shows the cursor's line: the top moves down when the cursor
// goes below the place.
void follow_cursor(Unit& unit) {
  const int cursor = static_cast<int>(unit.lines.size()) - 1;
  const int rows = std::max(unit.rows, 1);
  if (cursor >= unit.top + rows) unit.top = cursor - rows + 1;
}

Unit* graphics_unit(int number) {
  Unit* unit = session().find_unit(number);
  return unit && unit->kind == Unit::Kind::graphics ? unit : nullptr;
}

}  // namespace

Options options_from_environment() {
  Options options;
  if (const char* script = std::getenv("PELMO_WINDOW_SCRIPT")) options.script_path = script;
  if (const char* trace = std::getenv("PELMO_WINDOW_TRACE")) options.trace_path = trace;
  if (const char* console = std::getenv("PELMO_WINDOW_CONSOLE"))
    options.console_stdio = std::string_view(console) == "stdio";
  if (const char* screen = std::getenv("PELMO_WINDOW_SCREEN")) {
    int width = 0, height = 0;
    if (std::sscanf(screen, "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
      options.screen = Size{width, height};
  }
  return options;
}

Size largest_frame_size() {
  Session& s = session();
  Size size = s.screen;
  if (s.screen_given()) return size;
  // On a real screen the frame's menu bar and its window manager's border share the screen's
  // available area with the inner size.
  s.gui_call([&] {
    const QRect outer = s.frame->frameGeometry(), inner = s.frame->geometry();
    size.width -= std::max(outer.width() - inner.width(), 0);
    size.height -= std::max(outer.height() - inner.height(), 0) + s.frame->menuBar()->sizeHint().height();
  });
  size.width = std::max(size.width, 1);
  size.height = std::max(size.height, 1);
  return size;
}

void set_frame_geometry(int left, int top, int width, int height) {
  Session& s = session();
  s.gui_call([&] {
    s.frame->show();
    const int bar = s.frame->menuBar()->sizeHint().height();
    // A screen the session was given (not the platform's) has no area to fit.
    const QRect asked(left, top, width, height + bar);
    const QRect place = s.screen_given() ? asked : fitted_frame_place(*s.frame, asked);
    s.frame_inner = {place.width(), place.height() - bar};
    s.area->setMinimumSize(s.frame_inner.width, s.frame_inner.height);
    // The frame's own minimum follows the area's at once: a frame made smaller than an earlier
    // one is not held at the earlier size.
    if (QLayout* layout = s.frame->layout()) layout->activate();
    s.frame->move(place.topLeft());
    s.frame->resize(place.size());
  });
  s.trace("frame " + point_text(left, top) + " " + std::to_string(width) + "x" +
          std::to_string(height));
}

Size frame_size() { return session().frame_inner; }

int add_menu(std::string_view title, std::vector<MenuEntry> entries) {
  Session& s = session();
  int index = 0;
  std::string line = "menu " + trace_quoted(title) + ":";
  for (const MenuEntry& entry : entries) (line += ' ') += trace_quoted(entry.text);
  s.trace(line);
  s.gui_call([&] {
    index = static_cast<int>(s.menus.size());
    Session::Menu menu;
    menu.title = std::string(title);
    s.frame->show();
    QMenu* qmenu = s.frame->menuBar()->addMenu(QString::fromStdString(menu.title));
    menu.top = qmenu->menuAction();
    for (MenuEntry& entry : entries) {
      QAction* action = qmenu->addAction(QString::fromStdString(entry.text));
      std::function<void()> callback = entry.action;
      const std::string text = entry.text;
      QObject::connect(action, &QAction::triggered, action, [callback, text] {
        Session& current = session();
        try {
          if (callback) {
            callback();
          } else if (const StandardAction standard = standard_action_of(text);
                     standard != StandardAction::none) {
            run_standard_action(standard);
          } else {
            current.trace("no standard action " + trace_quoted(text));
          }
        } catch (const ProgramEnd&) {
          // the session gave the action's wait up; the program thread ends the run
        }
      });
      menu.items.push_back(entry.text);
      menu.actions.push_back(action);
      menu.callbacks.push_back(callback);
    }
    s.menus.push_back(std::move(menu));
  });
  return index;
}

int add_menu_action(std::string_view title, std::function<void()> action) {
  Session& s = session();
  int index = 0;
  s.trace("menu " + trace_quoted(title) + " acts itself");
  s.gui_call([&] {
    index = static_cast<int>(s.menus.size());
    Session::Menu menu;
    menu.title = std::string(title);
    menu.acts_itself = true;
    s.frame->show();
    menu.top = s.frame->menuBar()->addAction(QString::fromStdString(menu.title));
    QObject::connect(menu.top, &QAction::triggered, menu.top, [action] {
      try {
        if (action) action();
      } catch (const ProgramEnd&) {
        // the session gave the action's wait up; the program thread ends the run
      }
    });
    s.menus.push_back(std::move(menu));
  });
  return index;
}

void set_menu_enabled(int menu, bool enabled) {
  Session& s = session();
  std::string title;
  s.gui_call([&] {
    if (menu < 0 || menu >= static_cast<int>(s.menus.size())) return;
    Session::Menu& m = s.menus[static_cast<std::size_t>(menu)];
    m.top->setEnabled(enabled);
    title = m.title;
  });
  if (!title.empty())
    s.trace("menu-set " + trace_quoted(title) + (enabled ? " enabled" : " grey"));
}

void set_menu_state(int menu, int item, bool enabled, bool checked) {
  Session& s = session();
  s.gui_call([&] {
    if (menu < 0 || menu >= static_cast<int>(s.menus.size())) return;
    auto& actions = s.menus[static_cast<std::size_t>(menu)].actions;
    if (item < 0 || item >= static_cast<int>(actions.size())) return;
    QAction* action = actions[static_cast<std::size_t>(item)];
    action->setEnabled(enabled);
    action->setCheckable(checked || action->isCheckable());
    action->setChecked(checked);
  });
  s.trace("menu-set " + std::to_string(menu) + " " + std::to_string(item) +
          (enabled ? " enabled" : " grey") + (checked ? " checked" : ""));
}

void open_text_window(int unit_number, std::string_view title, int left_column, int top_row,
                      int columns, int rows) {
  Session& s = session();
  Unit& unit = s.text_unit(unit_number);
  unit.kind = Unit::Kind::text;
  unit.title = std::string(title);
  {
    std::lock_guard<std::mutex> guard(unit.lock);
    unit.columns = columns;
    unit.rows = rows;
    follow_cursor(unit);
  }
  s.trace("open-text " + std::to_string(unit_number) + " " + trace_quoted(title) + " at " +
          point_text(left_column, top_row) + " size " + std::to_string(columns) + "x" +
          std::to_string(rows));
  s.gui_call([&] {
    place_view(unit, left_column * cell_width, top_row * cell_height, columns * cell_width,
               rows * cell_height);
  });
}

void write_text(int unit_number, std::string_view text) {
  Session& s = session();
  Unit& unit = s.text_unit(unit_number);
  if (!unit.shown && unit.kind == Unit::Kind::text) {
    // A unit written before it was opened gets a window of its own.
    if (unit.title.empty()) unit.title = "Unit " + std::to_string(unit_number);
    if (unit.rows == 0) {
      unit.columns = 82;
      unit.rows = 25;
    }
    // It opens where it hides the least of the windows the program shows (the bench's model).
    QRect place;
    s.gui_call([&] {
      place = free_window_place(*s.area, QSize(82 * cell_width, 25 * cell_height));
      place_view(unit, place.left(), place.top(), place.width(), place.height());
    });
    {
      std::lock_guard<std::mutex> guard(unit.lock);
      unit.columns = std::max(1, place.width() / cell_width);
      unit.rows = std::max(1, place.height() / cell_height);
    }
    s.trace("default-text " + std::to_string(unit_number) + " " + trace_quoted(unit.title) +
            " at " + point_text(place.left(), place.top()) + " size " +
            std::to_string(place.width()) + "x" + std::to_string(place.height()));
  }
  {
    std::lock_guard<std::mutex> guard(unit.lock);
    unit.last_write = std::string(text);
    std::string piece;
    for (char c : text) {
      if (c == '\n') {
        unit.append_text(piece);
        piece.clear();
        unit.new_line();
      } else if (c != '\r') {
        piece += c;
      }
    }
    unit.append_text(piece);
    const std::size_t most = unit.buffer_rows > 0 ? static_cast<std::size_t>(unit.buffer_rows)
                                                  : most_text_lines;
    if (unit.lines.size() > most) {
      const std::size_t gone = unit.lines.size() - most;
      unit.drop_oldest_lines(gone);
      unit.top = std::max(0, unit.top - static_cast<int>(gone));
    }
    follow_cursor(unit);
  }
  unit.dirty = true;
}

bool read_line(int unit_number, std::string& line) {
  Session& s = session();
  Unit& unit = s.text_unit(unit_number);
  // The window that asks comes to the front: its question is never under a window opened
  // after it (a plot whose place and size overlap the command window's).
  const auto raise_asking = [&s, unit_number] {
    if (Unit* asking = s.find_unit(unit_number); asking && asking->shown && asking->window)
      asking->window->raise();
  };
  if (s.on_gui_thread()) {
    raise_asking();
  } else {
    s.post(raise_asking);
  }
  Wait wait;
  wait.kind = Wait::Kind::line;
  wait.unit = unit_number;
  wait.question = pending_question(unit);
  s.trace("wait line " + std::to_string(unit_number));
  s.wait_for(wait);
  line = wait.line;
  return true;
}

void scroll_window(int unit_number) {
  Session& s = session();
  Unit* unit = s.find_unit(unit_number);
  if (!unit) return;
  int top = 0;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    // Down by one line while the place does not yet show the end of the buffer (the written
    // lines, or all rows of a buffer larger than its place).
    const int length = std::max(static_cast<int>(unit->lines.size()), unit->buffer_rows);
    if (unit->top + std::max(unit->rows, 1) < length) ++unit->top;
    top = unit->top;
  }
  unit->dirty = true;
  s.trace("scroll " + std::to_string(unit_number) + " top " + std::to_string(top));
}

void set_text_buffer(int unit_number, int columns, int rows) {
  Session& s = session();
  Unit& unit = s.text_unit(unit_number);
  {
    std::lock_guard<std::mutex> guard(unit.lock);
    unit.buffer_columns = std::max(columns, 0);
    unit.buffer_rows = std::max(rows, 0);
    if (unit.buffer_rows > 0 && unit.lines.size() > static_cast<std::size_t>(unit.buffer_rows))
      unit.drop_oldest_lines(unit.lines.size() - static_cast<std::size_t>(unit.buffer_rows));
    unit.top = 0;
    follow_cursor(unit);
  }
  unit.dirty = true;
  s.trace("text-buffer " + std::to_string(unit_number) + " " + std::to_string(columns) + "x" +
          std::to_string(rows));
}

void set_text_colours(int unit_number, unsigned text_rgb, unsigned paper_rgb) {
  Session& s = session();
  Unit& unit = s.text_unit(unit_number);
  {
    std::lock_guard<std::mutex> guard(unit.lock);
    unit.text_rgb = text_rgb & 0xFFFFFFu;
    unit.paper_rgb = paper_rgb & 0xFFFFFFu;
  }
  unit.dirty = true;
  s.trace("text-colours " + std::to_string(unit_number) + " " + hex_colour(text_rgb) + " on " +
          hex_colour(paper_rgb));
}

int text_window_top(int unit_number) {
  Unit* unit = session().find_unit(unit_number);
  if (!unit) return 0;
  std::lock_guard<std::mutex> guard(unit->lock);
  return unit->top;
}

std::string unit_text(int unit_number) {
  Unit* unit = session().find_unit(unit_number);
  if (!unit) return {};
  std::lock_guard<std::mutex> guard(unit->lock);
  std::string text;
  for (std::size_t i = 0; i < unit->lines.size(); ++i) {
    if (i) text += '\n';
    text += unit->lines[i];
  }
  return text;
}

std::vector<std::vector<TextRun>> unit_text_colours(int unit_number) {
  Unit* unit = session().find_unit(unit_number);
  if (!unit) return {};
  std::lock_guard<std::mutex> guard(unit->lock);
  return unit->line_colours;
}

Size open_graphics_window(int unit_number, std::string_view title, int width, int height,
                          int left_column, int top_row) {
  Session& s = session();
  Unit& unit = s.text_unit(unit_number);
  {
    std::lock_guard<std::mutex> guard(unit.lock);
    unit.kind = Unit::Kind::graphics;
    unit.title = std::string(title);
    unit.image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    unit.image.fill(Qt::white);
  }
  s.trace("open-graphics " + std::to_string(unit_number) + " " + trace_quoted(title) + " " +
          std::to_string(width) + "x" + std::to_string(height) + " at " +
          point_text(left_column, top_row));
  s.gui_call([&] { place_view(unit, left_column * cell_width, top_row * cell_height, width, height); });
  return {unit.image.width(), unit.image.height()};
}

void draw_line(int unit_number, const Rect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
               unsigned mask) {
  Unit* unit = graphics_unit(unit_number);
  if (!unit) return;
  int set = 0;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    set = raster_line(unit->image, clip, x0, y0, x1, y1, rgb, mask);
  }
  unit->dirty = true;
  Session& s = session();
  if (s.tracing()) {
    char mask_text[8];
    std::snprintf(mask_text, sizeof mask_text, "%04X", mask & 0xFFFFu);
    s.trace("draw " + std::to_string(unit_number) + " line " + point_text(x0, y0) + " " +
            point_text(x1, y1) + " " + hex_colour(rgb) + " mask " + mask_text + " set " +
            std::to_string(set));
  }
}

void draw_rectangle(int unit_number, const Rect& clip, const Rect& box, unsigned rgb, bool filled) {
  Unit* unit = graphics_unit(unit_number);
  if (!unit) return;
  int set = 0;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    set = raster_rectangle(unit->image, clip, box, rgb, filled);
  }
  unit->dirty = true;
  Session& s = session();
  if (s.tracing())
    s.trace("draw " + std::to_string(unit_number) + (filled ? " filled-rectangle " : " rectangle ") +
            rect_text(box) + " " + hex_colour(rgb) + " set " + std::to_string(set));
}

void draw_ellipse(int unit_number, const Rect& clip, const Rect& box, unsigned rgb, bool filled) {
  Unit* unit = graphics_unit(unit_number);
  if (!unit) return;
  int set = 0;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    set = raster_ellipse(unit->image, clip, box, rgb, filled);
  }
  unit->dirty = true;
  Session& s = session();
  if (s.tracing())
    s.trace("draw " + std::to_string(unit_number) + (filled ? " filled-ellipse " : " ellipse ") +
            rect_text(box) + " " + hex_colour(rgb) + " set " + std::to_string(set));
}

void draw_text(int unit_number, const Rect& clip, int x, int y, std::string_view text, Size cell,
               unsigned rgb) {
  Unit* unit = graphics_unit(unit_number);
  if (!unit) return;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    raster_text(unit->image, clip, x, y, text, cell, rgb);
  }
  unit->dirty = true;
  Session& s = session();
  if (s.tracing())
    s.trace("draw " + std::to_string(unit_number) + " text " + point_text(x, y) + " cell " +
            std::to_string(cell.width) + "x" + std::to_string(cell.height) + " " +
            hex_colour(rgb) + " " + trace_quoted(text));
}

void set_pixels(int unit_number, const Rect& clip, std::span<const Pixel> pixels) {
  Unit* unit = graphics_unit(unit_number);
  if (!unit) return;
  int set = 0;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    set = raster_pixels(unit->image, clip, pixels);
  }
  unit->dirty = true;
  Session& s = session();
  if (s.tracing() && !pixels.empty())
    s.trace("draw " + std::to_string(unit_number) + " pixels " + std::to_string(pixels.size()) +
            " from " + point_text(pixels.front().x, pixels.front().y) + " " +
            hex_colour(pixels.front().rgb) + " set " + std::to_string(set));
}

std::optional<unsigned> pixel(int unit_number, int x, int y) {
  Unit* unit = graphics_unit(unit_number);
  if (!unit) return std::nullopt;
  std::lock_guard<std::mutex> guard(unit->lock);
  if (x < 0 || y < 0 || x >= unit->image.width() || y >= unit->image.height()) return std::nullopt;
  return unit->image.pixel(x, y) & 0xFFFFFFu;
}

void clear_window(int unit_number, unsigned rgb) {
  Session& s = session();
  Unit* unit = s.find_unit(unit_number);
  if (!unit) return;
  {
    std::lock_guard<std::mutex> guard(unit->lock);
    if (unit->kind == Unit::Kind::graphics) {
      unit->image.fill(QColor::fromRgb(0xFF000000u | rgb));
    } else {
      unit->clear_text();
      unit->top = 0;
    }
  }
  unit->dirty = true;
  s.trace("clear " + std::to_string(unit_number) + " " + hex_colour(rgb));
}

void activate_window(int unit_number) {
  Session& s = session();
  Unit* unit = s.find_unit(unit_number);
  if (!unit || !unit->shown) return;
  if (s.active_unit.exchange(unit_number) == unit_number) return;
  const auto activate = [&s, unit] {
    if (unit->window) {
      s.area->setActiveSubWindow(unit->window);
      raise_later_windows(*s.area, unit->window);
      if (unit->view) unit->view->setFocus();
    }
  };
  // Nothing on the program thread reads the activation back, so it does not wait for it: a
  // round trip to a GUI thread busy painting took most of a millisecond. It runs in order
  // with the calls before and after it, and a script step waits for it.
  if (s.on_gui_thread()) {
    activate();
  } else {
    s.post(activate);
  }
}

int wait_key(int unit_number) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::key;
  wait.unit = unit_number;
  // The code of an extended key whose prefix the last key wait took comes at once.
  if (const std::optional<int> kept = s.take_kept_key()) {
    s.trace("key " + std::to_string(*kept) + " -> unit " + std::to_string(unit_number) + " kept");
    return *kept;
  }
  const bool program_thread = !s.on_gui_thread();
  auto run_posted = [&]() -> bool {
    std::optional<std::function<void()>> command = program_thread ? s.take_command() : std::nullopt;
    if (!command) return false;
    s.trace("command on the program thread, unit " + std::to_string(unit_number));
    (*command)();
    return true;
  };
  if (run_posted()) return command_key;
  s.trace("wait key " + std::to_string(unit_number));
  s.wait_for(wait);
  if (wait.key == command_key && run_posted()) return command_key;
  return wait.key;
}

std::function<void()> on_program_thread(std::function<void()> command) {
  return [command = std::move(command)] { session().post_command(command); };
}

void close_window(int unit_number) {
  Session& s = session();
  Unit* unit = s.find_unit(unit_number);
  if (!unit) return;
  s.trace("close " + std::to_string(unit_number));
  s.active_unit = -1;
  unit->marked = false;
  s.gui_call([&] {
    if (unit->window) {
      s.area->removeSubWindow(unit->window);
      unit->window->deleteLater();
    }
    unit->window = nullptr;
    unit->view = nullptr;
    unit->shown = false;
  });
}

void beep(int frequency, int milliseconds) {
  Session& s = session();
  s.trace("beep " + std::to_string(frequency) + " " + std::to_string(milliseconds));
  // Qt's bell has neither pitch nor length; a script run stays silent.
  if (!s.scripted()) s.gui_call([] { QApplication::beep(); });
}

void message_box(std::string_view text, std::string_view caption) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::box;
  wait.text = std::string(text);
  wait.caption = std::string(caption);
  s.trace("box " + trace_quoted(caption) + " " + trace_quoted(text) + " [ok]");
  s.wait_for(wait);
}

bool ok_cancel_box(std::string_view text, std::string_view caption) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::ok_cancel;
  wait.text = std::string(text);
  wait.caption = std::string(caption);
  s.trace("box " + trace_quoted(caption) + " " + trace_quoted(text) + " [ok cancel]");
  s.wait_for(wait);
  return wait.accepted;
}

std::optional<FileAnswer> open_file_dialog(const FileRequest& request) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::file;
  wait.request = request;
  std::string line = "file-dialog filters";
  for (const std::string& filter : request.filters) (line += ' ') += trace_quoted(filter);
  line += " directory " + trace_quoted(request.initial_directory) + " selection " +
          trace_quoted(request.initial_selection) + " extension " + trace_quoted(request.default_extension) +
          (request.path_must_exist ? " must-exist" : "") + (request.for_saving ? " save" : "");
  if (!request.title.empty()) line += " title " + trace_quoted(request.title);
  s.trace(line);
  s.wait_for(wait);
  return wait.file;
}

void end_program(int status) {
  Session& s = session();
  // From a menu action or a handler the program thread's wait is given up with the status;
  // the action itself ends here.
  if (s.on_gui_thread()) s.request_exit(status);
  throw ProgramEnd{status};
}

void trace_line(const std::string& line) { session().trace(line); }

namespace {

// Answers a form's wait when the form closes, after the trace has recorded it.
class CloseWatcher : public QObject {
 public:
  CloseWatcher(QWidget* form, Wait& wait) : QObject(form), form_(form), wait_(&wait) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == form_ && event->type() == QEvent::Close && wait_) {
      Session& s = session();
      s.trace_form(form_);
      Wait* wait = wait_;
      wait_ = nullptr;
      s.answer(*wait);
    }
    return false;
  }

 private:
  QWidget* form_;
  Wait* wait_;
};

void watch(QWidget* form, Wait& wait) {
  Session& s = session();
  s.add_form(form);
  form->installEventFilter(new CloseWatcher(form, wait));
  wait.caption = form->windowTitle().toStdString();
  s.trace("open-form " + form->objectName().toStdString() + " " + trace_quoted(wait.caption));
}

}  // namespace

void run_form(const std::function<QWidget*()>& make) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::form;
  QPointer<QWidget> form;
  s.gui_call([&] {
    form = make();
    watch(form, wait);
    form->show();
  });
  try {
    s.wait_for(wait);
  } catch (const ProgramEnd&) {
    s.gui_call([&] { delete form.data(); });
    throw;
  }
  s.gui_call([&] { delete form.data(); });
}

void show_modal(QWidget* dialog) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::form;
  watch(dialog, wait);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  s.wait_for(wait);
}

int run(const Options& options, const std::function<int()>& program) {
  std::vector<Step> steps;
  if (!options.script_text.empty()) steps = parse_script(options.script_text);
  Session s(options, std::move(steps));
  return s.run(program);
}

int main_entry(int argc, char** argv, const std::function<int()>& program) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  auto blank = [](const char* v) { return !v || !*v; };
  if (blank(display) && blank(wayland) && blank(platform)) {
    std::cerr << "No display: set DISPLAY, or QT_QPA_PLATFORM=offscreen for a run without one."
              << std::endl;
    return 1;
  }
  Options options = options_from_environment();
  std::vector<Step> steps;
  try {
    if (!options.script_path.empty()) {
      std::ifstream in(options.script_path);
      if (!in) throw ScriptError("Window script cannot be read: " + options.script_path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      options.script_text = text;
      steps = parse_script(text);
    }
  } catch (const ScriptError& error) {
    std::cerr << error.what() << std::endl;
    return 1;
  }
  QApplication application(argc, argv);
  // Qt takes the locale from the environment; numbers are read and written as the suite's
  // files hold them, with a decimal point, whatever the user's language.
  std::setlocale(LC_NUMERIC, "C");
  Session s(options, std::move(steps));
  return s.run(program);
}

}  // namespace qw
