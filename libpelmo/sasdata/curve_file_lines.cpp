// Point reading for the curve loaders: the data block is read with the same rows
// (sys/data_rows.hpp) that found it.
#include "sasdata/curve_file_lines.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "sys/fixed_text.hpp"   // for is_blank_char
#include "sys/line_input.hpp"   // for i05rsl, line statuses
#include "sys/number_text.hpp"  // for parse_real, c2r_converted
#include "sys/units.hpp"        // for read_line, io_success

namespace pelmo::detail {

PointReader::PointReader(int unit, int columns, std::size_t word_limit, bool line_by_line,
                         int lines_before)
    : unit_(unit),
      columns_(columns),
      word_limit_(word_limit),
      line_by_line_(line_by_line),
      line_number_(static_cast<std::size_t>(std::max(lines_before, 0))) {}

// Clearing the values first keeps the third value of an earlier point from showing up in a
// two-column one.
PointRead PointReader::next(PointValues& values) {
  values = PointValues{};
  return line_by_line_ ? next_line_by_line(values) : next_free_format(values);
}

PointRead PointReader::next_free_format(PointValues& values) {
  for (;;) {
    const int io = read_line(unit_, line_);
    if (io == io_end_of_file) return PointRead::end_of_file;
    ++line_number_;
    if (io != io_success) return PointRead::read_error;
    // Numbers beyond this length are not seen, so a point cut short here can become a bad line.
    if (line_.size() > curve_line_length) line_.resize(curve_line_length);
    int got = 0;
    bool bad = false;
    for_each_word(line_, [&](std::string_view word) {
      const RealParse real = row_word_value(word, word_limit_);
      if (real.status != c2r_converted) {
        bad = true;
        return false;
      }
      // Only three values are kept, yet with five columns words four and five must still read as
      // numbers.
      if (got < 3) values[static_cast<std::size_t>(got)] = real.value;
      // Stopping at the last wanted column leaves trailing text unread: with 3 columns, "1 2 3
      // abc" is a point.
      return ++got < columns_;
    });
    // A blank line has got = 0 without bad, passes both tests and lets the loop read on.
    if (bad || (got > 0 && got < columns_)) return PointRead::bad_line;
    if (got >= columns_) return PointRead::point;
  }
}

PointRead PointReader::next_line_by_line(PointValues& values) {
  line_.assign(curve_line_length, ' ');
  for (;;) {
    int length = 0, status = 0;
    i05rsl(unit_, line_, length, "!", status);
    if (status == line_end_of_file) return PointRead::end_of_file;
    if (status == line_read_error) return PointRead::read_error;
    // Counted before the skip below, so comment and blank lines keep the number physical.
    ++line_number_;
    if (status == line_comment || length == 0) continue;
    const LineWords words = split_line(std::string_view(line_).substr(0, length), word_limit_);
    if (words.count != columns_ || !words.all_numbers) return PointRead::bad_line;
    values = words.first;
    return PointRead::point;
  }
}

// Reads ahead into line_ without advancing line_number_, so line() and line_number() must be used
// for the bad line before this call, as read_points does.
bool PointReader::block_continues() {
  line_.assign(curve_line_length, ' ');
  for (;;) {
    int length = 0, status = 0;
    i05rsl(unit_, line_, length, "!", status);
    if (status == line_end_of_file || status == line_read_error) return false;
    if (status == line_comment || length == 0) continue;
    const LineWords words = split_line(std::string_view(line_).substr(0, length), word_limit_);
    return is_block_line(words) && words.count == columns_;
  }
}

}  // namespace pelmo::detail
