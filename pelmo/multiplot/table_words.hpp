// The word routines of multiplot's table reader: the number of words of a line, and the next
// word of a line with its position kept in a state array of the caller; with i05rod2 they make
// the routines multiplot reads its data files with.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "sys/file_question.hpp"  // for TableReaderRoutines

namespace pelmo::multiplot {

// The word state of r02tnw2 (elements 1 to 9 at indices 0 to 8): element 1 the state code
// (the caller sets 1 for a new line), 2 the words returned, 3 the last position examined, 4
// the line's length, 6 where the word starts, 9 the code of the delimiter before the word.
using WordState = std::array<int, 9>;

// State codes of element 1.
inline constexpr int word_new_line = 1;
inline constexpr int word_open = 2;
inline constexpr int word_after_delimiter = 3;
inline constexpr int word_after_blank = 4;
inline constexpr int word_line_done = 7;

// The words of the text up to its last non-blank character: delimiters the first 32
// characters of the delimiter text filled up with blanks (the blank alone when empty); NUL,
// TAB, LF, VT, FF and CR count as blanks.
int r02wordcount(std::string_view text, std::string_view delimiters);

// The next word of the text into `word` (blank-filled behind it): true with status 0, or 1
// for the last word of the line; false with status −1 when no word is left (or `word` has no
// room at all); status −2 when the word was cut to `word`'s length. Delimiters: the delimiter
// text up to its last non-blank character (at most 64; the blank alone when empty).
bool r02tnw2(std::string_view text, std::string_view delimiters, std::string& word,
             int& word_length, std::span<int, 9> state, int& status);

// The routines of multiplot's table reader handed to i05rra5: r02wordcount, r02tnw2 and the
// instrument-layout reader i05rod2.
const TableReaderRoutines& plotter_table_routines();

}  // namespace pelmo::multiplot
