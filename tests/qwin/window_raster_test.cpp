// Cell text in a graphics unit's image against Qt's own drawing of the same characters (one
// painter per text, each character laid out in its cell, as the layer drew text before it kept
// the characters' pixels): every pixel alike on a speckled image, at the image's edges, under
// clips and in the cell sizes of the suite's fonts. Ellipses against the pixel rule itself
// (inside: the centre in the ellipse of the box; border: a neighbour outside), asked pixel by
// pixel. Lines with ends at the ends of int against the pixels of their part inside. A
// graphics unit's view shows its image, white beyond it, whole or in part.
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "qw/raster.hpp"
#include "qw/session.hpp"
#include "window_session.hpp"

namespace pelmo {
namespace {

// The text drawn by QPainter, character by character in its cell.
void painted_text(QImage& image, const qw::Rect& clip, int x, int y, std::string_view text,
                  qw::Size cell, unsigned rgb) {
  const int left = std::max(clip.left, 0), top = std::max(clip.top, 0);
  const int right = std::min(clip.right, image.width() - 1);
  const int bottom = std::min(clip.bottom, image.height() - 1);
  if (right < left || bottom < top) return;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setClipRect(QRect(QPoint(left, top), QPoint(right, bottom)));
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(std::max(cell.height, 1));
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  painter.setPen(QColor::fromRgb(0xFF000000u | rgb));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const QRect box(x + static_cast<int>(i) * cell.width, y, cell.width, cell.height);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QString(QLatin1Char(text[i])));
  }
}

// An image of random colours, the same for a seed.
QImage speckled(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
  return image;
}

// The number of pixels where two images differ.
int differing_pixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

// The ellipse of the rule, each pixel of the clipped box asked with its four neighbours.
int ruled_ellipse(QImage& image, const qw::Rect& clip, const qw::Rect& box, unsigned rgb,
                  bool filled) {
  const auto in = [&box](int x, int y) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double a = std::max((box.right - box.left) / 2.0, 0.5);
    const double b = std::max((box.bottom - box.top) / 2.0, 0.5);
    const double u = (x - cx) / a, v = (y - cy) / b;
    return u * u + v * v <= 1.0 + 1e-9;
  };
  const int left = std::max({clip.left, box.left, 0});
  const int right = std::min({clip.right, box.right, image.width() - 1});
  const int top = std::max({clip.top, box.top, 0});
  const int bottom = std::min({clip.bottom, box.bottom, image.height() - 1});
  int set = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      if (!in(x, y)) continue;
      if (filled || !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)) {
        image.setPixel(x, y, 0xFF000000u | rgb);
        ++set;
      }
    }
  return set;
}

TEST(WindowRaster, EllipsesSetThePixelsOfTheirRule) {
  const qw::Rect whole{0, 0, 10000, 10000};
  struct Case {
    qw::Rect box, clip;
    const char* where;
  };
  const Case cases[] = {
      {{10, 10, 16, 16}, whole, "a symbol's circle of odd size"},
      {{30, 12, 37, 19}, whole, "a circle of even size"},
      {{50, 5, 120, 30}, whole, "a wide ellipse"},
      {{60, 40, 60, 40}, whole, "a single pixel"},
      {{70, 40, 90, 40}, whole, "a flat line"},
      {{-25, -10, 15, 35}, whole, "across the top left corner"},
      {{150, 50, 260, 140}, {170, 60, 230, 120}, "a clip through the border"},
      {{-500, -400, 900, 700}, whole, "far larger than the image"},
      {{40, 40, 30, 30}, whole, "an inverted box"},
  };
  for (const Case& c : cases) {
    for (const bool filled : {false, true}) {
      QImage kept = speckled(200, 120, 17), ruled = kept;
      const int set = qw::raster_ellipse(kept, c.clip, c.box, 0xABCDEFu, filled);
      EXPECT_EQ(set, ruled_ellipse(ruled, c.clip, c.box, 0xABCDEFu, filled)) << c.where;
      EXPECT_EQ(differing_pixels(kept, ruled), 0) << c.where << (filled ? ", filled" : "");
    }
  }
}

