// Drawing into a graphics unit's image: Bresenham lines whose n-th pixel is set when bit
// 15 - (n mod 16) of the style mask is, ellipses as the pixels whose centres lie inside the
// ellipse of the box (the border: those with a neighbour outside), text one character per
// cell in DejaVu Sans Mono without antialiasing. Pixels are written straight into the
// image's scan lines.
#include "qw/raster.hpp"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace qw {

namespace {

// The clip, cut to the image.
Rect effective_clip(const QImage& image, const Rect& clip) {
  return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, image.width() - 1),
          std::min(clip.bottom, image.height() - 1)};
}

bool inside(const Rect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

inline void put(QImage& image, int x, int y, unsigned rgb) {
  reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | rgb;
}

// Whether the pixel (x, y) of the box's ellipse lies inside it.
bool in_ellipse(const Rect& box, int x, int y) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double a = std::max((box.right - box.left) / 2.0, 0.5);
  const double b = std::max((box.bottom - box.top) / 2.0, 0.5);
  const double u = (x - cx) / a, v = (y - cy) / b;
  return u * u + v * v <= 1.0 + 1e-9;
}

}  // namespace

int raster_line(QImage& image, const Rect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
                unsigned mask) {
  const Rect c = effective_clip(image, clip);
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  int set = 0;
  for (int n = 0;; ++n) {
    if ((mask >> (15 - n % 16) & 1u) && inside(c, x0, y0)) {
      put(image, x0, y0, rgb);
      ++set;
    }
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
  return set;
}

int raster_rectangle(QImage& image, const Rect& clip, const Rect& box, unsigned rgb, bool filled) {
  const Rect c = effective_clip(image, clip);
  const int left = std::min(box.left, box.right), right = std::max(box.left, box.right);
  const int top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
  int set = 0;
  for (int y = std::max(top, c.top); y <= std::min(bottom, c.bottom); ++y) {
    for (int x = std::max(left, c.left); x <= std::min(right, c.right); ++x) {
      if (filled || y == top || y == bottom || x == left || x == right) {
        put(image, x, y, rgb);
        ++set;
      }
    }
  }
  return set;
}

int raster_ellipse(QImage& image, const Rect& clip, const Rect& box, unsigned rgb, bool filled) {
  const Rect c = effective_clip(image, clip);
  int set = 0;
  for (int y = std::max(box.top, c.top); y <= std::min(box.bottom, c.bottom); ++y) {
    for (int x = std::max(box.left, c.left); x <= std::min(box.right, c.right); ++x) {
      if (!in_ellipse(box, x, y)) continue;
      const bool border = !in_ellipse(box, x - 1, y) || !in_ellipse(box, x + 1, y) ||
                          !in_ellipse(box, x, y - 1) || !in_ellipse(box, x, y + 1);
      if (filled || border) {
        put(image, x, y, rgb);
        ++set;
      }
    }
  }
  return set;
}

void raster_text(QImage& image, const Rect& clip, int x, int y, std::string_view text, Size cell,
                 unsigned rgb) {
  const Rect c = effective_clip(image, clip);
  if (c.right < c.left || c.bottom < c.top) return;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setClipRect(QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom)));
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

int raster_pixels(QImage& image, const Rect& clip, std::span<const Pixel> pixels) {
  const Rect c = effective_clip(image, clip);
  // One detach of the image for the whole run of pixels, then plain stores.
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  int set = 0;
  for (const Pixel& p : pixels) {
    if (!inside(c, p.x, p.y)) continue;
    reinterpret_cast<QRgb*>(bits + p.y * stride)[p.x] = 0xFF000000u | p.rgb;
    ++set;
  }
  return set;
}

}  // namespace qw
