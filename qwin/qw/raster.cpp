// Drawing into a graphics unit's image: Bresenham lines whose n-th pixel is set when bit
// 15 - (n mod 16) of the style mask is (a line too long to walk cut to the clip first, the
// mask's phase kept), ellipses as the pixels whose centres lie inside the
// ellipse of the box (the border: those with a neighbour outside), text one character per
// cell in DejaVu Sans Mono without antialiasing (each character drawn once per cell size and
// its pixels kept). Pixels are written straight into the image's scan lines.
#include "qw/raster.hpp"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <compare>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// The ellipse of a box: its centre and half-axes (at least half a pixel).
struct Ellipse {
  double cx, cy, a, b;
  // In double, so that boxes reaching the ends of int do not overflow.
  explicit Ellipse(const Rect& box)
      : cx((static_cast<double>(box.left) + box.right) / 2.0),
        cy((static_cast<double>(box.top) + box.bottom) / 2.0),
        a(std::max((static_cast<double>(box.right) - box.left) / 2.0, 0.5)),
        b(std::max((static_cast<double>(box.bottom) - box.top) / 2.0, 0.5)) {}
  double u(int x) const { return (x - cx) / a; }
  double v(int y) const { return (y - cy) / b; }
};

// Whether the pixel centre at (u, v) half-axes from the ellipse's centre lies inside it.
bool in_ellipse(double u, double v) { return u * u + v * v <= 1.0 + 1e-9; }

// The painter of cell text: DejaVu Sans Mono of the cell's height without antialiasing, one
// character centred at the top of its cell and free to reach beyond it.
class CellTextPainter {
 public:
  CellTextPainter(QImage& image, Size cell, unsigned rgb) : painter_(&image), cell_(cell) {
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(std::max(cell.height, 1));
    font.setStyleStrategy(QFont::NoAntialias);
    painter_.setFont(font);
    painter_.setPen(QColor::fromRgb(0xFF000000u | rgb));
  }
  void clip(const Rect& c) {
    painter_.setClipRect(QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom)));
  }
  void draw(char character, int left, int top) {
    painter_.drawText(QRect(left, top, cell_.width, cell_.height),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                      QString(QLatin1Char(character)));
  }

 private:
  QPainter painter_;
  Size cell_;
};

// The pixels a character of a cell size sets, relative to its cell's corner. Text without
// antialiasing sets each pixel fully in the pen's colour or leaves it, and the characters of a
// text are drawn one by one, so a character drawn once into a spare image gives the pixels it
// sets anywhere; laying a text out afresh for every character costs far more than setting them.
struct GlyphMask {
  std::vector<QPoint> pixels;
};

// Cells up to this size in either direction get masks; text in larger cells is rare and its
// spare image would be large.
constexpr int largest_masked_cell = 128;

// The mask of a character drawn into a spare image with room of twice the cell's larger side
// around the cell; none for an empty or very large cell, or when the drawing reached the
// image's edge or left a pixel neither untouched nor in the pen's colour.
std::shared_ptr<const GlyphMask> draw_glyph_mask(char character, Size cell) {
  if (cell.width < 1 || cell.height < 1 || cell.width > largest_masked_cell ||
      cell.height > largest_masked_cell)
    return nullptr;
  const int margin = 2 * std::max(cell.width, cell.height);
  const QRgb paper = 0xFFFFFFFFu, ink = 0xFF000000u;
  QImage spare(cell.width + 2 * margin, cell.height + 2 * margin, QImage::Format_RGB32);
  spare.fill(paper);
  {
    CellTextPainter painter(spare, cell, 0x000000u);
    painter.draw(character, margin, margin);
  }
  auto mask = std::make_shared<GlyphMask>();
  for (int row = 0; row < spare.height(); ++row) {
    const QRgb* line = reinterpret_cast<const QRgb*>(spare.constScanLine(row));
    for (int column = 0; column < spare.width(); ++column) {
      if (line[column] == paper) continue;
      const bool edge = row == 0 || column == 0 || row + 1 == spare.height() ||
                        column + 1 == spare.width();
      if (line[column] != ink || edge) return nullptr;
      mask->pixels.emplace_back(column - margin, row - margin);
    }
  }
  return mask;
}

// The mask of a character of a cell size, drawn the first time it is asked for (either thread).
std::shared_ptr<const GlyphMask> glyph_mask(char character, Size cell) {
  struct Key {
    char character;
    int width, height;
    auto operator<=>(const Key&) const = default;
  };
  struct Masks {
    std::mutex lock;
    std::map<Key, std::shared_ptr<const GlyphMask>> drawn;
  };
  static Masks masks;
  const Key key{character, cell.width, cell.height};
  {
    std::lock_guard<std::mutex> guard(masks.lock);
    if (const auto found = masks.drawn.find(key); found != masks.drawn.end()) return found->second;
  }
  std::shared_ptr<const GlyphMask> mask = draw_glyph_mask(character, cell);
  std::lock_guard<std::mutex> guard(masks.lock);
  return masks.drawn.emplace(key, std::move(mask)).first->second;
}

// A line to walk: its ends and the number of the first pixel's step along the whole line.
struct LineEnds {
  long long x0, y0, x1, y1;
  long long first_step;
};

long long line_steps(const LineEnds& l) {
  return std::max(std::llabs(l.x1 - l.x0), std::llabs(l.y1 - l.y0));
}

