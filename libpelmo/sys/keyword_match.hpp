// Looking a typed word up as an abbreviation of the words of a table (commands, options), with
// letters compared without case, as the optimisation package and bodymix read their keywords.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Results of r02kwmatch.
inline constexpr int kwmatch_none = 0;
inline constexpr int kwmatch_unique = 1;
inline constexpr int kwmatch_ambiguous = 2;

// Looks the word (its significant part) up as a leading part of the first `count` table words,
// letters compared without case: result 1 when exactly one word matches (the word is then
// replaced by that table word, kept at the word's length when it is a fixed text), 2 when
// several match, 0 when none or the word is blank; word_length is the significant length of
// the word on return. A table word equal to the word wins over longer ones.
void r02kwmatch(std::string& word, std::span<const std::string> table, int count, int& result,
                int& word_length);

// The indices (0-based) of the table words that begin with the significant part of the word
// (letters without case); an exact match alone when there is one.
std::vector<int> abbreviation_matches(std::string_view word, std::span<const std::string> table);

}  // namespace pelmo
