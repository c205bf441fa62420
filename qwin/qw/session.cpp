// The session of one program run: the program thread, the waits and who answers them (the
// script, the real widgets, the keyboard), the idle check that lets a script step run, and
// the trace. Only the GUI thread touches Qt widgets; images and texts are shared under the
// unit's lock.
#include "qw/session.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QFileDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "qw/views.hpp"

namespace qw {

namespace detail {
extern volatile int sanitizer_suppressions_linked;  // sanitizer_suppressions.cpp
}

namespace {

Session*& current_session() {
  static Session* session = nullptr;
  return session;
}

// Qt's own warnings go to the trace (or nowhere), never to standard error.
void trace_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return;
  }
  if (Session* s = current_session()) s->trace("qt: " + text.toStdString());
}

// Ends the run with status 0 when the frame is closed.
class FrameCloseWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      if (Session* s = current_session()) {
        s->trace("frame closed");
        s->request_exit();
      }
    }
    return false;
  }
};

// Where a text unit's colour changes, as " line:column #RRGGBB" each (lines and columns from
// 0): the first run and every run whose colour differs from the one before; empty for text
// that is all black.
std::string colour_changes(const Unit& unit) {
  std::string text;
  std::optional<unsigned> previous;
  bool coloured = false;
  for (std::size_t line = 0; line < unit.line_colours.size(); ++line) {
    for (const TextRun& run : unit.line_colours[line]) {
      coloured |= run.rgb != 0x000000;
      if (previous == run.rgb) continue;
      previous = run.rgb;
      text.append(" ").append(std::to_string(line)).append(":").append(std::to_string(run.column));
      text.append(" ").append(hex_colour(run.rgb));
    }
  }
  return coloured ? text : std::string();
}

// The text windows grow and shrink with the frame's window area, by as much as the area, so
// that a larger frame shows more rows of them; a text window keeps at least its smallest size.
// Graphics windows keep the size of their image, and a maximised or minimised text window is
// the window area's to place.
class AreaGrowthWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Resize) return false;
    const auto* resize = static_cast<QResizeEvent*>(event);
    const auto* area = qobject_cast<QWidget*>(watched);
    Session* s = current_session();
    if (!s || !area || !area->isVisible() || !resize->oldSize().isValid()) return false;
    const QSize change = resize->size() - resize->oldSize();
    if (change.isNull()) return false;
    std::vector<QMdiSubWindow*> windows;
    {
      std::lock_guard<std::mutex> guard(s->units_lock);
      for (auto& [number, unit] : s->units)
        if (unit->kind == Unit::Kind::text && unit->window) windows.push_back(unit->window);
    }
    for (QMdiSubWindow* window : windows) {
      if (!window->isVisible() || window->isMaximized() || window->isMinimized()) continue;
      window->resize((window->size() + change).expandedTo(window->minimumSizeHint()));
    }
    return false;
  }
};

}  // namespace

std::string hex_colour(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

std::string trace_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string Wait::description() const {
  switch (kind) {
    case Kind::key: return "the key wait of unit " + std::to_string(unit);
    case Kind::line: {
      // The question is the unit's unfinished last line, its prompt.
      std::string text = "the line input of unit " + std::to_string(unit);
      const std::size_t first = question.find_first_not_of(' ');
      if (first != std::string::npos) {
        const std::size_t last = question.find_last_not_of(' ');
        text += " at " + trace_quoted(question.substr(first, last - first + 1));
      }
      return text;
    }
    case Kind::box:
    case Kind::ok_cancel: return "the box " + trace_quoted(caption) + " " + trace_quoted(text);
    case Kind::file: return "the file dialog";
    case Kind::form: return "the window " + trace_quoted(caption);
    case Kind::dialog: return "the dialog " + std::to_string(unit) + " " + trace_quoted(caption);
    case Kind::mouse: return "the mouse wait of unit " + std::to_string(unit);
  }
  return "a wait";
}

Session& session() { return *current_session(); }

Session::Session(const Options& options, std::vector<Step> steps)
    : options_(options), steps_(std::move(steps)) {
  scripted_ = !options.script_path.empty() || !options.script_text.empty();
  unattended_ = QGuiApplication::platformName() == "offscreen" && !options.interactive;
  if (!options.trace_path.empty()) trace_.open(options.trace_path, std::ios::trunc);
  gui_thread_ = std::this_thread::get_id();
}

Session::~Session() = default;

bool Session::on_gui_thread() const { return std::this_thread::get_id() == gui_thread_; }

void Session::gui_call(const std::function<void()>& function) {
  if (on_gui_thread()) {
    function();
    return;
  }
  ++pending_calls_;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        function();
        --pending_calls_;
      },
      Qt::BlockingQueuedConnection);
}

