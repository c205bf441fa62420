// The recording canvas.
#include "plot_canvas.hpp"

namespace pelmo::curveplot {

using Kind = DrawCommand::Kind;

namespace {
// Operands a call leaves out stay 0. The text is copied, so a command stays valid after the
// caller's view has gone.
DrawCommand command(Kind kind, double a = 0, double b = 0, double c = 0, double d = 0,
                    std::string_view text = {}) {
  return DrawCommand{kind, a, b, c, d, std::string(text)};
}
}  // namespace

// Clearing is recorded like any other operation and removes nothing, so earlier commands stay in
// front of it in the list.
void RecordingCanvas::clear() { commands.push_back(command(Kind::clear)); }
void RecordingCanvas::units(double left, double bottom, double right, double top) {
  commands.push_back(command(Kind::units, left, bottom, right, top));
}
// The number travels in a as a double, which holds a line type or a colour number exactly.
void RecordingCanvas::line_type(int type) { commands.push_back(command(Kind::line_type, double(type))); }
void RecordingCanvas::colour(int number) { commands.push_back(command(Kind::colour, double(number))); }
void RecordingCanvas::move_to(double x, double y) { commands.push_back(command(Kind::move, x, y)); }
void RecordingCanvas::line_to(double x, double y) { commands.push_back(command(Kind::line, x, y)); }
void RecordingCanvas::circle(double x, double y, double radius) {
  commands.push_back(command(Kind::circle, x, y, radius));
}
void RecordingCanvas::char_size(double width, double height) {
  commands.push_back(command(Kind::size, width, height));
}
// The four zeros only fill the coordinates so that the word lands in the text member.
void RecordingCanvas::char_justify(std::string_view how) {
  commands.push_back(command(Kind::justify, 0, 0, 0, 0, how));
}
void RecordingCanvas::char_out(double x, double y, std::string_view text) {
  commands.push_back(command(Kind::text, x, y, 0, 0, text));
}

}  // namespace pelmo::curveplot
