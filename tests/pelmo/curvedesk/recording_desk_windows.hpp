// A DeskWindows that records every call as a line, answers keys and lines from queues, and
// registers fonts and selects them as a test tells it.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desk_windows.hpp"

namespace pelmo::curvedesk::testing {

// Replaces the desk's real windows with plain data, so that tests can run dialogs and text windows
// without a screen. A test first queues the answers it wants given, then runs the code and presses
// controls with click, type, tick or spin_to, which call the registered handlers directly. What
// happened is read from calls, texts and controls. ProgramEnded carries control out of the code
// under test, either when it ends the program or when it waits for a key that no test supplied.
struct ProgramEnded {
  int status = 0;
};

// The data members a test sets or inspects are public; the open units and the active one are
// reached through is_open and active_window.
class RecordingDeskWindows : public DeskWindows {
 public:
  PixelSize largest = {1024, 768};
  PixelSize frame = {1024, 768};
  std::vector<std::string> calls;
  std::deque<int> keys;
  std::deque<std::string> answers;
  // Font registration by pattern: how many fonts (negative: none).
  std::function<int(std::string_view)> fonts = [](std::string_view) { return 1; };
  // Compared with the whole options string, so one differing character lets the font through.
  std::set<std::string> refused_fonts;
  // Looks the unit up with find, so asking about a unit never written to gives an empty string and
  // adds no entry.
  std::string text_of(int unit) const {
    auto it = texts.find(unit);
    return it == texts.end() ? std::string() : it->second;
  }
  // Text gathers here for each unit until clear_window; closing or reopening a window does not
  // empty it.
  std::map<int, std::string> texts;

  PixelSize largest_frame_size() override { return largest; }
  PixelSize frame_size() override { return frame; }
  void set_frame_geometry(int left, int top, int width, int height) override {
    // Kept so that frame_size reports the new size from now on; the left and top values survive
    // only in the recorded line.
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
    // The requested size is granted in full, without any limit from the frame.
    return {width, height};
  }
  bool is_open(int unit) override { return open.contains(unit); }
  void write_text(int unit, std::string_view text) override {
    // Appended exactly as passed, with no line end added, so expected texts must contain the
    // caller's own newlines.
    texts[unit] += text;
    record("write " + std::to_string(unit) + " " + std::string(text));
  }
  bool read_line(std::string& line) override {
    // Running out of lines acts as end of input: the caller's string is left as it was and nothing
    // is recorded.
    if (answers.empty()) return false;
    line = answers.front();
    answers.pop_front();
    record("read " + line);
    return true;
  }
  int wait_key(int unit) override {
    // Without this throw, a loop waiting for a particular key would never finish. The status -1
    // marks a script that ran out of keys.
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
    // The request is recorded before the refusal, so a test can see each font that was tried and
    // in what order.
    if (refused_fonts.contains(std::string(options))) return std::nullopt;
    return DeskFontCell{17, 8};
  }
  void open_plot() override { record("open-plot"); }
  void scroll_window(int unit) override { record("scroll " + std::to_string(unit)); }
  void set_menu_enabled(int menu, bool enabled) override {
    record("menu " + std::to_string(menu) + (enabled ? " enabled" : " greyed"));
  }

  // One control of the fake dialog.
  struct Control {
    std::string text;
    int position = 0;
    int low = 0;
    int high = 100;
    bool checked = false;
    bool enabled = true;
    DialogHandler handler;
  };
  // The one dialog the fake holds: its number (0: none), shown or not, its place.
  int dialog_number = 0;
  bool dialog_shown = false;
  // Kept when a dialog is closed or rebuilt, so a test can set it once and check that a rebuilt
  // dialog is moved there.
  ScreenRect place{375, 211, 505, 521};
  std::map<int, Control> controls;
  // Dialog numbers the fake refuses to build.
  std::set<int> missing_dialogs;
  // The answers of the file dialog, in order; an empty queue cancels.
  std::deque<ChosenFile> chosen_files;

