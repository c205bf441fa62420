// The window back end of the plotting interface over the window services. Pixel coordinates
// are those of the graphics window (y downward); the world window of reglim maps onto the
// viewport with y upward, each point rounded to the nearest pixel.
#include "plot/windows/window_plot.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "plot/windows/tick_marks.hpp"  // for tics
#include "sys/clock.hpp"                // for stamp_text
#include "sys/fixed_text.hpp"           // for trimmed_text
#include "sys/format.hpp"               // for format_text
#include "sys/window_frame.hpp"         // for frame_geometry_of_run

namespace pelmo {

namespace {

constexpr std::string_view window_title = "Graphics Window";
constexpr std::size_t longest_axis_title = 50;
constexpr std::size_t label_length = 20;
constexpr int background_colour = 15;

// Rounds a pixel coordinate to the nearest integer as the back end does (0.5 added, then
// truncated toward zero).
int rounded(double v) { return static_cast<int>(v + 0.5); }

bool finite_point(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Texts are used without their leading and trailing blanks.
std::string trimmed(std::string_view text) { return std::string(trimmed_text(text)); }

// An axis title without blanks around, at most 50 characters, with "*E" and the exponent
// when it is 3 or more in size.
std::string axis_title(std::string_view title, int exponent) {
  // The cut comes before the exponent is added, so a long title cannot push the exponent off.
  std::string text = trimmed(title).substr(0, longest_axis_title);
  if (std::abs(exponent) >= 3) text += "*E" + std::to_string(exponent);
  return text;
}

// The cut to 20 characters still counts the blanks that pad the number; they are removed
// afterwards, so the digits start right at the pen.
std::string label_text(double value, const std::string& format) {
  std::string text = format_text(trimmed(format), {value});
  if (text.size() > label_length) text.resize(label_length);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace

// Exponent of the limit that is larger in size, truncated toward zero: limits 0 and 50000 give 4
// (from 4.7), 0 and 0.005 give -2 (from -2.3). The added 1e-30 keeps log10 finite for a limit of
// 0.
int axis_exponent(double low, double high) {
  return static_cast<int>(
      std::max(std::log10(std::fabs(low) + 1e-30), std::log10(std::fabs(high) + 1e-30)));
}

// An index outside 0 to 15 takes the nearer end, so 20 reads 0xFFFFFF; set_colour turns such an
// index into 0 instead.
unsigned palette_colour(int index) {
  static constexpr std::array<unsigned, 16> palette = {
      0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
      0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  return palette[static_cast<std::size_t>(std::clamp(index, 0, 15))];
}

// Reads the digits after the first h and the first w, so "h12w8" gives a cell 8 wide and 12 high.
// An h or w earlier in the options would be taken for the key. A missing or zero number gives
// nullopt, for which the callers supply another cell.
std::optional<PixelSize> font_cell(std::string_view options) {
  auto number_after = [&](char key) -> int {
    const std::size_t at = options.find(key);
    if (at == std::string_view::npos) return 0;
    int value = 0;
    for (std::size_t i = at + 1; i < options.size() && std::isdigit(static_cast<unsigned char>(options[i])); ++i)
      value = value * 10 + (options[i] - '0');
    return value;
  };
  const int height = number_after('h');
  const int width = number_after('w');
  if (height <= 0 || width <= 0) return std::nullopt;
  return PixelSize{width, height};
}

// Blanks round the word are ignored, but case counts. HALF halves the width alone; a blank or
// unlisted word takes 5/8 of the width and 3/4 of the height, so 1600 by 1000 becomes 1000 by 750.
PixelSize graphics_window_size(std::string_view size_word, PixelSize available) {
  const std::string word = trimmed(size_word);
  if (word == "FULL") return available;
  if (word == "HALF") return {available.width / 2, available.height};
  if (word == "QUART") return {available.width / 2, available.height / 2};
  return {static_cast<int>(0.625 * available.width), static_cast<int>(0.75 * available.height)};
}

std::pair<int, int> graphics_window_place(std::string_view position_word) {
  const std::string word = trimmed(position_word);
  if (word == "UPRIGHT") return {70, 0};
  if (word == "DNLEFT") return {0, 20};
  if (word == "DNRIGHT") return {70, 20};
  if (word == "CENTER") return {35, 10};
  if (word == "UPCENTER") return {35, 0};
  if (word == "DNCENTER") return {35, 20};
  return {0, 0};
}

WorldWindow reglim_world(const PixelRect& viewport, int mode, double x_min, double x_max,
                         double y_min, double y_max, PixelSize cell) {
  const int width = viewport.right - viewport.left;
  const int height = viewport.bottom - viewport.top;
  // The margin formulas divide by what is left of the viewport after the label room; a
  // viewport without that room is mapped without margins.
  const bool room = width > 8 * cell.width && height > 6 * cell.height;
  if (mode == -2 || !room) return {x_min, x_max, y_min, y_max};
  // The world window is widened so that the limits lie inside the viewport with label room around
  // them. A viewport 600 high with cells 20 high and y from 0 to 48 gives l = 60 * 48 / 480 = 6, a
  // world of -6 to 54 and margins of 60 pixels, three text rows. Along x, 800 pixels, cells 10
  // wide and limits 0 to 72 give k = 1 and a world of -6 to 76.
  const double k = cell.width * (x_max - x_min) / (width - 8.0 * cell.width);
  const double l = 3.0 * cell.height * (y_max - y_min) / (height - 6.0 * cell.height);
  return {x_min - 6.0 * k, x_max + 4.0 * k, y_min - l, y_max + l};
}

void WindowPlot::open(std::string_view size_word, std::string_view position_word) {
  PixelSize available{frame_geometry_of_run().width, frame_geometry_of_run().height};
  // Without a usable frame geometry for the run, the services are asked for the frame size.
  if (available.width <= 0 || available.height <= 0) available = services_->frame_size();
  const PixelSize size = graphics_window_size(size_word, available);
  const auto [x, y] = graphics_window_place(position_word);
  attach(services_->open_graphics_window(unit_, window_title, size.width, size.height, x, y),
         font_cell(standard_font).value_or(fallback_cell));
  services_->clear_window(unit_, palette_colour(background_colour));
}

// Puts all drawing state back to its start for a new window, so nothing of the previous plot's
// region, colour, line style or pen carries over. The text grid has at least one column and row
// because title and text divide by these counts.
void WindowPlot::attach(PixelSize window, PixelSize cell) {
  window_ = window;
  text_columns_ = std::max(1, window_.width / text_cell_width);
  text_rows_ = std::max(1, window_.height / text_cell_height);
  cell_ = cell;
  viewport_ = whole_window();
  world_ = {0.0, 1.0, 0.0, 1.0};
  colour_ = 0;
  mask_ = line_style_masks[0];
  pen_x_ = pen_y_ = 0;
}

void WindowPlot::set_limits(double x_origin, double y_origin, double x_length, double y_length,
                            int mode, double x_min, double x_max, double y_min, double y_max) {
  // The limits are kept apart from world_, which may also hold margins: the axes run and place
  // their ticks between the limits, while viewport_pixel maps through world_.
  x_min_ = x_min;
  x_max_ = x_max;
  y_min_ = y_min;
  y_max_ = y_max;
  // The far edges are rounded from origin plus length, not from a rounded length, so regions that
  // meet at the same fraction share an edge. In a window 1000 wide, origin 0.1 and length 0.8 give
  // 100 to 900.
  viewport_ = {rounded(window_.width * x_origin), rounded(window_.height * y_origin),
               rounded(window_.width * (x_origin + x_length)),
               rounded(window_.height * (y_origin + y_length))};
  if (mode == 1) {
    services_->draw_rectangle(unit_, whole_window(), viewport_, pen_rgb(), false);
  }
  world_ = reglim_world(viewport_, mode, x_min, x_max, y_min, y_max, cell_);
}

void WindowPlot::set_square_limits(double x_origin, double y_origin, double side,
                                   double x_centre, double y_centre, double half) {
  x_min_ = x_centre - half;
  x_max_ = x_centre + half;
  y_min_ = y_centre - half;
  y_max_ = y_centre + half;
  const int left = rounded(window_.width * x_origin);
  const int top = rounded(window_.height * y_origin);
  // The window's height sets both sides, which keeps the region square in a window of any shape:
  // height 800 and side 0.9 give 720 pixels, and with half = 30 a world unit is 12 pixels both
  // ways.
  const int pixels = rounded(window_.height * side);
  viewport_ = {left, top, left + pixels, top + pixels};
  services_->draw_rectangle(unit_, whole_window(), viewport_, pen_rgb(), false);
  world_ = {x_min_, x_max_, y_min_, y_max_};
}

void WindowPlot::draw_dot(double x, double y, double radius) {
  if (!finite_point(x, y)) return;
  const auto [vx, vy] = viewport_pixel(x, y);
  // A point one radius right of the world's left edge maps to the radius in pixels, measured along
  // x. A radius that is not finite, or an x range running backwards, gives 0, and the box shrinks
  // to the centre.
  const int r = std::isfinite(radius)
                    ? std::max(viewport_pixel(world_.left + std::fabs(radius), world_.top).first, 0)
                    : 0;
  const int cx = viewport_.left + vx;
  const int cy = viewport_.top + vy;
  services_->draw_ellipse(unit_, viewport_, {cx - r, cy - r, cx + r, cy + r},
                          pen_rgb(), true);
}

// Gives pixels relative to the viewport's top left corner, so callers add viewport_.left and
// viewport_.top. A range of 0 maps everything to 0 instead of dividing by it. The clamp does not
// stop a NaN, which is why the curve and dot routines filter their points first.
std::pair<int, int> WindowPlot::viewport_pixel(double x, double y) const {
  const double width = world_.right - world_.left;
  const double height = world_.top - world_.bottom;
  const double vx = width != 0.0 ? (x - world_.left) / width * (viewport_.right - viewport_.left) : 0.0;
  const double vy =
      height != 0.0 ? (world_.top - y) / height * (viewport_.bottom - viewport_.top) : 0.0;
  // Points far outside the window are held where the pixel arithmetic stays exact.
  constexpr double far = 1e6;
  // Adding 0.5 and taking the floor rounds the same way on both sides of 0, where plain truncation
  // would pull negative offsets toward the viewport edge: -1.7 becomes -2, not -1.
  return {static_cast<int>(std::floor(std::clamp(vx, -far, far) + 0.5)),
          static_cast<int>(std::floor(std::clamp(vy, -far, far) + 0.5))};
}

// The pen takes the end point even when the line is clipped, so the next segment starts from the
// true position.
void WindowPlot::line_to_pixel(int x, int y) {
  services_->draw_line(unit_, viewport_, pen_x_, pen_y_, x, y, pen_rgb(), mask_);
  pen_x_ = x;
  pen_y_ = y;
}

void WindowPlot::move_world(bool relative, double x, double y, bool draw) {
  // The pen is stored in whole pixels, so a relative step starts from the rounded position. At 4
  // pixels per unit a step of 0.1 is 0.4 pixel and leaves the pen where it was, however often it
  // is repeated.
  if (relative) {
    // The current world position is that of the pen's pixel.
    const double width = viewport_.right - viewport_.left;
    const double height = viewport_.bottom - viewport_.top;
    const double wx = world_.left + (width != 0.0 ? (pen_x_ - viewport_.left) / width : 0.0) *
                                        (world_.right - world_.left);
    const double wy = world_.top - (height != 0.0 ? (pen_y_ - viewport_.top) / height : 0.0) *
                                       (world_.top - world_.bottom);
    x += wx;
    y += wy;
  }
  const auto [vx, vy] = viewport_pixel(x, y);
  // The offset counts from the viewport's corner, which is what move_pixels expects of an absolute
  // position.
  move_pixels(false, vx, vy, draw);
}

void WindowPlot::move_pixels(bool relative, int ix, int iy, bool draw) {
  // An absolute position counts from the viewport's corner, a relative one from the pen, which is
  // held in window pixels.
  const int x = relative ? pen_x_ + ix : viewport_.left + ix;
  const int y = relative ? pen_y_ + iy : viewport_.top + iy;
  if (draw) {
    line_to_pixel(x, y);
  } else {
    pen_x_ = x;
    pen_y_ = y;
  }
}

void WindowPlot::draw_text_at_pen(std::string_view text, const PixelRect& clip, PixelSize cell) {
  services_->draw_text(unit_, clip, pen_x_, pen_y_, text, cell, pen_rgb());
}

void WindowPlot::text_in_window(std::string_view text, int x, int y) {
  pen_x_ = x;
  pen_y_ = y;
  draw_text_at_pen(text, whole_window(), cell_);
}

// The axis titles and tick labels stand in the margins round the viewport, so they are clipped
// to the window, not to the viewport, and come out whole.
void WindowPlot::draw_x_axis(std::string_view title, double step, double axis_y, int mode) {
  const int e = axis_exponent(x_min_, x_max_);
  move_world(false, x_min_, axis_y, false);
  move_world(false, x_max_, axis_y, true);
  // The pen stands at the right end of the axis after the line above, and the title is placed from
  // there: with cells of 10 by 20 it starts 150 pixels to the left and 35 below.
  move_pixels(true, -15 * cell_.width, static_cast<int>(1.75 * cell_.height), false);
  text_at_pen(axis_title(title, e));
  if (mode == -2) {
    move_world(false, x_min_, y_max_, false);
    move_world(false, x_max_, y_max_, true);
  }
  // Equal limits have no range to divide into ticks: the axis keeps its line and title.
  if (!(x_max_ > x_min_)) return;
  const double scale = std::pow(10.0, e);
  double low = x_min_ / scale, high = x_max_ / scale;
  // The tick values come back in units of 10^e and are multiplied by scale below. The call also
  // overwrites low and high and may divide step, which is this method's own copy.
  const AxisTicks ticks = tics(low, high, e, step);
  for (double value : ticks.values) {
    const double t = value * scale;
    move_world(false, t, axis_y, false);
    const int base_x = pen_x_, base_y = pen_y_;
    // A grid line is drawn in two parts, from the axis to the upper limit and from the lower limit
    // back to the axis, so the pen ends on the axis point that the label is placed from. The plain
    // tick leaves the axis, and its branch puts the pen back by hand.
    if (mode == 1) {
      move_world(false, t, y_max_, true);
      move_world(false, t, y_min_, false);
      move_world(false, t, axis_y, true);
    } else {
      move_pixels(true, 0, -(cell_.height / 2), true);
      pen_x_ = base_x;
      pen_y_ = base_y;
    }
    move_pixels(true, -(ticks.width - ticks.decimals - 2) * cell_.width, cell_.height / 2, false);
    // The labels are divided by the scale under the same condition that adds "*E" to the title,
    // and the two must change together. For limits 0 to 50000 the tick at 20000 reads 2.00 under a
    // title ending in "*E4"; for limits 0 to 500 the values are shown as they are.
    text_at_pen(label_text(std::abs(e) >= 3 ? t / scale : t, ticks.format));
    if (mode == -2) {
      move_world(false, t, y_max_, false);
      move_pixels(true, 0, cell_.height / 2, true);
    }
  }
}

void WindowPlot::draw_y_axis(std::string_view title, double step, double axis_x, int mode) {
  const int e = axis_exponent(y_min_, y_max_);
  move_world(false, axis_x, y_min_, false);
  move_world(false, axis_x, y_max_, true);
  // The title starts one cell to the right of the axis's upper end and one and a half cells above
  // it.
  move_pixels(true, cell_.width, -static_cast<int>(1.5 * cell_.height), false);
  text_at_pen(axis_title(title, e));
  if (mode == -2) {
    move_world(false, x_max_, y_min_, false);
    move_world(false, x_max_, y_max_, true);
  }
  if (!(y_max_ > y_min_)) return;
  const double scale = std::pow(10.0, e);
  double low = y_min_ / scale, high = y_max_ / scale;
  const AxisTicks ticks = tics(low, high, e, step);
  for (double value : ticks.values) {
    const double t = value * scale;
    move_world(false, axis_x, t, false);
    const int base_x = pen_x_, base_y = pen_y_;
    // As on the x axis, both branches must leave the pen on the axis point, since the label offset
    // counts from it.
    if (mode == 1) {
      move_world(false, x_min_, t, true);
      move_world(false, x_max_, t, false);
      move_world(false, axis_x, t, true);
    } else {
      // Half the cell's height, not its width, so the ticks are as long as those of the x axis.
      move_pixels(true, cell_.height / 2, 0, true);
      pen_x_ = base_x;
      pen_y_ = base_y;
    }
    // The label starts its full width in cells to the left of the axis: with the format (F6.2) and
    // cells 10 wide, 60 pixels.
    move_pixels(true, -ticks.width * cell_.width, 0, false);
    text_at_pen(label_text(std::abs(e) >= 3 ? t / scale : t, ticks.format));
    if (mode == -2) {
      move_world(false, x_max_, t, false);
      move_pixels(true, -(cell_.height / 2), 0, true);
    }
  }
}

void WindowPlot::draw_axes(std::string_view x_title, double x_step, double x_axis_y, int x_mode,
                           std::string_view y_title, double y_step, double y_axis_x,
                           int y_mode) {
  draw_x_axis(x_title, x_step, x_axis_y, x_mode);
  draw_y_axis(y_title, y_step, y_axis_x, y_mode);
}

// The mask reaches the services through line_to_pixel, so the style changes lines but not symbols
// or text.
void WindowPlot::set_style(int line_style) {
  mask_ = line_style_masks[static_cast<std::size_t>(
      line_style >= 1 && line_style <= 4 ? line_style - 1 : 0)];
}

void WindowPlot::set_colour(int colour) { colour_ = colour >= 0 && colour <= 15 ? colour : 0; }

void WindowPlot::draw_symbol(char symbol, PixelSize cell) {
  const int x = pen_x_, y = pen_y_;
  // The box reaches half pixels to each side of the pen. Lower-case letters use 2 and capitals 3,
  // for the same shapes in two sizes.
  auto box = [&](int half) { return PixelRect{x - half, y - half, x + half, y + half}; };
  const unsigned rgb = pen_rgb();
  switch (symbol) {
    case '.': services_->draw_ellipse(unit_, viewport_, box(1), rgb, true); break;
    case 'c': services_->draw_ellipse(unit_, viewport_, box(2), rgb, false); break;
    case 'd': services_->draw_ellipse(unit_, viewport_, box(2), rgb, true); break;
    case 'r': services_->draw_rectangle(unit_, viewport_, box(2), rgb, false); break;
    case 's': services_->draw_rectangle(unit_, viewport_, box(2), rgb, true); break;
    case 'C': services_->draw_ellipse(unit_, viewport_, box(3), rgb, false); break;
    case 'D': services_->draw_ellipse(unit_, viewport_, box(3), rgb, true); break;
    case 'R': services_->draw_rectangle(unit_, viewport_, box(3), rgb, false); break;
    case 'S': services_->draw_rectangle(unit_, viewport_, box(3), rgb, true); break;
    default:
      // Any other character is drawn as text, moved half a cell left and up to centre it on the
      // point.
      pen_x_ -= cell.width / 2;
      pen_y_ -= cell.height / 2;
      draw_text_at_pen(std::string_view(&symbol, 1), viewport_, cell);
      break;
  }
  // The pen goes back to the point, because the next segment of the curve starts from it.
  pen_x_ = x;
  pen_y_ = y;
}

void WindowPlot::draw_curve(std::span<const double> x, std::span<const double> y,
                            std::string_view symbol, int mode) {
  const PixelSize cell = font_cell(symbol_font).value_or(cell_);
  const char mark = symbol.empty() ? ' ' : symbol.front();
  const std::size_t n = std::min(x.size(), y.size());
  // A point that is not finite is skipped and breaks the line: the next point is only moved to.
  bool joined = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!finite_point(x[i], y[i])) {
      joined = false;
      continue;
    }
    // A line is drawn when the previous point was finite and the mode is not negative; otherwise
    // the pen just moves.
    move_world(false, x[i], y[i], joined && mode >= 0);
    const std::size_t k = i + 1;
    // The size of the mode thins out the symbols: 1 or -1 marks every point, 5 marks points 1, 4,
    // 9, 14 and so on. The test for mode 0 comes first and so also keeps the remainder from
    // dividing by 0.
    if (mode != 0 && (k == 1 || (k + 1) % static_cast<std::size_t>(std::abs(mode)) == 0))
      draw_symbol(mark, cell);
    joined = true;
  }
}

void WindowPlot::draw_error_curve(std::span<const double> x, std::span<const double> y,
                                  std::span<const double> e, int mode) {
  const std::size_t n = std::min({x.size(), y.size(), e.size()});
  // Mode -1 marks each point without joining them; the loop below adds the lines and bars. From
  // 200 points on, the smaller dot is used. A point whose error is not finite still gets its mark
  // here, but no bar.
  draw_curve(x.first(n), y.first(n), n >= 200 ? "." : "d", -1);
  bool joined = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!finite_point(x[i], y[i]) || !std::isfinite(e[i])) {
      joined = false;
      continue;
    }
    move_world(false, x[i], y[i], joined && mode >= 0);
    move_world(false, x[i], y[i] + e[i], false);
    move_world(false, x[i], y[i] - e[i], true);
    // Back from the bar's lower end to the point, or the next joining line would start at y - e.
    move_world(false, x[i], y[i], false);
    joined = true;
  }
}

void WindowPlot::title(std::string_view text, int mode) {
  // Style 1 and colour 0 are set before the test for blank text and stay in force for whatever is
  // drawn next.
  set_style(1);
  set_colour(0);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  const std::size_t last = text.find_last_not_of(' ');
  // Centres the text by its length: 21 characters in 100 columns start at column (100 - 20) / 2 =
  // 40, pixel 320 of a window 800 wide. A text longer than the grid starts at column 1.
  const int column = std::max(1, (text_columns_ - static_cast<int>(last - first)) / 2);
  // A positive mode is the row from the top, held to the last row. Others count up from the
  // bottom: with 40 rows, 0 gives row 38 and -1 row 37.
  const int row = mode > 0 ? std::min(mode, text_rows_) : mode + text_rows_ - 2;
  text_in_window(text.substr(first, last - first + 1), column * window_.width / text_columns_,
                 row * window_.height / text_rows_ + cell_.height / 2);
}

void WindowPlot::text(std::string_view text, int row, int column, int colour) {
  // The colour chosen here stays set for later drawing.
  set_colour(colour >= 1 && colour <= 15 ? colour : 0);
  text_in_window(text, window_.width * column / text_columns_, window_.height * row / text_rows_);
}

void WindowPlot::stamp() {
  set_colour(0);
  text_in_window(stamp_text(local_clock_now()), 3, window_.height - 15);
}

void WindowPlot::close() {
  set_colour(0);
  text_in_window(continue_text, window_.width - 25 * cell_.width, window_.height - 15);
  services_->activate_window(unit_);
  // The wait stands between the prompt and the closing, so the plot stays visible until a key
  // comes.
  services_->wait_key(unit_);
  services_->close_window(unit_);
}

WindowPlot* window_plot() {
  static std::unique_ptr<WindowPlot> plot;
  static int generation = -1;
  WindowServices* services = window_services();
  if (!services) return nullptr;
  // The object is kept between calls because it holds the plot's state. It is bound to the
  // services it was built with, so a new generation of them needs a new object. That destroys the
  // old one, so callers should ask again rather than keep the pointer.
  if (!plot || generation != window_services_generation()) {
    plot = std::make_unique<WindowPlot>(*services);
    generation = window_services_generation();
  }
  return plot.get();
}

}  // namespace pelmo
