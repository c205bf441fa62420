// String utilities on fixed-length, blank-padded texts: significant length, blank tests, case
// conversion, comparison, character-set tests, first and last characters, removal of
// characters, left-justification. Positions at the routine boundary count from 1, as the
// suite's callers expect; 0 means "none".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sys/fixed_text.hpp"  // for is_blank_char, significant_length

namespace pelmo {

// Case modes of the string routines (an int in the suite's interfaces; other values: as is).
inline constexpr int case_as_is = 0;
inline constexpr int case_lower = -1;
inline constexpr int case_upper = 1;
inline constexpr int case_swap = 2;

// Removal modes of r02rmch (n > 1 removes the first n members; below -6 acts as -1).
inline constexpr int remove_first = 0;
inline constexpr int remove_all = -1;
inline constexpr int remove_last_then_first = -2;
inline constexpr int remove_leading = -3;
inline constexpr int remove_trailing = -4;
inline constexpr int remove_first_from_left = -5;
inline constexpr int remove_last_from_right = -6;

// One character under a case mode; only the ASCII letters change.
char case_converted(char c, int case_mode);
// A copy of the text with every character under the case mode.
std::string case_converted(std::string_view text, int case_mode);
// Copies min(input, output length) characters with a character map applied outside single
// quotes (each "'" toggles the quoted state and is copied); the rest of output stays.
void convert_outside_quotes(std::string_view input, std::string& output, char (*map)(char));
// Removes the members of a set from a text by a removal mode (members compared in upper case);
// the freed end is blanked and the new significant length returned.
int remove_set_members(std::string& text, std::string_view set, int removal_mode);
// Moves the characters from..to (1-based, already resolved) to the front, squeezing blanks by
// the blank mode (0 keep, 1 one per run and none at the ends, other none) and applying the case
// mode; the rest is blanked. Returns the number of characters moved.
int extract_and_squeeze(std::string& text, int from, int to, int blank_mode, int case_mode);

// True for a blank: NUL, TAB to CR (codes 9 to 13) or the space.
bool r02issp(char c);
// Significant length: position of the last non-blank character, 0 for a blank text.
int r02len(std::string_view text);
// Significant length (the same rule as r02len).
int lencs(std::string_view text);
// Positions of the first and last non-blank characters; both 0 for a blank text.
void sigcha(std::string_view text, int& first, int& last);
// Fills the text with blanks.
void r02clear(std::string& text);
// Converts the significant part by the case mode; returns the significant length.
int r02case(std::string& text, int case_mode);
// Copies input to output in upper case except between single quotes; they may be one text.
void upcase(std::string_view input, std::string& output);
// Copies input to output in lower case except between single quotes; they may be one text.
void locase(std::string_view input, std::string& output);
// True when the significant parts are equal after the case mode; two blank texts are equal.
bool r02cts1(std::string_view a, std::string_view b, int case_mode);
// True when the significant part of b is a prefix of a after the case mode; both blank: true,
// b blank and a not: false.
bool r02cts2(std::string_view a, std::string_view b, int case_mode);
// True when c occurs in the significant part of the set after the case mode; blank set: false.
bool r02cco1(char c, std::string_view set, int case_mode);
// True when a character of a's significant part occurs in b's significant part (case mode).
bool r02cco2(std::string_view a, std::string_view b, int case_mode);
// Position of the first member of the set met scanning the text from `from` towards `to`
// (0 and negative values as the scan-range rule says); 0 when none or text or set is blank.
int r02lpc(std::string_view set, std::string_view text, int from, int to, int case_mode);
// The first non-blank character (side not "r"/"R") or the last significant one (side "r" or
// "R") under the case mode, and its position; a blank and 0 for a blank text.
char r02bcha1(std::string_view text, std::string_view side, int& position, int case_mode);
// First and last non-blank characters and their positions under the case mode; positions 0 and
// blanks for a blank text.
void r02bcha2(std::string_view text, char& first, char& last, int& first_position,
              int& last_position, int case_mode);
// True when the word is enclosed by one character of the boundary set standing at both ends
// (such as a pair of quotes); a one-character word is never enclosed.
bool r02cbo1(std::string_view word, std::string_view boundaries, char& first, char& last,
             int& first_position, int& last_position, int case_mode);
// For an enclosed word (r02cbo1): left-justifies it without its enclosing characters and gives
// the length less 2; otherwise the significant length, the word unchanged.
void r02rmbc1(std::string& word, std::string_view boundaries, int& new_length);
// Removes characters of the set (case ignored) by the removal mode; gives the new significant
// length.
void r02rmch(std::string& text, std::string_view set, int removal_mode, int& new_length);
// Moves text(from:to) to the front, squeezing blanks by the blank mode and converting case;
// gives the new length, or -(text length) when the range is empty.
void r02xss(std::string& text, int from, int to, int blank_mode, int case_mode, int& new_length);
// Left-justifies the text; gives its significant length.
void r02trim(std::string& text, int& new_length);
// Removes all blanks (the non-blank characters close up to the front); gives the count kept.
void r02rmsp(std::string& text, int& count);
// Copies the first count values of source into target; nothing when count is below 1.
void vcopy(int count, std::span<double> target, std::span<const double> source);
// Exchanges two integers.
void a01iswap(int& a, int& b);

}  // namespace pelmo