void Session::trace(const std::string& line) {
  if (!trace_.is_open()) return;
  std::lock_guard<std::mutex> guard(trace_lock_);
  trace_ << line << '\n' << std::flush;
}

void Unit::append_text(std::string_view text) {
  if (text.empty()) return;
  std::string& line = lines.back();
  std::vector<TextRun>& runs = line_colours.back();
  if (runs.empty() || runs.back().rgb != text_rgb)
    runs.push_back({static_cast<int>(line.size()), text_rgb});
  line += text;
}

void Unit::new_line() {
  lines.emplace_back();
  line_colours.emplace_back();
}

void Unit::drop_oldest_lines(std::size_t count) {
  count = std::min(count, lines.size() - 1);
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(count));
  line_colours.erase(line_colours.begin(), line_colours.begin() + static_cast<long>(count));
}

void Unit::clear_text() {
  lines = {std::string()};
  line_colours = {{}};
}

unsigned Unit::colour_at(std::size_t line, std::size_t column) const {
  unsigned rgb = text_rgb;
  if (line >= line_colours.size() || column >= lines[line].size()) return rgb;
  for (const TextRun& run : line_colours[line]) {
    if (static_cast<std::size_t>(run.column) > column) break;
    rgb = run.rgb;
  }
  return rgb;
}

Unit* Session::find_unit(int number) {
  std::lock_guard<std::mutex> guard(units_lock);
  auto it = units.find(number);
  return it == units.end() ? nullptr : it->second.get();
}

Unit& Session::text_unit(int number) {
  std::lock_guard<std::mutex> guard(units_lock);
  std::unique_ptr<Unit>& unit = units[number];
  if (!unit) {
    unit = std::make_unique<Unit>();
    unit->number = number;
  }
  return *unit;
}

Wait* Session::innermost_wait() {
  if (!gui_waits_.empty()) return gui_waits_.back();
  return program_wait_;
}

Wait* Session::innermost_read() {
  for (auto it = gui_waits_.rbegin(); it != gui_waits_.rend(); ++it) {
    if ((*it)->kind == Wait::Kind::key || (*it)->kind == Wait::Kind::line) return *it;
  }
  if (program_wait_ &&
      (program_wait_->kind == Wait::Kind::key || program_wait_->kind == Wait::Kind::line))
    return program_wait_;
  return nullptr;
}

