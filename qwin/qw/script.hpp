// The test script of a window session: one step a line, run when the layer is idle (every
// thread waits in a layer call and no call is pending). Steps:
//   key Enter | key a | key 224       a key to the innermost waiting read
//   key Up | key Ctrl+Right | key F11 an extended key (keys.hpp): its prefix and its code
//   line "text"                       a typed line to the innermost waiting line read
//   menu "Help" "About"               runs a menu item
//   menu "Tools"                      runs a top-level menu item that acts itself
//   box -> ok | box -> cancel         answers the innermost box
//   file -> path [readonly] | file -> cancel    answers the innermost file dialog
//   expect-box "caption" "text"       the innermost wait is that box (not answered)
//   snapshot <unit|frame|screen|name> <file.png>
//   clipboard text <file> | clipboard image <file.png>   writes the clipboard's text, or its
//                                     image as PNG, into a file
//   clipboard set "text"              puts a text on the clipboard
//   activate 6                        makes a unit's window the active one, as a click does
//   click "name" | set "name" "text" | check "name" on|off | tab "name" "page" | close "name"
//                                     act on a named widget (or action) of a form; a name
//                                     of digits while a dialog is open: the control of
//                                     that number in the innermost open dialog (set also
//                                     takes a spinner's position)
//   spin "14099" up|down|<position>   steps or sets a spinner of the innermost dialog
//   move-dialog "106" x y             moves dialog 106 to the screen pixel x, y
//   mouse 15 left-down x y            a mouse event (left-down, left-up, left-double,
//                                     right-down, right-up, right-double, move) at a pixel
//                                     of unit 15, to the innermost mouse wait
// Blank lines and lines starting with "#" are skipped. A quoted text takes \", \\, \n and \t.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qw {

struct Step {
  enum class Kind {
    key, line, menu, box, file, expect_box, snapshot, click, set, check, tab, close, spin,
    move_dialog, mouse, clipboard, activate
  };
  Kind kind = Kind::key;
  int line_number = 0;
  std::string source;              // the script line, for messages
  int key = 0;                     // key: character code (an extended key: its prefix)
  int second_key = -1;             // an extended key's code
  std::string key_name;            // the key as the script names it
  std::vector<int> numbers;        // spin position; move-dialog x and y; mouse unit, x, y;
                                   // activate unit
  std::vector<std::string> texts;  // line text; menu and item; box caption and text;
                                   // file path; snapshot target and file; mouse event;
                                   // clipboard part (text, image, set) and file or text
  bool accept = true;              // box -> ok, file -> path (false: cancel)
  bool read_only = false;          // file -> path readonly
};

// Parses a script; a line that does not parse throws ScriptError naming its number.
std::vector<Step> parse_script(std::string_view text);
// The character code of a key name: Enter 13, Escape 27, Space 32, Tab 9, Backspace 8, a
// single character, or a decimal code; -1 for anything else (extended keys: keys.hpp).
int key_code(std::string_view name);

}  // namespace qw
