// Reading the set-up's answers from the answer file or the terminal.
#include "answer_reader.hpp"

#include <cmath>
#include <variant>
#include <vector>

#include "answer_stream.hpp"   // for answer_unit
#include "sys/dialogue.hpp"    // for askans, askinum, askdnum, askinum2, asknam
#include "sys/failure.hpp"     // for Failure, InputEnded
#include "sys/fixed_text.hpp"  // for padded_text, significant_text, printable_text
#include "sys/units.hpp"       // for read_line, console_input_unit

namespace pelmo::bodymix {

namespace {

// True when every real among the targets is a finite number.
bool all_finite(std::span<const FormatTarget> targets) {
  // Only real targets are tested; text and integer targets pass unexamined.
  for (const FormatTarget& target : targets)
    if (const auto* value = std::get_if<double*>(&target); value && !std::isfinite(**value)) return false;
  return true;
}

}  // namespace

// Each file read overwrites first_row_, so a caller that wants to name an answer's row must call
// this before asking for the next one.
std::string AnswerReader::place() const {
  if (!from_file_) return {};
  std::string text = " (answer file";
  if (!file_name_.empty()) text.append(1, ' ').append(printable_text(file_name_));
  return text.append(", row ").append(std::to_string(first_row_)).append(")");
}

// row_ advances only after a successful read. On failure the message therefore names the row that
// was wanted: with four rows read, a file that ends there is reported at row 5.
std::string AnswerReader::next_row() {
  std::string record;
  if (read_line(answer_unit, record) != io_success) {
    first_row_ = row_ + 1;
    throw Failure(std::string(answer_file_unreadable) + place());
  }
  ++row_;
  return record;
}

void AnswerReader::read_list(std::span<const FormatTarget> targets) {
  if (from_file_) {
    // The answer's lines, as many as its values need: the rows of a message are exact.
    const int first = row_ + 1;
    std::string text = next_row();
    first_row_ = first;
    for (;;) {
      // The whole text gathered so far is parsed again after each added row, and end of file here
      // means only that values are still lacking. For three reals on the rows "1 2" and "3", the
      // first pass runs short and the second reads both rows.
      const int status = read_list_directed(text, targets);
      if (status == io_success) break;
      if (status != io_end_of_file) throw Failure(std::string(answer_file_unreadable) + place());
      text += '\n';
      text += next_row();
      first_row_ = first;
    }
    if (!all_finite(targets)) throw Failure(std::string(answer_not_finite) + place());
    return;
  }
  // A value that does not read is asked for again without a word, a non-finite one after a
  // message.
  for (;;) {
    const int status = read_list_directed(console_input_unit, targets);
    if (status == io_success && all_finite(targets)) return;
    if (status == io_end_of_file) throw InputEnded();
    if (status == io_success) write_line(console_output_unit, answer_not_finite);
  }
}

std::string AnswerReader::line(std::string_view question, std::size_t length) {
  std::string text(length, ' ');
  if (from_file_) {
    const int first = row_ + 1;
    // The row is taken unparsed, so blanks and commas within it stay part of the answer.
    const std::string record = next_row();
    first_row_ = first;
    return padded_text(record, length);
  }
  askans(question, "", text);
  return padded_text(text, length);
}

std::string AnswerReader::word(std::size_t length) {
  std::string text;
  const FormatTarget target[] = {&text};
  read_list(target);
  // Length 0 leaves the word unpadded, which file_name relies on for names of any length.
  return length == 0 ? text : padded_text(text, length);
}

int AnswerReader::integer(std::string_view question, int default_value) {
  int value = default_value;
  if (from_file_ || question.empty()) {
    const FormatTarget target[] = {&value};
    read_list(target);
  } else {
    askinum(question, value);
  }
  return value;
}

double AnswerReader::real(std::string_view question, double default_value) {
  double value = default_value;
  if (from_file_) {
    const FormatTarget target[] = {&value};
    read_list(target);
  } else {
    askdnum(question, value);
  }
  return value;
}

void AnswerReader::integers(std::string_view question, int& first, int& second) {
  if (from_file_) {
    const FormatTarget targets[] = {&first, &second};
    // Both go in one call because every read_list starts on a fresh row; two calls could not take
    // a pair written on one row.
    read_list(targets);
  } else {
    askinum2(question, first, second);
  }
}

void AnswerReader::values(std::span<double> targets) {
  std::vector<FormatTarget> list;
  // The pointers lead into the caller's storage, so a failed read may leave some values already
  // changed.
  for (double& v : targets) list.emplace_back(&v);
  read_list(list);
}

std::string AnswerReader::file_name(std::string_view question, std::string_view extension) {
  // The default extension is not applied here: a name in the answer file must be complete.
  if (from_file_) return significant_text(word(0));
  std::string name(file_question_length, ' ');
  asknam(question, extension, name);
  return significant_text(name);
}

}  // namespace pelmo::bodymix
