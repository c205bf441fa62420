// The bench's windows. The layer sizes a graphics window in pixels and a text window in cells
// of 8 by 16 pixels; a window the bench configures by text columns and rows gets that many
// cells' pixels, which is the size the window library gives such a configuration.
#include "bench_windows.hpp"

#include <optional>

#include "plot/windows/window_plot.hpp"  // for palette_colour

namespace pelmo::modelbench {

namespace {

constexpr int cell_width = 8, cell_height = 16;
// Options of the window fonts, tried in turn.
constexpr const char* window_fonts[] = {"h14w10f", "h14w10r", "h14w10v"};
// The first pattern of font files the bench registers; the layer's fonts are the system's,
// registered whatever the pattern, so the other patterns and the question are never needed.
constexpr const char* font_files = "c:\\f32\\lib\\*.fon";
// Fallback cells of the three-dimensional and the curve-fit windows.
constexpr PixelSize model_fallback_cell{9, 12};
constexpr PixelSize fit_fallback_cell{10, 14};
// The palette indices the window takes after opening: line style 1, drawing colour 15.
constexpr int reset_style = -1;
constexpr int reset_colour = -1;

void reset_pen(Graphics& g) {
  int style = reset_style, colour = reset_colour;
  setlstyle(g, style);
  setcolix(g, colour);
}

// The frame's current size, recorded in framew and frameh.
PixelSize read_frame(Bench& bench) {
  const PixelSize frame = bench.graphics.services().frame_size();
  bench.scene.framew = static_cast<std::int16_t>(frame.width);
  bench.scene.frameh = static_cast<std::int16_t>(frame.height);
  return frame;
}

}  // namespace

TextGrid frame_text_grid(PixelSize frame) {
  return {frame.width / cell_width - 1, frame.height / cell_height - 2};
}

FramePlace start_frame(PixelSize largest) {
  if (largest.width > 800 || largest.height > 600)
    return {25, 25, {largest.width * 12 / 13, largest.height * 12 / 13}};
  return {0, 0, largest};
}

void select_window_fonts(Bench& bench, int unit, PixelSize fallback) {
  WindowServices& services = bench.graphics.services();
  services.register_fonts(font_files);
  std::optional<PixelSize> cell;
  for (const char* options : window_fonts) {
    cell = services.select_font(unit, options);
    if (cell) break;
  }
  const PixelSize chosen = cell.value_or(fallback);
  bench.scene.charh = static_cast<std::int16_t>(chosen.height);
  bench.scene.charw = static_cast<std::int16_t>(chosen.width);
}

void open3dwindow(Bench& bench) {
  WindowServices& services = bench.graphics.services();
  const FramePlace place = start_frame(services.largest_frame_size());
  services.set_frame_geometry(place.left, place.top, place.size.width, place.size.height);
  const TextGrid grid = frame_text_grid(read_frame(bench));
  const int columns = static_cast<int>(0.65 * grid.columns);
  const int rows = static_cast<int>(0.65 * grid.rows);
  bench.graphics.attach(services.open_graphics_window(
      model_unit, first_model_title, columns * cell_width, rows * cell_height, 0, 0));
  bench.graphics.activate();
  select_window_fonts(bench, model_unit, model_fallback_cell);
  reset_pen(bench.graphics);
}

void opengraph(Bench& bench) {
  WindowServices& services = bench.graphics.services();
  const PixelSize frame = read_frame(bench);
  bench.graphics.activate();
  services.close_window(model_unit);
  const int width = static_cast<int>(frame.width * bench.scene.zoomx);
  const int height = static_cast<int>(frame.height * bench.scene.zoomy);
  bench.graphics.attach(
      services.open_graphics_window(model_unit, zoomed_model_title, width, height, 0, 0));
  bench.graphics.activate();
  if (bench.scene.bkmode == black_background) bench.graphics.set_background_index(0);
  if (bench.scene.bkmode == white_background) bench.graphics.set_background_index(15);
  bench.graphics.clear();
  select_window_fonts(bench, model_unit, model_fallback_cell);
  reset_pen(bench.graphics);
}

void openhelpwindow(Bench& bench) {
  WindowServices& services = bench.graphics.services();
  const TextGrid grid = frame_text_grid(read_frame(bench));
  services.open_text_window(help_unit, help_title, grid.columns / 2 - 15, 0,
                            grid.columns / 2 + 15, grid.rows);
  services.set_text_buffer(help_unit, help_columns, help_rows);
  services.set_text_colours(help_unit, palette_colour(0), palette_colour(15));
  services.activate_window(help_unit);
}

void openfitwindow(Bench& bench) {
  WindowServices& services = bench.graphics.services();
  const PixelSize frame = read_frame(bench);
  const TextGrid grid = frame_text_grid(frame);
  const PixelSize size =
      services.open_graphics_window(fit_unit, fit_title, static_cast<int>(0.5 * frame.width),
                                    static_cast<int>(0.5 * frame.height), grid.columns / 2,
                                    grid.rows / 2);
  services.activate_window(fit_unit);
  bench.scene.fitpixw = static_cast<std::int16_t>(size.width);
  bench.scene.fitpixh = static_cast<std::int16_t>(size.height);
  select_window_fonts(bench, fit_unit, fit_fallback_cell);
}

}  // namespace pelmo::modelbench
