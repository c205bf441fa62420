// Composition of caption lines and their writers for texts, integers and reals.
#include "sys/captions.hpp"

#include <algorithm>
#include <cstdlib>

#include "sys/fixed_text.hpp"     // for trimmed_text
#include "sys/line_input.hpp"     // for i05wsl
#include "sys/number_format.hpp"  // for r02i2c1, r02r2c1

namespace pelmo {

namespace {

// Shortens the parts, caption first, then tail, then value, until each present part with one
// separator fits in the width. Returns true when the caption was shortened.
bool shorten_to_fit(int width, int& c, int& t, int& v) {
  // Columns a part takes with its separator; an absent part takes none.
  const auto room = [](int part) { return part > 0 ? part + 1 : 0; };
  const auto need = [&] { return room(c) + room(v) + room(t); };
  // Must be taken before the loop changes the lengths. The caption is the first to give way, so
  // any excess cuts it if it is present.
  const bool caption_cut = need() > width && c > 0;
  // The excess is computed anew for each part. Lengths c = 10, t = 5, v = 8 need 11 + 6 + 9 = 26
  // columns: in a width of 20 the caption drops to 4. In a width of 12 the excess of 14 removes
  // the caption, and the remaining 3 cut the tail to 2.
  for (int* part : {&c, &t, &v}) {
    const int excess = need() - width;
    if (excess <= 0) break;
    // A part cut to nothing also gives up its separator.
    *part = excess >= *part + 1 ? 0 : *part - excess;
  }
  return caption_cut;
}

// Writes text from a 1-based column over what is there. Text beyond the right edge is cut and a
// start outside the line writes nothing, so the line keeps its length.
void place(std::string& line, int first_column, std::string_view text) {
  if (first_column < 1 || text.empty()) return;
  const std::size_t start = static_cast<std::size_t>(first_column - 1);
  if (start >= line.size()) return;
  line.replace(start, std::min(text.size(), line.size() - start),
               text.substr(0, line.size() - start));
}

}  // namespace

void r02acl3(std::string_view caption, std::string_view value, std::string_view tail,
             int caption_column, int tail_column, char fill, std::string& line,
             int& used_length) {
  // The caller's line sets the width by its size, and its old contents are wiped.
  std::fill(line.begin(), line.end(), ' ');
  used_length = 0;
  const int width = static_cast<int>(line.size());
  caption = trimmed_text(caption);
  value = trimmed_text(value);
  tail = trimmed_text(tail);
  int c = static_cast<int>(caption.size());
  int v = static_cast<int>(value.size());
  int t = static_cast<int>(tail.size());
  const bool caption_cut = shorten_to_fit(width, c, t, v);
  caption = caption.substr(0, c);
  value = value.substr(0, v);
  tail = tail.substr(0, t);
  const int column = std::abs(caption_column);

  // The tail's own place, before it makes room after the value.
  const int rightmost_tail = width - t + 1;
  // A tail column of 0, or one too far right for the tail to fit, gives a right-justified tail: 5
  // characters in 256 columns start at 252.
  int tail_start = (tail_column >= 1 && tail_column <= rightmost_tail) ? tail_column
                                                                       : rightmost_tail;
  int colon = 0, value_start = 0;
  if (c > 0) {
    // A long caption pushes the colon right: with column 60, 10 characters leave it at 58 and the
    // value at 60, but 70 characters move them to 71 and 73.
    colon = std::max(column - 2, c + 1);
    // The limit from the right keeps the value and tail inside the line, even if the value then
    // starts left of the requested column.
    colon = std::min(colon, width - (v + 1) - (t + 1));
    colon = std::max(colon, 1);
    value_start = colon + 2;
  } else {
    // Without a caption the value ends at the right edge, or one blank before the tail. The
    // requested column is used only if it lies no further right than that.
    const int value_end = t > 0 ? tail_start - 2 : width;
    value_start = value_end - v + 1;
    if (column >= 2 && column <= value_start) value_start = column;
    colon = value_start - 2;
  }
  // The value has priority over the tail's column: 14 characters from column 48 end at 61, so a
  // tail meant for 60 starts at 63.
  if (v > 0) tail_start = std::max(tail_start, value_start + v + 1);

  // Starting at colon - c puts the caption's last character directly before the colon. A shortened
  // caption starts in column 1 instead.
  if (caption_column < 0 && !caption_cut && c > 0) {
    place(line, std::max(colon - c, 1), caption);
  } else {
    place(line, 1, caption);
  }
  if (v > 0) {
    // A value in column 1 or 2 leaves no column for the colon, and none is drawn.
    if (colon >= 1) line[colon - 1] = ':';
    if (fill != ' ' && caption_column > 3) {
      // One blank stays after the caption and, unless the fill is itself a colon, one before the
      // colon: c = 10 and colon = 58 put dots in columns 12 to 56.
      const int last = fill == ':' ? colon - 1 : colon - 2;
      for (int col = c + 2; col <= last; ++col) line[col - 1] = fill;
    }
    place(line, value_start, value);
  }
  if (t > 0) place(line, tail_start, tail);
  used_length = static_cast<int>(significant_length(line));
}

void i05wsc(int unit, std::string_view caption, std::string_view value, int column, char fill,
            int& status) {
  std::string line(128, ' ');
  int used = 0;
  r02acl3(caption, value, " ", column, 0, fill, line, used);
  // An entirely blank line is written as a single blank; otherwise the full padded line is passed
  // on.
  i05wsl(unit, used > 0 ? std::string_view(line) : std::string_view(" "), status);
}

void i05wic(int unit, std::string_view caption, int value, int column, char fill, int& status) {
  std::string number(16, ' ');
  int length = 0, convert_status = 0;
  // Sixteen characters are enough for any 32-bit int with its sign; r02acl3 trims the padding.
  r02i2c1(value, number, length, convert_status);
  std::string line(256, ' ');
  int used = 0;
  r02acl3(caption, number, " ", column, 0, fill, line, used);
  i05wsl(unit, used > 0 ? std::string_view(line) : std::string_view(" "), status);
}

void r02ntoc(int unit, std::string_view caption, int value, int column, char fill) {
  // The write status ends here; a caller that needs it must use i05wic.
  int status = 0;
  i05wic(unit, caption, value, column, fill, status);
}

void i05wdc(int unit, std::string_view caption, double value, int integer_width,
            int fraction_width, int format, int column, char fill, int& status) {
  if (integer_width + fraction_width <= 0) {
    integer_width = 1;
    fraction_width = 3;
  }
  std::string number(16, ' ');
  // Zero bypasses the conversion, whatever the widths and layout code; a negative zero compares
  // equal and also shows "0.0".
  if (value == 0.0) {
    number.replace(0, 3, "0.0");
  } else {
    int length = 0, convert_status = 0;
    r02r2c1(value, number, integer_width, fraction_width, length, 2, format, convert_status);
  }
  i05wsc(unit, caption, number, column, fill, status);
}

namespace {

// A real as the caption writers show it: "0.0" for an exact zero.
std::string caption_number(double value, int integer_width, int fraction_width, int format) {
  if (value == 0.0) return "0.0";
  std::string number(32, ' ');
  int length = 0, convert_status = 0;
  r02r2c1(value, number, integer_width, fraction_width, length, 2, format, convert_status);
  return std::string(trimmed_text(number));
}

}  // namespace

void i05wdc2(int unit, std::string_view caption, std::string_view sep, double a, double b,
             int integer_width, int fraction_width, int format, int col2, int col3, char fill,
             int& status) {
  if (integer_width + fraction_width <= 0) {
    integer_width = 1;
    fraction_width = 3;
  }
  // The separator is joined to the first number so that r02acl3 places both as the value, while
  // the second number goes in as the tail and moves right if the first is long.
  const std::string first =
      caption_number(a, integer_width, fraction_width, format) + std::string(significant_part(sep));
  const std::string second = caption_number(b, integer_width, fraction_width, format);
  std::string line(256, ' ');
  int used = 0;
  r02acl3(caption, first, second, col2, col3, fill, line, used);
  i05wsl(unit, used > 0 ? std::string_view(line) : std::string_view(" "), status);
}

void outdnum2(int unit, std::string_view caption, double a, std::string_view sep, double b) {
  int status = 0;
  // The second number keeps column 60 as long as the first and its separator take at most 11
  // characters, since 48 + 11 + 1 = 60.
  i05wdc2(unit, caption, sep, a, b, 1, 3, 1, 48, caption_value_column, '.', status);
}

void outinum(int unit, std::string_view caption, int value) {
  int status = 0;
  i05wic(unit, caption, value, caption_value_column, '.', status);
}

void outdnum(int unit, std::string_view caption, double value) {
  int status = 0;
  i05wdc(unit, caption, value, 1, 3, 1, caption_value_column, '.', status);
}

void outrnum(int unit, std::string_view caption, float value) {
  // Widening a float to double is exact, so a zero still takes the "0.0" path.
  outdnum(unit, caption, static_cast<double>(value));
}

void outcstr(int unit, std::string_view caption, std::string_view value) {
  int status = 0;
  i05wsc(unit, caption, value, caption_value_column, '.', status);
}

}  // namespace pelmo
