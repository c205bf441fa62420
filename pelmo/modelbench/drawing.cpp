// The drawing layer. Window coordinates map onto the window as the plot back end maps its
// world window (the corners on the outer pixel centres, rounded); the triangle painters fill
// rows between edges truncated toward zero, and the smooth one dithers the fraction of a level
// with the 4 × 4 ordered-dither (Bayer) matrix.
#include "drawing.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <string>
#include <tuple>

#include "num/sorting.hpp"               // for sort2, sort3
#include "plot/windows/window_plot.hpp"  // for palette_colour

namespace pelmo::modelbench {

namespace {

// Points far outside the window are held where the pixel arithmetic stays exact.
constexpr double far_pixels = 1e6;
// The most lines of either direction of a grid.
constexpr float most_grid_lines = 100000.0f;

unsigned rgb_of(int red, int green, int blue) {
  return (static_cast<unsigned>(red) & 0xFFu) << 16 | (static_cast<unsigned>(green) & 0xFFu) << 8 |
         (static_cast<unsigned>(blue) & 0xFFu);
}

// A channel of a ramp: the product truncated toward zero, its low eight bits kept.
int channel(double f, double value) { return static_cast<int>(f * value) & 0xFF; }

// Reduces a stored code above 10 by 10, as the colour routines do to the variable passed.
void reduce_code(int& code) {
  if (code > 10) code -= 10;
}

// edgex: the x of an edge at pixel row y, in single precision, truncated toward zero.
int edge_x(int x0, int y0, int x1, int y1, int y) {
  const float x = static_cast<float>(x0) + static_cast<float>(x1 - x0) *
                                               static_cast<float>(y - y0) /
                                               static_cast<float>(y1 - y0);
  return static_cast<int>(x);
}

// edgeshade: the level of an edge at pixel row y.
float edge_level(int y0, float l0, int y1, float l1, int y) {
  return l0 + static_cast<float>(y - y0) * (l1 - l0) / static_cast<float>(y1 - y0);
}

// The three vertices sorted by window y, ascending (vertex 3 the topmost), in pixels.
struct PixelTriangle {
  int px[3], py[3];
  float level[3];
};

PixelTriangle sorted_triangle(const Graphics& g, const float xs[3], const float ys[3],
                              const float* ls) {
  double y[3] = {ys[0], ys[1], ys[2]}, x[3] = {xs[0], xs[1], xs[2]};
  double l[3] = {0, 0, 0};
  if (ls) {
    l[0] = ls[0], l[1] = ls[1], l[2] = ls[2];
    sort3(y, x, l);
  } else {
    sort2(y, x);
  }
  PixelTriangle t{};
  for (int k = 0; k < 3; ++k) {
    std::tie(t.px[k], t.py[k]) = g.pixel_of(x[k], y[k]);
    t.level[k] = static_cast<float>(l[k]);
  }
  return t;
}

constexpr int dither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

void Graphics::set_window(double left, double bottom, double right, double top) {
  left_ = left;
  bottom_ = bottom;
  right_ = right;
  top_ = top;
}

std::pair<int, int> Graphics::pixel_of(double x, double y) const {
  const double width = right_ - left_, height = top_ - bottom_;
  const double px = width != 0.0 ? (x - left_) / width * (size_.width - 1) : 0.0;
  const double py = height != 0.0 ? (top_ - y) / height * (size_.height - 1) : 0.0;
  // A coordinate that is no number lands far off the window, as an infinite one does.
  const auto pixel = [](double p) {
    return static_cast<int>(std::floor((std::isnan(p) ? -far_pixels : std::clamp(p, -far_pixels, far_pixels)) + 0.5));
  };
  return {pixel(px), pixel(py)};
}

void Graphics::move_to(double x, double y) { std::tie(pen_x_, pen_y_) = pixel_of(x, y); }

void Graphics::line_to(double x, double y) {
  const auto [px, py] = pixel_of(x, y);
  pixel_line(pen_x_, pen_y_, px, py);
  pen_x_ = px;
  pen_y_ = py;
}

void Graphics::pixel_line(int x0, int y0, int x1, int y1) {
  // The grid's lines run 1000 Å beyond the view: a solid horizontal or vertical line is cut
  // to the window first, which sets the same pixels without walking the ones outside.
  if (mask_ == solid_mask && (x0 == x1 || y0 == y1)) {
    const PixelRect c = clip();
    if (y0 == y1) {
      if (y0 < c.top || y0 > c.bottom) return;
      x0 = std::clamp(x0, c.left - 1, c.right + 1);
      x1 = std::clamp(x1, c.left - 1, c.right + 1);
    } else {
      if (x0 < c.left || x0 > c.right) return;
      y0 = std::clamp(y0, c.top - 1, c.bottom + 1);
      y1 = std::clamp(y1, c.top - 1, c.bottom + 1);
    }
  }
  services_->draw_line(unit_, clip(), x0, y0, x1, y1, rgb_, mask_);
}

void Graphics::ellipse(const PixelRect& box, bool filled) {
  services_->draw_ellipse(unit_, clip(), box, rgb_, filled);
}

void Graphics::put_pixels(std::span<const ColouredPixel> pixels) {
  if (!pixels.empty()) services_->set_pixels(unit_, clip(), pixels);
}

void Graphics::text(std::string_view text) {
  services_->draw_text(unit_, clip(), pen_x_, pen_y_, text, cell_, rgb_);
}

void Graphics::select_font(std::string_view options) {
  if (const std::optional<PixelSize> cell = services_->select_font(unit_, options)) cell_ = *cell;
}

void Graphics::clear() { services_->clear_window(unit_, palette_colour(background_)); }

void Graphics::activate() { services_->activate_window(unit_); }

unsigned palette_code_rgb(int code) {
  static constexpr unsigned palette[10] = {
      0xC800C8,  // 1 magenta
      0x00C800,  // 2 green
      0x00C8C8,  // 3 cyan
      0xC8C800,  // 4 yellow
      0xC80000,  // 5 red
      0x0000FF,  // 6 blue
      0xC8C8C8,  // 7 grey
      0xC83232,  // 8 brown
      0x8C32C8,  // 9 violet
      0xCDBE87,  // 10 white
  };
  return palette[std::clamp(code, 1, 10) - 1];
}

void setpen(Graphics& g, int& style, int& colour) {
  setlstyle(g, style);
  setcolix(g, colour);
}

void setlstyle(Graphics& g, int& n) {
  if (n < 1 || n > 4) n = 1;
  g.set_mask(style_masks[n - 1]);
}

void solidlines(Graphics& g) { g.set_mask(solid_mask); }

void dottedlines(Graphics& g) { g.set_mask(dotted_mask); }

void setcolix(Graphics& g, int& index) {
  if (index < 0 || index > 15) index = 15;
  g.set_colour(palette_colour(index));
}

void setcolourcode(Graphics& g, int& code) {
  if (code <= 0) return;
  reduce_code(code);
  g.set_colour(code > 10 ? palette_colour(0) : palette_code_rgb(code));
}

void settextcode(Graphics& g, int& code) {
  if (code <= 0) return;
  reduce_code(code);
  g.set_text_colour(code > 10 ? palette_colour(0) : palette_code_rgb(code));
}

unsigned shade_rgb(int code, int p, double f) {
  const int up = 6 * p + 105;
  switch (code) {
    case 1: return rgb_of(channel(f, up), 0, channel(f, up));
    case 2: return rgb_of(0, channel(f, up), 0);
    case 3: return rgb_of(0, channel(f, up), channel(f, up));
    case 4: return rgb_of(channel(f, up), channel(f, up), 0);
    case 5: return rgb_of(channel(f, up), 0, 0);
    case 6: return rgb_of(0, 0, channel(f, up));
    case 7: {
      const int grey = channel(f, 6 * p + 70);
      return rgb_of(grey, grey, grey);
    }
    case 8: return rgb_of(channel(f, 4 * p + 140), channel(f, p + 95), channel(f, p + 95));
    default: return rgb_of(channel(f, 3 * p + 75), channel(f, p + 35), channel(f, 4 * p + 140));
  }
}

unsigned sphere_rgb(int code, int level, int step, double f) {
  const int down = step * (25 - level);
  switch (code) {
    case 1: return rgb_of(channel(f, 255 - down), 0, channel(f, 255 - down));
    case 2: return rgb_of(0, channel(f, 200 - down), 0);
    case 3: return rgb_of(0, channel(f, 255 - down), channel(f, 255 - down));
    case 4: return rgb_of(channel(f, 255 - down), channel(f, 255 - down), 0);
    case 5: return rgb_of(channel(f, 255 - down), 0, 0);
    case 6: return rgb_of(0, 0, channel(f, 255 - down));
    case 7: {
      const int grey = channel(f, 220 - down);
      return rgb_of(grey, grey, grey);
    }
    case 8: {
      const int rest = channel(f, 120 - (25 - level));
      return rgb_of(channel(f, 240 - down), rest, rest);
    }
    default:
      return rgb_of(channel(f, 150 - (75 - 3 * level)), channel(f, 60 - (25 - level)),
                    channel(f, 240 - (100 - 4 * level)));
  }
}

void setbodycolour(Scene& scene, Graphics& g, int p) {
  int& code = scene.bodycolour[scene.iactive];
  reduce_code(code);
  if (code < 1 || code > 9) return;
  // The factor of the body drawn, not of the entry that its colour code numbers.
  g.set_colour(shade_rgb(code, p, scene.bright[scene.iactive]));
}

void shadestep(int code, int& step) {
  if (code >= 1 && code <= 9) step = 6;
}

void clearall(Graphics& g) { g.clear(); }

void clearview(Graphics& g) { g.clear(); }

void initdraw(Scene& scene, Graphics& g, float h) {
  scene.viewpixw = scene.framew;
  scene.viewpixh = scene.frameh;
  scene.ilabelgap = 2;
  setview(scene, g, h);
  clearall(g);
}

void setview(const Scene& scene, Graphics& g, float h) {
  const float a = h * static_cast<float>(scene.viewpixw) / static_cast<float>(scene.viewpixh);
  g.set_window(-a, -h, a, h);
}

void drawline(Graphics& g, float x1, float y1, float x2, float y2) {
  g.move_to(x1, y1);
  g.line_to(x2, y2);
}

void thickline(const Scene& scene, Graphics& g, float x1, float y1, float x2, float y2) {
  const int w = scene.thick[scene.curbody];
  const auto [px1, py1] = g.pixel_of(x1, y1);
  const auto [px2, py2] = g.pixel_of(x2, y2);
  const bool steep = std::abs(py1 - py2) > std::abs(px1 - px2);
  for (int k = -w; k <= w; ++k) {
    if (steep) {
      g.pixel_line(px1 + k, py1, px2 + k, py2);
    } else {
      g.pixel_line(px1, py1 + k, px2, py2 + k);
    }
  }
  g.move_to_pixel(px2, py2);
}

void drawgrid(const Scene& scene, Graphics& g, float e, float s) {
  if (scene.bkmode == black_background) g.set_colour(palette_colour(15));
  if (scene.bkmode == white_background) g.set_colour(palette_colour(0));
  int style = 1;
  setlstyle(g, style);
  // A step that is not positive, not finite or too fine to draw gives no grid lines (and a
  // step that a coordinate of the loops cannot pass, no endless loop).
  if (s > 0.0f && std::isfinite(s) && std::isfinite(e) && (2.0f * e + 2000.0f) / s <= most_grid_lines) {
    const float d = e - s * std::trunc(e / s);
    for (float y = e - d; y > -e; y -= s) drawline(g, -e - 1000.0f, y, e + 1000.0f, y);
    for (float x = e - d + 1000.0f; x > -e - 1000.0f; x -= s)
      drawline(g, x, -e - 1000.0f, x, e + 1000.0f);
  }
  g.set_mask(grid_after_mask);
}

void drawscalebox(Graphics& g, float e, float s) {
  const unsigned previous = g.set_colour(palette_colour(12));
  g.set_mask(scale_box_mask);
  const float y0 = 2.0f * e / 3.0f;
  g.move_to(0.0f, y0);
  g.line_to(0.0f, y0 + s);
  g.line_to(s, y0 + s);
  g.line_to(s, y0);
  g.line_to(0.0f, y0);
  g.move_to(0.0f, y0 + s / 2.0f);
  g.set_colour(previous);
}

void drawdot(Graphics& g) {
  const auto [x, y] = g.position();
  g.ellipse({x - 2, y - 2, x + 2, y + 2}, true);
}

void filltri(Graphics& g, const float xs[3], const float ys[3]) {
  const PixelTriangle t = sorted_triangle(g, xs, ys, nullptr);
  std::vector<ColouredPixel> pixels;
  const unsigned rgb = g.colour();
  pixels.push_back({t.px[2], t.py[2], rgb});
  auto fill_row = [&](int xa, int xb, int y) {
    for (int x = std::min(xa, xb); x <= std::max(xa, xb); ++x) pixels.push_back({x, y, rgb});
  };
  for (int y = t.py[2] + 1; y <= t.py[1]; ++y)
    fill_row(edge_x(t.px[2], t.py[2], t.px[1], t.py[1], y),
             edge_x(t.px[2], t.py[2], t.px[0], t.py[0], y), y);
  for (int y = t.py[1] + 1; y <= t.py[0]; ++y)
    fill_row(edge_x(t.px[1], t.py[1], t.px[0], t.py[0], y),
             edge_x(t.px[2], t.py[2], t.px[0], t.py[0], y), y);
  g.put_pixels(pixels);
}

void shadetri(Scene& scene, Graphics& g, const float xs[3], const float ys[3], const float ls[3]) {
  const PixelTriangle t = sorted_triangle(g, xs, ys, ls);
  std::vector<ColouredPixel> pixels;
  setbodycolour(scene, g, static_cast<int>(t.level[2]));
  pixels.push_back({t.px[2], t.py[2], g.colour()});
  // A row between the edge from vertex `top` to vertex `bottom` and the long edge 3 → 1.
  auto span_row = [&](int top, int bottom, int y) {
    const int xa = edge_x(t.px[top], t.py[top], t.px[bottom], t.py[bottom], y);
    const float la = edge_level(t.py[top], t.level[top], t.py[bottom], t.level[bottom], y);
    const int xb = edge_x(t.px[2], t.py[2], t.px[0], t.py[0], y);
    const float lb = edge_level(t.py[2], t.level[2], t.py[0], t.level[0], y);
    shadespan(scene, g, xa, la, xb, lb, y, pixels);
  };
  for (int y = t.py[2] + 1; y <= t.py[1]; ++y) span_row(2, 1, y);
  for (int y = t.py[1] + 1; y <= t.py[0]; ++y) span_row(1, 0, y);
  g.put_pixels(pixels);
}

void shadespan(Scene& scene, Graphics& g, int xa, float la, int xb, float lb, int y,
               std::vector<ColouredPixel>& pixels) {
  const int n = std::abs(xb - xa);
  if (n == 0) {
    setbodycolour(scene, g, static_cast<int>((la + lb) / 2.0f));
    pixels.push_back({xa, y, g.colour()});
    return;
  }
  const int x0 = std::min(xa, xb);
  float l = xa < xb ? la : lb;
  const float right = xa < xb ? lb : la;
  const float step = (right - l) / static_cast<float>(n);
  const int row = ((y % 4) + 4) % 4;
  for (int i = 0; i <= n; ++i) {
    int k = static_cast<int>(l);
    const int column = (((x0 + i) % 4) + 4) % 4;
    if (static_cast<float>(dither[row][column]) < (l - std::trunc(l)) * 25.0f - 0.5f) ++k;
    setbodycolour(scene, g, k);
    pixels.push_back({x0 + i, y, g.colour()});
    l += step;
  }
}

int trimlen(std::string_view text, int n) {
  for (int k = std::min<int>(n, static_cast<int>(text.size())); k >= 1; --k) {
    const char c = text[static_cast<std::size_t>(k - 1)];
    if (c != ' ' && c != '\0') return k;
  }
  return 0;
}

}  // namespace pelmo::modelbench