void Session::wait_for(Wait& wait) {
  wait.on_gui_thread = on_gui_thread();
  {
    std::lock_guard<std::mutex> guard(wait_lock_);
    if (given_up_) throw ProgramEnd{give_up_status_};
    if (wait.on_gui_thread) {
      gui_waits_.push_back(&wait);
    } else {
      program_wait_ = &wait;
    }
  }
  if (!scripted_ && !unattended_ &&
      (wait.kind == Wait::Kind::box || wait.kind == Wait::Kind::ok_cancel ||
       wait.kind == Wait::Kind::file)) {
    gui_call([&] { show_widget_for(wait); });
  }
  if (wait.on_gui_thread) {
    while (!wait.done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --unwinding_gui_waits_;
  } else {
    std::unique_lock<std::mutex> guard(wait_lock_);
    wait_changed_.wait(guard, [&] { return wait.done; });
  }
  if (wait.abandoned) throw ProgramEnd{give_up_status_};
}

void Session::answer(Wait& wait) {
  // The widget goes first: once the wait is done its owner may return and destroy it.
  if (QWidget* widget = wait.widget) {
    wait.widget = nullptr;
    widget->disconnect();
    widget->close();
    widget->deleteLater();
  }
  {
    std::lock_guard<std::mutex> guard(wait_lock_);
    if (!wait.done && wait.on_gui_thread) ++unwinding_gui_waits_;
    wait.done = true;
    if (program_wait_ == &wait) program_wait_ = nullptr;
    std::erase(gui_waits_, &wait);
  }
  wait_changed_.notify_all();
}

void Session::show_widget_for(Wait& wait) {
  if (wait.kind == Wait::Kind::file) {
    auto* dialog = new QFileDialog(frame, QString(), QString::fromStdString(wait.request.initial_directory));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QString::fromStdString(wait.request.title));
    dialog->setFileMode(wait.request.path_must_exist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    if (wait.request.for_saving) dialog->setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (std::size_t i = 0; i + 1 < wait.request.filters.size(); i += 2) {
      const std::string& description = wait.request.filters[i];
      const std::string& pattern = wait.request.filters[i + 1];
      filters << QString::fromStdString(description.find('(') != std::string::npos
                                            ? description + " (" + pattern + ")"
                                            : description + " (" + pattern + ")");
    }
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    if (!wait.request.initial_selection.empty())
      dialog->selectFile(QString::fromStdString(wait.request.initial_selection));
    dialog->setDefaultSuffix(QString::fromStdString(wait.request.default_extension));
    wait.widget = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [this, &wait, dialog](int result) {
      if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        wait.file = FileAnswer{dialog->selectedFiles().front().toStdString(), false};
        trace("file -> " + trace_quoted(wait.file->path));
      } else {
        trace("file -> cancel");
      }
      answer(wait);
    });
    dialog->open();
    return;
  }
  const bool with_cancel = wait.kind == Wait::Kind::ok_cancel;
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(wait.caption),
                              QString::fromStdString(wait.text),
                              with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                              frame);
  wait.widget = box;
  QObject::connect(box, &QMessageBox::finished, box, [this, &wait, box](int) {
    wait.accepted = box->clickedButton() == box->button(QMessageBox::Ok);
    trace(std::string("box -> ") + (wait.accepted ? "ok" : "cancel"));
    answer(wait);
  });
  box->open();
}

void Session::deliver_key(int key, int second_key, const std::string& name) {
  Wait* read = innermost_read();
  if (!read) return;
  if (read->kind == Wait::Kind::key) {
    read->key = key;
    if (second_key >= 0) {
      {
        std::lock_guard<std::mutex> guard(wait_lock_);
        kept_keys_.push_back(second_key);
      }
      trace("key " + name + " " + std::to_string(key) + " " + std::to_string(second_key) +
            " -> unit " + std::to_string(read->unit));
    } else {
      trace("key " + std::to_string(key) + " -> unit " + std::to_string(read->unit));
    }
    answer(*read);
    return;
  }
  // A line input takes no extended keys.
  if (second_key >= 0) return;
  Unit& unit = text_unit(read->unit);
  std::unique_lock<std::mutex> guard(unit.lock);
  if (key == 13) {
    read->line = unit.typed;
    unit.append_text(unit.typed);
    unit.new_line();
    unit.typed.clear();
    unit.last_write.clear();
    guard.unlock();
    unit.dirty = true;
    trace("line " + trace_quoted(read->line) + " -> unit " + std::to_string(read->unit));
    answer(*read);
    return;
  }
  if (key == 8) {
    if (!unit.typed.empty()) unit.typed.pop_back();
  } else if (key >= 32) {
    unit.typed += static_cast<char>(key);
  }
  unit.dirty = true;
}

void Session::paste(const std::string& text) {
  for (char c : text)
    if (c != '\r') pasted_ += c;
  deliver_pasted();
}

bool Session::deliver_pasted() {
  if (pasted_.empty() || unwinding_gui_waits_ != 0) return false;
  Wait* read = innermost_read();
  if (!read || read != innermost_wait()) return false;
  if (read->kind != Wait::Kind::line) {
    trace("paste: " + std::to_string(pasted_.size()) + " characters left for a key wait dropped");
    pasted_.clear();
    return false;
  }
  const std::size_t end = pasted_.find('\n');
  const std::string line = pasted_.substr(0, end);
  pasted_.erase(0, end == std::string::npos ? std::string::npos : end + 1);
  Unit& unit = text_unit(read->unit);
  {
    std::lock_guard<std::mutex> guard(unit.lock);
    for (char c : line) {
      if (c == '\t') c = ' ';
      if (static_cast<unsigned char>(c) >= 32) unit.typed += c;
    }
  }
  unit.dirty = true;
  trace("paste " + trace_quoted(line) + " -> unit " + std::to_string(read->unit));
  if (end != std::string::npos) deliver_key(13);
  return true;
}

