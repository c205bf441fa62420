// qw, the window layer of the suite's window programs on Qt 6 Widgets, free of libpelmo. A
// program's main routine runs on a program thread; Qt, the frame and the menu callbacks run
// on the main (GUI) thread. A frame holds child windows on unit numbers: text windows (cells
// of 8 by 16 pixels, line input, scrolling) and graphics windows (one QImage per unit under
// its own lock). A blocking call (key, line, box, dialog) waits on a condition variable on
// the program thread and in a nested event loop on the GUI thread; a key goes to the
// innermost waiting read, GUI thread first, a direction or function key as two codes
// (keys.hpp). A menu item without an action runs the standard action of its text (select,
// copy, paste, print, save screen, ...). Resource dialogs: dialog.hpp. PELMO_WINDOW_SCRIPT names a script that answers
// the waits (script.hpp), PELMO_WINDOW_TRACE a file that records what the program showed.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace qw {

struct Size {
  int width = 0;
  int height = 0;
};

// A rectangle of pixels, both corners included.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Pixel {
  int x = 0;
  int y = 0;
  unsigned rgb = 0;  // 0xRRGGBB
};

struct MenuEntry {
  std::string text;
  std::function<void()> action;  // empty: the layer's standard action of that text
};

struct FileRequest {
  std::string title;
  std::vector<std::string> filters;  // description, pattern, description, pattern, ...
  std::string initial_directory;
  std::string initial_selection;
  std::string default_extension;
  bool path_must_exist = true;
  bool for_saving = false;  // a save dialog: the name may be new, an old file is written over
};

struct FileAnswer {
  std::string path;
  bool read_only = false;
};

// How a session runs; options_from_environment reads the PELMO_WINDOW_* variables.
struct Options {
  std::string script_path;  // PELMO_WINDOW_SCRIPT
  std::string script_text;  // a script given directly (in-process tests)
  std::string trace_path;   // PELMO_WINDOW_TRACE
  std::optional<Size> screen;  // PELMO_WINDOW_SCREEN=WxH
  bool console_stdio = false;  // PELMO_WINDOW_CONSOLE=stdio
  // Show real boxes and dialogs even without a script on the offscreen platform, and give a
  // wait up after this many milliseconds (tests that click the real widgets).
  bool interactive = false;
  int idle_timeout_ms = 0;
};
Options options_from_environment();

// A script line that does not parse, or a script file that cannot be read.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown on the program thread to end the program with a status (end_program, or a wait that
// the session gave up).
struct ProgramEnd {
  int status = 0;
};

// Runs a program in a session: the frame, the script and the trace; returns its exit status.
// Called on the thread that owns the QApplication, which must exist.
int run(const Options& options, const std::function<int()>& program);
// The main routine of a window program: refuses to start without a display (one line, status
// 1), creates the QApplication, parses the script (a line that does not parse is refused by
// number, status 1) and runs the program.
int main_entry(int argc, char** argv, const std::function<int()>& program);

// The frame: the largest inner size on this screen, placing it, its inner size, menus.
Size largest_frame_size();
void set_frame_geometry(int left, int top, int width, int height);
Size frame_size();
// Adds a menu; its index (from 0) is returned for set_menu_state.
int add_menu(std::string_view title, std::vector<MenuEntry> entries);
// Adds a top-level item of the menu bar that acts itself when chosen; its index as add_menu's.
int add_menu_action(std::string_view title, std::function<void()> action);
// Greys or checks an item by menu and item position (from 0).
void set_menu_state(int menu, int item, bool enabled, bool checked);
// Disables and greys a whole top-level menu (or top-level item), or enables it again.
void set_menu_enabled(int menu, bool enabled);

// Text windows, in text cells of 8 by 16 pixels. Reopening a unit keeps its text.
void open_text_window(int unit, std::string_view title, int left_column, int top_row,
                      int columns, int rows);
