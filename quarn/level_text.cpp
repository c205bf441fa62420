// Letter tests of command levels.
#include "quarn/level_text.hpp"

#include <cctype>

#include "sys/fixed_text.hpp"  // for trimmed_text

namespace pelmo::quarn {

char first_letter(std::string_view level) {
  const std::string_view t = trimmed_text(level);
  // The cast to unsigned char keeps toupper defined for characters whose char value is negative.
  return t.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(t.front())));
}

bool begins_with(std::string_view level, std::string_view letters) {
  const std::string_view t = trimmed_text(level);
  // A shorter level cannot match, so FI does not begin with FIN; empty letters match any level.
  if (t.size() < letters.size()) return false;
  for (std::size_t i = 0; i < letters.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(t[i])) != letters[i]) return false;
  return true;
}

}  // namespace pelmo::quarn
