// The lines of a curve file as the loaders see them: words cut by the separators blank, comma
// and semicolon with their values, the numeric-line test that finds the data block, and the
// reader that takes one point after another from the block (free format or line by line).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "sys/fixed_text.hpp"  // for is_blank_char

namespace pelmo::detail {

// Characters of a line buffer of the loaders (longer lines are cut).
inline constexpr std::size_t curve_line_length = 1024;
// The separators of the words of a curve file.
inline constexpr std::string_view curve_separators = " ,;";

// s, I and σ of one point (σ stays 0 for two columns).
using PointValues = std::array<double, 3>;

// The words of one line: their number, whether every one is a number, the first three values.
struct LineWords {
  int count = 0;
  bool all_numbers = true;
  PointValues first{};
};

// Calls on_word(word) for each word of the line, cut as the word taker r02tnw1 cuts with the
// delimiters " ,;": blanks soft, a comma or semicolon hard, so that two hard separators hold
// an empty word between them and a line ending in one ends with an empty word; stops when
// on_word returns false. Scanned in place: the loaders cut every line of a file, and the
// general taker, which rebuilds its delimiter lists at each call, took three quarters of the
// loading time of a 2048-point curve (curve_files_bench).
template <typename OnWord>
void for_each_word(std::string_view line, OnWord on_word) {
  enum class State { start, in_word, after_word, after_hard } state = State::start;
  std::size_t begin = 0, end = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (is_blank_char(c)) {
      if (state == State::in_word) state = State::after_word;
      continue;
    }
    if (c == ',' || c == ';') {
      const bool had_word = state == State::in_word || state == State::after_word;
      if (!on_word(had_word ? line.substr(begin, end - begin) : std::string_view{})) return;
      state = State::after_hard;
      continue;
    }
    if (state == State::after_word) {
      if (!on_word(line.substr(begin, end - begin))) return;
      state = State::start;
    }
    if (state != State::in_word) {
      begin = k;
      state = State::in_word;
    }
    end = k + 1;
  }
  if (state == State::in_word || state == State::after_word) {
    on_word(line.substr(begin, end - begin));
  } else if (state == State::after_hard) {
    on_word(std::string_view{});
  }
}

// Cuts a line into words by the curve separators and converts each (a word longer than the
// word buffer, or an empty word between two hard separators, is not a number).
LineWords split_line(std::string_view line, std::size_t word_limit);

// A numeric line: at least two words, all numbers.
inline bool is_numeric_line(const LineWords& words) {
  return words.count >= 2 && words.all_numbers;
}

// What the point reader met.
enum class PointRead { point, end_of_file, bad_line, read_error };

// Takes the points of a data block from a unit positioned at its first line. Free format: each
// point takes `columns` numbers from a new line on, continuing on the next lines when a line
// holds fewer and ignoring the rest of its last line; blank lines are skipped. Line by line:
// one point per line of exactly `columns` numbers, blank and comment lines skipped.
class PointReader {
 public:
  PointReader(int unit, int columns, std::size_t word_limit, bool line_by_line);
  // The next point; a line that does not read ends the block (bad_line).
  PointRead next(PointValues& values);
  // After a bad line: true when the next line that is neither blank nor a comment is again a
  // numeric line of the block's column count (the block went on behind the bad line).
  bool block_continues();

 private:
  PointRead next_free_format(PointValues& values);
  PointRead next_line_by_line(PointValues& values);

  int unit_;
  int columns_;
  std::size_t word_limit_;
  bool line_by_line_;
  std::string line_;
};

}  // namespace pelmo::detail