// Lines of more steps than this (ends far beyond any image, as a coordinate that is not
// finite gives) are cut to the clip before they are walked.
constexpr long long longest_walked_line = 1LL << 22;

// Cuts a line to the clip widened by a pixel (Liang and Barsky's parameters, in double): the
// new ends rounded to pixels and the first step's number the steps cut away, so a style mask
// keeps its phase; false when nothing of the line is inside.
bool cut_to(LineEnds& l, const Rect& c) {
  const double x0 = static_cast<double>(l.x0), y0 = static_cast<double>(l.y0);
  const double dx = static_cast<double>(l.x1 - l.x0), dy = static_cast<double>(l.y1 - l.y0);
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - (c.left - 1.0), (c.right + 1.0) - x0, y0 - (c.top - 1.0),
                       (c.bottom + 1.0) - y0};
  double enter = 0.0, leave = 1.0;
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0.0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  if (enter > leave) return false;
  const long long from_x = l.x0, from_y = l.y0;
  l.x1 = std::llround(x0 + leave * dx);
  l.y1 = std::llround(y0 + leave * dy);
  l.x0 = std::llround(x0 + enter * dx);
  l.y0 = std::llround(y0 + enter * dy);
  // Each step moves one pixel along the line's longer axis.
  l.first_step = std::max(std::llabs(l.x0 - from_x), std::llabs(l.y0 - from_y));
  return true;
}

}  // namespace

int raster_line(QImage& image, const Rect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
                unsigned mask) {
  const Rect c = effective_clip(image, clip);
  if (c.right < c.left || c.bottom < c.top) return 0;
  // Every pixel of a line lies in the box of its ends.
  if (std::max(x0, x1) < c.left || std::min(x0, x1) > c.right || std::max(y0, y1) < c.top ||
      std::min(y0, y1) > c.bottom)
    return 0;
  LineEnds line{x0, y0, x1, y1, 0};
  if (line_steps(line) > longest_walked_line && !cut_to(line, c)) return 0;
  const long long dx = std::llabs(line.x1 - line.x0), dy = -std::llabs(line.y1 - line.y0);
  const long long sx = line.x0 < line.x1 ? 1 : -1, sy = line.y0 < line.y1 ? 1 : -1;
  long long error = dx + dy, x = line.x0, y = line.y0;
  int set = 0;
  for (long long n = line.first_step;; ++n) {
    if ((mask >> (15 - n % 16) & 1u) && x >= c.left && x <= c.right && y >= c.top && y <= c.bottom) {
      put(image, static_cast<int>(x), static_cast<int>(y), rgb);
      ++set;
    }
    if (x == line.x1 && y == line.y1) break;
    const long long e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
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
  const int left = std::max(box.left, c.left), right = std::min(box.right, c.right);
  const int top = std::max(box.top, c.top), bottom = std::min(box.bottom, c.bottom);
  if (left > right || top > bottom) return 0;
  // Whether each pixel of a row lies inside, with one pixel more at either end for the
  // neighbours of the border test, three rows at a time: each pixel is asked once, not once
  // for itself and once for each of its neighbours, from the offsets of its column and row.
  const Ellipse e(box);
  const int width = right - left + 3;
  thread_local std::vector<double> column_u;
  thread_local std::vector<unsigned char> flags;
  column_u.resize(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) column_u[i] = e.u(left - 1 + i);
  flags.assign(3 * static_cast<std::size_t>(width), 0);
  unsigned char* above = flags.data();
  unsigned char* here = above + width;
  unsigned char* below = here + width;
  const double* u = column_u.data();
  const auto fill_row = [width, u, &e](unsigned char* row, int y) {
    const double v = e.v(y);
    for (int i = 0; i < width; ++i) row[i] = in_ellipse(u[i], v);
  };
  fill_row(here, top);
  if (!filled) {
    fill_row(above, top - 1);
    fill_row(below, top + 1);
  }
  uchar* bits = image.bits();  // one detach for the whole ellipse
  const qsizetype stride = image.bytesPerLine();
  int set = 0;
  for (int y = top; y <= bottom; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
    for (int i = 1; i + 1 < width; ++i) {
      if (!here[i]) continue;
      const bool border = !here[i - 1] || !here[i + 1] || !above[i] || !below[i];
      if (filled || border) {
        line[left - 1 + i] = 0xFF000000u | rgb;
        ++set;
      }
    }
    if (y == bottom) break;
    if (filled) {
      fill_row(here, y + 1);
    } else {
      std::swap(above, here);
      std::swap(here, below);
      fill_row(below, y + 2);
    }
  }
  return set;
}

void raster_text(QImage& image, const Rect& clip, int x, int y, std::string_view text, Size cell,
                 unsigned rgb) {
  const Rect c = effective_clip(image, clip);
  if (c.right < c.left || c.bottom < c.top) return;
  std::vector<std::size_t> painted;  // the characters without a pixel mask
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int left = x + static_cast<int>(i) * cell.width;
    const std::shared_ptr<const GlyphMask> mask = glyph_mask(text[i], cell);
    if (!mask) {
      painted.push_back(i);
      continue;
    }
    for (const QPoint& p : mask->pixels) {
      if (inside(c, left + p.x(), y + p.y())) put(image, left + p.x(), y + p.y(), rgb);
    }
  }
  if (painted.empty()) return;
  CellTextPainter painter(image, cell, rgb);
  painter.clip(c);
  for (std::size_t i : painted) painter.draw(text[i], x + static_cast<int>(i) * cell.width, y);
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
