// Word cutting and point reading for the curve loaders. The words follow the rule of the
// suite's word taker r02tnw1 (blank soft, comma and semicolon hard), the numbers come from its
// real converter; the data block is read with the same separators that found it.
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

namespace {

// A word as a real: not a number when it is longer than the word buffer or empty.
RealParse word_value(std::string_view word, std::size_t word_limit) {
  if (word.empty() || word.size() > word_limit) return RealParse{0, c2r_not_a_number, {}};
  return parse_real(word);
}

}  // namespace

LineWords split_line(std::string_view line, std::size_t word_limit) {
  LineWords words;
  for_each_word(line, [&](std::string_view word) {
    const RealParse real = word_value(word, word_limit);
    if (real.status != c2r_converted) {
      words.all_numbers = false;
      if (words.all_numbers_or_non_finite && !is_non_finite_word(word)) {
        words.all_numbers_or_non_finite = false;
      }
    } else if (words.count < 3) {
      words.first[static_cast<std::size_t>(words.count)] = real.value;
    }
    ++words.count;
    return true;
  });
  return words;
}

bool is_non_finite_word(std::string_view word) {
  char text[64];
  if (word.empty() || word.size() >= sizeof text) return false;
  word.copy(text, word.size());
  text[word.size()] = '\0';
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end == text + word.size() && !std::isfinite(value);
}

std::string unusable_point_text(std::string_view line, std::size_t line_number,
                                std::string_view file_name, int wanted) {
  static constexpr std::string_view names[] = {"s", "the intensity", "the error"};
  const int fields = std::min(wanted, static_cast<int>(std::size(names)));
  std::string text;
  int k = 0;
  for_each_word(line, [&](std::string_view word) {
    if (k >= fields) return false;
    const RealParse real = parse_real(word);
    const bool non_finite = is_non_finite_word(word);
    if (non_finite ||
        (real.status == c2r_converted && std::fabs(real.value) > largest_data_value)) {
      text = " Error: " + std::string(file_name) + ": line " + std::to_string(line_number) + ": " +
             std::string(names[k]) +
             (non_finite ? " is not a finite number" : " is too large (beyond 1e150)");
      return false;
    }
    ++k;
    return true;
  });
  return text;
}

PointReader::PointReader(int unit, int columns, std::size_t word_limit, bool line_by_line)
    : unit_(unit), columns_(columns), word_limit_(word_limit), line_by_line_(line_by_line) {}

PointRead PointReader::next(PointValues& values) {
  values = PointValues{};
  return line_by_line_ ? next_line_by_line(values) : next_free_format(values);
}

PointRead PointReader::next_free_format(PointValues& values) {
  for (;;) {
    const int io = read_line(unit_, line_);
    if (io == io_end_of_file) return PointRead::end_of_file;
    if (io != io_success) return PointRead::read_error;
    if (line_.size() > curve_line_length) line_.resize(curve_line_length);
    int got = 0;
    bool bad = false;
    for_each_word(line_, [&](std::string_view word) {
      const RealParse real = word_value(word, word_limit_);
      if (real.status != c2r_converted) {
        bad = true;
        return false;
      }
      if (got < 3) values[static_cast<std::size_t>(got)] = real.value;
      return ++got < columns_;
    });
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
    if (status == line_comment || length == 0) continue;
    const LineWords words = split_line(std::string_view(line_).substr(0, length), word_limit_);
    if (words.count != columns_ || !words.all_numbers) return PointRead::bad_line;
    values = words.first;
    return PointRead::point;
  }
}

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
