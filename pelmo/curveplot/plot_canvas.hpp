// The drawing kit as the plotter uses it: user units with y up, line types, the 256 colour
// numbers, pen moves and lines, circles and character output with a relative size and a
// justification. The frame draws through the window kit; tests and benchmarks record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo::curveplot {

// Line types of the kit: solid, and the two broken ones of the zero line and the selection.
inline constexpr int solid_line = 0;
inline constexpr int zero_line_type = 2;
// Colours of the frame and texts, the zero line, and the file label.
inline constexpr int axes_colour = 223;
inline constexpr int zero_line_colour = 245;
inline constexpr int file_label_colour = 159;
// The file-system rules by which the legend and the file label take a file's name element:
// this system's, so that a directory before the name is left out as it is meant to be.
inline constexpr std::string_view host_file_system = "UNIX";

// The kit's drawing operations in the plot's user units.
class PlotCanvas {
 public:
  virtual ~PlotCanvas() = default;
  // Clears the drawing area.
  virtual void clear() = 0;
  // The user units of the whole drawing area: left, bottom, right, top.
  virtual void units(double left, double bottom, double right, double top) = 0;
  virtual void line_type(int type) = 0;
  // A colour number 0 to 255.
  virtual void colour(int number) = 0;
  virtual void move_to(double x, double y) = 0;
  virtual void line_to(double x, double y) = 0;
  virtual void circle(double x, double y, double radius) = 0;
  // Character width and height relative to the kit's default size.
  virtual void char_size(double width, double height) = 0;
  // "C" centred, "Right", "Left" or "L".
  virtual void char_justify(std::string_view how) = 0;
  virtual void char_out(double x, double y, std::string_view text) = 0;
};

// One recorded operation.
struct DrawCommand {
  enum class Kind { clear, units, line_type, colour, move, line, circle, size, justify, text };
  Kind kind = Kind::clear;
  double a = 0, b = 0, c = 0, d = 0;  // coordinates, sizes, or the number
  std::string text;                   // a justification or an output text
};

// A canvas that keeps the operations, for tests and benchmarks.
class RecordingCanvas : public PlotCanvas {
 public:
  void clear() override;
  void units(double left, double bottom, double right, double top) override;
  void line_type(int type) override;
  void colour(int number) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void circle(double x, double y, double radius) override;
  void char_size(double width, double height) override;
  void char_justify(std::string_view how) override;
  void char_out(double x, double y, std::string_view text) override;

  std::vector<DrawCommand> commands;
};

}  // namespace pelmo::curveplot
