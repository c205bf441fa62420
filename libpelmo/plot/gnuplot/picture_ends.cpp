// The end marks of gnuplot 5's file terminals, as the formats define them: PNG ends with its
// IEND chunk (length 0, type, CRC), JPEG with the EOI marker FF D9, GIF with the trailer byte
// 3B; PDF and encapsulated PostScript close with a "%%EOF" line, SVG with "</svg>", and
// gnuplot's PostScript with a "%%Trailer" section that ends in its "%%Pages:" line.
#include "plot/gnuplot/picture_ends.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace pelmo {

namespace {

enum class PictureFormat { unchecked, png, jpeg, gif, pdf, eps, svg, postscript };

struct TerminalFormat {
  std::string_view terminal;
  PictureFormat format;
};

constexpr std::array<TerminalFormat, 9> terminal_formats = {{
    {"png", PictureFormat::png},
    {"pngcairo", PictureFormat::png},
    {"jpeg", PictureFormat::jpeg},
    {"gif", PictureFormat::gif},
    {"pdf", PictureFormat::pdf},
    {"pdfcairo", PictureFormat::pdf},
    {"epscairo", PictureFormat::eps},
    {"svg", PictureFormat::svg},
    {"postscript", PictureFormat::postscript},
}};

// Every mark below lies within this many bytes of a picture's end.
constexpr std::size_t end_bytes = 4096;

PictureFormat format_of(std::string_view terminal) {
  for (const TerminalFormat& entry : terminal_formats)
    if (entry.terminal == terminal) return entry.format;
  return PictureFormat::unchecked;
}

std::string_view without_trailing_space(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' '))
    bytes.remove_suffix(1);
  return bytes;
}

// True when gnuplot's PostScript trailer stands whole at the end: "%%Trailer", then only
// comment lines, the last of them "%%Pages: n" with its line end.
bool ends_with_postscript_trailer(std::string_view bytes) {
  const std::size_t trailer = bytes.rfind("\n%%Trailer\n");
  if (trailer == std::string_view::npos || bytes.back() != '\n') return false;
  const std::string_view section = bytes.substr(trailer + 1, bytes.size() - trailer - 2);
  const std::size_t last_line = section.rfind('\n');
  return section.substr(last_line == std::string_view::npos ? 0 : last_line + 1)
             .starts_with("%%Pages:");
}

// The name of the missing mark, empty when the bytes end with it.
std::string_view missing_end(PictureFormat format, std::string_view bytes) {
  using namespace std::string_view_literals;
  switch (format) {
    case PictureFormat::png:
      return bytes.ends_with("\0\0\0\0IEND\xAE\x42\x60\x82"sv) ? ""sv : "PNG end chunk IEND"sv;
    case PictureFormat::jpeg:
      return bytes.ends_with("\xFF\xD9"sv) ? ""sv : "JPEG end marker"sv;
    case PictureFormat::gif:
      return bytes.ends_with("\x3B"sv) ? ""sv : "GIF trailer"sv;
    case PictureFormat::pdf:
      return without_trailing_space(bytes).ends_with("%%EOF") ? ""sv : "PDF end line %%EOF"sv;
    case PictureFormat::eps:
      return without_trailing_space(bytes).ends_with("%%EOF") ? ""sv : "EPS end line %%EOF"sv;
    case PictureFormat::svg:
      return without_trailing_space(bytes).ends_with("</svg>") ? ""sv : "SVG end tag </svg>"sv;
    case PictureFormat::postscript:
      return ends_with_postscript_trailer(bytes) ? ""sv : "PostScript trailer"sv;
    case PictureFormat::unchecked:
      break;
  }
  return ""sv;
}

}  // namespace

std::string cut_picture_reason(std::string_view terminal, std::string_view bytes) {
  const PictureFormat format = format_of(terminal);
  if (format == PictureFormat::unchecked) return {};
  if (bytes.empty()) return "the picture gnuplot wrote is empty";
  const std::string_view missing = missing_end(format, bytes);
  if (missing.empty()) return {};
  return "the picture gnuplot wrote was cut short (its " + std::string(missing) + " is missing)";
}

std::string cut_picture_file_reason(std::string_view terminal, const std::string& path) {
  if (format_of(terminal) == PictureFormat::unchecked) return {};
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return "the picture gnuplot wrote cannot be read";
  const std::streamoff size = file.tellg();
  const std::streamoff from = std::max<std::streamoff>(0, size - std::streamoff(end_bytes));
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  file.seekg(from);
  file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!file) return "the picture gnuplot wrote cannot be read";
  return cut_picture_reason(terminal, tail);
}

}  // namespace pelmo
