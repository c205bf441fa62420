// The widgets of the units: a text window painting its lines in cells of 8 by 16 pixels, a
// graphics window painting its image; both pass the keys typed into them to the layer.
#pragma once

#include <QImage>
#include <QWidget>

namespace qw {

struct Unit;

// What a unit's window shows, without a mark: a graphics window's image, a text window's lines
// painted at the size of its place.
QImage unit_picture(Unit& unit);

class UnitView : public QWidget {
 public:
  explicit UnitView(Unit& unit, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The wheel scrolls a text window's place through its buffer, three lines a notch.
  void wheelEvent(QWheelEvent* event) override;
  // Presses, releases, double-clicks and moves go to the layer as mouse events of the unit.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void pass_mouse(QMouseEvent* event, unsigned left, unsigned right);
  Unit* unit_;
};

}  // namespace qw