std::optional<int> Session::take_kept_key() {
  std::lock_guard<std::mutex> guard(wait_lock_);
  if (kept_keys_.empty()) return std::nullopt;
  const int key = kept_keys_.front();
  kept_keys_.pop_front();
  return key;
}

void Session::deliver_kept_key() {
  // Only once every answered wait of the GUI thread has returned: the code belongs to the
  // next key wait of the one that took the prefix.
  if (unwinding_gui_waits_ != 0 || pending_calls_ != 0) return;
  Wait* read = innermost_read();
  if (!read || read->kind != Wait::Kind::key) return;
  const std::optional<int> key = take_kept_key();
  if (!key) return;
  read->key = *key;
  trace("key " + std::to_string(*key) + " -> unit " + std::to_string(read->unit) + " kept");
  answer(*read);
}

bool Session::deliver_mouse(const MouseEvent& event) {
  trace("mouse " + std::to_string(event.unit) + " " + std::string(mouse_event_name(event.event)) +
        " " + std::to_string(event.x) + "," + std::to_string(event.y));
  Wait* wait = innermost_wait();
  if (wait && wait->kind == Wait::Kind::mouse && wait->unit == event.unit) {
    wait->mouse = event;
    answer(*wait);
    return true;
  }
  run_mouse_handler(event);
  return false;
}

void Session::run_mouse_handler(const MouseEvent& event) {
  MouseHandler handler;
  {
    std::lock_guard<std::mutex> guard(mouse_lock);
    const auto it = mouse_handlers.find({event.unit, event.event});
    if (it == mouse_handlers.end()) return;
    handler = it->second;
  }
  ++handlers_running;
  try {
    handler(event);
  } catch (...) {
    --handlers_running;
    throw;
  }
  --handlers_running;
}

void Session::post_command(std::function<void()> command) {
  Wait* woken = nullptr;
  {
    std::lock_guard<std::mutex> guard(wait_lock_);
    commands_.push_back(std::move(command));
    if (program_wait_ && (program_wait_->kind == Wait::Kind::key || program_wait_->takes_commands)) {
      woken = program_wait_;
      woken->key = command_key;
    }
  }
  if (woken) answer(*woken);
}

std::optional<std::function<void()>> Session::take_command() {
  std::lock_guard<std::mutex> guard(wait_lock_);
  if (commands_.empty()) return std::nullopt;
  std::function<void()> command = std::move(commands_.front());
  commands_.pop_front();
  return command;
}

void Session::post(const std::function<void()>& function) {
  ++pending_calls_;
  QMetaObject::invokeMethod(
      qApp,
      [this, function] {
        function();
        --pending_calls_;
      },
      Qt::QueuedConnection);
}

void Session::give_up(const std::string& message, int status) {
  std::vector<Wait*> waits;
  {
    std::lock_guard<std::mutex> guard(wait_lock_);
    if (given_up_) return;
    given_up_ = true;
    give_up_status_ = status;
    waits = gui_waits_;
    if (program_wait_) waits.push_back(program_wait_);
  }
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    trace("give-up: " + message);
  }
  for (Wait* wait : waits) {
    wait->abandoned = true;
    answer(*wait);
  }
}

void Session::request_exit(int status) { give_up("", status); }

