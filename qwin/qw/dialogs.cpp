// The dialog module. The state of every control lives in the dialog's record, which all calls
// read and set on the GUI thread; the widgets show it, and what the user (or a script step)
// changes in them goes back into the record before the control's handler runs. A dialog asked
// to show while one of the session's dialog handlers runs is built from the event loop after
// that handler has returned.
#include "qw/dialog_book.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QMdiArea>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "qw/script.hpp"
#include "qw/session.hpp"

namespace qw {

namespace {

// Base units of the dialog font in pixels.
constexpr int dialog_base_width = 6;
constexpr int dialog_base_height = 13;
// The control number a dialog closed by its window's own close (Escape, the close box)
// reports, the cancel button's.
constexpr int closed_by_cancel = 2;

DialogBook& book() { return *session().dialog_book; }

std::shared_ptr<DialogInstance> built(int number) {
  auto it = book().built.find(number);
  return it == book().built.end() ? nullptr : it->second;
}

// The name a script reaches a control by: "p" the dialog's number "_" the control's.
std::string control_name(int dialog, int control) {
  std::string name(1, 'p');
  name += std::to_string(dialog);
  name += '_';
  name += std::to_string(control);
  return name;
}

std::string cut_text(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), longest_control_text)));
}

std::string kind_word(CallbackKind kind) {
  switch (kind) {
    case CallbackKind::change: return "change";
    case CallbackKind::clicked: return "clicked";
    case CallbackKind::init: return "init";
    case CallbackKind::closed: return "closed";
  }
  return "?";
}

std::string place_text(const ScreenPlace& p) {
  return "at " + std::to_string(p.left) + "," + std::to_string(p.top) + " size " +
         std::to_string(p.width) + "x" + std::to_string(p.height);
}

std::string control_state_text(int number, const ControlState& c) {
  std::string line = "control " + std::to_string(number) + " " + std::to_string(c.spec.id) + " ";
  switch (c.spec.kind) {
    case ControlKind::edit: line += "edit " + trace_quoted(c.text); break;
    case ControlKind::check:
      line += "check " + trace_quoted(c.text) + (c.checked ? " on" : " off");
      break;
    case ControlKind::spinner:
      line += "spinner " + std::to_string(c.position) + " range " + std::to_string(c.low) + ".." +
              std::to_string(c.high);
      break;
    case ControlKind::button: line += "button " + trace_quoted(c.text); break;
    case ControlKind::label: line += "label " + trace_quoted(c.text); break;
    case ControlKind::list:
      line += "list " + trace_quoted(c.text) + " items " + std::to_string(c.items.size());
      break;
  }
  if (!c.enabled) line += " disabled";
  return line;
}

void trace_states(const DialogInstance& d) {
  Session& s = session();
  if (!s.tracing()) return;
  for (const ControlState& c : d.controls) s.trace(control_state_text(d.spec.number, c));
}

// Whether an edit box shows its whole text: the text within the box less its frame and the
// line edit's own margin of two pixels at each side.
bool edit_shows_whole(const QLineEdit& edit) {
  const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
  const QMargins margins = edit.textMargins();
  const int room = edit.width() - 2 * frame - 4 - margins.left() - margins.right();
  return edit.fontMetrics().horizontalAdvance(edit.text()) <= room;
}

// An "edit-cut" line for every edit box of a shown dialog that cannot show its whole text.
void trace_cut_edits(const DialogInstance& d) {
  Session& s = session();
  if (!s.tracing()) return;
  for (const ControlState& c : d.controls) {
    const auto* edit = qobject_cast<const QLineEdit*>(c.widget.data());
    if (edit && !edit_shows_whole(*edit))
      s.trace("edit-cut " + std::to_string(d.spec.number) + " " + std::to_string(c.spec.id) + " " +
              trace_quoted(c.text));
  }
}

// The place the widget stands at (the record's while it is not shown).
ScreenPlace current_place(DialogInstance& d) {
  if (d.widget) {
    d.place = {d.widget->frameGeometry().x(), d.widget->frameGeometry().y(), d.widget->width(),
               d.widget->height()};
  }
  return d.place;
}

