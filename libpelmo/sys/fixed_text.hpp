// Fixed-length texts as the suite keeps them: a std::string whose size is the declared length,
// blank-padded, never NUL-terminated. Blanks are NUL, TAB to CR (codes 9 to 13) and the space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmo {

// True for the characters the suite counts as blank: NUL, codes 9 to 13 and the space.
constexpr bool is_blank_char(char c) {
  return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

// Position of the last non-blank character (0 for an all-blank text): the significant length.
constexpr std::size_t significant_length(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_blank_char(text[n - 1])) --n;
  return n;
}

// The text without its trailing blanks.
constexpr std::string_view significant_part(std::string_view text) {
  return text.substr(0, significant_length(text));
}

// The text without its trailing blanks, as a string of its own.
inline std::string significant_text(std::string_view text) {
  return std::string(significant_part(text));
}

// The text without leading and trailing blanks.
constexpr std::string_view trimmed_text(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_blank_char(text[first])) ++first;
  text.remove_prefix(first);
  return significant_part(text);
}

// The text cut or blank-padded to exactly `length` characters.
inline std::string padded_text(std::string_view text, std::size_t length) {
  std::string result(text.substr(0, length));
  result.resize(length, ' ');
  return result;
}

// The text with every byte outside printable ASCII (codes 32 to 126) shown as '?', so that a
// message quoting a garbage answer stays one readable line on the screen and in a file.
inline std::string printable_text(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c < ' ' || c > '~') c = '?';
  }
  return result;
}

// Stores `value` in the fixed-length text `target`, keeping target's length.
inline void assign_fixed(std::string& target, std::string_view value) {
  target = padded_text(value, target.size());
}

}  // namespace pelmo
