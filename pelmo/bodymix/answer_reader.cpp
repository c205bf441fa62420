// Reading the set-up's answers from the answer file or the terminal.
#include "answer_reader.hpp"

#include <vector>

#include "answer_stream.hpp"   // for answer_unit
#include "sys/dialogue.hpp"    // for askans, askinum, askdnum, askinum2, asknam
#include "sys/failure.hpp"     // for Failure, InputEnded
#include "sys/fixed_text.hpp"  // for padded_text, significant_text
#include "sys/units.hpp"       // for read_line, console_input_unit

namespace pelmo::bodymix {

void AnswerReader::read_list(std::span<const FormatTarget> targets) {
  if (from_file_) {
    if (read_list_directed(answer_unit, targets) != io_success)
      throw Failure(std::string(answer_file_unreadable));
    return;
  }
  for (;;) {
    const int status = read_list_directed(console_input_unit, targets);
    if (status == io_success) return;
    if (status == io_end_of_file) throw InputEnded();
  }
}

std::string AnswerReader::line(std::string_view question, std::size_t length) {
  std::string text(length, ' ');
  if (from_file_) {
    std::string record;
    if (read_line(answer_unit, record) != io_success)
      throw Failure(std::string(answer_file_unreadable));
    return padded_text(record, length);
  }
  askans(question, "", text);
  return padded_text(text, length);
}

std::string AnswerReader::word(std::size_t length) {
  std::string text;
  const FormatTarget target[] = {&text};
  read_list(target);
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
    read_list(targets);
  } else {
    askinum2(question, first, second);
  }
}

void AnswerReader::values(std::span<double> targets) {
  std::vector<FormatTarget> list;
  for (double& v : targets) list.emplace_back(&v);
  read_list(list);
}

std::string AnswerReader::file_name(std::string_view question, std::string_view extension) {
  if (from_file_) return significant_text(word(0));
  std::string name(file_question_length, ' ');
  asknam(question, extension, name);
  return significant_text(name);
}

}  // namespace pelmo::bodymix