// Runs a handler of a dialog; the record stays alive while it runs even when the handler
// closes the dialog or builds a new one of the same number.
void fire(const std::shared_ptr<DialogInstance>& d, const ControlHandler& handler, int control,
          CallbackKind kind) {
  if (!handler) return;
  Session& s = session();
  s.trace("handler " + std::to_string(d->spec.number) + " " + std::to_string(control) + " " +
          kind_word(kind));
  const std::shared_ptr<DialogInstance> keep = d;
  const ControlHandler call = handler;
  ++book().handler_depth;
  try {
    call(d->spec.number, control, kind);
  } catch (const ProgramEnd&) {
    // the session gave the handler's wait up; the program thread ends the run
  }
  --book().handler_depth;
}

void close_instance(const std::shared_ptr<DialogInstance>& d, int closed_by) {
  if (d->closed) return;
  Session& s = session();
  const ScreenPlace place = current_place(*d);
  d->closed = true;
  if (d->show_asked) {
    s.trace("dialog-close " + std::to_string(d->spec.number) + " " + place_text(place) + " by " +
            std::to_string(closed_by));
    trace_states(*d);
  }
  QPointer<QDialog> widget = d->widget;
  if (widget) {
    widget->disconnect();
    widget->hide();
  }
  // The close handler still reads the controls as the window left them, and where it stood.
  if (closed_by == closed_by_cancel) fire(d, d->close_handler, d->spec.number, CallbackKind::closed);
  d->widget = nullptr;
  if (widget) widget->deleteLater();
  std::erase(book().open, d);
  auto it = book().built.find(d->spec.number);
  if (it != book().built.end() && it->second == d) book().built.erase(it);
  if (Wait* wait = d->modal_wait) {
    d->modal_wait = nullptr;
    wait->key = closed_by;
    s.answer(*wait);
  }
}

QRect template_rect(const ControlTemplate& spec) {
  const DialogPlace& p = spec.place;
  return {dialog_units_to_x_pixels(p.left), dialog_units_to_y_pixels(p.top),
          std::max(dialog_units_to_x_pixels(p.width), 1), std::max(dialog_units_to_y_pixels(p.height), 1)};
}

// The width a caption needs inside its control: the text and the control's own margins.
int caption_width(const QFont& font, ControlKind kind, const QString& text) {
  const int margin = kind == ControlKind::check ? 22 : kind == ControlKind::button ? 8 : 1;
  return QFontMetrics(font).horizontalAdvance(text) + margin;
}

// A caption whole inside its control: a label or check box that is too narrow for its text
// grows to the right while no other control stands there and the dialog has room, and what
// still does not fit is written in a smaller font (the resources were laid out for a font
// narrower than most systems' dialog font).
void fit_caption(const DialogInstance& d, ControlState& c) {
  QWidget* widget = c.widget;
  const ControlKind kind = c.spec.kind;
  if (!widget || (kind != ControlKind::label && kind != ControlKind::check && kind != ControlKind::button))
    return;
  const QString text = QString::fromStdString(c.text);
  QRect place = template_rect(c.spec);
  QFont font = widget->parentWidget() ? widget->parentWidget()->font() : widget->font();
  const int needed = caption_width(font, kind, text);
  if (needed > place.width() && kind != ControlKind::button) {
    QRect wider = place;
    wider.setWidth(needed);
    bool free = wider.right() < dialog_units_to_x_pixels(d.spec.place.width);
    for (const ControlState& other : d.controls)
      if (&other != &c && template_rect(other.spec).intersects(wider)) free = false;
    if (free) place = wider;
  }
  constexpr int smallest_pixels = 7;
  int pixels = QFontInfo(font).pixelSize();
  while (caption_width(font, kind, text) > place.width() && pixels > smallest_pixels) font.setPixelSize(--pixels);
  widget->setFont(font);
  widget->setGeometry(place);
}

