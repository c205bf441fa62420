// Abbreviation look-up in a keyword table.
#include "sys/keyword_match.hpp"

#include <algorithm>

#include "sys/fixed_text.hpp"  // for significant_part, trimmed_text
#include "sys/strings.hpp"     // for case_converted

namespace pelmo {

// Compares both sides trimmed and in upper case, collecting prefix matches in table order. With
// the table "LIST", "LI", the word "li" first collects 0, then equals entry 1 and returns 1 alone.
std::vector<int> abbreviation_matches(std::string_view word, std::span<const std::string> table) {
  const std::string wanted = case_converted(trimmed_text(word), case_upper);
  std::vector<int> matches;
  // An empty word would otherwise be a prefix of every entry.
  if (wanted.empty()) return matches;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string entry = case_converted(trimmed_text(table[i]), case_upper);
    if (entry == wanted) return {static_cast<int>(i)};
    if (entry.compare(0, wanted.size(), wanted) == 0) matches.push_back(static_cast<int>(i));
  }
  return matches;
}

void r02kwmatch(std::string& word, std::span<const std::string> table, int count, int& result,
                int& word_length) {
  // A negative count becomes 0 and a large one the table size, because first() must not reach past
  // the table.
  const std::size_t used = static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(table.size())));
  const std::vector<int> matches = abbreviation_matches(word, table.first(used));
  if (matches.size() == 1) {
    const std::string_view entry = trimmed_text(table[matches.front()]);
    const std::size_t width = word.size();
    word = std::string(entry);
    // Blanks restore the incoming width, but a longer entry lengthens the word: two characters
    // "LI" become "LIST".
    if (width > word.size()) word.resize(width, ' ');
    result = kwmatch_unique;
  } else {
    result = matches.empty() ? kwmatch_none : kwmatch_ambiguous;
  }
  word_length = static_cast<int>(significant_length(word));
}

}  // namespace pelmo
