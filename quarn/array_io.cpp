// Block readers and array writers of the package; the twin integer and real families share
// their bodies through templates and differ in the texts of the tables below.
#include "quarn/array_io.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "quarn/token_search.hpp"  // for i05ftsf
#include "sys/captions.hpp"        // for r02acl3
#include "sys/dialogue.hpp"        // for i05ask
#include "sys/failure.hpp"         // for fail
#include "sys/fixed_text.hpp"      // for significant_length, trimmed_text
#include "sys/format.hpp"          // for read_list_directed, write_formatted
#include "sys/line_input.hpp"      // for i05wsl, writer_unit
#include "sys/messages.hpp"        // for i05mes, z01err1
#include "sys/number_format.hpp"   // for r02r2c1, r02i2c1
#include "sys/units.hpp"           // for console units, io_end_of_file

namespace pelmo::quarn {

namespace {

// Follows the reader's name in a message, so that an integer read cut short gives I5LIA1 -E-
// PREMATURE END OF THE FILE "name" !. The opening quote sits here and the closing one is added in
// read_block; change both together.
constexpr std::string_view premature_end_text = " -E- PREMATURE END OF THE FILE \"";
constexpr std::string_view read_error_text = " -E- ERROR AT THE READING FROM THE FILE \"";
constexpr std::string_view zero_dimension_text = "R02WRA1 --E- Zero array dimension (MD, m, n):";
constexpr std::string_view conversion_error_text = "R02WRA1 --E- Fatal conversion error.";
constexpr std::string_view zero_word_length_text = "R02AWL ---E- Zero word field length.";
constexpr std::string_view zero_line_length_text = "R02AWL ---E- Zero line field length.";
constexpr std::string_view all_words_empty_text = "R02AWL ---W- All words are empty.";
constexpr std::string_view line_too_short_text = "R02AWL ---E- Unsufficient output line length.";
// Texts of the numbers in the text-line writers, and the width of their lines.
constexpr std::size_t number_word_length = 16;
constexpr std::size_t text_line_length = 80;
// The storage file's block reads: a one-blank prompt, a search from the current position.
constexpr std::string_view storage_prompt = " ";
// Passed as the search mode by i5liaw and i5lraw. Successive reads of the storage file therefore
// depend on the position left by the one before.
constexpr std::string_view storage_search_mode = "SEQ";
constexpr std::string_view storage_file_text = "...";

// What distinguishes the integer and real members of a family.
template <class T>
struct Family;
template <>
struct Family<int> {
  // The reader and writer names begin the messages of read_block and label the codes handed to
  // z01err1. row_format serves write_rows alone, while words_per_line and field_width serve
  // write_text_rows, so a change of the numbers per line has to be made in both places. Ten fields
  // of 8 fill exactly the 80 columns of a text line.
  static constexpr std::string_view reader = "I5LIA1";
  static constexpr std::string_view writer = "I5WIA1";
  static constexpr std::string_view row_format = "(10(1X,I6))";
  static constexpr int words_per_line = 10;
  static constexpr int field_width = 8;
};
template <>
struct Family<double> {
  // Five fields of 15 take 75 of the 80 columns of a text line. The fifth number starts at column
  // 61, so even a word of the full 16 characters ends at column 76.
  static constexpr std::string_view reader = "I5LRA1";
  static constexpr std::string_view writer = "I5WRA1";
  static constexpr std::string_view row_format = "(5(1PE14.6))";
  static constexpr int words_per_line = 5;
  static constexpr int field_width = 15;
};

// Zero and negative units count as the terminal, as the console input unit does. For these
// read_block asks with the prompt; for the others it searches for the token.
bool is_terminal_input(int unit) { return unit == console_input_unit || unit <= 0; }

// Index of element (i, j), both 1-based, in column-by-column storage.
std::size_t element_index(int i, int j, int leading_dimension) {
  // With a leading dimension of 4, element (2, 3) is at 1 + 2 * 4 = 9. The distance between
  // columns is the leading dimension and not the number of rows, so a small item can lie in a
  // larger array.
  return static_cast<std::size_t>((i - 1) + (j - 1) * leading_dimension);
}

// The common body of i5lia1 and i5lra1: position the input, collect pointers to the elements in
// reading order, fill them with one list-directed read, then turn the read's status into a block
// status and message. The prompt and answer column matter only at the terminal, the tokens and
// mode only for a file.
template <class T>
void read_block(std::string_view prompt, std::string_view token, std::string_view token2,
                std::string_view mode, std::string_view file_name, int unit, std::span<T> array,
                int leading_dimension, int rows, int columns, int& changed, int& status,
                int answer_column) {
  changed = 0;
  status = block_read;
  if (is_terminal_input(unit)) {
    i05ask(prompt, answer_column);
  } else {
    std::string line(token_search_width, ' ');
    i05ftsf(unit, token, token2, mode, line, status);
    // A failed search hands its own status to the caller, with changed still 0 and the array
    // untouched.
    if (status != token_found) return;
  }
  std::vector<FormatTarget> targets;
  // The input is ordered by rows but the storage by columns. For a 2 x 3 item with leading
  // dimension 4, the six values go to indices 0, 4, 8, 1, 5, 9. One target list for the whole item
  // lets a row run over several input lines.
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= columns; ++j) {
      const std::size_t k = element_index(i, j, leading_dimension);
      // An element beyond the span gets no target, which keeps the read from storing past the end
      // of the array.
      if (k < array.size()) targets.emplace_back(&array[k]);
    }
  const int read_status = read_list_directed(unit, std::span<const FormatTarget>(targets));
  // Set before the outcome is examined, because a read that fails midway may already have replaced
  // some of the elements.
  changed = array_changed;
  if (read_status == io_end_of_file) {
    i05mes(std::string(Family<T>::reader) + std::string(premature_end_text) +
           std::string(trimmed_text(file_name)) + "\" !");
    status = block_premature_end;
  } else if (read_status != io_success) {
    // The file name tells nothing when the values were typed, so at the terminal only the code is
    // reported, through z01err1.
    if (!is_terminal_input(unit))
      i05mes(std::string(Family<T>::reader) + std::string(read_error_text) +
             std::string(trimmed_text(file_name)) + "\"!");
    z01err1(Family<T>::reader, read_status);
    status = block_read_error;
  }
}

// The common body of i5wra1 and i5wia1. The first failure, even that of the title, stops the
// output, and its code is both reported at the end and left in status.
template <class T>
void write_rows(int unit, std::span<const T> array, int leading_dimension, int rows,
                int columns, std::string_view title, int& status) {
  i05wsl(unit, title, status);
  const int out = writer_unit(unit);
  for (int i = 1; i <= rows && status == io_success; ++i) {
    std::vector<FormatValue> row;
    for (int j = 1; j <= columns; ++j) row.emplace_back(array[element_index(i, j, leading_dimension)]);
    // A row longer than the format's repeat count goes on in a new line, since the format is used
    // again from its group: 12 integers give a line of 10 and a line of 2.
    status = write_formatted(out, Family<T>::row_format, std::span<const FormatValue>(row));
    if (status == io_success) status = write_line(out, "");
  }
  if (status != io_success) z01err1(Family<T>::writer, status);
}

// A number as the text-line writers show it.
std::string number_word(double value) {
  std::string text(number_word_length, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, 1, 5, length, 2, mixed_layout, status);
  if (status < 0) {
    i05mes(conversion_error_text);
    fail(" R02WRA1");
  }
  return text;
}
// The overload on the element type lets write_text_rows call number_word for both families. An
// integer has no layout or number of digits to choose.
std::string number_word(int value) {
  std::string text(number_word_length, ' ');
  int length = 0, status = 0;
  r02i2c1(value, text, length, status);
  return text;
}

// The common body of r02wra1 and r2wia1: each number of a row becomes a word, and r02awl arranges
// the words in groups on fixed lines.
template <class T>
void write_text_rows(int unit, std::span<const T> array, int leading_dimension, int rows,
                     int columns, std::string_view title, int& status) {
  i05wsl(unit, title, status);
  for (int i = 1; i <= rows; ++i) {
    std::vector<std::string> words;
    for (int j = 1; j <= columns; ++j)
      words.push_back(number_word(array[element_index(i, j, leading_dimension)]));
    // Each pass takes the next group, and the last may be shorter: 12 reals give groups of 5, 5
    // and 2. Every group is arranged from column 1 again, so the columns of the groups stand below
    // each other.
    for (std::size_t first = 0; first < words.size(); first += Family<T>::words_per_line) {
      const int count =
          static_cast<int>(std::min<std::size_t>(Family<T>::words_per_line, words.size() - first));
      std::string line(text_line_length, ' ');
      int length = 0, arrange_status = 0;
      r02awl(std::span<const std::string>(words).subspan(first), count, ',',
             Family<T>::field_width, line, length, arrange_status);
      i05wsl(unit, line, status);
    }
    write_line(writer_unit(unit), "");
  }
}

}  // namespace

