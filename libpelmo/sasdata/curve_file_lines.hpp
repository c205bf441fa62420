// The lines of a curve file as the loaders see them: the rows of the suite's number files
// (sys/data_rows.hpp) and the reader that takes one point after another from the data block
// (free format or line by line).
#pragma once

#include <cstddef>
#include <string>

#include "sys/data_rows.hpp"  // for for_each_word, split_line, PointValues

namespace pelmo::detail {

// What the point reader met.
enum class PointRead { point, end_of_file, bad_line, read_error };

// Takes the points of a data block from a unit positioned at its first line. Free format: each
// point takes the first `columns` numbers of a line and ignores the rest; blank lines are
// skipped; a line with fewer numbers is a bad line (continuing on the next line took a missing
// σ from the next point and lost that point without a word). Line by line: one point per line
// of exactly `columns` numbers, blank and comment lines skipped.
class PointReader {
 public:
  // lines_before: the physical lines of the file before the unit's position.
  PointReader(int unit, int columns, std::size_t word_limit, bool line_by_line,
              int lines_before);
  // The next point; a line that does not read ends the block (bad_line).
  PointRead next(PointValues& values);
  // The last line read and its number in the file (1-based).
  const std::string& line() const { return line_; }
  std::size_t line_number() const { return line_number_; }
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
  std::size_t line_number_;
  std::string line_;
};

}  // namespace pelmo::detail