void Session::snapshot(const std::string& target, const std::string& file) {
  // What was drawn since the last tick is painted first, and on a real display handed to the
  // window system, so that the picture shows it.
  {
    std::lock_guard<std::mutex> guard(units_lock);
    for (auto& [number, unit] : units) {
      unit->dirty = false;
      if (unit->view) unit->view->repaint();
    }
  }
  QCoreApplication::processEvents();
  QImage image;
  if (target == "frame") {
    image = frame->grab().toImage();
  } else if (target == "screen") {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && QGuiApplication::platformName() != "offscreen")
      image = screen->grabWindow(0).toImage();
    if (image.isNull()) image = frame->grab().toImage();
  } else if (target.find_first_not_of("0123456789") != std::string::npos) {
    if (auto* widget = qobject_cast<QWidget*>(find_named(target))) image = widget->grab().toImage();
  } else if (Unit* unit = find_unit(std::stoi(target.substr(0, 6)))) {
    if (unit->kind == Unit::Kind::graphics) {
      std::lock_guard<std::mutex> guard(unit->lock);
      image = unit->image.copy();
    } else if (unit->view) {
      image = unit->view->grab().toImage();
    }
  }
  const bool saved = !image.isNull() && image.save(QString::fromStdString(file), "PNG");
  trace("snapshot " + target + " " + trace_quoted(file) + (saved ? " saved" : " failed"));
}

void Session::clipboard_step(const std::string& part, const std::string& argument) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (part == "set") {
    clipboard->setText(QString::fromStdString(argument));
    trace("clipboard set " + trace_quoted(argument));
    return;
  }
  bool saved = false;
  if (part == "image") {
    const QImage image = clipboard->image();
    saved = !image.isNull() && image.save(QString::fromStdString(argument), "PNG");
  } else {
    const std::string text = clipboard->text().toStdString();
    std::ofstream out(argument, std::ios::binary | std::ios::trunc);
    out << text;
    saved = static_cast<bool>(out);
  }
  trace("clipboard " + part + " " + trace_quoted(argument) + (saved ? " saved" : " failed"));
}

