// The widgets of the units.
#include "qw/views.hpp"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>

#include <mutex>

#include "qw/keys.hpp"  // for extended_key
#include "qw/session.hpp"

namespace qw {

namespace {
// Painting, the picture of a unit without a view, the smallest size and the row counts all divide
// by or multiply with these two, so they must agree: a place 400 pixels high holds 25 rows.
constexpr int cell_width = 8;
constexpr int cell_height = 16;

// Paints a text unit's lines from its top line into a place of a size; the caller holds the
// unit's lock.
void paint_text(QPainter& painter, const Unit& unit, QSize place) {
  // The whole place is filled because nothing else clears it: the view is declared opaque, and a
  // new QImage starts uninitialised.
  painter.fillRect(QRect(QPoint(0, 0), place), QColor::fromRgb(0xFF000000u | unit.paper_rgb));
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  // A partly visible row is dropped: 40 pixels give 2 rows.
  const int rows = std::max(1, place.height() / cell_height);
  const auto& lines = unit.lines;
  // The top is raised to 0 before the cast, as a negative value would wrap to a huge one. A top
  // beyond the last line leaves the loop empty and only the paper shows.
  const std::size_t first = std::min(static_cast<std::size_t>(std::max(unit.top, 0)), lines.size());
  const std::size_t last = std::min(lines.size(), first + static_cast<std::size_t>(rows));
  for (std::size_t i = first; i < last; ++i) {
    std::string text = lines[i];
    // The line being typed joins a copy of the last line, so the stored lines stay as they are.
    if (i + 1 == lines.size()) text += unit.typed;
    const int y = static_cast<int>(i - first) * cell_height;
    // One byte takes one cell, whatever the font's own advance, so column 10 always starts at
    // pixel 80.
    for (std::size_t c = 0; c < text.size(); ++c) {
      // Written text in its own colour, the line being typed in the text colour.
      painter.setPen(QColor::fromRgb(0xFF000000u | unit.colour_at(i, c)));
      painter.drawText(QRect(static_cast<int>(c) * cell_width, y, cell_width, cell_height),
                       Qt::AlignCenter | Qt::TextDontClip,
                       QString(QLatin1Char(text[c])));
    }
  }
}

// A marked window shows inverted, as a selection does.
void show_mark(QPainter& painter, const QRect& area) {
  // XOR with white flips each colour bit, 0x102030 becoming 0xEFDFCF; the restore keeps this mode
  // from later painting.
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(area, Qt::white);
  painter.restore();
}

}  // namespace

// Takes the unit's lock itself, so the caller must not hold it. The deep copy of the image is made
// under that lock, and later drawing does not reach it.
QImage unit_picture(Unit& unit) {
  std::lock_guard<std::mutex> guard(unit.lock);
  if (unit.kind == Unit::Kind::graphics) return unit.image.copy();
  // Without a view, 80 columns by 25 rows give 640 by 400 pixels.
  const QSize place = unit.view ? unit.view->size()
                                : QSize(std::max(unit.columns, 1) * cell_width,
                                        std::max(unit.rows, 1) * cell_height);
  QImage image(place, QImage::Format_RGB32);
  QPainter painter(&image);
  paint_text(painter, unit, place);
  return image;
}

UnitView::UnitView(Unit& unit, QWidget* parent) : QWidget(parent), unit_(&unit) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is held.
  setMouseTracking(true);
}

void UnitView::set_wanted_size(QSize size) {
  wanted_ = size;
  if (unit_->kind == Unit::Kind::text) {
    // A text window may shrink to 80 by 32 pixels, or to the wanted size where that is smaller.
    setMinimumSize(std::min(size.width(), 10 * cell_width), std::min(size.height(), 2 * cell_height));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // This can run resizeEvent at once, which takes the unit's lock, so the caller must not hold
    // it.
    resize(size);
  } else {
    setFixedSize(size);
  }
  updateGeometry();
}

void UnitView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (unit_->kind != Unit::Kind::text) return;
  std::lock_guard<std::mutex> guard(unit_->lock);
  const int rows = std::max(1, height() / cell_height);
  if (rows == unit_->rows) return;
  unit_->rows = rows;
  const int cursor = static_cast<int>(unit_->lines.size()) - 1;
  // Growing pulls the top back so that no rows stay blank below the text: with 100 lines, going
  // from 25 to 40 rows moves top 75 to 60.
  unit_->top = std::clamp(unit_->top, 0, std::max(cursor - rows + 1, 0));
  // Shrinking keeps the last line in sight: with 100 lines and top 75, a change to 10 rows moves
  // the top to 90.
  if (cursor >= unit_->top + rows) unit_->top = cursor - rows + 1;
}

