// The bench's windows on the layer: the three-dimensional window (unit 12), opened at start-up
// on a text grid of the frame and re-created in pixels on every zoom, the help window (unit 17)
// and the curve-fit window (unit 22), each with its title and its fonts.
#pragma once

#include "bench.hpp"

namespace pelmo::modelbench {

// Units of the help and curve-fit windows.
inline constexpr int help_unit = 17;
inline constexpr int fit_unit = 22;
// Window titles.
inline constexpr const char* first_model_title = " 3D-GRAPHICS ";
inline constexpr const char* zoomed_model_title = " - GRAPH - ";
inline constexpr const char* help_title = "Help Window";
inline constexpr const char* fit_title = " CurveFit ";
// The help window's scrollable text: columns, rows and its height in pixels.
inline constexpr int help_columns = 82;
inline constexpr int help_rows = 300;

// The frame's text grid from its pixel size: columns W / 8 − 1, rows H / 16 − 2.
struct TextGrid {
  int columns = 0, rows = 0;
};
TextGrid frame_text_grid(PixelSize frame);
// Where the frame goes: its upper-left corner and its size, pixels.
struct FramePlace {
  int left = 0, top = 0;
  PixelSize size;
};
// The frame of a screen whose largest frame is `largest`: wider than 800 or higher than 600,
// 12/13 of it (truncated) at (25, 25); otherwise the largest size at (0, 0).
FramePlace start_frame(PixelSize largest);

// Opens the three-dimensional window at start-up: the frame placed by start_frame, unit 12 at
// 0.65 of the frame's text grid, fonts, line style 1 and colour 15.
void open3dwindow(Bench& bench);
// Re-creates the three-dimensional window at zoomx, zoomy of the frame in pixels, titled
// " - GRAPH - ", cleared to the background of bkmode, with its fonts, style and colour.
void opengraph(Bench& bench);
// Opens the help window over the right part of the frame: black text on white, cleared.
void openhelpwindow(Bench& bench);
// Opens the curve-fit window at half the frame's size in its lower right quarter; fitpixw and
// fitpixh take its pixel size.
void openfitwindow(Bench& bench);
// The fonts of a graphics window: the layer's font files registered (always found, so the
// question for a font directory is never asked), the first of "h14w10f", "h14w10r", "h14w10v"
// the layer accepts selected, its cell in charh and charw (the fallback when none).
void select_window_fonts(Bench& bench, int unit, PixelSize fallback);

}  // namespace pelmo::modelbench
