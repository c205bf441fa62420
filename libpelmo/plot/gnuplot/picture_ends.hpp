// Whether a picture gnuplot wrote is whole. gnuplot ends with status 0 also when a full disk or
// a file-size limit cut its output: the pictures reach the back end through pipes, and the
// formats known here are looked at once more as they arrive. The common file terminals close
// their format with a mark of their own (PNG's IEND chunk, PDF's and EPS's %%EOF, SVG's end
// tag, PostScript's trailer, JPEG's end-of-image marker, GIF's trailer); EMF, which gnuplot
// writes into a file of its own as it goes back to complete the header, is walked record by
// record to its end record and the size its header gives.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Why the bytes a terminal wrote are not a whole picture ("" when they are, and for a terminal
// whose format has no end mark known here, whose pictures are taken as they are).
std::string cut_picture_reason(std::string_view terminal, std::string_view bytes);

}  // namespace pelmo