void i5lia1(std::string_view prompt, std::string_view token, std::string_view token2,
            std::string_view mode, std::string_view file_name, int unit, std::span<int> array,
            int leading_dimension, int rows, int columns, int& changed, int& status,
            int answer_column) {
  read_block(prompt, token, token2, mode, file_name, unit, array, leading_dimension, rows,
             columns, changed, status, answer_column);
}

void i5lra1(std::string_view prompt, std::string_view token, std::string_view token2,
            std::string_view mode, std::string_view file_name, int unit, std::span<double> array,
            int leading_dimension, int rows, int columns, int& changed, int& status,
            int answer_column) {
  read_block(prompt, token, token2, mode, file_name, unit, array, leading_dimension, rows,
             columns, changed, status, answer_column);
}

void i5liaw(int unit, std::span<int> array, int leading_dimension, int rows, int columns,
            std::string_view token, std::string_view data_marker, int& status) {
  // The block reader's changed indicator is dropped here; callers of the storage reads learn the
  // outcome from status alone.
  int changed = 0;
  i5lia1(storage_prompt, token, data_marker, storage_search_mode, storage_file_text, unit, array,
         leading_dimension, rows, columns, changed, status);
}

void i5lraw(int unit, std::span<double> array, int leading_dimension, int rows, int columns,
            std::string_view token, std::string_view data_marker, int& status) {
  int changed = 0;
  i5lra1(storage_prompt, token, data_marker, storage_search_mode, storage_file_text, unit, array,
         leading_dimension, rows, columns, changed, status);
}