void write_text(int unit, std::string_view text);
bool read_line(int unit, std::string& line);
// Scrolls a text window down by one line while its place does not show the buffer's end.
void scroll_window(int unit);
// Gives a text window a buffer of columns by rows that may exceed its place: the oldest lines
// go beyond the rows; the place shows the cursor's line unless scrolled.
void set_text_buffer(int unit, int columns, int rows);
// A text window's colours (0xRRGGBB): its paper at once, and its text for what is written
// from now on (the text written before keeps its colour); black on white until set.
void set_text_colours(int unit, unsigned text_rgb, unsigned paper_rgb);
// Where a text window's line changes colour: the text from the column (from 0) on is in rgb.
struct TextRun {
  int column = 0;
  unsigned rgb = 0;  // 0xRRGGBB
  bool operator==(const TextRun&) const = default;
};
// The colour runs of each line a unit holds, in step with unit_text's lines (a line without
// text has none).
std::vector<std::vector<TextRun>> unit_text_colours(int unit);
// The first buffer line (from 0) a text window's place shows.
int text_window_top(int unit);
// The text a unit holds, lines joined by '\n'.
std::string unit_text(int unit);

// Graphics windows.
Size open_graphics_window(int unit, std::string_view title, int width, int height,
                          int left_column, int top_row);
void draw_line(int unit, const Rect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
               unsigned mask);
void draw_rectangle(int unit, const Rect& clip, const Rect& box, unsigned rgb, bool filled);
void draw_ellipse(int unit, const Rect& clip, const Rect& box, unsigned rgb, bool filled);
void draw_text(int unit, const Rect& clip, int x, int y, std::string_view text, Size cell,
               unsigned rgb);
void set_pixels(int unit, const Rect& clip, std::span<const Pixel> pixels);
// The colour of a pixel of a graphics unit (read-back), 0xRRGGBB; nothing off the image.
std::optional<unsigned> pixel(int unit, int x, int y);

void clear_window(int unit, unsigned rgb);
void activate_window(int unit);
// What a key wait of the program thread returns after it ran a menu command posted to it.
inline constexpr int command_key = 256;
// Waits for a key. On the program thread a menu command made by on_program_thread that was
// chosen before or during the wait runs there first, and the wait returns command_key.
int wait_key(int unit);
// A menu command that runs on the program thread: chosen, it is queued there and the program
// thread's key wait (now, or its next one) runs it and returns command_key, so a program whose
// one key loop owns its state never has a command run beside it.
std::function<void()> on_program_thread(std::function<void()> command);
void close_window(int unit);

// A font's cell: pixel height and average character width.
struct FontCell {
  int height = 0;
  int average_width = 0;
};
// Registers the font files of a pattern. The layer draws with the fonts of the system, which
// it has registered itself: the answer is their number whatever the pattern, negative when
// the system has none.
int register_fonts(std::string_view pattern);
// Selects the font of a window's text by an option string: "t'name'" a face, "h<n>" the
// height and "w<n>" the width in pixels, "f" fixed pitch, "p" proportional, "r" and "v"
// raster and vector (fixed pitch here), "b" bold, "i" italic. A face the system lacks falls
// back to the system's fixed or proportional font of that size; the cell is the chosen font's
// measure. Nothing for a string without a height.
std::optional<FontCell> select_font(int unit, std::string_view options);

// Mouse events of a window as flags (the values of the window library's mouse events).
inline constexpr unsigned mouse_left_down = 1;
inline constexpr unsigned mouse_left_up = 2;
inline constexpr unsigned mouse_left_double = 4;
inline constexpr unsigned mouse_right_down = 8;
inline constexpr unsigned mouse_right_up = 16;
inline constexpr unsigned mouse_right_double = 32;
inline constexpr unsigned mouse_move = 64;
// Key-state flags of a mouse event: the buttons held.
inline constexpr unsigned mouse_state_left = 1;
inline constexpr unsigned mouse_state_right = 2;