void UnitView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  std::lock_guard<std::mutex> guard(unit_->lock);
  if (unit_->kind == Unit::Kind::graphics) {
    // The image is opaque: white goes only where the view reaches beyond it, and only the
    // part of the image asked for is copied. A window's activation repaints it whole, and
    // painting all of it white first cost as much as copying the image.
    const QRect image = unit_->image.rect();
    for (const QRect& part : event->region().subtracted(image)) painter.fillRect(part, Qt::white);
    const QRect shown = event->rect() & image;
    if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), unit_->image, shown);
    // The pixels in the painted region were just redrawn, so the XOR inverts them once; over old
    // pixels it would undo the mark.
    if (unit_->marked) show_mark(painter, rect());
    return;
  }
  paint_text(painter, *unit_, size());
  if (unit_->marked) show_mark(painter, rect());
}

namespace {
// The extended key of a key press: its name in the key table, from the key and the Ctrl
// modifier; empty for another key.
std::string_view extended_key_name(const QKeyEvent& event) {
  // Ctrl matters for the arrows only; Ctrl+Home still gives "Home".
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  switch (event.key()) {
    case Qt::Key_Up: return ctrl ? "Ctrl+Up" : "Up";
    case Qt::Key_Down: return ctrl ? "Ctrl+Down" : "Down";
    case Qt::Key_Left: return ctrl ? "Ctrl+Left" : "Left";
    case Qt::Key_Right: return ctrl ? "Ctrl+Right" : "Right";
    case Qt::Key_Home: return "Home";
    case Qt::Key_End: return "End";
    case Qt::Key_PageUp: return "PageUp";
    case Qt::Key_PageDown: return "PageDown";
    default: break;
  }
  if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F12) {
    static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6",
                                        "F7", "F8", "F9", "F10", "F11", "F12"};
    return names[event.key() - Qt::Key_F1];
  }
  return {};
}
}  // namespace

void UnitView::keyPressEvent(QKeyEvent* event) {
  // A named key ends here even when the key table lacks it, so it is never delivered as a
  // character.
  if (const std::string_view name = extended_key_name(*event); !name.empty()) {
    if (const auto key = extended_key(name))
      session().deliver_key(key->prefix, key->code, std::string(name));
    return;
  }
  // Minus one means nothing to deliver, since 0 is itself a possible character code.
  int key = -1;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = 13; break;
    case Qt::Key_Escape: key = 27; break;
    case Qt::Key_Backspace: key = 8; break;
    case Qt::Key_Tab: key = 9; break;
    default: {
      const QString text = event->text();
      // Codes up to 255 pass, such as 233 for é; the euro sign, 0x20AC, is dropped.
      if (!text.isEmpty() && text[0].unicode() < 256) key = text[0].unicode();
    }
  }
  if (key >= 0) session().deliver_key(key);
}

void UnitView::wheelEvent(QWheelEvent* event) {
  if (unit_->kind != Unit::Kind::text) return;
  // Qt counts 120 to a notch; a smaller step truncates to 0 and does not scroll.
  const int notches = event->angleDelta().y() / 120;
  {
    std::lock_guard<std::mutex> guard(unit_->lock);
    // The buffer can be longer than the text: 30 lines in a buffer of 200 rows, with 25 shown,
    // scroll to top 175.
    const int length = std::max(static_cast<int>(unit_->lines.size()), unit_->buffer_rows);
    const int last_top = std::max(length - std::max(unit_->rows, 1), 0);
    unit_->top = std::clamp(unit_->top - 3 * notches, 0, last_top);
  }
  update();
}

void UnitView::pass_mouse(QMouseEvent* event, unsigned left, unsigned right) {
  unsigned flag = 0;
  if (event->button() == Qt::LeftButton) flag = left;
  if (event->button() == Qt::RightButton) flag = right;
  // Qt names no button for a move, so the flag is taken from the argument. Buttons other than left
  // and right leave it 0 and are dropped.
  if (left == mouse_move) flag = mouse_move;
  if (flag == 0) return;
  MouseEvent mouse;
  mouse.unit = unit_->number;
  mouse.event = flag;
  mouse.x = static_cast<int>(event->position().x());
  mouse.y = static_cast<int>(event->position().y());
  // Qt gives the buttons held after the event, so a release no longer counts its own button.
  if (event->buttons() & Qt::LeftButton) mouse.key_state |= mouse_state_left;
  if (event->buttons() & Qt::RightButton) mouse.key_state |= mouse_state_right;
  session().deliver_mouse(mouse);
}

void UnitView::mousePressEvent(QMouseEvent* event) {
  pass_mouse(event, mouse_left_down, mouse_right_down);
}
void UnitView::mouseReleaseEvent(QMouseEvent* event) {
  pass_mouse(event, mouse_left_up, mouse_right_up);
}
// Qt sends this in place of the second press, so a double-click arrives as down, up, double, up.
void UnitView::mouseDoubleClickEvent(QMouseEvent* event) {
  pass_mouse(event, mouse_left_double, mouse_right_double);
}
void UnitView::mouseMoveEvent(QMouseEvent* event) { pass_mouse(event, mouse_move, mouse_move); }

}  // namespace qw
