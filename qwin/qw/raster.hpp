// Drawing into the image of a graphics unit: lines with both ends and a 16-bit style mask,
// rectangles and ellipses from their bounding boxes, cell text and pixel runs, all clipped to
// a rectangle and without antialiasing. Each returns the number of pixels it set (text: 0).
#pragma once

#include <QImage>

#include <span>
#include <string_view>

#include "qw/layer.hpp"  // for Rect, Size, Pixel

namespace qw {

int raster_line(QImage& image, const Rect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
                unsigned mask);
int raster_rectangle(QImage& image, const Rect& clip, const Rect& box, unsigned rgb, bool filled);
int raster_ellipse(QImage& image, const Rect& clip, const Rect& box, unsigned rgb, bool filled);
void raster_text(QImage& image, const Rect& clip, int x, int y, std::string_view text, Size cell,
                 unsigned rgb);
int raster_pixels(QImage& image, const Rect& clip, std::span<const Pixel> pixels);

}  // namespace qw