// The control's widget shows the record's state.
void show_state(DialogInstance& d, ControlState& c) {
  QWidget* widget = c.widget;
  if (!widget) return;
  d.updating = true;
  widget->setEnabled(c.enabled);
  const QString text = QString::fromStdString(c.text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text() != text) edit->setText(text);
  } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    box->setText(text);
    box->setChecked(c.checked);
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    spin->setRange(std::min(c.low, c.high), std::max(c.low, c.high));
    spin->setValue(c.position);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    if (list->count() != static_cast<int>(c.items.size())) {
      list->clear();
      for (const std::string& item : c.items) list->addItem(QString::fromStdString(item));
    }
    if (list->currentText() != text) list->setEditText(text);
  }
  fit_caption(d, c);
  d.updating = false;
}

QWidget* make_control(const std::shared_ptr<DialogInstance>& d, ControlState& c, QDialog* dialog) {
  const int id = c.spec.id;
  std::weak_ptr<DialogInstance> weak = d;
  auto changed = [weak, id](auto apply) {
    auto d = weak.lock();
    if (!d || d->updating || d->closed) return;
    ControlState* c = d->control(id);
    if (!c) return;
    apply(*c);
    fire(d, c->handler, id, CallbackKind::change);
  };
  QWidget* widget = nullptr;
  switch (c.spec.kind) {
    case ControlKind::edit: {
      auto* edit = new QLineEdit(dialog);
      edit->setMaxLength(static_cast<int>(longest_control_text));
      QObject::connect(edit, &QLineEdit::textEdited, edit, [changed](const QString& text) {
        changed([&](ControlState& c) { c.text = cut_text(text.toStdString()); });
      });
      widget = edit;
      break;
    }
    case ControlKind::check: {
      auto* box = new QCheckBox(dialog);
      QObject::connect(box, &QCheckBox::clicked, box, [changed](bool on) {
        changed([&](ControlState& c) { c.checked = on; });
      });
      widget = box;
      break;
    }
    case ControlKind::spinner: {
      auto* spin = new QSpinBox(dialog);
      QObject::connect(spin, &QSpinBox::valueChanged, spin, [changed](int value) {
        changed([&](ControlState& c) { c.position = value; });
      });
      widget = spin;
      break;
    }
    case ControlKind::button: {
      auto* button = new QPushButton(dialog);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, button, [weak, id] {
        auto d = weak.lock();
        if (!d || d->closed) return;
        ControlState* c = d->control(id);
        if (!c) return;
        if (c->handler) {
          fire(d, c->handler, id, CallbackKind::clicked);
        } else {
          close_instance(d, id);  // the dialog module's default for a button without handler
        }
      });
      widget = button;
      break;
    }
    case ControlKind::label: widget = new QLabel(dialog); break;
    case ControlKind::list: {
      auto* list = new QComboBox(dialog);
      list->setEditable(true);
      list->setInsertPolicy(QComboBox::NoInsert);
      QObject::connect(list, &QComboBox::currentTextChanged, list, [changed](const QString& text) {
        changed([&](ControlState& c) { c.text = cut_text(text.toStdString()); });
      });
      widget = list;
      break;
    }
  }
  widget->setObjectName(QString::fromStdString(control_name(d->spec.number, id)));
  widget->setGeometry(template_rect(c.spec));
  return widget;
}

