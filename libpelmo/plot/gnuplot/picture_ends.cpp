// The end marks of gnuplot 5's file terminals, as the formats define them: PNG ends with its
// IEND chunk (length 0, type, CRC), JPEG with the EOI marker FF D9, GIF with the trailer byte
// 3B; PDF and encapsulated PostScript close with a "%%EOF" line, SVG with "</svg>", and
// gnuplot's PostScript with a "%%Trailer" section that ends in its "%%Pages:" line. An EMF file
// is a chain of records (type and size, 32-bit little endian, the size a multiple of 4): the
// header record (type 1, the signature " EMF" at byte 40, the file's size in bytes at byte 48
// and its number of records at byte 52) first, the end record (type 14) last.
#include "plot/gnuplot/picture_ends.hpp"

#include <array>
#include <cstdint>

namespace pelmo {

namespace {

enum class PictureFormat { unchecked, png, jpeg, gif, pdf, eps, svg, postscript, emf };

struct TerminalFormat {
  std::string_view terminal;
  PictureFormat format;
};

constexpr std::array<TerminalFormat, 10> terminal_formats = {{
    {"png", PictureFormat::png},
    {"pngcairo", PictureFormat::png},
    {"jpeg", PictureFormat::jpeg},
    {"gif", PictureFormat::gif},
    {"pdf", PictureFormat::pdf},
    {"pdfcairo", PictureFormat::pdf},
    {"epscairo", PictureFormat::eps},
    {"svg", PictureFormat::svg},
    {"postscript", PictureFormat::postscript},
    {"emf", PictureFormat::emf},
}};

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

// The 32-bit little-endian number at a byte of an EMF file (the caller checks the length).
std::uint32_t emf_word(std::string_view bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 4; i-- > 0;)
    word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
  return word;
}

// True when the records of an EMF file run from its header to its end record at the file's
// end, as many and as long as the header says.
bool is_whole_emf(std::string_view bytes) {
  constexpr std::size_t header_size = 88;  // the header record up to its device sizes
  constexpr std::uint32_t header_type = 1, end_type = 14;
  if (bytes.size() < header_size || emf_word(bytes, 0) != header_type ||
      bytes.substr(40, 4) != " EMF")
    return false;
  std::size_t at = 0, records = 0;
  std::uint32_t last_type = 0;
  while (bytes.size() - at >= 8) {
    const std::uint32_t size = emf_word(bytes, at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) return false;
    last_type = emf_word(bytes, at);
    at += size;
    ++records;
  }
  return at == bytes.size() && last_type == end_type && emf_word(bytes, 48) == bytes.size() &&
         emf_word(bytes, 52) == records;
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
    case PictureFormat::emf:
      return is_whole_emf(bytes) ? ""sv : "EMF end record"sv;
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

}  // namespace pelmo