// One mouse event: the unit, one event flag, the buttons held and the window pixel.
struct MouseEvent {
  int unit = 0;
  unsigned event = 0;
  unsigned key_state = 0;
  int x = 0;
  int y = 0;
};
using MouseHandler = std::function<void(const MouseEvent&)>;
// Registers a handler for the events of a unit (flags or-ed); it replaces the handler those
// events had. Handlers run one at a time: while the program waits for a mouse event, on the
// waiting thread before the wait returns; otherwise on the GUI thread.
void register_mouse_event(int unit, unsigned events, MouseHandler handler);
// Removes the handlers of the events (flags or-ed) of a unit.
void unregister_mouse_event(int unit, unsigned events);
// Waits for one of the events (flags or-ed) on a unit; the handlers of every event that
// arrives meanwhile run first, the awaited one's included.
MouseEvent wait_on_mouse_event(int unit, unsigned events);
// The script and trace name of an event flag ("left-down", "move", ...), and back (0 for
// none).
std::string_view mouse_event_name(unsigned event);
unsigned mouse_event_flag(std::string_view name);
// Waits for hundredths of a second of clock time; what was drawn is shown first.
void sleep_hundredths(int hundredths);

// A beep of a frequency (Hz) and a length (milliseconds): the system's bell, traced as
// "beep <frequency> <milliseconds>".
void beep(int frequency, int milliseconds);
// Boxes: OK, and OK/Cancel (true for OK).
void message_box(std::string_view text, std::string_view caption);
bool ok_cancel_box(std::string_view text, std::string_view caption);
// The non-native file dialog (open, or save when the request says so); nothing when cancelled.
std::optional<FileAnswer> open_file_dialog(const FileRequest& request);

// The window library's standard actions, which a menu item without an action of its own runs
// by its text (standard_action_of). They work on the active window: the selections mark the
// text window's text, the graphics window's picture or both; Copy puts what is marked on the
// clipboard (the active window whole when nothing is); Paste types the clipboard's text into
// the waiting line read, a line each; Print writes the picture on a printer, or without one
// (and in a scripted run) into a PDF file of one page; Save screen writes it as a PNG file, or
// BMP for a name that ends so. Print and Save screen ask for the name in the file dialog,
// proposing the program's name and the date.
enum class StandardAction {
  none, select_text, select_graphics, select_all, copy, paste, print, save_screen,
  size_to_fit, full_screen, cascade, tile, exit
};
// The action a menu item's text names: "Select text", "Select graphics", "Select all", "Copy",
// "Paste", "Print" or "Print ...", "Save screen" or "Save ...", "Size To Fit", "Full Screen"
// (and what follows it), "Cascade", "Tile", "Exit" (and what follows it); none otherwise.
StandardAction standard_action_of(std::string_view item_text);
// Runs a standard action, from either thread.
void run_standard_action(StandardAction action);
// How Print and Save screen write their file: the bytes made in memory, as the whole file
// under the name; true when they stand there. Without a writer of the program's the layer
// writes them beside the name and renames them over it only when every byte reached the disk,
// so that a failed save leaves no part of a file and the old one stands; a program of the
// suite puts its output service here (no input of its run is then replaced). An empty writer
// gives the layer's own back.
using FileWriter = std::function<bool(const std::string& path, std::string_view bytes)>;
void set_file_writer(FileWriter writer);

// Ends the program at once with the status: on the program thread at once, from a menu
// action or a dialog handler (GUI thread) when it returns.
[[noreturn]] void end_program(int status);

// Forms of programs built on Qt widgets (called from the program thread): makes the form on
// the GUI thread, shows it and waits until it is closed; script steps reach its named widgets
// (click, set, check, tab, close) and the trace records them when it closes.
void run_form(const std::function<QWidget*()>& make);
// Shows a dialog of a form modally (GUI thread) and waits until it is closed.
void show_modal(QWidget* dialog);
// Writes a line into the trace.
void trace_line(const std::string& line);

}  // namespace qw