void Session::run_step(const Step& step) {
  using Kind = Step::Kind;
  const std::string where = "Window script line " + std::to_string(step.line_number) + " (" +
                            step.source + "): ";
  Wait* wait = innermost_wait();
  const std::string waiting = wait ? wait->description() : "nothing";
  switch (step.kind) {
    case Kind::key: {
      if (!innermost_read()) return give_up(where + "no read waits; the program waits for " + waiting);
      deliver_key(step.key, step.second_key, step.key_name);
      return;
    }
    case Kind::line: {
      Wait* read = innermost_read();
      if (!read || read->kind != Wait::Kind::line)
        return give_up(where + "no line input waits; the program waits for " + waiting);
      {
        std::lock_guard<std::mutex> guard(text_unit(read->unit).lock);
        text_unit(read->unit).typed = step.texts[0];
      }
      deliver_key(13);
      return;
    }
    case Kind::menu: {
      for (std::size_t m = 0; m < menus.size(); ++m) {
        if (menus[m].title != step.texts[0]) continue;
        if (!menus[m].top->isEnabled()) return give_up(where + "the menu is grey");
        if (step.texts.size() == 1) {
          if (!menus[m].acts_itself) return give_up(where + "the menu does not act itself");
          trace("menu " + trace_quoted(step.texts[0]));
          menus[m].top->trigger();
          return;
        }
        for (std::size_t i = 0; i < menus[m].items.size(); ++i) {
          if (menus[m].items[i] != step.texts[1]) continue;
          if (!menus[m].actions[i]->isEnabled())
            return give_up(where + "the menu item is grey");
          trace("menu " + trace_quoted(step.texts[0]) + " " + trace_quoted(step.texts[1]));
          menus[m].actions[i]->trigger();
          return;
        }
      }
      return give_up(where + "no such menu item");
    }
    case Kind::box: {
      if (!wait || (wait->kind != Wait::Kind::box && wait->kind != Wait::Kind::ok_cancel))
        return give_up(where + "no box waits; the program waits for " + waiting);
      wait->accepted = step.accept;
      trace(std::string("box -> ") + (step.accept ? "ok" : "cancel"));
      answer(*wait);
      return;
    }
    case Kind::file: {
      if (!wait || wait->kind != Wait::Kind::file)
        return give_up(where + "no file dialog waits; the program waits for " + waiting);
      if (step.accept) {
        wait->file = FileAnswer{step.texts[0], step.read_only};
        trace("file -> " + trace_quoted(step.texts[0]) + (step.read_only ? " readonly" : ""));
      } else {
        trace("file -> cancel");
      }
      answer(*wait);
      return;
    }
    case Kind::expect_box: {
      if (!wait || (wait->kind != Wait::Kind::box && wait->kind != Wait::Kind::ok_cancel) ||
          wait->caption != step.texts[0] || wait->text != step.texts[1])
        return give_up(where + "the program waits for " + waiting);
      trace("expect-box " + trace_quoted(step.texts[0]) + " matched");
      return;
    }
    case Kind::snapshot: snapshot(step.texts[0], step.texts[1]); return;
    case Kind::clipboard: clipboard_step(step.texts[0], step.texts[1]); return;
    case Kind::activate: {
      Unit* unit = find_unit(step.numbers[0]);
      if (!unit || !unit->shown || !unit->window) return give_up(where + "no such window is shown");
      trace("activate " + std::to_string(unit->number));
      active_unit = unit->number;
      // As a click on the window: its frame comes to the front, with the dialogs it owns
      // still above it.
      frame->raise();
      frame->activateWindow();
      area->setActiveSubWindow(unit->window);
      if (unit->view) unit->view->setFocus();
      detail::raise_frame_dialogs();
      return;
    }
    case Kind::mouse: {
      if (!wait || wait->kind != Wait::Kind::mouse)
        return give_up(where + "no mouse wait; the program waits for " + waiting);
      MouseEvent event;
      event.unit = step.numbers[0];
      event.event = mouse_event_flag(step.texts[0]);
      event.x = step.numbers[1];
      event.y = step.numbers[2];
      event.key_state = (event.event & (mouse_left_down | mouse_left_double)) ? mouse_state_left
                        : (event.event & (mouse_right_down | mouse_right_double))
                            ? mouse_state_right
                            : 0;
      deliver_mouse(event);
      return;
    }
    case Kind::spin:
    case Kind::move_dialog: {
      const std::string error = detail::run_dialog_step(step);
      if (!error.empty()) return give_up(where + error);
      return;
    }
    case Kind::click:
    case Kind::set:
    case Kind::check:
    case Kind::tab:
    case Kind::close: {
      const bool by_number = step.texts[0].find_first_not_of("0123456789") == std::string::npos;
      const bool by_name = step.kind != Kind::tab && detail::named_control(step.texts[0]);
      if (by_name ||
          (by_number && step.kind != Kind::tab && step.kind != Kind::close && detail::dialog_is_open())) {
        const std::string error = detail::run_dialog_step(step);
        if (!error.empty()) return give_up(where + error);
        return;
      }
      if (step.kind == Kind::close && step.texts[0] == "frame") {
        trace("step " + step.source);
        frame->close();
        return;
      }
      QObject* target = find_named(step.texts[0]);
      if (!target) return give_up(where + "no widget of that name");
      trace("step " + step.source);
      if (step.kind == Kind::click) {
        if (auto* button = qobject_cast<QAbstractButton*>(target)) {
          if (!button->isEnabled()) return give_up(where + "the button is disabled");
          button->click();
        } else if (auto* action = qobject_cast<QAction*>(target)) {
          action->trigger();
        } else {
          return give_up(where + "the widget cannot be clicked");
        }
      } else if (step.kind == Kind::set) {
        const QString text = QString::fromStdString(step.texts[1]);
        if (auto* spin = qobject_cast<QSpinBox*>(target)) {
          spin->setValue(text.toInt());
        } else if (auto* edit = qobject_cast<QLineEdit*>(target)) {
          edit->setText(text);
          emit edit->editingFinished();
        } else {
          return give_up(where + "the widget takes no text");
        }
      } else if (step.kind == Kind::check) {
        auto* box = qobject_cast<QCheckBox*>(target);
        if (!box) return give_up(where + "the widget is no check box");
        if (box->isChecked() != step.accept) box->click();
      } else if (step.kind == Kind::tab) {
        auto* tabs = qobject_cast<QTabWidget*>(target);
        if (!tabs) return give_up(where + "the widget has no pages");
        int page = -1;
        for (int k = 0; k < tabs->count(); ++k)
          if (tabs->tabText(k).toStdString() == step.texts[1]) page = k;
        if (page < 0) return give_up(where + "no page of that name");
        tabs->setCurrentIndex(page);
      } else if (auto* widget = qobject_cast<QWidget*>(target)) {
        widget->close();
      }
      return;
    }
  }
}

