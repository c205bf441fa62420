// The widgets of the units.
#include "qw/views.hpp"

#include <QFont>
#include <QKeyEvent>
#include <QPainter>

#include <mutex>

#include "qw/session.hpp"

namespace qw {

namespace {
constexpr int cell_width = 8;
constexpr int cell_height = 16;
}  // namespace

UnitView::UnitView(Unit& unit, QWidget* parent) : QWidget(parent), unit_(&unit) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void UnitView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  std::lock_guard<std::mutex> guard(unit_->lock);
  if (unit_->kind == Unit::Kind::graphics) {
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, unit_->image);
    return;
  }
  painter.fillRect(rect(), Qt::white);
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const int rows = std::max(1, height() / cell_height);
  const auto& lines = unit_->lines;
  const std::size_t first = lines.size() > static_cast<std::size_t>(rows)
                                ? lines.size() - static_cast<std::size_t>(rows)
                                : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    std::string text = lines[i];
    if (i + 1 == lines.size()) text += unit_->typed;
    const int y = static_cast<int>(i - first) * cell_height;
    for (std::size_t c = 0; c < text.size(); ++c) {
      painter.drawText(QRect(static_cast<int>(c) * cell_width, y, cell_width, cell_height),
                       Qt::AlignCenter | Qt::TextDontClip,
                       QString(QLatin1Char(text[c])));
    }
  }
}

void UnitView::keyPressEvent(QKeyEvent* event) {
  int key = -1;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = 13; break;
    case Qt::Key_Escape: key = 27; break;
    case Qt::Key_Backspace: key = 8; break;
    case Qt::Key_Tab: key = 9; break;
    default: {
      const QString text = event->text();
      if (!text.isEmpty() && text[0].unicode() < 256) key = text[0].unicode();
    }
  }
  if (key >= 0) session().deliver_key(key);
}

}  // namespace qw