// Where the layer keeps the dialogs it places: the frame, once it shows, else the screen.
QRect dialog_bounds() {
  Session& s = session();
  if (s.frame && s.frame->isVisible()) return s.frame->frameGeometry();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// A dialog of the frame stands where its template puts it in the frame's inside, below the
// menu bar, as a dialog without absolute alignment does on Windows (a place from the screen's
// corner put the panels over the frame's menu bar); it stays inside the frame.
void place_in_frame_area(DialogInstance& d) {
  Session& s = session();
  // Before the frame shows, its inside has no place on the screen yet.
  if (!s.area || !s.area->isVisible()) return;
  const QPoint origin = s.area->mapToGlobal(QPoint(0, 0));
  const QRect bounds = dialog_bounds();
  d.place.left = std::max(bounds.left(),
                          std::min(d.place.left + origin.x(), bounds.right() + 1 - d.place.width));
  d.place.top = std::max(bounds.top(),
                         std::min(d.place.top + origin.y(), bounds.bottom() + 1 - d.place.height));
}

// The borders a window manager put around a window (none while it has not framed it).
QMargins window_borders(const QWidget* window) {
  if (!window || !window->isVisible()) return {};
  const QRect outer = window->frameGeometry(), inner = window->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// A dialog whose template puts it over a dialog already shown (tool dialogs that share one
// place) opens beside it: right of it, else below, left of or above it, in the frame; where
// every such place covers one, at the place that covers the least (its template place first).
void place_beside_shown_dialogs(DialogInstance& d) {
  // The window manager's borders: those of the frame, which it framed long ago, or of a dialog
  // it has framed. A dialog just shown on a busy machine may not be framed yet and reports none:
  // it is taken with the borders it is about to get, or the next dialog would open under them.
  QMargins borders = window_borders(session().frame);
  for (const auto& other : book().open) {
    if (other.get() == &d || !other->widget || !other->widget->isVisible()) continue;
    const QMargins own = window_borders(other->widget);
    if (own.left() + own.right() > borders.left() + borders.right()) borders = own;
  }
  std::vector<QRect> shown;
  for (const auto& other : book().open) {
    if (other.get() == &d || !other->widget || !other->widget->isVisible()) continue;
    const QWidget& widget = *other->widget;
    const bool framed = widget.frameGeometry() != widget.geometry();
    shown.push_back(framed ? widget.frameGeometry() : widget.geometry().marginsAdded(borders));
  }
  if (shown.empty()) return;
  const QSize decoration(borders.left() + borders.right(), borders.top() + borders.bottom());
  const QSize outer = QSize(d.place.width, d.place.height) + decoration;
  std::vector<QPoint> corners = {{d.place.left, d.place.top}};
  for (const QRect& r : shown) {
    corners.push_back({r.right() + 1, r.top()});
    corners.push_back({r.left(), r.bottom() + 1});
    corners.push_back({r.left() - outer.width(), r.top()});
    corners.push_back({r.left(), r.top() - outer.height()});
  }
  const QRect available = dialog_bounds();
  QPoint best;
  long long best_cover = -1;
  for (QPoint corner : corners) {
    if (!available.isEmpty()) {
      corner.setX(std::clamp(corner.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width())));
      corner.setY(std::clamp(corner.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height())));
    }
    const QRect place(corner, outer);
    long long cover = 0;
    for (const QRect& r : shown) {
      const QRect common = place.intersected(r);
      if (!common.isEmpty()) cover += static_cast<long long>(common.width()) * common.height();
    }
    if (best_cover < 0 || cover < best_cover) {
      best = corner;
      best_cover = cover;
    }
  }
  d.place.left = best.x();
  d.place.top = best.y();
}

// Builds the widget of a dialog, runs its init handler and shows it.
void build_and_show(const std::shared_ptr<DialogInstance>& d, DialogOwner owner) {
  if (d->closed || d->widget) return;
  Session& s = session();
  auto* dialog = new QDialog(owner == DialogOwner::frame ? static_cast<QWidget*>(s.frame) : nullptr);
  d->owned_by_frame = owner == DialogOwner::frame;
  dialog->setObjectName(QString::fromStdString("dialog-" + std::to_string(d->spec.number)));
  dialog->setWindowTitle(QString::fromStdString(d->spec.caption));
  d->widget = dialog;
  for (ControlState& c : d->controls) {
    c.widget = make_control(d, c, dialog);
    show_state(*d, c);
  }
  if (d->owned_by_frame && d->template_place) place_in_frame_area(*d);
  if (d->template_place) place_beside_shown_dialogs(*d);
  dialog->setFixedSize(d->place.width, d->place.height);
  dialog->move(d->place.left, d->place.top);
  std::weak_ptr<DialogInstance> weak = d;
  QObject::connect(dialog, &QDialog::finished, dialog, [weak](int) {
    if (auto d = weak.lock()) close_instance(d, closed_by_cancel);
  });
  fire(d, d->init_handler, d->spec.number, CallbackKind::init);
  if (d->closed) return;
  if (d->modal) dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  book().open.push_back(d);
  s.trace("dialog-open " + std::to_string(d->spec.number) + " " + trace_quoted(d->spec.caption) +
          (d->modal ? " modal " : " modeless ") + place_text(current_place(*d)));
  trace_states(*d);
  trace_cut_edits(*d);
}

