// Bead drawing: the disk pattern with the brightness of a sphere lit along (-1, 1, 2), whose
// length is √6 = 2.44948974, and the nine colour schemes.
#include "plot/windows/bead_drawing.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "plot/windows/window_plot.hpp"  // for window_plot, graphics_window_unit

namespace pelmo {

namespace {

constexpr double light_length = 2.44948974;  // √6
constexpr int brightest_shade = 25;

// The masks keep the low eight bits of a channel, so a value outside 0 to 255 would wrap, not
// clamp; with shades 0 to 25 every scheme of bead_colour stays inside that range.
unsigned rgb(int red, int green, int blue) {
  return static_cast<unsigned>(red & 0xFF) << 16 | static_cast<unsigned>(green & 0xFF) << 8 |
         static_cast<unsigned>(blue & 0xFF);
}

}  // namespace

std::vector<BeadPixel> bead_pattern(int radius_pixels) {
  const int b = std::max(radius_pixels, 2);
  std::vector<BeadPixel> pattern;
  // Radius 16 has 797 pixels and fits the limit; radius 17 has 901, so its last two, at the
  // bottom, are left out.
  for (int e = b; e >= -b && pattern.size() < most_bead_pixels; --e) {
    for (int g = -b; g <= b && pattern.size() < most_bead_pixels; ++g) {
      const int s = b * b - g * g - e * e;
      if (s < 0) continue;
      // The sphere's normal (g, e, √s)/b times the unit light vector, scaled to 25. With b = 2 the
      // centre gives 4 / 4.899 * 25 = 20.4, shade 20; g = 2, e = 0 faces away from the light and
      // gives -10.2, which is held at 0.
      const double level =
          (2.0 * std::sqrt(static_cast<double>(s)) + (e - g)) / (b * light_length) * 25.0 - 1e-12;
      pattern.push_back({g, -e, std::max(0, static_cast<int>(level))});
    }
  }
  return pattern;
}

std::optional<unsigned> bead_colour(int scheme, int d) {
  // Shade 20 in scheme 5 has dim = 6 * 5 = 30 and so red 225. Schemes 1 and 9 add to a dark base
  // instead.
  const int dim = bead_colour_step * (brightest_shade - d);
  switch (scheme) {
    case 1: return rgb(105 + bead_colour_step * d, 0, 105 + bead_colour_step * d);
    case 2: return rgb(0, 200 - dim, 0);
    case 3: return rgb(0, 255 - dim, 255 - dim);
    case 4: return rgb(255 - dim, 255 - dim, 0);
    case 5: return rgb(255 - dim, 0, 0);
    case 6: return rgb(0, 0, 255 - dim);
    case 7: return rgb(220 - dim, 220 - dim, 220 - dim);
    case 8: return rgb(240 - dim, d + 95, d + 95);
    case 9: return rgb(3 * d + 75, d + 35, 4 * d + 140);
    default: return std::nullopt;
  }
}

void WindowPlot::draw_bead(double x, double y, double radius, int scheme) {
  // No colours exist for another scheme: nothing is drawn (never the last call's colours).
  if (scheme < 1 || scheme > 9) return;
  if (!bead_pattern_made_) {
    // Subtracting the pixel of world 0 cancels the offset of the world window and leaves the
    // radius in pixels along x; the absolute value covers an x range that runs backwards.
    const int b = std::abs(viewport_pixel(radius, 0.0).first - viewport_pixel(0.0, 0.0).first);
    bead_pattern_ = bead_pattern(b);
    bead_pixels_.resize(bead_pattern_.size());
    bead_pattern_made_ = true;
  }
  const auto [vx, vy] = viewport_pixel(static_cast<float>(x), static_cast<float>(y));
  const int cx = viewport_.left + vx;
  const int cy = viewport_.top + vy;
  // Shades run 0 to 24: one colour per shade, looked up per pixel.
  std::array<unsigned, brightest_shade + 1> colours{};
  for (int d = 0; d <= brightest_shade; ++d)
    colours[static_cast<std::size_t>(d)] = *bead_colour(scheme, d);
  for (std::size_t i = 0; i < bead_pattern_.size(); ++i) {
    const BeadPixel& p = bead_pattern_[i];
    bead_pixels_[i] = {cx + p.dx, cy + p.dy, colours[static_cast<std::size_t>(p.shade)]};
  }
  services_->activate_window(graphics_window_unit);
  services_->set_pixels(graphics_window_unit, viewport_, bead_pixels_);
  services_->activate_window(graphics_window_unit);
}

}  // namespace pelmo
