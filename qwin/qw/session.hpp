// Inside the layer: the session of one program run, its units, waits, script and trace.
#pragma once

#include <QImage>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qw/dialog_book.hpp"
#include "qw/layer.hpp"
#include "qw/script.hpp"

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QWidget;
class QAction;
class QEventLoop;

namespace qw {

// One child window of the frame.
struct Unit {
  enum class Kind { text, graphics };
  Kind kind = Kind::text;
  int number = 0;
  std::string title;
  std::mutex lock;  // guards the image and the text
  QImage image;
  // The text, a line each, and each line's colour runs in step with it. Text goes in through
  // append_text, new_line, drop_oldest_lines and clear_text, which keep the two in step.
  std::vector<std::string> lines{std::string()};
  std::vector<std::vector<TextRun>> line_colours{{}};
  std::string typed;  // the line being typed
  std::string last_write;  // the text of the last write since the last typed line
  int columns = 0;
  int rows = 0;
  // A buffer larger than the place (0: as many lines as are written, up to the layer's
  // limit): the oldest lines go beyond buffer_rows; the place shows the lines from top,
  // which follows the cursor and scroll_window moves down.
  int buffer_columns = 0;
  int buffer_rows = 0;
  int top = 0;
  // A text window's colours: its text and its paper (0xRRGGBB).
  unsigned text_rgb = 0x000000;
  unsigned paper_rgb = 0xFFFFFF;
  // Text at the end of the last line, in the text colour; a line end starts a new line.
  void append_text(std::string_view text);
  void new_line();
  // Drops the first lines (all but one at most).
  void drop_oldest_lines(std::size_t count);
  // Leaves one empty line.
  void clear_text();
  // The colour of a character of a line (the text colour past the written text).
  unsigned colour_at(std::size_t line, std::size_t column) const;
  std::atomic<bool> dirty{false};
  std::atomic<bool> shown{false};  // the unit has its widget (read off the GUI thread)
  std::atomic<bool> marked{false};  // selected: its view shows it inverted
  QPointer<QMdiSubWindow> window;
  QPointer<QWidget> view;
};

// A blocking call waiting for its answer.
struct Wait {
  enum class Kind { key, line, box, ok_cancel, file, form, dialog, mouse };
  Kind kind = Kind::key;
  int unit = 0;
  std::string caption, text;  // boxes
  std::string question;       // line input: the prompt written since the last answer
  FileRequest request;        // file dialogs
  bool on_gui_thread = false;
  // The answer.
  bool done = false;
  bool abandoned = false;
  int key = 0;  // a key; a modal dialog: the control that closed it
  std::string line;
  bool accepted = false;
  std::optional<FileAnswer> file;
  unsigned mouse_events = 0;  // a mouse wait: the events it waits for
  MouseEvent mouse;           // a mouse wait: the event that answered it
  bool takes_commands = false;  // a mouse wait that a menu command for the program wakes
  QPointer<QWidget> widget;  // the real box or dialog, when one is shown
  std::string description() const;
};

class Session {
 public:
  Session(const Options& options, std::vector<Step> steps);
  ~Session();
  int run(const std::function<int()>& program);

  bool on_gui_thread() const;
  // Runs a function on the GUI thread and waits for it.
  void gui_call(const std::function<void()>& function);
  // Waits for the answer of a blocking call (either thread); throws ProgramEnd when the
  // session gave the wait up.
  void wait_for(Wait& wait);
  Unit* find_unit(int number);
  Unit& text_unit(int number);
  void trace(const std::string& line);
  bool tracing() const { return trace_.is_open(); }
  bool scripted() const { return scripted_; }
  // A key to the innermost read; an extended key comes as its prefix and its code, the code
  // kept for the next key wait when a key wait takes the prefix.
  void deliver_key(int key, int second_key = -1, const std::string& name = {});
  // Whether the innermost read is a key wait (GUI thread).
  bool key_wait_pending() { return innermost_read() && innermost_read()->kind == Wait::Kind::key; }
  // The code of an extended key whose prefix a key wait took, if one is kept.
  std::optional<int> take_kept_key();
  // A mouse event of a unit: to the innermost mouse wait when there is one (true), else to
  // the unit's handlers on this (the GUI) thread (false).
  bool deliver_mouse(const MouseEvent& event);
  // Runs the handler registered for the event, if any.
  void run_mouse_handler(const MouseEvent& event);
  // Mouse handlers by unit and event flag.
  std::mutex mouse_lock;
  std::map<std::pair<int, unsigned>, MouseHandler> mouse_handlers;
  // Handlers running: the session is not idle meanwhile, though a handler's clock wait lets
  // the event loop run.
  std::atomic<int> handlers_running{0};
  // Runs a function from the event loop (GUI thread) without waiting for it, from either
  // thread; the script waits for it and the session does not end before it ran.
  void post(const std::function<void()>& function);
  // Queues a menu command for the program thread and wakes its key wait, if it waits for a
  // key, with command_key.
  void post_command(std::function<void()> command);
  // The next queued menu command of the program thread.
  std::optional<std::function<void()>> take_command();
  void answer(Wait& wait);
  void request_exit(int status = 0);
  // Types a text into the waiting line read (GUI thread): each line end answers the read, and
  // the lines after it go to the line reads that follow, as the program asks for them.
  void paste(const std::string& text);
  // The units whose text and whose picture are marked (GUI thread; -1: none).
  int marked_text_unit = -1;
  int marked_picture_unit = -1;
  // Forms whose named widgets the script reaches; each is traced when it closes.
  void add_form(QWidget* form);
  void trace_form(QWidget* form);
  QObject* find_named(const std::string& name);
  std::vector<QPointer<QWidget>> forms;

