// Inside the layer: the dialogs of a session (the table, the built dialogs, the open ones in
// the order they were shown) and what the script steps and the session's end ask of them.
#pragma once

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "qw/dialog.hpp"

class QDialog;
class QWidget;

namespace qw {

struct Step;
struct Wait;

// One control of a built dialog: its template and its state.
struct ControlState {
  ControlTemplate spec;
  std::string text;
  int position = 0;
  int low = 0;
  int high = 100;
  bool checked = false;
  bool enabled = true;
  std::vector<std::string> items;  // a list's items
  ControlHandler handler;
  QPointer<QWidget> widget;
};

// A built dialog.
struct DialogInstance {
  DialogTemplate spec;
  std::vector<ControlState> controls;
  ControlHandler init_handler;
  ControlHandler close_handler;
  QPointer<QDialog> widget;
  bool show_asked = false;
  bool closed = false;
  bool modal = false;
  bool owned_by_frame = false;  // stays above the frame
  bool updating = false;  // the layer sets a widget: its signals are not the user's
  ScreenPlace place;      // where it stands (kept while unshown)
  bool template_place = true;  // the place is still the template's, not one the program set
  Wait* modal_wait = nullptr;
  ControlState* control(int id);
};

struct DialogBook {
  std::map<int, DialogTemplate> templates;
  std::map<int, std::shared_ptr<DialogInstance>> built;
  std::vector<std::shared_ptr<DialogInstance>> open;  // shown and not closed, innermost last
  int handler_depth = 0;
};

namespace detail {

// Runs a script step on the innermost open dialog (click, set, check, spin), on a dialog by
// number (move-dialog), or on a control by its name "p<dialog>_<control>" (click, set, check,
// spin; "close p<dialog>_<dialog>" closes the dialog as its window's close box does); the
// reason when it cannot, empty when it ran.
std::string run_dialog_step(const Step& step);
// The dialog and control of a name "p<dialog>_<control>"; nothing for another name.
std::optional<std::pair<int, int>> named_control(const std::string& name);
// Whether a dialog is open for the click, set and check steps by number.
bool dialog_is_open();
// Raises the open dialogs the frame owns above it again, in the order they were shown (after
// the frame came to the front, where no window manager keeps them there).
void raise_frame_dialogs();

}  // namespace detail

}  // namespace qw
