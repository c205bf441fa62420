// The plotter's axes, after the window kit's relative character sizes and justifications.
#include "plot_axes.hpp"

#include <algorithm>
#include <string>

#include "plot/windows/tick_marks.hpp"  // for j06rtic
#include "plotter_library.hpp"          // for j06ctic
#include "sys/file_spec.hpp"            // for r02fse
#include "sys/fixed_text.hpp"           // for significant_text
#include "sys/number_format.hpp"        // for r02r2c1, r02i2c1

namespace pelmo::curveplot {
namespace {

constexpr std::size_t longest_plot_title = 70;
constexpr std::size_t centred_title_below = 60;
constexpr std::size_t longest_file_label = 64;

// Texts are shown without their trailing blanks.
std::string trimmed(std::string_view text) { return significant_text(text); }

std::string integer_text(int n) {
  std::string text(12, ' ');
  int length = 0, status = 0;
  r02i2c1(n, text, length, status);
  return text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

// The offset as the axes print it: one integer place, four decimals, double precision.
std::string offset_text(double offset) {
  std::string text(32, ' ');
  int length = 0, status = 0;
  r02r2c1(offset, text, 1, 4, length, 2, -1, status);
  return trimmed(text.substr(0, static_cast<std::size_t>(std::max(length, 0))));
}

// The axis ends: equal limits are moved apart.
void axis_ends(double low, double high, float& end0, float& end1) {
  end0 = static_cast<float>(low);
  end1 = static_cast<float>(high);
  if (end0 != end1) return;
  const double w = equal_limits_width(end0);
  end0 = static_cast<float>(end0 - w);
  end1 = static_cast<float>(end1 + w);
}

// The ticks of one axis. `tick` draws a tick of a length (in units of the other axis's 1 %)
// at a value; `label` writes a major tick's text at its value.
template <typename Tick, typename Label>
void axis_ticks(float end0, float end1, double major, double longer, double shorter, Tick tick,
                Label label) {
  const TickStep t = j06rtic(end0, end1);
  const double s = 0.1 * t.step;
  int c = 0;
  for (double v = t.first - s; v > end0; v -= s) tick(v, ++c % 5 == 0 ? longer : shorter);
  for (int m = 1; m <= t.count; ++m) {
    double v = 0;
    std::string text(40, ' ');
    int length = 0, status = 0;
    j06ctic(m, v, text, length, t.exponent, t.first, t.step, t.digits, status);
    tick(v, major);
    for (int k = 1; k <= 9; ++k)
      if (v + k * s < end1) tick(v + k * s, k == 5 ? longer : shorter);
    label(v, trimmed(text.substr(0, static_cast<std::size_t>(std::max(length, 0)))));
  }
}

// The "x10" factor and the offset of an axis; (x, y) are the places of "x10", of the
// exponent, of the "+", of a positive and of a negative offset's text.
struct FactorPlaces {
  double x10_x, x10_y, x10_w, exponent_x, exponent_y;
  double plus_x, positive_x, negative_x, offset_y;
};

void factor_and_offset(PlotCanvas& canvas, int exponent, double offset, const FactorPlaces& p) {
  canvas.char_justify("Left");
  if (exponent != 0) {
    canvas.char_size(p.x10_w, 1.1);
    canvas.char_out(p.x10_x, p.x10_y, "x10");
    canvas.char_size(1.0, 1.0);
    canvas.char_out(p.exponent_x, p.exponent_y, integer_text(exponent));
  }
  if (offset == 0.0) return;
  canvas.char_size(1.0, 1.1);
  if (offset > 0) {
    canvas.char_out(p.plus_x, p.offset_y, "+");
    canvas.char_out(p.positive_x, p.offset_y, offset_text(offset));
  } else {
    canvas.char_out(p.negative_x, p.offset_y, offset_text(offset));
  }
}

// The file name and extension of a specification, joined by "."; a blank one gives ".".
std::string file_label(std::string_view subtitle) {
  int length = 0, status = 0;
  const std::string name = trimmed(r02fse(subtitle, "NAME", host_file_system, length, status));
  const std::string extension = trimmed(r02fse(subtitle, "EXTENSION", host_file_system, length, status));
  return trimmed(name + "." + extension).substr(0, longest_file_label);
}

}  // namespace

void draw_axes(PlotCanvas& canvas, const PlotFrame& f, std::string_view plot_title,
               std::string_view x_title, std::string_view y_title, std::string_view subtitle) {
  float ax0 = 0, ax1 = 0, ay0 = 0, ay1 = 0;
  axis_ends(f.xmin, f.xmax, ax0, ax1);
  axis_ends(f.ymin, f.ymax, ay0, ay1);
  const double xu = f.x_unit, yu = f.y_unit;

  canvas.line_type(solid_line);
  canvas.colour(axes_colour);
  canvas.move_to(ax0, ay1);
  canvas.line_to(ax0, ay0);
  canvas.line_to(ax1, ay0);
  canvas.char_size(1.1, 1.2);
  canvas.char_justify("C");

  // X ticks point down, out of the plot.
  axis_ticks(
      ax0, ax1, 2.0, 1.4, 0.8,
      [&](double v, double length) {
        canvas.move_to(v, ay0);
        canvas.line_to(v, ay0 - length * yu);
      },
      [&](double v, const std::string& text) { canvas.char_out(v, ay0 - 5 * yu, text); });
  const int x_exponent = j06rtic(ax0, ax1).exponent;

  // Y ticks point left.
  canvas.char_justify("Right");
  axis_ticks(
      ay0, ay1, 1.6, 1.2, 0.65,
      [&](double v, double length) {
        canvas.move_to(ax0 - length * xu, v);
        canvas.line_to(ax0, v);
      },
      [&](double v, const std::string& text) { canvas.char_out(ax0 - 3 * xu, v, text); });
  const int y_exponent = j06rtic(ay0, ay1).exponent;

  canvas.char_justify("Right");
  canvas.char_size(1.5, 1.5);
  canvas.char_out(ax1 - 20 * xu, ay0 - 9.8 * yu, trimmed(x_title));
  factor_and_offset(canvas, x_exponent, f.x_offset,
                    {ax1 - 14 * xu, ay0 - 10 * yu, 1.1, ax1 - 9 * xu, ay0 - 9 * yu, ax1 - 5 * xu,
                     ax1 - 3 * xu, ax1 - 5 * xu, ay0 - 10 * yu});

  canvas.char_justify("Left");
  canvas.char_size(1.5, 1.5);
  canvas.char_out(ax0 + 3 * xu, ay1 + 2.8 * yu, trimmed(y_title));
  factor_and_offset(canvas, y_exponent, f.y_offset,
                    {ax0 - 14 * xu, ay1 + 9 * yu, 1.0, ax0 - 9 * xu, ay1 + 10 * yu, ax0 - 14 * xu,
                     ax0 - 12 * xu, ax0 - 14 * xu, ay1 + 5 * yu});

  canvas.circle(ax0, ay0, 0.005 * (ax1 - ax0));

  const std::string title = trimmed(plot_title).substr(0, longest_plot_title);
  canvas.char_size(1.2, 1.4);
  canvas.colour(axes_colour);
  if (title.size() < centred_title_below) {
    canvas.char_justify("C");
    canvas.char_out(ax0 + 0.5 * (ax1 - ax0), ay1 + 0.7 * f.y_margin, title);
  } else {
    canvas.char_justify("Right");
    canvas.char_out(ax1 + 0.6 * f.x_margin, ay1 + 0.7 * f.y_margin, title);
  }

  canvas.char_justify("L");
  canvas.char_size(2.5, 1.4);
  canvas.colour(file_label_colour);
  canvas.char_out(ax0 - 0.8 * f.x_margin, ay0 - 0.72 * f.y_margin, file_label(subtitle));
}

}  // namespace pelmo::curveplot