void show(int number, DialogOwner owner, bool modal, Wait* wait) {
  auto d = built(number);
  if (!d || d->show_asked) return;
  d->show_asked = true;
  d->modal = modal;
  d->modal_wait = wait;
  if (book().handler_depth > 0) {
    session().post([d, owner] { build_and_show(d, owner); });
  } else {
    build_and_show(d, owner);
  }
}

// Runs a change of a control's record on the GUI thread and shows it.
template <typename Change>
void change_control(int number, int control, Change change) {
  Session& s = session();
  s.gui_call([&] {
    auto d = built(number);
    if (!d) return;
    ControlState* c = d->control(control);
    if (!c) return;
    change(*c);
    show_state(*d, *c);
  });
}

template <typename Value, typename Read>
Value read_control(int number, int control, Read read) {
  Value value{};
  session().gui_call([&] {
    auto d = built(number);
    if (!d) return;
    if (ControlState* c = d->control(control)) value = read(*c);
  });
  return value;
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

ControlState* DialogInstance::control(int id) {
  for (ControlState& c : controls)
    if (c.spec.id == id) return &c;
  return nullptr;
}

int dialog_units_to_x_pixels(int units) { return units * dialog_base_width / 4; }
int dialog_units_to_y_pixels(int units) { return units * dialog_base_height / 8; }

void add_dialog_template(DialogTemplate dialog) {
  Session& s = session();
  s.gui_call([&] { book().templates[dialog.number] = std::move(dialog); });
}

bool dialog_init(int number) {
  Session& s = session();
  bool known = false;
  s.gui_call([&] {
    auto it = book().templates.find(number);
    if (it == book().templates.end()) return;
    known = true;
    if (auto old = built(number)) close_instance(old, 0);
    auto d = std::make_shared<DialogInstance>();
    d->spec = it->second;
    const DialogPlace& p = d->spec.place;
    d->place = {dialog_units_to_x_pixels(p.left), dialog_units_to_y_pixels(p.top),
                dialog_units_to_x_pixels(p.width), dialog_units_to_y_pixels(p.height)};
    for (const ControlTemplate& spec : d->spec.controls) {
      ControlState c;
      c.spec = spec;
      c.text = cut_text(spec.text);
      d->controls.push_back(std::move(c));
    }
    book().built[number] = d;
  });
  if (!known) s.trace("dialog-refused " + std::to_string(number));
  return known;
}

bool dialog_exists(int number) {
  bool exists = false;
  session().gui_call([&] { exists = built(number) != nullptr; });
  return exists;
}

void dialog_set_text(int number, int control, std::string_view text) {
  change_control(number, control, [&](ControlState& c) { c.text = cut_text(text); });
}

std::string dialog_text(int number, int control) {
  return read_control<std::string>(number, control, [](ControlState& c) { return c.text; });
}

void dialog_set_position(int number, int control, int position) {
  change_control(number, control, [&](ControlState& c) {
    c.position = std::clamp(position, std::min(c.low, c.high), std::max(c.low, c.high));
  });
}

void dialog_set_range(int number, int control, int low, int high) {
  change_control(number, control, [&](ControlState& c) {
    c.low = low;
    c.high = high;
    c.position = std::clamp(c.position, std::min(low, high), std::max(low, high));
  });
}

int dialog_position(int number, int control) {
  return read_control<int>(number, control, [](ControlState& c) { return c.position; });
}

void dialog_set_checked(int number, int control, bool checked) {
  change_control(number, control, [&](ControlState& c) { c.checked = checked; });
}

bool dialog_checked(int number, int control) {
  return read_control<bool>(number, control, [](ControlState& c) { return c.checked; });
}

void dialog_set_enabled(int number, int control, bool enabled) {
  change_control(number, control, [&](ControlState& c) { c.enabled = enabled; });
}

bool dialog_enabled(int number, int control) {
  return read_control<bool>(number, control, [](ControlState& c) { return c.enabled; });
}

void dialog_set_handler(int number, int control, ControlHandler handler) {
  session().gui_call([&] {
    auto d = built(number);
    if (!d) return;
    if (control == number) {
      d->init_handler = std::move(handler);
    } else if (ControlState* c = d->control(control)) {
      c->handler = std::move(handler);
    }
  });
}

void dialog_set_items(int number, int control, std::vector<std::string> items) {
  change_control(number, control, [&](ControlState& c) {
    c.items = std::move(items);
    for (std::string& item : c.items) item = cut_text(item);
  });
}

void dialog_set_close_handler(int number, ControlHandler handler) {
  session().gui_call([&] {
    if (auto d = built(number)) d->close_handler = std::move(handler);
  });
}

void dialog_show_modeless(int number, DialogOwner owner) {
  session().gui_call([&] { show(number, owner, false, nullptr); });
}

int dialog_show_modal(int number) {
  Session& s = session();
  Wait wait;
  wait.kind = Wait::Kind::dialog;
  wait.unit = number;
  bool shown = false;
  s.gui_call([&] {
    auto d = built(number);
    if (!d || d->show_asked) return;
    wait.caption = d->spec.caption;
    shown = true;
    show(number, DialogOwner::frame, true, &wait);
  });
  if (!shown) return 0;
  try {
    s.wait_for(wait);
  } catch (const ProgramEnd&) {
    s.gui_call([&] {
      if (auto d = built(number); d && d->modal_wait == &wait) {
        d->modal_wait = nullptr;
        close_instance(d, 0);
      }
    });
    throw;
  }
  return wait.key;
}

void dialog_close(int number) {
  session().gui_call([&] {
    if (auto d = built(number)) close_instance(d, 0);
  });
}

void dialog_raise(int number) {
  Session& s = session();
  s.gui_call([&] {
    auto d = built(number);
    if (!d || !d->widget) return;
    d->widget->raise();
    d->widget->activateWindow();
    std::erase(book().open, d);
    book().open.push_back(d);
    s.trace("dialog-raise " + std::to_string(number));
  });
}

std::optional<ScreenPlace> dialog_place(int number) {
  std::optional<ScreenPlace> place;
  session().gui_call([&] {
    auto d = built(number);
    if (d && d->widget) place = current_place(*d);
  });
  return place;
}

void dialog_move(int number, const ScreenPlace& place) {
  Session& s = session();
  s.gui_call([&] {
    auto d = built(number);
    if (!d) return;
    d->place = place;
    d->template_place = false;
    if (QDialog* widget = d->widget) {
      // Moved with its painting held back, as a move that does not repaint.
      widget->setUpdatesEnabled(false);
      widget->setFixedSize(std::max(place.width, 1), std::max(place.height, 1));
      widget->move(place.left, place.top);
      widget->setUpdatesEnabled(true);
    }
    s.trace("dialog-move " + std::to_string(number) + " " + place_text(current_place(*d)));
  });
}

namespace detail {

bool dialog_is_open() { return !book().open.empty(); }

void raise_frame_dialogs() {
  for (const auto& d : book().open)
    if (d->owned_by_frame && d->widget) d->widget->raise();
}

std::optional<std::pair<int, int>> named_control(const std::string& name) {
  const std::size_t bar = name.find('_');
  if (name.size() < 4 || name[0] != 'p' || bar == std::string::npos) return std::nullopt;
  const std::string dialog = name.substr(1, bar - 1), control = name.substr(bar + 1);
  if (!all_digits(dialog) || !all_digits(control)) return std::nullopt;
  return std::make_pair(std::stoi(dialog), std::stoi(control));
}

std::string run_dialog_step(const Step& step) {
  using Kind = Step::Kind;
  Session& s = session();
  if (const auto named = named_control(step.texts[0]); named && step.kind != Kind::move_dialog) {
    // A control by its name: the step acts on that dialog, which must be open.
    std::shared_ptr<DialogInstance> target;
    for (const auto& d : book().open)
      if (d->spec.number == named->first) target = d;
    if (!target) return "no dialog " + std::to_string(named->first) + " is open";
    if (step.kind == Kind::close) {
      if (named->second != named->first) return "only a dialog closes";
      s.trace("step " + step.source);
      if (QDialog* widget = target->widget) widget->close();
      return {};
    }
    std::erase(book().open, target);
    book().open.push_back(target);
    Step by_number = step;
    by_number.texts[0] = std::to_string(named->second);
    by_number.source = step.source;
    return run_dialog_step(by_number);
  }
  if (step.kind == Kind::move_dialog) {
    if (!all_digits(step.texts[0])) return "no dialog of that number";
    auto d = built(std::stoi(step.texts[0]));
    if (!d || !d->widget) return "no dialog of that number is open";
    s.trace("step " + step.source);
    const ScreenPlace place = current_place(*d);
    dialog_move(d->spec.number, {step.numbers[0], step.numbers[1], place.width, place.height});
    return {};
  }
  if (book().open.empty()) return "no dialog is open";
  std::shared_ptr<DialogInstance> d = book().open.back();
  if (!all_digits(step.texts[0])) return "no control of that number";
  const int id = std::stoi(step.texts[0]);
  ControlState* c = d->control(id);
  if (!c || !c->widget) {
    return "no control " + step.texts[0] + " in dialog " + std::to_string(d->spec.number);
  }
  if (!c->enabled) return "the control is disabled";
  s.trace("step " + step.source);
  switch (step.kind) {
    case Kind::click:
      if (c->spec.kind == ControlKind::button) {
        qobject_cast<QPushButton*>(c->widget)->click();
      } else if (c->spec.kind == ControlKind::check) {
        qobject_cast<QCheckBox*>(c->widget)->click();
      } else {
        return "the control cannot be clicked";
      }
      return {};
    case Kind::set:
      if (c->spec.kind == ControlKind::edit) {
        auto* edit = qobject_cast<QLineEdit*>(c->widget);
        edit->setText(QString::fromStdString(step.texts[1]));
        emit edit->textEdited(edit->text());
      } else if (c->spec.kind == ControlKind::spinner && all_digits(step.texts[1])) {
        qobject_cast<QSpinBox*>(c->widget)->setValue(std::stoi(step.texts[1]));
      } else if (c->spec.kind == ControlKind::list) {
        auto* list = qobject_cast<QComboBox*>(c->widget);
        const int index = list->findText(QString::fromStdString(step.texts[1]));
        if (index >= 0) {
          list->setCurrentIndex(index);
        } else {
          list->setEditText(QString::fromStdString(step.texts[1]));
        }
      } else {
        return "the control takes no text";
      }
      return {};
    case Kind::check: {
      if (c->spec.kind != ControlKind::check) return "the control is no check box";
      auto* box = qobject_cast<QCheckBox*>(c->widget);
      if (box->isChecked() != step.accept) box->click();
      return {};
    }
    case Kind::spin: {
      if (c->spec.kind != ControlKind::spinner) return "the control is no spinner";
      auto* spin = qobject_cast<QSpinBox*>(c->widget);
      if (step.texts[1] == "up") {
        spin->stepUp();
      } else if (step.texts[1] == "down") {
        spin->stepDown();
      } else {
        spin->setValue(step.numbers[0]);
      }
      return {};
    }
    default: return "not a dialog step";
  }
}

}  // namespace detail

}  // namespace qw