// Lines whose ends lie at the ends of int (where a coordinate that is not finite lands) end
// at once and set the pixels of the same line's part inside the image: a whole row or column,
// the diagonal, a dash pattern in its phase counted from the far end, nothing when the line
// passes beside the image.
TEST(WindowRaster, LinesWithFarEndsSetTheirPixelsInsideOnly) {
  constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  const qw::Rect whole{0, 0, 10000, 10000};
  struct Case {
    int x0, y0, x1, y1;
    unsigned mask;
    qw::Rect clip;
    std::function<bool(int, int)> on;  // the pixels the line sets
    const char* what;
  };
  const auto dash = [](int x) { return (0xF0F0u >> (15 - x % 16) & 1u) != 0; };
  const Case cases[] = {
      {lowest, 50, highest, 50, 0xFFFFu, whole, [](int, int y) { return y == 50; }, "a row"},
      {30, lowest, 30, highest, 0xFFFFu, {10, 10, 50, 50},
       [](int x, int y) { return x == 30 && y >= 10 && y <= 50; }, "a clipped column"},
      {lowest, lowest, highest, highest, 0xFFFFu, whole, [](int x, int y) { return x == y; },
       "the diagonal"},
      {-(1 << 23), 20, 150, 20, 0xF0F0u, whole,
       [&](int x, int y) { return y == 20 && x <= 150 && dash(x); }, "a dashed row"},
      {lowest, 5, -10, 5, 0xFFFFu, whole, [](int, int) { return false; }, "beside the image"},
      {lowest, lowest, lowest, highest, 0xFFFFu, whole, [](int, int) { return false; },
       "left of the image"},
  };
  for (const Case& c : cases) {
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    const int set = qw::raster_line(image, c.clip, c.x0, c.y0, c.x1, c.y1, 0xFFFFFFu, c.mask);
    int expected = 0, wrong = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool on = c.on(x, y);
        expected += on;
        wrong += on != (image.pixel(x, y) == 0xFFFFFFFFu);
      }
    EXPECT_EQ(set, expected) << c.what;
    EXPECT_EQ(wrong, 0) << c.what;
  }
  // A slanted line from the far corner stays within a pixel of its course.
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(0xFF000000u);
  EXPECT_GT(qw::raster_line(image, whole, lowest, lowest, 100, 60, 0xFFFFFFu, 0xFFFFu), 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == 0xFFFFFFFFu) {
        EXPECT_LE(std::abs(y - (x - 40)), 1) << x << "," << y;
      }
}

TEST(WindowRaster, CellTextSetsThePixelsQtDrawsForIt) {
  testing::ensure_application();
  std::string every_character;
  for (int c = 32; c < 256; ++c) every_character += static_cast<char>(c);
  const qw::Rect whole{0, 0, 10000, 10000};
  struct Case {
    qw::Size cell;
    int x, y;
    qw::Rect clip;
    const char* where;
  };
  // Cells of the suite's fonts (8 by 16 the layer's text cell, 8 by 12 the plot's) and odd
  // ones; texts starting off the image and running past it; clips cutting through characters.
  const Case cases[] = {
      {{8, 16}, 3, 5, whole, "the text cell inside the image"},
      {{8, 12}, -13, -7, whole, "the plot cell from beyond the top left corner"},
      {{7, 13}, 11, 280, whole, "an odd cell past the bottom edge"},
      {{10, 20}, 5, 100, {40, 104, 200, 113}, "a clip through the characters"},
      {{6, 9}, 1, 50, {-5, -5, 3000, 3000}, "a small cell and a clip beyond the image"},
      {{8, 16}, 0, 0, {50, 50, 40, 60}, "an empty clip"},
  };
  for (const Case& c : cases) {
    QImage kept = speckled(700, 300, 4711), painted = kept;
    for (int row = 0; row < 3; ++row) {
      const std::string text = every_character.substr(static_cast<std::size_t>(row) * 80, 80);
      const int y = c.y + row * (c.cell.height + 3);
      qw::raster_text(kept, c.clip, c.x, y, text, c.cell, 0x123456u + 0x100000u * row);
      painted_text(painted, c.clip, c.x, y, text, c.cell, 0x123456u + 0x100000u * row);
    }
    EXPECT_EQ(differing_pixels(kept, painted), 0) << c.where;
  }
}

TEST(WindowRaster, GraphicsViewShowsItsImageAndWhiteBeyondIt) {
  QImage drawn, whole, part;
  const auto run = testing::run_session("key Enter\n", [&] {
    qw::open_graphics_window(15, "Graphics Window", 64, 48, 0, 0);
    qw::draw_line(15, {0, 0, 63, 47}, 0, 0, 63, 47, 0xFF0000, 0xFFFF);
    qw::draw_ellipse(15, {0, 0, 63, 47}, {20, 0, 63, 30}, 0x00FF00, true);
    qw::Session& s = qw::session();
    qw::Unit* unit = s.find_unit(15);
    s.gui_call([&] {
      drawn = unit->image.copy();
      unit->view->setFixedSize(90, 70);  // a view larger than its image
      whole = unit->view->grab().toImage();
      part = unit->view->grab(QRect(30, 20, 50, 40)).toImage();
    });
    qw::wait_key(15);
  });
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(whole.size(), QSize(90, 70));
  ASSERT_EQ(part.size(), QSize(50, 40));
  int wrong = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x) {
      const QRgb expected = drawn.rect().contains(x, y) ? drawn.pixel(x, y) | 0xFF000000u : 0xFFFFFFFFu;
      wrong += (whole.pixel(x, y) | 0xFF000000u) != expected;
      if (x >= 30 && x < 80 && y >= 20 && y < 60)
        wrong += (part.pixel(x - 30, y - 20) | 0xFF000000u) != expected;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace pelmo
