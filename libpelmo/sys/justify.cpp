// r02just: the substring justifier.
#include "sys/justify.hpp"

#include <string>

#include "sys/messages.hpp"  // for i05mes
#include "sys/strings.hpp"   // for r02len, r02issp

namespace pelmo {

// Checks the text, the range and the mode in turn, and the first failure sets the status and
// leaves the text unchanged. Otherwise the non-blank part is padded to the width of the range and
// put back, so the text keeps its length.
void r02just(std::string& text, int first, int last, std::string_view mode, int& status) {
  status = 0;
  if (r02len(text) == 0) {
    i05mes(just_no_string_message);
    status = just_no_string;
    return;
  }
  // Comes before the offset and mode checks, so equal offsets give status 0 whatever their value.
  if (first == last) return;
  const int length = static_cast<int>(text.size());
  if (first <= 0 || last <= 0 || first > length || last > length || last < first) {
    i05mes(std::string(just_offsets_message) + std::to_string(first) + ":" +
           std::to_string(last) + ")");
    status = just_wrong_offsets;
    return;
  }
  const char m = mode.empty() ? ' ' : mode.front();
  if (m != 'L' && m != 'l' && m != 'R' && m != 'r') {
    i05mes(std::string(just_mode_message) + "\"" + std::string(1, m) + "\", must be L or R.");
    status = just_wrong_mode;
    return;
  }
  // The non-blank part of the range, 0-based.
  int from = first - 1, to = last - 1;
  while (from <= to && r02issp(text[from])) ++from;
  while (to >= from && r02issp(text[to])) --to;
  if (from > to) return;
  const std::string part = text.substr(from, to - from + 1);
  const int width = last - first + 1, size = static_cast<int>(part.size());
  // For first 3, last 8 and "ab" in the range, width is 6 and size 2: four blanks follow or
  // precede it.
  const std::string moved = m == 'L' || m == 'l'
                                ? part + std::string(width - size, ' ')
                                : std::string(width - size, ' ') + part;
  text.replace(first - 1, width, moved);
}

}  // namespace pelmo