void i5wra1(int unit, std::span<const double> array, int leading_dimension, int rows,
            int columns, std::string_view title, int& status) {
  write_rows(unit, array, leading_dimension, rows, columns, title, status);
}

void i5wia1(int unit, std::span<const int> array, int leading_dimension, int rows, int columns,
            std::string_view title, int& status) {
  write_rows(unit, array, leading_dimension, rows, columns, title, status);
}

void r02wra1(int unit, std::span<const double> array, int leading_dimension, int rows,
             int columns, std::string_view title, int& status) {
  // Tested before the title is written, so a rejected call leaves nothing on the output unit but
  // only the message.
  if (leading_dimension == 0 || rows == 0 || columns == 0) {
    i05mes(format_text("(A,3I6)", {zero_dimension_text, leading_dimension, rows, columns}));
    status = -1;
    return;
  }
  write_text_rows(unit, array, leading_dimension, rows, columns, title, status);
}

void r2wia1(int unit, std::span<const int> array, int leading_dimension, int rows, int columns,
            std::string_view title, int& status) {
  write_text_rows(unit, array, leading_dimension, rows, columns, title, status);
}

// The size of `line` on entry is the line width and is kept. Words are placed from left to right;
// when one does not fit, those before it stay on the line and line_length ends at the last of
// them.
void r02awl(std::span<const std::string> words, int count, char separator, int field_width,
            std::string& line, int& line_length, int& status) {
  line.assign(line.size(), ' ');
  line_length = 0;
  status = arranged;
  // A count that is negative or larger than the list is brought into range. A count of 0 then
  // passes the word length test and ends as "all words are empty", unless the line itself has no
  // length.
  count = std::clamp(count, 0, static_cast<int>(words.size()));
  if (count > 0 && words.front().empty()) {
    i05mes(zero_word_length_text);
    status = arranged_zero_length;
    return;
  }
  if (line.empty()) {
    i05mes(zero_line_length_text);
    status = arranged_zero_length;
    return;
  }
  // Blank words at the end are dropped so that no separators trail after the last value. Blank
  // words in between keep their field and separator.
  int last = count;
  while (last > 0 && significant_length(words[last - 1]) == 0) --last;
  if (last == 0) {
    i05mes(all_words_empty_text);
    status = arranged_all_empty;
    return;
  }
  const int width = static_cast<int>(line.size());
  int end = 0;  // last column of the previous word
  for (int k = 1; k <= last; ++k) {
    const std::string_view word = trimmed_text(words[k - 1]);
    int column = 1;
    if (k > 1) {
      if (end + 1 > width) {
        i05mes(line_too_short_text);
        status = arranged_no_room;
        return;
      }
      // `end` is a 1-based column, so as an index it means the column just after the previous
      // word.
      line[end] = separator;
      // With a field width of 8, a first word of 2 characters puts the separator at column 3 and
      // word 2 at max(4, 9) = 9. A first word of 10 characters overruns its field: separator at
      // 11, word 2 at max(12, 9) = 12.
      column = std::max(end + 2, (k - 1) * field_width + 1);
    }
    if (column - 1 + static_cast<int>(word.size()) > width) {
      i05mes(line_too_short_text);
      status = arranged_no_room;
      return;
    }
    line.replace(column - 1, word.size(), word);
    end = column - 1 + static_cast<int>(word.size());
    line_length = end;
  }
}

