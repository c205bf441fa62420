// The two conversion tables and their byte-by-byte lookup.
#include "util_case.hpp"

#include "util_die.hpp"  // for trim_trailing

namespace pelmo::fastshape {
namespace {

// Converts case by finding each byte's position in one table and taking the byte at that position
// in the other; the direction depends only on which table is searched.
constexpr std::string_view upper_table = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\x84\xC3\x96\xC3\x9C";
constexpr std::string_view lower_table = "abcdefghijklmnopqrstuvwxyz\xC3\xA4\xC3\xB6\xC3\xBC";
// Equal lengths keep every position found in one table valid in the other.
static_assert(upper_table.size() == 32 && lower_table.size() == 32);

// Bytes outside the table stay as they are and the length never changes, so column positions
// survive. For example, 0x84 sits at position 27 and becomes 0xA4.
std::string convert(std::string_view text, std::string_view from, std::string_view to) {
  std::string result(text);
  const std::size_t end = trim_trailing(text).size();
  for (std::size_t i = 0; i < end; ++i) {
    const auto at = from.find(result[i]);
    if (at != std::string_view::npos) result[i] = to[at];
  }
  return result;
}

}  // namespace

std::string to_lower(std::string_view text) { return convert(text, upper_table, lower_table); }

std::string to_upper(std::string_view text) { return convert(text, lower_table, upper_table); }

}  // namespace pelmo::fastshape
