// The element editors of LOAD. The integer and real editors share one body and differ in
// their texts and in how a "Value of" question shows its default.
#include "quarn/array_editor.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <tuple>
#include <type_traits>
#include <optional>
#include <vector>

#include "quarn/array_io.hpp"       // for i5lra1, i5lia1
#include "quarn/command_input.hpp"  // for level_length
#include "quarn/level_text.hpp"     // for first_letter
#include "quarn/questions.hpp"   // for askprompt
#include "sys/dialogue.hpp"      // for i05ask
#include "sys/failure.hpp"       // for InputEnded
#include "sys/fixed_text.hpp"    // for trimmed_text, padded_text
#include "sys/line_input.hpp"    // for i05rsl
#include "sys/messages.hpp"      // for i05mes
#include "sys/number_format.hpp" // for r02r2c1, r02i2c1
#include "sys/number_text.hpp"   // for r02c2i1, r02c2r1
#include "sys/units.hpp"         // for console_input_unit
#include "sys/word_parser.hpp"   // for r02cls

namespace pelmo::quarn {

namespace {

// Edits a scalar, a vector or a matrix from command words, asking for the words that are missing.
// i5lra2 and i5lia2 both run the template edit, with Editor<T> supplying the texts, the conversion
// and the form of the value question. edit loops over its own copy of the words: each pass either
// asks for one more piece and starts again, or stores a value, hands over to the array readers
// i5lra1 and i5lia1, or stops. i5lel is a separate, shorter path for a single integer. In each of
// them changed is 0 at the start and -1 after a value is accepted.
constexpr std::size_t answer_length = 80;
constexpr std::string_view answer_comments = "!#^";

// The texts and conversions of one editor.
template <class T>
struct Editor;
// Only the status c2r_converted counts as a number here, whereas the integer editor accepts
// several statuses.
template <>
struct Editor<double> {
  static constexpr std::string_view name = "I5LRA2";
  static constexpr std::string_view index_message = " -E- INDEX IS OUTSIDE OF BOUNDS!";
  static constexpr std::string_view vector_question = "Enter the number of the element of ";
  static constexpr std::string_view vector_tail = ":";
  static constexpr std::string_view row_question = "Enter the number of the row of the matrix ";
  static std::optional<double> convert(std::string_view word) {
    int status = 0;
    const double value = r02c2r1(word, status);
    if (status != c2r_converted) return std::nullopt;
    return value;
  }
  static void ask_value(std::string_view question, double value, int column) {
    std::string text(32, ' ');
    int length = 0, status = 0;
    r02r2c1(value, text, 1, 5, length, 2, mixed_layout, status);
    askprompt(question, trimmed_text(text), column);
  }
};
// Its convert also serves the real editor, since row and column numbers and range limits are
// integers whatever the element type.
template <>
struct Editor<int> {
  static constexpr std::string_view name = "I5LIA2";
  static constexpr std::string_view index_message = " -E- INDEX IS OUTSIDE OF DIMENSION BOUNDS!";
  static constexpr std::string_view vector_question = "Enter the number of the vector ";
  static constexpr std::string_view vector_tail = " element:";
  static constexpr std::string_view row_question = "Enter the row of the matrix ";
  static std::optional<int> convert(std::string_view word) {
    int status = 0;
    const int value = r02c2i1(word, status);
    if (status < 0 || status == 2) return std::nullopt;
    return value;
  }
  static void ask_value(std::string_view question, int value, int column) {
    std::string text(16, ' ');
    int length = 0, status = 0;
    r02i2c1(value, text, length, status);
    // The default is put between < and > in the question text itself, while the real editor passes
    // it to askprompt separately.
    i05ask(std::string(question) + "< " + std::string(trimmed_text(text)) + " >", column);
  }
};

// One answer line as typed (its first character tells whether it ends the editing).
std::string answer_line() {
  std::string line(answer_length, ' ');
  int length = 0, status = 0;
  i05rsl(console_input_unit, line, length, "", status);
  // End of input leaves the editor as an exception, so callers of answer_line never mistake it for
  // a blank answer.
  if (status == line_end_of_file) throw InputEnded();
  return line;
}

// The first and last rows of a range word such as "2:3" or "(:4)"; nullopt when it cannot be
// split. An empty or unreadable first row is 1, an empty or unreadable last row the row count.
std::optional<std::pair<int, int>> range_rows(std::string_view word, int rows) {
  // With 8 rows "2:3" gives 2 and 3, "5:" gives 5 and 8, and "3:99" gives 3 and 8. Only the last
  // row is limited here; the caller must check the first one and the order of the two.
  const std::string_view text = trimmed_text(word);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto bare = [](std::string_view part) {
    std::string kept;
    for (char c : part)
      if (c != '(' && c != ')' && c != ' ') kept += c;
    return kept;
  };
  const auto first = Editor<int>::convert(bare(text.substr(0, colon)));
  const auto last = Editor<int>::convert(bare(text.substr(colon + 1)));
  return std::pair{first.value_or(1), std::min(last.value_or(rows), rows)};
}

// The first word selects: A or a range with a colon for many elements, E to stop, otherwise the
// row number, or the value itself for a scalar. Further words give the column, for a matrix, and
// the value. The result is edit_done, edit_fault or the status of the array reader; stopping early
// is edit_done with changed still 0.
template <class T>
int edit(std::span<T> array, int ld, int rows, int columns, std::string_view prompt_text,
         std::span<std::string> given_words, int word_count, int first_value,
         std::string_view separators, int defined, const EditSource& source, int& changed) {
  using E = Editor<T>;
  const std::string routine(E::name);
  // For faults that deserve a message. Words that cannot be converted return edit_fault directly,
  // without a message from this function.
  const auto fault = [&](std::string_view text) {
    i05mes(routine + std::string(text));
    return edit_fault;
  };
  changed = 0;
  // A leading dimension below the row count would make the columns overlap in element().
  if (ld < rows || rows < 1 || columns < 1) return fault(" -E- WRONG ARRAY DIMENSIONS!");
  if (rows == 1 && columns > 1) return fault(" -E- VECTOR-ROW DECLARED INSTEAD OF VECTOR-COLUMN!");
  // The kind is also the number of index words before the value: none for a scalar, one for a
  // vector, two for a matrix. A matrix with first_value 2 thus needs a word_count of at least 4.
  const int kind = rows == 1 ? 0 : (columns == 1 ? 1 : 2);
  if (word_count - kind < first_value) return fault(" -E- INCORRECT NUMBER OF COMMANDS!");
  // The answers go into this copy, so the caller's words stay as they were. It is extended to hold
  // the three words from first_value (1-based) on, even if the caller gave fewer.
  std::vector<std::string> words(given_words.begin(), given_words.end());
  words.resize(std::max<std::size_t>(words.size(), static_cast<std::size_t>(first_value) + 2),
               std::string(level_length, ' '));
  // These references point into the vector, which must not be resized from here on.
  std::string& w1 = words[static_cast<std::size_t>(first_value - 1)];
  std::string& w2 = words[static_cast<std::size_t>(first_value)];
  std::string& w3 = words[static_cast<std::size_t>(first_value + 1)];
  const bool automatic = source.operation_mode != 0;
  const bool at_terminal = source.unit == console_input_unit;
  // Where nobody can be asked for an index, or the data come from another unit than the terminal,
  // an empty selection means the whole array.
  if (trimmed_text(w1).empty() && (automatic || !at_terminal)) w1 = padded_text("ALL", level_length);
  const std::string name(trimmed_text(prompt_text));
  const std::string quoted = "\"" + name + "\"";
  const auto element = [&](int i, int j) -> T& {
    // Columns lie one after another, ld elements apart: with ld = 5, element(2, 3) is at offset 1
    // + 2·5 = 11.
    return array[static_cast<std::size_t>((i - 1) + (j - 1) * ld)];
  };
  // Asks a question and puts the answer into a level; false when the answer ends the editing.
  const auto ask_into = [&](std::string& level, const std::function<void()>& ask) {
    ask();
    const std::string answer = answer_line();
    if (answer.empty() || answer.front() == ' ') return false;
    level = padded_text(answer, level_length);
    return true;
  };
  // Each question fills a missing word and returns here, so typed and given words pass the same
  // checks. For a matrix with only the row given, the first pass asks for the column, the second
  // for the value, and the third stores it.
  for (;;) {
    const std::string_view v1 = trimmed_text(w1);
    if (first_letter(v1) == 'A' || v1.find(':') != std::string_view::npos) {
      if (trimmed_text(w2).empty()) {
        // An array that already has its values is left alone when no new value is given; otherwise
        // the values are read through the array reader, which sets changed itself.
        if (defined != 0) return edit_done;
        int status = 0;
        if constexpr (std::is_same_v<T, double>)
          i5lra1(name + "?", source.token, source.token2, source.search_mode, source.file_name,
                 source.unit, array, ld, rows, columns, changed, status, source.answer_column);
        else
          i5lia1(name + "?", source.token, source.token2, source.search_mode, source.file_name,
                 source.unit, array, ld, rows, columns, changed, status, source.answer_column);
        return status;
      }
      if (first_letter(w2) == 'E') return edit_done;
      const auto value = E::convert(trimmed_text(w2));
      if (!value) return edit_fault;
      int from = 1, to = rows;
      if (v1.find(':') != std::string_view::npos) {
        const auto range = range_rows(v1, rows);
        if (!range) return edit_fault;
        std::tie(from, to) = *range;
        // Tested before the swap, so with 8 rows "9:2" is refused rather than turned round.
        if (from > rows) return fault(E::index_message);
        if (from > to) std::swap(from, to);
        // Has to follow the swap, which can bring a low last row to the front: "5:2" becomes 2 to
        // 5, and "3:-2" becomes -2 to 3 and then 1 to 3.
        from = std::max(from, 1);  // only rows 1..rows may be written
      }
      // A range selects rows, and the value goes into these rows of each column.
      for (int j = 1; j <= columns; ++j)
        for (int i = from; i <= to; ++i) element(i, j) = *value;
      changed = -1;
      return edit_done;
    }
    if (v1.empty()) {
      if (automatic) return edit_fault;
      if (kind == 0)
        E::ask_value("Value of " + name + "?", element(1, 1), source.answer_column);
      else if (kind == 1)
        i05ask(std::string(E::vector_question) + quoted + std::string(E::vector_tail),
               source.answer_column);
      else
        i05ask(std::string(E::row_question) + quoted + ":", source.answer_column);
      const std::string answer = answer_line();
      if (answer.empty() || answer.front() == ' ') return edit_done;
      int split_status = 0;
      // The answer is split like a command line from first_value on, so one line can give index
      // and value together. v1 may no longer match w1 afterwards, and the next pass takes a new
      // view.
      r02cls(answer, words, static_cast<int>(words.size()), first_value, separators,
             answer_comments, split_status);
      continue;
    }
    if (first_letter(v1) == 'E') return edit_done;
    // A scalar has no index, so the first word is already the value.
    if (kind == 0) {
      const auto value = E::convert(v1);
      if (!value) return edit_fault;
      element(1, 1) = *value;
      changed = -1;
      return edit_done;
    }
    const auto k = Editor<int>::convert(v1);
    if (!k) return edit_fault;
    // An index outside the array ends the edit with a message, even at the terminal; it is not
    // asked again.
    if (*k < 1 || *k > rows) return fault(E::index_message);
    const std::string row_text = std::to_string(*k);
    if (kind == 1) {
      if (trimmed_text(w2).empty()) {
        if (automatic) return edit_fault;
        if (!ask_into(w2, [&] {
              // The current element is shown as the default, and a blank answer keeps it because
              // ask_into then returns false.
              E::ask_value("Value of the element " + name + "(" + row_text + ")?", element(*k, 1),
                           source.answer_column);
            }))
          return edit_done;
        continue;
      }
      if (first_letter(w2) == 'E') return edit_done;
      const auto value = E::convert(trimmed_text(w2));
      if (!value) return edit_fault;
      element(*k, 1) = *value;
      changed = -1;
      return edit_done;
    }
    // For a matrix the second word is the column, and the value moves to the third.
    if (trimmed_text(w2).empty()) {
      if (automatic) return edit_fault;
      if (!ask_into(w2, [&] {
            i05ask("Enter the column of the matrix " + quoted + ":", source.answer_column);
          }))
        return edit_done;
      continue;
    }
    const auto j = Editor<int>::convert(trimmed_text(w2));
    if (!j) return edit_fault;
    // Checked before the value question below, which reads element(*k, *j) to show its default.
    if (*j < 1 || *j > columns) return fault(E::index_message);
    if (trimmed_text(w3).empty()) {
      if (automatic) return edit_fault;
      if (!ask_into(w3, [&] {
            E::ask_value("Value of the element " + name + "(" + row_text + "," +
                             std::to_string(*j) + ")?",
                         element(*k, *j), source.answer_column);
          }))
        return edit_done;
      continue;
    }
    if (first_letter(w3) == 'E') return edit_done;
    const auto value = E::convert(trimmed_text(w3));
    if (!value) return edit_fault;
    element(*k, *j) = *value;
    changed = -1;
    return edit_done;
  }
}

}  // namespace

// status receives the result of edit, and the caller's words are not modified.
void i5lra2(std::span<double> array, int leading_dimension, int rows, int columns,
            std::string_view prompt_text, std::span<std::string> words, int word_count,
            int first_value, std::string_view separators, int defined, const EditSource& source,
            int& changed, int& status) {
  status = edit<double>(array, leading_dimension, rows, columns, prompt_text, words, word_count,
                        first_value, separators, defined, source, changed);
}

void i5lia2(std::span<int> array, int leading_dimension, int rows, int columns,
            std::string_view prompt_text, std::span<std::string> words, int word_count,
            int first_value, std::string_view separators, int defined, const EditSource& source,
            int& changed, int& status) {
  status = edit<int>(array, leading_dimension, rows, columns, prompt_text, words, word_count,
                     first_value, separators, defined, source, changed);
}

// Takes the value from its word, and asks only if the value is then still 0. The word "7" sets 7
// without a question; an empty word or one starting with A keeps a value of 4 but leads to a
// question when the value is 0.
void i5lel(int& value, std::string_view prompt_text, std::string_view value_word,
           const EditSource& source, int& changed, int& status) {
  changed = 0;
  status = 0;
  std::string_view word = trimmed_text(value_word);
  if (first_letter(word) == 'A') word = {};
  if (!word.empty()) {
    int convert_status = 0;
    const int converted = r02c2i1(word, convert_status);
    // An unreadable word is an error only in automatic mode. Otherwise it is passed over and the
    // old value stands, or is asked for if it is 0.
    if (convert_status < 0 && source.operation_mode != 0) {
      status = convert_status;
      return;
    }
    if (convert_status >= 0) value = converted;
  }
  if (value == 0) {
    // The reader works on arrays, so the value travels through a 1 by 1 array and is copied back
    // only on success. Its own change flag is dropped.
    std::array<int, 1> one = {value};
    int read_changed = 0;
    i5lia1("Enter " + std::string(trimmed_text(prompt_text)) + ":", source.token, source.token2,
           source.search_mode, source.file_name, source.unit, one, 1, 1, 1, read_changed, status,
           source.answer_column);
    if (status != 0) return;
    value = one[0];
  }
  // Also set when the old value was merely kept, so -1 means that the value is settled, not that
  // it differs.
  changed = -1;
}

}  // namespace pelmo::quarn
