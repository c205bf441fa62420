// The widgets of the units: a text window painting its lines in cells of 8 by 16 pixels, a
// graphics window painting its image; both pass the keys typed into them to the layer.
#pragma once

#include <QWidget>

namespace qw {

struct Unit;

class UnitView : public QWidget {
 public:
  explicit UnitView(Unit& unit, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The wheel scrolls a text window's place through its buffer, three lines a notch.
  void wheelEvent(QWheelEvent* event) override;

 private:
  Unit* unit_;
};

}  // namespace qw