// The number of values written is the smaller of count and the span's size. A write error ends the
// loop and is reported through z01err1, as the caller gets no status.
void i05wmd1(int unit, std::span<const double> values, int count) {
  // Indents 1, 4, ..., 55: nineteen places, then from the first again.
  constexpr int indent_places = 19;
  const int out = writer_unit(unit);
  int status = write_line(out, "");
  for (int k = 0; k < count && k < static_cast<int>(values.size()) && status == io_success; ++k) {
    // Values 0, 1 and 18 get 1, 4 and 55 blanks, and value 19 gets 1 again. The longest line is
    // thus 55 + 14 = 69 columns.
    const int indent = 1 + 3 * (k % indent_places);
    status = write_formatted(out, "(A,1PE14.6)", {std::string(indent, ' '), values[k]});
  }
  if (status == io_success) status = write_line(out, "");
  if (status != io_success) z01err1("I05WMD1", status);
}

namespace {

// A value as the labelled lines show it: 0 as "0.0".
std::string labelled_value(double value, int integer_width, int fraction_width, int layout) {
  // Zero, negative zero included, bypasses the conversion, so the widths and layout have no effect
  // on it.
  if (value == 0) return "0.0";
  std::string text(32, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, integer_width, fraction_width, length, 2, layout, status);
  return std::string(trimmed_text(text));
}

}  // namespace

// The value is turned into text first, and r02acl3 then places the three texts on a blank line of
// 77 characters. status is that of writing the line.
void e4msgr(int unit, std::string_view text, std::string_view name, double value,
            int integer_width, int fraction_width, int layout, int value_column, int name_column,
            char fill, int& status) {
  constexpr std::size_t labelled_line_length = 77;
  std::string line(labelled_line_length, ' ');
  int used = 0;
  r02acl3(text, labelled_value(value, integer_width, fraction_width, layout), name, value_column,
          name_column, fill, line, used);
  i05wsl(unit, line, status);
}

void e4msgr2(int unit, std::string_view text, double first, std::string_view joining,
             double second, int integer_width, int fraction_width, int layout, int first_column,
             int second_column, char fill, int& status) {
  constexpr std::size_t two_value_line_length = 256;
  // Widths that add up to nothing are replaced by 1 and 3, for both values of the line.
  if (integer_width + fraction_width <= 0) {
    integer_width = 1;
    fraction_width = 3;
  }
  // Value and joining text are made one text, so the joining text follows the value directly
  // whatever its length.
  const std::string first_part =
      labelled_value(first, integer_width, fraction_width, layout) + std::string(significant_part(joining));
  std::string line(two_value_line_length, ' ');
  int used = 0;
  r02acl3(text, first_part, labelled_value(second, integer_width, fraction_width, layout),
          first_column, second_column, fill, line, used);
  i05wsl(unit, line, status);
}

void e4prval(std::string_view routine, int code) {
  write_formatted(console_output_unit, "(/1X,A,' -E- FAILURE WITH ERROR CODE ',I5/)",
                  {padded_text(routine, 8), code});
}

}  // namespace pelmo::quarn
