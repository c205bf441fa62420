// The bench's drawing layer over the window services: colours by body colour code and their
// shade ramps, line styles, the view of scene coordinates (Å, y upward, no perspective) in the
// three-dimensional window, lines, thick lines, the grid, the scale square, the dot marker and
// two triangle painters of their own (flat, and smooth with an ordered dither). Everything a
// painter sets goes to the window in one pixel list per triangle.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "scene.hpp"
#include "sys/window_services.hpp"  // for WindowServices, ColouredPixel, PixelSize

namespace pelmo::modelbench {

// The unit of the three-dimensional window.
inline constexpr int model_unit = 12;

// Line-style masks: styles 1 to 4, solid and dotted lines, and the grid's last style.
inline constexpr unsigned solid_mask = 0xFFFF;
inline constexpr unsigned dotted_mask = 0x5555;
inline constexpr unsigned grid_after_mask = 0x3030;
inline constexpr unsigned scale_box_mask = 0x7FFF;
inline constexpr unsigned style_masks[4] = {0xFFFF, 0xF6F6, 0x3333, 0xF3F3};

// The window library's side of the three-dimensional window: its pixel size, window
// coordinates, graphics colour, text colour, background, line style and current position, and
// its drawing calls, all forwarded to the installed window services.
class Graphics {
 public:
  Graphics(WindowServices& services, int unit) : services_(&services), unit_(unit) {}

  // The pixel size the window was opened with.
  void attach(PixelSize size) { size_ = size; }
  PixelSize size() const { return size_; }
  int unit() const { return unit_; }
  WindowServices& services() { return *services_; }

  // Window coordinates from (left, bottom) to (right, top), y upward, over the whole window.
  void set_window(double left, double bottom, double right, double top);
  // The pixel of a window point: the window's corners on the outer pixel centres, rounded to
  // the nearest pixel.
  std::pair<int, int> pixel_of(double x, double y) const;

  unsigned colour() const { return rgb_; }
  // Sets the graphics colour (0xRRGGBB) and returns the previous one.
  unsigned set_colour(unsigned rgb) {
    const unsigned old = rgb_;
    rgb_ = rgb;
    return old;
  }
  unsigned text_colour() const { return text_rgb_; }
  void set_text_colour(unsigned rgb) { text_rgb_ = rgb; }
  int background_index() const { return background_; }
  void set_background_index(int index) { background_ = index; }
  unsigned mask() const { return mask_; }
  void set_mask(unsigned mask) { mask_ = mask & 0xFFFFu; }

  // The current position in pixels.
  std::pair<int, int> position() const { return {pen_x_, pen_y_}; }
  void move_to(double x, double y);
  void move_to_pixel(int x, int y) {
    pen_x_ = x;
    pen_y_ = y;
  }
  // A line from the current position to a window point, which becomes the position.
  void line_to(double x, double y);
  // A pixel line in the current colour and style.
  void pixel_line(int x0, int y0, int x1, int y1);
  void ellipse(const PixelRect& box, bool filled);
  // Pixels in one call, each in its colour.
  void put_pixels(std::span<const ColouredPixel> pixels);
  // Text with its upper-left corner at the current position, in the current colour.
  void text(std::string_view text);
  // Selects the window's font by its option text on the layer; its cell is the chosen font's
  // measure (the previous cell when the layer selects none).
  void select_font(std::string_view options);
  PixelSize cell() const { return cell_; }
  // Clears the window to the background colour.
  void clear();
  // Makes the window the one that receives the drawing and gives it the focus.
  void activate();

 private:
  PixelRect clip() const { return {0, 0, size_.width - 1, size_.height - 1}; }

  WindowServices* services_;
  int unit_;
  PixelSize size_{1, 1};
  double left_ = 0.0, right_ = 1.0, bottom_ = 0.0, top_ = 1.0;
  unsigned rgb_ = 0xFFFFFF;
  unsigned text_rgb_ = 0xFFFFFF;
  int background_ = 0;
  unsigned mask_ = solid_mask;
  int pen_x_ = 0, pen_y_ = 0;
  PixelSize cell_{9, 12};
};

// The RGB value of colour code 1 to 10 of the bench's palette.
unsigned palette_code_rgb(int code);

// setlstyle then setcolix.
void setpen(Graphics& g, int& style, int& colour);
// Line style 1 to 4 (solid, 0xF6F6, 0x3333, 0xF3F3); any other n becomes 1 and is written back.
void setlstyle(Graphics& g, int& n);
void solidlines(Graphics& g);
void dottedlines(Graphics& g);
// Graphics colour by palette index 0 to 15; an index outside becomes 15 (written back).
void setcolix(Graphics& g, int& index);
// Graphics colour of a colour code: codes above 10 are reduced by 10 in the variable, a code
// still above 10 draws black (index 0), a code of 0 or below changes nothing.
void setcolourcode(Graphics& g, int& code);
// The same for the text colour.
void settextcode(Graphics& g, int& code);
// Shade level p on the ramp of the active body's colour, scaled by its brightness factor;
// codes above 10 are reduced in the stored code, a code not 1..9 changes nothing.
void setbodycolour(Scene& scene, Graphics& g, int p);
// The step of the sphere ramps: 6 for codes 1..9, else step unchanged.
void shadestep(int code, int& step);
// The RGB of shade level p of colour code 1..9 at brightness factor f (low 8 bits a channel).
unsigned shade_rgb(int code, int p, double f);
// The RGB of sphere level 0..24 of colour code 1..9 with ramp step s at brightness factor f.
unsigned sphere_rgb(int code, int level, int step, double f);

// Clears the whole window, respectively the viewport (the whole window), to the background.
void clearall(Graphics& g);
void clearview(Graphics& g);
// Takes the view's aspect from the frame size, sets ilabelgap 2, sets the view and clears.
void initdraw(Scene& scene, Graphics& g, float h);
// Window coordinates ±h·W/H across and ±h up (W, H the view's pixel aspect), y upward.
void setview(const Scene& scene, Graphics& g, float h);

void drawline(Graphics& g, float x1, float y1, float x2, float y2);
// A line widened by thick(curbody) pixels on either side, across its steeper direction.
void thickline(const Scene& scene, Graphics& g, float x1, float y1, float x2, float y2);
// Grid lines every s Å, in white on black or black on white, up to 1000 Å beyond the view.
void drawgrid(const Scene& scene, Graphics& g, float e, float s);
// The scale square of side s at (0, 2e/3), in colour 12; the position ends at its left middle.
void drawscalebox(Graphics& g, float e, float s);
// A filled disc of radius 2 pixels at the current position.
void drawdot(Graphics& g);
// A triangle of window points filled in the current colour.
void filltri(Graphics& g, const float xs[3], const float ys[3]);
// A triangle of window points with a shade level at each vertex, dithered.
void shadetri(Scene& scene, Graphics& g, const float xs[3], const float ys[3], const float ls[3]);
// One row of a shaded triangle from (xa, la) to (xb, lb), appended to the pixel list.
void shadespan(Scene& scene, Graphics& g, int xa, float la, int xb, float lb, int y,
               std::vector<ColouredPixel>& pixels);

// The position of the last character of text(1:n) that is neither blank nor NUL; 0 for none.
int trimlen(std::string_view text, int n);

}  // namespace pelmo::modelbench