void Session::add_form(QWidget* form) { forms.emplace_back(form); }

QObject* Session::find_named(const std::string& name) {
  const QString object_name = QString::fromStdString(name);
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    QWidget* form = *it;
    if (!form) continue;
    if (form->objectName() == object_name) return form;
    if (QObject* child = form->findChild<QObject*>(object_name)) return child;
  }
  return nullptr;
}

void Session::trace_form(QWidget* form) {
  trace("form " + form->objectName().toStdString() + " " +
        trace_quoted(form->windowTitle().toStdString()));
  for (QObject* child : form->findChildren<QObject*>()) {
    const std::string name = child->objectName().toStdString();
    if (name.empty() || name.rfind("qt_", 0) == 0) continue;
    auto* widget = qobject_cast<QWidget*>(child);
    const std::string hidden = widget && widget->isHidden() ? " hidden" : "";
    if (auto* label = qobject_cast<QLabel*>(child)) {
      const bool red = label->palette().color(QPalette::WindowText) == QColor(Qt::red);
      trace("widget " + name + " " + trace_quoted(label->text().toStdString()) + hidden +
            (red ? " red" : ""));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(child)) {
      trace("widget " + name + hidden + ":");
      const QStringList lines = memo->toPlainText().split('\n');
      for (const QString& line : lines) trace("| " + line.toStdString());
    } else if (auto* box = qobject_cast<QCheckBox*>(child)) {
      trace("widget " + name + (box->isChecked() ? " checked" : " unchecked") + hidden);
    } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      trace("widget " + name + (button->isEnabled() ? " enabled" : " disabled") + hidden);
    } else if (auto* bar = qobject_cast<QStatusBar*>(child)) {
      trace("widget " + name + " " + trace_quoted(bar->currentMessage().toStdString()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(child)) {
      trace("widget " + name + " page " + trace_quoted(tabs->tabText(tabs->currentIndex()).toStdString()));
    } else if (auto* spin = qobject_cast<QSpinBox*>(child)) {
      trace("widget " + name + " " + std::to_string(spin->value()) + hidden);
    } else if (auto* edit = qobject_cast<QLineEdit*>(child)) {
      trace("widget " + name + " " + trace_quoted(edit->text().toStdString()) + hidden);
    }
  }
}

void Session::on_tick() {
  // Windows repaint about 30 times a second: a paint holds the unit's lock while it copies
  // the image, and drawing waits for that lock.
  if (++ticks_ % 16 == 0) {
    std::lock_guard<std::mutex> guard(units_lock);
    for (auto& [number, unit] : units) {
      if (unit->dirty.exchange(false) && unit->view) unit->view->update();
    }
  }
  deliver_kept_key();
  // A pasted line goes to its read before the next step, one line a tick.
  if (deliver_pasted()) return;
  // A call the program posted and did not wait for still runs before the frame goes.
  if (program_finished_ && gui_waits_.empty() && pending_calls_ == 0) {
    if (main_loop_) main_loop_->quit();
    return;
  }
  // An answered wait of the GUI thread that has not returned yet still runs its caller (a
  // dialog handler goes on after its file dialog): the next step waits for it, or it would
  // find the dialog of before the handler's work.
  // Likewise a dialog handler at work that lets the event loop run while it draws: every
  // running handler must be parked in a wait of its own before a step may start.
  const bool handlers_parked =
      dialog_book->handler_depth <= static_cast<int>(gui_waits_.size());
  const bool idle = program_started_ && pending_calls_ == 0 && handlers_running == 0 &&
                    unwinding_gui_waits_ == 0 && handlers_parked && !given_up_ &&
                    (program_wait_ != nullptr || !gui_waits_.empty()) && frame_settled();
  if (!idle) {
    idle_since_.reset();
    return;
  }
  if (next_step_ < steps_.size()) {
    idle_since_.reset();
    // The step runs from the event queue, not inside this timer's slot: a step that opens a
    // nested loop (a menu action showing a box) needs the timer to go on firing there.
    const Step step = steps_[next_step_++];
    ++pending_calls_;
    QMetaObject::invokeMethod(
        qApp,
        [this, step] {
          --pending_calls_;
          run_step(step);
        },
        Qt::QueuedConnection);
    return;
  }
  if (scripted_ || unattended_) {
    // A key wait with nothing left to answer it is a pause ("Press CR to ..."): end of input
    // at a question ends the run normally, and no pause may block an unattended run.
    if (Wait* read = innermost_read(); read && read == innermost_wait() &&
                                       read->kind == Wait::Kind::key) {
      trace("end of input at " + read->description());
      give_up("", 0);
      return;
    }
    give_up("No window script step answers " + innermost_wait()->description());
    return;
  }
  if (options_.idle_timeout_ms > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!idle_since_) idle_since_ = now;
    if (now - *idle_since_ > std::chrono::milliseconds(options_.idle_timeout_ms))
      give_up("No answer came in time to " + innermost_wait()->description());
  }
}