  // Frame state (GUI thread).
  QMainWindow* frame = nullptr;
  QMdiArea* area = nullptr;
  Size frame_inner{};
  Size screen{};
  // Whether the screen's size was given (PELMO_WINDOW_SCREEN) rather than the real screen's.
  bool screen_given() const { return options_.screen.has_value(); }
  struct Menu {
    std::string title;
    QAction* top = nullptr;  // the menu bar's own action (the menu, or a top-level item)
    bool acts_itself = false;
    std::vector<std::string> items;
    std::vector<QAction*> actions;
    std::vector<std::function<void()>> callbacks;
  };
  std::vector<Menu> menus;
  std::atomic<int> active_unit{-1};
  std::mutex units_lock;
  std::map<int, std::unique_ptr<Unit>> units;
  std::unique_ptr<DialogBook> dialog_book = std::make_unique<DialogBook>();

 private:
  std::deque<std::function<void()>> commands_;  // under wait_lock_
  void on_tick();
  // Whether a scripted step may act on the frame: on an X display the window manager frames
  // the frame a moment after it shows, and a step waits for that (at most a second, which is
  // all a display without a manager costs), so that the windows it opens are placed with the
  // manager's borders known, as they are for a person, who never acts in that first moment.
  bool frame_settled();
  // Gives a kept extended-key code to a key wait that was already waiting.
  void deliver_kept_key();
  // Types the next pasted line into the innermost line read; false when there is nothing to
  // type or no line read is the innermost wait.
  bool deliver_pasted();
  void run_step(const Step& step);
  Wait* innermost_wait();
  Wait* innermost_read();
  void give_up(const std::string& message, int status = 1);
  void show_widget_for(Wait& wait);
  void snapshot(const std::string& target, const std::string& file);
  // A clipboard step: its text or image into a file, or a text onto it.
  void clipboard_step(const std::string& part, const std::string& argument);
  void write_exit_trace(int status);

  Options options_;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  bool scripted_ = false;
  bool unattended_ = false;
  std::ofstream trace_;
  std::mutex trace_lock_;
  std::mutex wait_lock_;
  std::condition_variable wait_changed_;
  std::vector<Wait*> gui_waits_;
  Wait* program_wait_ = nullptr;
  std::atomic<int> pending_calls_{0};
  std::atomic<bool> program_started_{false};
  std::atomic<bool> program_finished_{false};
  bool given_up_ = false;
  int give_up_status_ = 1;
  int program_status_ = 0;
  std::deque<int> kept_keys_;  // guarded by wait_lock_
  std::string pasted_;  // pasted text not yet typed (GUI thread)
  std::atomic<int> unwinding_gui_waits_{0};  // answered GUI-thread waits not yet returned
  std::thread::id gui_thread_;
  QEventLoop* main_loop_ = nullptr;
  unsigned ticks_ = 0;
  std::optional<std::chrono::steady_clock::time_point> idle_since_;
  std::optional<std::chrono::steady_clock::time_point> frame_shown_since_;
};

// The session of the running program (set while run() runs).
Session& session();
// A text in double quotes with \", \\, \n and \r escaped, as the trace writes texts.
std::string trace_quoted(std::string_view text);
// A colour as the trace writes it: #RRGGBB.
std::string hex_colour(unsigned rgb);

}  // namespace qw
