// The check that an output stream reached its file whole: the program frame makes it for
// standard output at the end of every run, guinfit for its results. It uses only the standard
// library, so that guinfit, which does not link libpelmo, links the same code.
#pragma once

#include <iosfwd>
#include <string_view>

namespace pelmo {

// Flushes an output stream; false, after one line "Error: <name>: <reason>" on err, when the
// stream could not be written whole, now or at any earlier write.
bool output_written(std::ostream& stream, std::string_view name, std::ostream& err);

}  // namespace pelmo
