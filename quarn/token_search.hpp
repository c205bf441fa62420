// Finding data in the package's text files by tokens: the line that contains one or two words
// (i05ftsf), a text or integer setting on the line of a key (i05rs2, i05rin2, the way the
// configuration file is read), and the integer after a key word in a line (r02keyint, r02nthw).
#pragma once

#include <string>
#include <string_view>

namespace pelmo::quarn {

// Statuses of i05ftsf besides an input/output error code (above 0).
inline constexpr int token_found = 0;
inline constexpr int token_not_found = -1;
// Statuses of i05rs2 besides 0 and -1.
inline constexpr int setting_commented_out = 1;
// Statuses of i05rin2 besides 0 and the negative statuses of r02keyint.
inline constexpr int setting_no_key = -10;
inline constexpr int setting_key_not_found = -11;

// Tokens and the part of each line that is searched are cut to this many characters.
inline constexpr std::size_t token_search_width = 80;

// Finds the next line of the unit that contains token 1 and token 2 (blank tokens are not
// used; letters without case) into the fixed text `line`. A mode beginning with "R" rewinds
// first; any other mode starts at the current position and wraps around once. Status 0 (the
// file stands after the line), -1 not found (with its message), or the read error code.
void i05ftsf(int unit, std::string_view token1, std::string_view token2, std::string_view mode,
             std::string& line, int& status);

// A text setting: the second word (separators blank and "=") of the first line holding the
// key, into the fixed text `value`. Status 0, 1 for a line that begins with a comment
// character (value unchanged, warning), -1 for a blank key or a key not found.
void i05rs2(int unit, std::string_view key, std::string& value, std::string_view comment_chars,
            int& status);

// An integer setting: the integer after the key on the first line holding it (r02keyint with
// the separators " =:"). Status 0, -10 blank key, -11 key not found (value unchanged), or the
// negative status of r02keyint (the value is then 0).
void i05rin2(int unit, std::string_view key, int& value, std::string_view comment_chars,
             int& status);

// The integer in the word after the key word in the line (letters without case, a comment
// character cutting the line); 0 with status -1 absent, -2 too short, -3 comment line, -4 no
// value, -5 not an integer.
int r02keyint(std::string_view line, std::string_view key, std::string_view separators,
              std::string_view comment_chars, int& status);

// The position (1-based) of the character after the first word of the line that equals the
// key (case switch 1: letters without case), and that word's number; status -1 when there is
// none (position and number 0), -2 empty key, -3 empty line, -4 key longer than the line.
int r02nthw(std::string_view key, std::string_view line, std::string_view separators,
            int case_switch, int& word_number, int& status);

}  // namespace pelmo::quarn
