// wi, the small window kit of the curve plotter over the qw layer: the kit's initialisation,
// screen and window sizes, one window with a menu and a drawing canvas, a message wait that
// gives menu commands and mouse presses, releases and moves in window units (0 to 10000
// across, y from the top), drawing in user units with y up (line types, the kit's 256 colour
// numbers, pen moves, circles, characters of a relative size and a justification), the open
// file dialog, modal boxes and string resources. Script steps reach it as the layer's (menu,
// mouse on the canvas unit, file, box); the trace records what it draws ("wi ..." lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wi {

// The unit of the canvas in the layer (mouse steps name it).
inline constexpr int canvas_unit = 15;
// Window units of mouse positions.
inline constexpr int window_units = 10000;
// Buttons of mouse messages.
inline constexpr int left_button = 1;
inline constexpr int middle_button = 2;
inline constexpr int right_button = 3;
// The option of the open dialog that changes the working directory to the chosen file's.
inline constexpr int open_and_change_directory = 10;

// The kit's message codes.
enum class MessageKind {
  menu_select = 2,
  mouse_press = 4,
  mouse_release = 5,
  mouse_move = 6,
  expose = 7,
  resize = 8,
  close_request = 9
};

// One message: a menu command, or a mouse button (1 left, 3 right) and position.
struct Message {
  MessageKind kind = MessageKind::expose;
  int value = 0;  // the command, or the button
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// One menu command: in a pop-up of that title, or a top-level item when the pop-up is blank.
struct MenuCommand {
  int command = 0;
  std::string caption;
  std::string popup;
};

// The window: title, place and size in screen pixels (−1: the kit's own), the menu.
struct WindowSpec {
  std::string title;
  int left = -1, top = -1, width = -1, height = -1;
  std::vector<MenuCommand> menu;
};

// Initialises the kit (the ini-file name is not used: the kit keeps no settings).
void initialise(std::string_view ini_name);
// The screen's and the open window's canvas size in pixels.
Size screen_size();
Size window_size();
void window_open(const WindowSpec& spec);
void window_close();
void window_clear();
// Waits for the next message: a chosen menu command or a mouse event on the canvas.
Message message_wait();

// Drawing in user units: left, bottom, right and top of the whole canvas.
void units(double left, double bottom, double right, double top);
// Line types 0 solid, 1 to 4 broken.
void line_type(int type);
void colour(int number);
// The colour of a number 0 to 255 as 0xRRGGBB.
unsigned colour_rgb(int number);
void move_to(double x, double y);
void line_to(double x, double y);
void circle(double x, double y, double radius);
// Character width and height relative to the kit's size (1 = a fiftieth of the canvas height).
void char_size(double width, double height);
// "C" centred, "Right" or "R" right-justified, "Left" or "L" left-justified.
void char_justify(std::string_view how);
void char_out(double x, double y, std::string_view text);

// String resources by number.
void set_string(int id, std::string text);
std::string string_resource(int id);
// The open dialog on a filter list "text|pattern|text|pattern|...|"; the chosen file, or
// nothing when cancelled. With open_and_change_directory the working directory becomes the
// file's.
std::optional<std::string> open_file(std::string_view title, std::string_view filter, int options);
// A modal box with OK; carriage returns end lines.
void message_box(std::string_view text, std::string_view caption);

}  // namespace wi
