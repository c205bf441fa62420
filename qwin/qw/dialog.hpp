// The dialog module of the layer: resource dialogs given as tables (number, caption, place and
// size in dialog units, controls with number, kind, text and rectangle), opened by number,
// their controls set, read and bound to handlers by number, shown modeless or modal. Every
// call works from the program thread or the GUI thread; handlers run on the GUI thread, one
// at a time. A dialog shown from inside one of its own handlers (close and reopen) is built
// from the event loop after that handler returns, so repeated reopening does not deepen the
// call stack. Script steps reach the controls of the innermost open dialog by number (click,
// set, check, spin) and move a dialog by number (move-dialog); the trace records each
// dialog's opening, moves and closing with its rectangle and every control's state:
//   dialog-open 106 "caption" modeless|modal at 375,211 size 505x521
//   control 106 1001 edit "text" | check "caption" on|off | spinner 5 range 1..9999 |
//                    button "caption" | label "text" | list "text" items 11
//                    (" disabled" after a disabled one)
//   handler 106 1001 change|clicked|init|closed    dialog-move 106 at x,y size wxh
//   dialog-raise 106
//   dialog-close 106 at x,y size wxh by <control, 0 for dialog_close, 2 for the window's own
//   close>, then its controls          dialog-refused 999 (a number the table lacks)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace qw {

// Longest text of a control; a longer text is cut.
inline constexpr std::size_t longest_control_text = 256;

// A list is a drop-down list with an edit part: its text is the edit part's, which choosing an
// item sets.
enum class ControlKind { edit, check, spinner, button, label, list };

// A place in dialog units: left, top, width, height.
struct DialogPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A window's place on the screen in pixels: its top left corner and its size.
struct ScreenPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::label;
  std::string text;  // edit box: start text; check box, button, label: caption
  DialogPlace place;
};

struct DialogTemplate {
  int number = 0;
  std::string caption;
  DialogPlace place;
  std::vector<ControlTemplate> controls;
};

// What made a handler run: a box, check box, spinner or list changed, a push button was
// clicked, the dialog is being shown (the handler bound to the dialog's own number), or its
// window's own close (Escape, the close box) closed it (its close handler).
enum class CallbackKind { change, clicked, init, closed };

// A handler: the dialog's number, the control's number, the kind.
using ControlHandler = std::function<void(int dialog, int control, CallbackKind kind)>;

// How a modeless dialog is owned: by the frame (stays above it) or by nobody.
enum class DialogOwner { frame, none };

// Pixels of one dialog unit: a quarter of the average width and an eighth of the height of the
// dialog font, whose base units are 6 by 13 pixels (the Windows dialog font at 96 dpi).
int dialog_units_to_x_pixels(int units);
int dialog_units_to_y_pixels(int units);

// Adds a dialog to the program's table (one of the same number is replaced).
void add_dialog_template(DialogTemplate dialog);
// Builds a dialog of the table, with the controls' start texts, unshown; false (and nothing
// built) for a number the table does not hold. A dialog of that number that is still open is
// closed first.
bool dialog_init(int number);
// Whether a dialog of the number is built (shown or not) and not closed.
bool dialog_exists(int number);

// Controls of a built dialog by number; a number the dialog does not have is ignored (reads
// give an empty text, 0 and false).
void dialog_set_text(int number, int control, std::string_view text);
std::string dialog_text(int number, int control);
// A spinner's position and range (the position is kept inside the range).
void dialog_set_position(int number, int control, int position);
void dialog_set_range(int number, int control, int low, int high);
int dialog_position(int number, int control);
void dialog_set_checked(int number, int control, bool checked);
bool dialog_checked(int number, int control);
void dialog_set_enabled(int number, int control, bool enabled);
bool dialog_enabled(int number, int control);
// Binds the one handler of a control (the dialog's own number: the init handler); an empty
// function unbinds. A push button without a handler closes its dialog.
void dialog_set_handler(int number, int control, ControlHandler handler);

// The items of a list (its text stays as it is).
void dialog_set_items(int number, int control, std::vector<std::string> items);
// The handler run when the dialog's window closes it itself (not a button, not dialog_close).
void dialog_set_close_handler(int number, ControlHandler handler);

// Shows a built dialog modeless and returns; the init handler runs first.
void dialog_show_modeless(int number, DialogOwner owner);
// Shows a built dialog modal and waits until it is closed; the number of the control that
// closed it (an unbound push button), 0 when dialog_close did.
int dialog_show_modal(int number);
// Closes a dialog (nothing when it is not built).
void dialog_close(int number);
// Brings a shown dialog to the front with the focus, as the innermost open dialog of the
// script steps (nothing when it is not shown).
void dialog_raise(int number);
// The dialog's place on the screen in pixels (nothing when it is not shown), and moving it
// to a place without repainting it.
std::optional<ScreenPlace> dialog_place(int number);
void dialog_move(int number, const ScreenPlace& place);

}  // namespace qw
