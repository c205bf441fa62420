// forms::Chart, the layer's small XY chart for forms built on Qt widgets: named series drawn
// as lines or points, two axis titles, axes scaled to the data. Every change of a series is
// written into the trace (its name, point count, first and last point).
#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace qw::forms {

class Chart : public QWidget {
 public:
  enum class Style { lines, points };
  Chart(const QString& name, const QString& bottom_title, const QString& left_title,
        QWidget* parent = nullptr);
  // Adds a series; its index is returned.
  int add_series(const QString& name, Style style, QColor colour);
  // Replaces the points of a series (an empty list clears it).
  void set_points(int series, const std::vector<QPointF>& points);
  void clear_all();
  const std::vector<QPointF>& points(int series) const { return series_[series].points; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Series {
    QString name;
    Style style = Style::lines;
    QColor colour;
    std::vector<QPointF> points;
  };
  void trace_series(int series) const;
  QString bottom_title_, left_title_;
  std::vector<Series> series_;
};

}  // namespace qw::forms
