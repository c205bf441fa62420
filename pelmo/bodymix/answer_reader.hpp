// The answers of bodymix's set-up dialogue, from the answer file on its unit or from the
// terminal: a line, one word or a list of values per read, each read starting a fresh line.
// A file that ends or holds a value that does not fit stops the run; at the terminal a value
// that does not fit is read again and the end of input ends the run quietly.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "sys/format.hpp"  // for FormatTarget

namespace pelmo::bodymix {

// Stop text of an answer file that ends early or holds a value of the wrong kind.
inline constexpr std::string_view answer_file_unreadable =
    " BODYMIX -E- The answer file ends or holds a wrong value.";
// Stop text of a number that is not finite (NaN, an infinity, or one beyond the range of reals).
inline constexpr std::string_view answer_not_finite = " BODYMIX -E- The answer is not a finite number.";

// Where the answers come from and how each kind is read.
class AnswerReader {
 public:
  // from_file: answers from the answer file's unit (named file_name in messages), else from
  // the terminal.
  explicit AnswerReader(bool from_file, std::string file_name = {})
      : from_file_(from_file), file_name_(std::move(file_name)) {}
  bool from_file() const { return from_file_; }
  // Where the last answer came from, for a message: " (answer file NAME, row N)"; empty at the
  // terminal. Rows count from 1.
  std::string place() const;
  // A whole line of at most `length` characters: format (A) from the file, askans at the
  // terminal (blank default).
  std::string line(std::string_view question, std::size_t length);
  // One word of at most `length` characters, list-directed (no prompt at the terminal).
  std::string word(std::size_t length);
  // One integer: askinum with the default at the terminal (no question: no prompt).
  int integer(std::string_view question, int default_value);
  // One real: askdnum with the default at the terminal.
  double real(std::string_view question, double default_value);
  // Two integers: askinum2 with the defaults at the terminal.
  void integers(std::string_view question, int& first, int& second);
  // Values read together, list-directed, without a prompt in either mode.
  void values(std::span<double> targets);
  // A file name: one list-directed word from the file, asknam with the default extension at
  // the terminal.
  std::string file_name(std::string_view question, std::string_view extension);

 private:
  // Reads a list of targets from the file or unit 5, with the stops described above.
  void read_list(std::span<const FormatTarget> targets);
  // The next line of the answer file; a file that ends stops the run.
  std::string next_row();
  bool from_file_;
  std::string file_name_;
  int row_ = 0;        // lines read from the answer file
  int first_row_ = 0;  // the first line of the last answer
};

}  // namespace pelmo::bodymix
