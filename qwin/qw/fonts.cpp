// Fonts by option string: the window library's "h14w10f" style (height, width, pitch and
// type letters, a face in t'...') mapped onto the fonts of the system through Qt's font
// matching; the cell the program measures its text by is the matched font's pixel height
// and average character width.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <cctype>

#include "qw/layer.hpp"
#include "qw/session.hpp"

namespace qw {

namespace {

// The faces the layer falls back to (its own text and graphics draw with the first).
constexpr const char* fixed_face = "DejaVu Sans Mono";
constexpr const char* proportional_face = "DejaVu Sans";

struct FontRequest {
  std::string face;
  int height = 0;
  int width = 0;
  bool proportional = false;
  bool bold = false;
  bool italic = false;
};

// The number after a letter of the options (0 when it has none).
int number_at(std::string_view options, std::size_t& i) {
  int value = 0;
  while (i + 1 < options.size() && std::isdigit(static_cast<unsigned char>(options[i + 1])) &&
         value < 10000)
    value = value * 10 + (options[++i] - '0');
  return value;
}

FontRequest parse_options(std::string_view options) {
  FontRequest request;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(options[i])));
    if (letter == 't' && i + 1 < options.size() && options[i + 1] == '\'') {
      const std::size_t end = options.find('\'', i + 2);
      request.face = std::string(options.substr(i + 2, end == std::string_view::npos ? end : end - i - 2));
      i = end == std::string_view::npos ? options.size() : end;
    } else if (letter == 'h') {
      request.height = number_at(options, i);
    } else if (letter == 'w') {
      request.width = number_at(options, i);
    } else if (letter == 'p') {
      request.proportional = true;
    } else if (letter == 'b') {
      request.bold = true;
    } else if (letter == 'i') {
      request.italic = true;
    }
  }
  return request;
}

}  // namespace

int register_fonts(std::string_view pattern) {
  Session& s = session();
  int count = 0;
  s.gui_call([&] { count = static_cast<int>(QFontDatabase::families().size()); });
  if (count == 0) count = -1;
  s.trace("register-fonts " + trace_quoted(pattern) + " -> " + std::to_string(count));
  return count;
}

std::optional<FontCell> select_font(int unit, std::string_view options) {
  Session& s = session();
  const FontRequest request = parse_options(options);
  std::optional<FontCell> cell;
  if (request.height > 0) {
    s.gui_call([&] {
      QFont font(QString::fromStdString(request.face.empty()
                                            ? (request.proportional ? proportional_face : fixed_face)
                                            : request.face));
      font.setStyleHint(request.proportional ? QFont::SansSerif : QFont::Monospace);
      font.setFixedPitch(!request.proportional);
      font.setPixelSize(request.height);
      font.setBold(request.bold);
      font.setItalic(request.italic);
      font.setStyleStrategy(QFont::NoAntialias);
      if (!request.face.empty() && !QFontInfo(font).exactMatch()) {
        font.setFamily(request.proportional ? proportional_face : fixed_face);
      }
      const QFontMetrics metrics(font);
      cell = FontCell{metrics.height(), metrics.averageCharWidth()};
    });
  }
  s.trace("font " + std::to_string(unit) + " " + trace_quoted(options) + " -> " +
          (cell ? std::to_string(cell->average_width) + "x" + std::to_string(cell->height)
                : std::string("none")));
  return cell;
}

}  // namespace qw
