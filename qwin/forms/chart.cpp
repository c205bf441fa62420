// The layer's XY chart: the data range with a margin of 5 % on each side, labels at the two
// ends of each axis, series as polylines or small squares.
#include "forms/chart.hpp"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "qw/layer.hpp"  // for trace_line

namespace qw::forms {

namespace {

// Six significant digits are kept, so neither number exceeds 13 characters and the pair fits the
// buffer with room to spare.
std::string point_text(const QPointF& p) {
  char text[80];
  std::snprintf(text, sizeof text, "(%.6g,%.6g)", p.x(), p.y());
  return text;
}

}  // namespace

Chart::Chart(const QString& name, const QString& bottom_title, const QString& left_title,
             QWidget* parent)
    : QWidget(parent), bottom_title_(bottom_title), left_title_(left_title) {
  setObjectName(name);
}

// The index is the position in series_; since no series is ever removed, it stays valid for the
// life of the chart.
int Chart::add_series(const QString& name, Style style, QColor colour) {
  series_.push_back({name, style, colour, {}});
  return static_cast<int>(series_.size()) - 1;
}

// The index must be one that add_series returned. The points are copied, and update() only
// schedules the repaint, which later draws from that copy.
void Chart::set_points(int series, const std::vector<QPointF>& points) {
  series_[static_cast<std::size_t>(series)].points = points;
  trace_series(series);
  update();
}

void Chart::clear_all() {
  for (std::size_t k = 0; k < series_.size(); ++k) {
    // A series that is already empty is skipped, so the trace records real changes only.
    if (series_[k].points.empty()) continue;
    series_[k].points.clear();
    trace_series(static_cast<int>(k));
  }
  update();
}

// Three points from (0,1) to (2,5) in series "a" of chart "c" give: chart c "a" 3 (0,1) (2,5). An
// empty series ends after its count 0.
void Chart::trace_series(int series) const {
  const Series& s = series_[static_cast<std::size_t>(series)];
  std::string line = "chart ";
  line += objectName().toStdString();
  line += " \"";
  line += s.name.toStdString();
  line += "\" ";
  line += std::to_string(s.points.size());
  if (!s.points.empty()) {
    line += ' ';
    line += point_text(s.points.front());
    line += ' ';
    line += point_text(s.points.back());
  }
  trace_line(line);
}

void Chart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // The range starts inverted, so the first point sets both ends, and x0 > x1 still holds
  // afterwards if there was none.
  double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
  for (const Series& s : series_)
    for (const QPointF& p : s.points) {
      x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
  const QRect plot = rect().adjusted(60, 10, -10, -40);
  painter.setPen(Qt::black);
  painter.drawRect(plot);
  painter.drawText(QRect(plot.left(), plot.bottom() + 20, plot.width(), 18), Qt::AlignCenter, bottom_title_);
  painter.save();
  // With the origin in the left margin and the axes turned, the title runs upwards, so its
  // rectangle takes the plot's height as width.
  painter.translate(14, plot.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-plot.height() / 2, -10, plot.height(), 18), Qt::AlignCenter, left_title_);
  painter.restore();
  if (x0 > x1) return;  // no data
  // Equal ends would make map divide by zero. If every x is 4, the range becomes 4 to 5, then 3.95
  // to 5.05 with the margin.
  if (x1 == x0) x1 = x0 + 1;
  if (y1 == y0) y1 = y0 + 1;
  const double dx = 0.05 * (x1 - x0), dy = 0.05 * (y1 - y0);
  x0 -= dx, x1 += dx, y0 -= dy, y1 += dy;
  // Widget y grows downwards, hence the subtraction from the bottom.
  auto map = [&](const QPointF& p) {
    return QPointF(plot.left() + (p.x() - x0) / (x1 - x0) * plot.width(),
                   plot.bottom() - (p.y() - y0) / (y1 - y0) * plot.height());
  };
  // Taking the margin off again labels the data's own ends, not the plot's edges.
  painter.drawText(QRect(plot.left() - 30, plot.bottom() + 2, 60, 16), Qt::AlignCenter,
                   QString::number(x0 + dx, 'g', 3));
  painter.drawText(QRect(plot.right() - 30, plot.bottom() + 2, 60, 16), Qt::AlignCenter,
                   QString::number(x1 - dx, 'g', 3));
  painter.drawText(QRect(0, plot.bottom() - 8, 56, 16), Qt::AlignRight, QString::number(y0 + dy, 'g', 3));
  painter.drawText(QRect(0, plot.top(), 56, 16), Qt::AlignRight, QString::number(y1 - dy, 'g', 3));
  // Clipping starts only now, because the labels lie outside the plot.
  painter.setClipRect(plot);
  for (const Series& s : series_) {
    painter.setPen(QPen(s.colour, 1));
    if (s.style == Style::lines) {
      // A line series with a single point draws nothing.
      for (std::size_t k = 1; k < s.points.size(); ++k)
        painter.drawLine(map(s.points[k - 1]), map(s.points[k]));
    } else {
      for (const QPointF& p : s.points) painter.drawRect(QRectF(map(p) - QPointF(1.5, 1.5), QSizeF(3, 3)));
    }
  }
}

}  // namespace qw::forms
