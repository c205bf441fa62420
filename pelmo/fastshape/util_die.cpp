// The fatal stop, the assertion and the small text helpers they share with the modules.
#include "util_die.hpp"

namespace pelmo::fastshape {

// Trims and pads blank-filled text, and builds the stop lines that are thrown as Failure, so a
// stop unwinds the stack to whoever catches it. The trim functions return views into the caller's
// text, which must outlive them, and they remove blanks only, not tabs.
std::string_view trim_trailing(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trim_leading(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string padded(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string die_line(std::string_view place, std::string_view text) {
  std::string line = " ";
  line += trim_trailing(place);
  line += ": ";
  line += trim_trailing(text);
  return line;
}

void util_die(std::string_view place, std::string_view text) {
  throw Failure(die_line(place, text));
}

void util_die_message(std::string_view text) {
  throw Failure(" " + std::string(trim_trailing(text)));
}

void util_assert(bool condition, std::string_view text) {
  if (condition) return;
  // util_die_message does not return, so the call below is reached only with a text to show.
  if (text.empty()) util_die_message("assertation failure");
  util_die("assertation failure", text);
}

}  // namespace pelmo::fastshape
