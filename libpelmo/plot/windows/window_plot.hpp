// The window back end of the plotting interface: it draws into a graphics window of the
// window services (unit 15 unless its owner gives it another one), with a pixel viewport and a world window set by reglim, axes, ticks and
// labels drawn by itself, curves with symbols and error bars, and text placed by text rows.
// plot.cpp hands the interface routines to it when window services are installed.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/windows/bead_drawing.hpp"  // for BeadPixel
#include "sys/window_services.hpp"        // for PixelRect, PixelSize, WindowServices

namespace pelmo {

// The graphics window's unit.
inline constexpr int graphics_window_unit = 15;
// The standard font of the plot window and the small font of symbol characters.
inline constexpr std::string_view standard_font = "h12w8f";
inline constexpr std::string_view symbol_font = "h10w5p";
inline constexpr std::string_view continue_text = "Press CR to continue";
// Cell of a font whose size cannot be read.
inline constexpr PixelSize fallback_cell{8, 12};

// Line-style masks of styles 1 to 4.
inline constexpr std::array<unsigned, 4> line_style_masks = {0xFFFF, 0xEEEE, 0xECEC, 0xAAAA};

// The 16 palette colours as 0xRRGGBB, index 0 black to 15 bright white: the standard
// 16-colour palette of the PC text and graphics modes, which the window library's palette
// indices name.
unsigned palette_colour(int index);
// The cell of a font option string such as "h12w8f" (height and width after "h" and "w");
// nothing when the string gives neither.
std::optional<PixelSize> font_cell(std::string_view options);

// The decimal exponent of the larger end of an axis (log10 of |limit| + 1e-30), truncated
// toward zero: the "*E" suffix of the axis titles.
int axis_exponent(double low, double high);

// The window size opengr gives a size word on an available size W by H.
PixelSize graphics_window_size(std::string_view size_word, PixelSize available);
// The place (x, y) in text cells opengr gives a position word.
std::pair<int, int> graphics_window_place(std::string_view position_word);

// The world window that maps a region of viewport pixels.
struct WorldWindow {
  double left = 0.0;
  double right = 1.0;
  double bottom = 0.0;
  double top = 1.0;
};

// The world window reglim sets: without margins for mode -2 (and for a viewport too small for
// the margins), else 6·K left, 4·K right and L at top and bottom for the labels and titles.
WorldWindow reglim_world(const PixelRect& viewport, int mode, double x_min, double x_max,
                         double y_min, double y_max, PixelSize cell);

class WindowPlot {
 public:
  explicit WindowPlot(WindowServices& services, int unit = graphics_window_unit)
      : services_(&services), unit_(unit) {}

  void open(std::string_view size_word, std::string_view position_word);
  // Draws from now on into the graphics window its owner opened on the plot's unit, of that
  // pixel size, with labels in the cell of that window's font: the whole window the viewport,
  // the pen at its corner, colour 0 and line style 1.
  void attach(PixelSize window, PixelSize cell);
  // Text with its upper-left corner at a pixel of the window, or at the pen, in the pen's
  // colour, clipped to the window.
  void text_at_pixel(std::string_view text, int x, int y) { text_in_window(text, x, y); }
  void text_at_pen(std::string_view text) { draw_text_at_pen(text, whole_window(), cell_); }
  int unit() const { return unit_; }
  PixelSize cell() const { return cell_; }
  void set_limits(double x_origin, double y_origin, double x_length, double y_length, int mode,
                  double x_min, double x_max, double y_min, double y_max);
  void draw_axes(std::string_view x_title, double x_step, double x_axis_y, int x_mode,
                 std::string_view y_title, double y_step, double y_axis_x, int y_mode);
  // The framed square region of squreg, mapped without margins.
  void set_square_limits(double x_origin, double y_origin, double side, double x_centre,
                         double y_centre, double half);
  // The point marker of drawdot: a filled disc of the pen colour, clipped to the viewport.
  void draw_dot(double x, double y, double radius);
  void set_style(int line_style);
  void set_colour(int colour);
  void draw_curve(std::span<const double> x, std::span<const double> y, std::string_view symbol,
                  int mode);
  void draw_error_curve(std::span<const double> x, std::span<const double> y,
                        std::span<const double> e, int mode);
  void title(std::string_view text, int mode);
  void text(std::string_view text, int row, int column, int colour);
  void stamp();
  void close();
  // A bead at a world point (bead_drawing.cpp): the pattern of the run's first call.
  void draw_bead(double x, double y, double radius, int scheme);

  // Pen moves in world units and in viewport pixels (move_w and move).
  void move_world(bool relative, double x, double y, bool draw);
  void move_pixels(bool relative, int ix, int iy, bool draw);
  // The viewport pixel of a world point, rounded to the nearest pixel.
  std::pair<int, int> viewport_pixel(double x, double y) const;
  // The colour of the pen as 0xRRGGBB.
  unsigned pen_rgb() const { return palette_colour(colour_); }
  const PixelRect& viewport() const { return viewport_; }
  PixelSize window_size() const { return window_; }
  WindowServices& services() { return *services_; }

 private:
  PixelRect whole_window() const { return {0, 0, window_.width - 1, window_.height - 1}; }
  void line_to_pixel(int x, int y);
  void draw_text_at_pen(std::string_view text, const PixelRect& clip, PixelSize cell);
  void draw_symbol(char symbol, PixelSize cell);
  void draw_x_axis(std::string_view title, double step, double axis_y, int mode);
  void draw_y_axis(std::string_view title, double step, double axis_x, int mode);
  void text_in_window(std::string_view text, int x, int y);

  WindowServices* services_;
  int unit_ = graphics_window_unit;
  PixelSize window_{};
  int text_columns_ = 1;
  int text_rows_ = 1;
  PixelSize cell_ = fallback_cell;
  PixelRect viewport_{};
  WorldWindow world_{};
  double x_min_ = 0.0, x_max_ = 0.0, y_min_ = 0.0, y_max_ = 0.0;
  int colour_ = 0;
  unsigned mask_ = line_style_masks[0];
  // The pen, in window pixels.
  int pen_x_ = 0;
  int pen_y_ = 0;
  // The bead pattern of the run and its colour list, overwritten by every call.
  bool bead_pattern_made_ = false;
  std::vector<BeadPixel> bead_pattern_;
  std::vector<ColouredPixel> bead_pixels_;
};

// The back end of this process when window services are installed (else nothing).
WindowPlot* window_plot();

}  // namespace pelmo