bool Session::frame_settled() {
  if (!scripted_ || !frame || !frame->isVisible() || QGuiApplication::platformName() != "xcb")
    return true;
  if (frame->frameGeometry() != frame->geometry()) return true;
  const auto now = std::chrono::steady_clock::now();
  if (!frame_shown_since_) frame_shown_since_ = now;
  return now - *frame_shown_since_ > std::chrono::seconds(1);
}

void Session::write_exit_trace(int status) {
  for (const Menu& menu : menus) {
    trace("menu-state " + trace_quoted(menu.title) + (menu.top->isEnabled() ? " enabled" : " grey"));
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const QAction* action = menu.actions[i];
      trace("menu-state " + trace_quoted(menu.title) + " " + trace_quoted(menu.items[i]) +
            (action->isEnabled() ? " enabled" : " grey") +
            (action->isChecked() ? " checked" : ""));
    }
  }
  for (auto& [number, unit] : units) {
    if (unit->kind != Unit::Kind::text) continue;
    trace("unit " + std::to_string(number) + " text:");
    std::lock_guard<std::mutex> guard(unit->lock);
    for (const std::string& line : unit->lines) trace("| " + line);
    // Text in colours: where they change.
    if (const std::string changes = colour_changes(*unit); !changes.empty())
      trace("unit " + std::to_string(number) + " colours:" + changes);
  }
  trace("exit " + std::to_string(status));
}

int Session::run(const std::function<int()>& program) {
  current_session() = this;
  (void)detail::sanitizer_suppressions_linked;
  const QtMessageHandler previous = qInstallMessageHandler(trace_qt_message);
  frame = new QMainWindow;
  frame->setWindowTitle(QCoreApplication::applicationName());
  // Closing the frame ends the program normally, as closing the window library's frame ends
  // the process.
  frame->installEventFilter(new FrameCloseWatcher(frame));
  area = new QMdiArea(frame);
  area->installEventFilter(new AreaGrowthWatcher(area));
  frame->setCentralWidget(area);
  QScreen* primary = QGuiApplication::primaryScreen();
  screen = options_.screen ? *options_.screen
                           : Size{primary ? primary->availableGeometry().width() : 1024,
                                  primary ? primary->availableGeometry().height() : 768};
  // The frame shows with its first window or menu; a program of forms shows only those.
  QEventLoop loop;
  main_loop_ = &loop;
  QTimer timer;
  timer.setInterval(2);
  QObject::connect(&timer, &QTimer::timeout, [this] { on_tick(); });
  timer.start();
  std::thread program_thread([&] {
    program_started_ = true;
    int status = 0;
    try {
      status = program();
    } catch (const ProgramEnd& end) {
      status = end.status;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      status = 1;
    }
    program_status_ = status;
    program_finished_ = true;
  });
  loop.exec();
  program_thread.join();
  main_loop_ = nullptr;
  timer.stop();
  const int status = given_up_ && give_up_status_ != 0 ? give_up_status_ : program_status_;
  write_exit_trace(status);
  qInstallMessageHandler(previous);
  for (auto& [number, dialog] : dialog_book->built) delete dialog->widget.data();
  dialog_book = std::make_unique<DialogBook>();
  delete frame;
  frame = nullptr;
  units.clear();
  current_session() = nullptr;
  return status;
}

}  // namespace qw
