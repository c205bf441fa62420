// Whether a picture gnuplot wrote is whole. gnuplot ends with status 0 also when a full disk or
// a file-size limit cut its output, so the back end looks at the end of the file: the formats
// of the common file terminals close with a mark of their own (PNG's IEND chunk, PDF's and
// EPS's %%EOF, SVG's end tag, PostScript's trailer, JPEG's end-of-image marker, GIF's trailer).
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Why the bytes a terminal wrote are not a whole picture ("" when they are, and for a terminal
// whose format has no end mark known here, whose pictures are taken as they are).
std::string cut_picture_reason(std::string_view terminal, std::string_view bytes);

// The same for a picture file: its first bytes are not read, only its size and its end.
std::string cut_picture_file_reason(std::string_view terminal, const std::string& path);

}  // namespace pelmo