  bool dialog_init(int number) override {
    // A refused number changes nothing: the dialog held before stays, and no line is recorded.
    if (missing_dialogs.contains(number)) return false;
    // Building the same number again records a close first. A different number simply takes over,
    // with no close line for the old one.
    if (dialog_number == number) dialog_close(number);
    dialog_number = number;
    dialog_shown = false;
    // Texts, ranges and handlers all go, so whoever builds the dialog must set them again after
    // each init.
    controls.clear();
    record("dialog-init " + std::to_string(number));
    return true;
  }
  bool dialog_exists(int number) override { return dialog_number == number; }
  void dialog_set_text(int number, int control, std::string_view text) override {
    // Setters leave no line in calls, so tests check the control itself. A call for a dialog that
    // is not the current one is ignored.
    if (dialog_number == number) controls[control].text = text;
  }
  std::string dialog_text(int number, int control) override {
    return dialog_number == number ? controls[control].text : std::string();
  }
  void dialog_set_position(int number, int control, int position) override {
    if (dialog_number != number) return;
    Control& c = controls[control];
    // The range must be set before the position: with the default 0 to 100, position 150 becomes
    // 100 and stays there even if the range is widened later.
    c.position = std::clamp(position, c.low, c.high);
  }
  void dialog_set_range(int number, int control, int low, int high) override {
    if (dialog_number != number) return;
    Control& c = controls[control];
    c.low = low;
    c.high = high;
    c.position = std::clamp(c.position, low, high);
  }
  int dialog_position(int number, int control) override {
    return dialog_number == number ? controls[control].position : 0;
  }
  void dialog_set_checked(int number, int control, bool checked) override {
    if (dialog_number == number) controls[control].checked = checked;
  }
  bool dialog_checked(int number, int control) override {
    return dialog_number == number && controls[control].checked;
  }
  void dialog_set_enabled(int number, int control, bool enabled) override {
    if (dialog_number == number) controls[control].enabled = enabled;
  }
  void dialog_set_handler(int number, int control, DialogHandler handler) override {
    if (dialog_number == number) controls[control].handler = std::move(handler);
  }
  DialogHandler close_handler;
  void dialog_set_close_handler(int number, DialogHandler handler) override {
    if (dialog_number == number) close_handler = std::move(handler);
  }
  void dialog_show_modeless(int number) override {
    if (dialog_number != number) return;
    dialog_shown = true;
    record("dialog-show " + std::to_string(number));
    // The init event goes to the handler stored under the dialog's own number, so a dialog wanting
    // it must register a handler with control equal to number.
    fire(number, number, DialogEvent::init);
  }
  // Modal dialogs answer with the front of this queue (0 when empty) after their init.
  std::deque<int> modal_answers;
  // Plays the user while a modal dialog is open; left empty, the dialog closes right after its
  // init.
  std::function<void()> while_modal;
  int dialog_show_modal(int number) override {
    if (dialog_number != number) return 0;
    dialog_shown = true;
    record("dialog-modal " + std::to_string(number));
    fire(number, number, DialogEvent::init);
    if (while_modal) while_modal();
    int answer = 0;
    if (!modal_answers.empty()) {
      answer = modal_answers.front();
      modal_answers.pop_front();
    }
    // A button pressed in while_modal may already have closed this dialog or put another in its
    // place. The close then does nothing, because the number no longer matches.
    dialog_close(number);
    return answer;
  }
  void dialog_close(int number) override {
    // The check keeps a dialog closed twice from being recorded twice. The controls are kept, so a
    // test can still read them until the next init.
    if (dialog_number != number) return;
    record("dialog-close " + std::to_string(number));
    dialog_number = 0;
    dialog_shown = false;
  }
  std::optional<ScreenRect> dialog_place(int number) override {
    // A dialog that is built but not yet shown has no place.
    if (dialog_number != number || !dialog_shown) return std::nullopt;
    return place;
  }
  void dialog_move(int number, const ScreenRect& to) override {
    if (dialog_number != number) return;
    place = to;
    record("dialog-move " + std::to_string(number) + " at " + std::to_string(to.left) + "," +
           std::to_string(to.top));
  }
  ChosenFile choose_file(std::string_view program_word, std::string_view filter) override {
    record("choose-file " + std::string(program_word) + " " + std::string(filter));
    // Cancelling gives two fields of 256 blanks, not empty strings, so the caller has to recognise
    // blank text.
    if (chosen_files.empty()) return {std::string(256, ' '), std::string(256, ' ')};
    ChosenFile chosen = chosen_files.front();
    chosen_files.pop_front();
    return chosen;
  }

  // Runs a control's handler as the layer would.
  void fire(int number, int control, DialogEvent event) {
    if (dialog_number != number) return;
    // Copied because the handler may rebuild the dialog, which clears the map and would destroy
    // the function while it runs.
    DialogHandler handler = controls[control].handler;
    if (handler) handler(number, control, event);
  }
  // A push button: its handler (copied, since it may rebuild the dialog) or, unbound, a close.
  void click(int control) {
    DialogHandler handler = controls[control].handler;
    if (handler) {
      handler(dialog_number, control, DialogEvent::clicked);
    } else {
      dialog_close(dialog_number);
    }
  }
  // Types a text into a box (its change handler runs).
  void type(int control, std::string_view text) {
    // The text is stored before the event, so the handler already reads the new value.
    controls[control].text = text;
    fire(dialog_number, control, DialogEvent::change);
  }
  void tick(int control, bool on) {
    controls[control].checked = on;
    fire(dialog_number, control, DialogEvent::change);
  }
  void spin_to(int control, int position) {
    // Goes through the clamping setter, so the handler may see the nearest limit and not the
    // requested position.
    dialog_set_position(dialog_number, control, position);
    fire(dialog_number, control, DialogEvent::change);
  }
  void note(std::string_view line) override { record("note " + std::string(line)); }
  void end_program(int status) override {
    record("end " + std::to_string(status));
    // Throwing keeps the caller from running on past the point where the program would have ended.
    throw ProgramEnded{status};
  }

  // The calls that start with a prefix.
  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> found;
    // rfind with start 0 can match only at the beginning, so this is a prefix test: "scroll 6"
    // would also find "scroll 60".
    for (const std::string& call : calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }
  // Compares whole lines, so the expected text must include every recorded detail; use with() when
  // only the beginning is known.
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
