// The package's questions on the library's prompt builder, line reader and converters.
#include "quarn/questions.hpp"

#include <array>
#include <string>

#include "num/machine_constants.hpp"  // for x02imdc
#include "sys/dialogue.hpp"           // for r02mplf, i05ask
#include "sys/failure.hpp"            // for InputEnded
#include "sys/fixed_text.hpp"         // for trimmed_text, significant_length
#include "sys/line_input.hpp"         // for i05rsl, i05rsld
#include "sys/messages.hpp"           // for i05mes
#include "sys/number_format.hpp"      // for r02r2c1, r02i2c1
#include "sys/number_text.hpp"        // for r02c2i1, r02c2r1
#include "sys/strings.hpp"            // for r02rmsp, r02case
#include "sys/units.hpp"              // for console_input_unit
#include "sys/word_parser.hpp"        // for r02tnw

namespace pelmo::quarn {

namespace {

constexpr std::string_view yes_no_suffix = "[ Y / N ]";
constexpr std::string_view yes_no_reminder = "Please answer by Yes, No, or CR for default.";
constexpr std::size_t answer_length = 256;
constexpr std::size_t integer_answer_length = 16;
// Separators of the first word of an answer.
constexpr std::string_view answer_separators = " ,;";
// Digits of the fixed-default real question.
constexpr int fixed_default_digits = 4;

// Reads one answer line from the terminal; end of input ends the program (status 0).
int read_terminal_answer(std::string& line, std::string_view comment_chars, bool with_default) {
  int length = 0, status = 0;
  if (with_default)
    i05rsld(console_input_unit, line, length, comment_chars, status);
  else
    i05rsl(console_input_unit, line, length, comment_chars, status);
  if (status == line_end_of_file) throw InputEnded();
  return length;
}

// The first word of an answer (separators blank, comma, semicolon); empty when none.
std::string first_word(std::string_view answer) {
  std::array<int, 9> save{1};
  std::string word(answer.size() > 0 ? answer.size() : 1, ' ');
  int length = 0, status = 0;
  r02tnw(answer, 1, answer_separators, word, length, save, status);
  if (status == word_none || length <= 0) return {};
  return std::string(trimmed_text(word));
}

// The machine's decimal digits of the real type, obtained once.
int machine_decimal_digits() {
  static const int digits = x02imdc(4);
  return digits;
}

}  // namespace

void askprompt(std::string_view question, std::string_view default_text, int answer_column) {
  std::string line(static_cast<std::size_t>(std::max(answer_column - 3, 1)), ' ');
  r02mplf(question, default_text, line, line.size(), 0);
  i05ask(line, answer_column);
}

char i05yesno(std::string_view question, std::string_view default_answer,
              std::string_view comment_chars, int answer_column) {
  const std::string_view given = trimmed_text(default_answer);
  std::string default_text;
  if (!given.empty() && (given.front() == 'Y' || given.front() == 'y')) default_text = "Yes ";
  if (!given.empty() && (given.front() == 'N' || given.front() == 'n')) default_text = "No  ";
  const std::string_view asked = trimmed_text(question);
  const std::string line_text =
      asked.empty() ? std::string(yes_no_suffix) : std::string(asked) + " " + std::string(yes_no_suffix);
  for (;;) {
    askprompt(line_text, default_text, answer_column);
    std::string answer(answer_length, ' ');
    if (!default_text.empty()) answer[0] = default_text[0];
    read_terminal_answer(answer, comment_chars, true);
    int kept = 0;
    r02rmsp(answer, kept);
    r02case(answer, case_upper);
    if (answer[0] == 'Y' || answer[0] == 'N') return answer[0];
    i05mes(yes_no_reminder);
  }
}

void i05aski(std::string_view question, int& value, std::string_view comment_chars,
             int answer_column) {
  std::string default_text(integer_answer_length, ' ');
  int length = 0, status = 0;
  r02i2c1(value, default_text, length, status);
  for (;;) {
    askprompt(question, default_text, answer_column);
    std::string answer = default_text;
    if (read_terminal_answer(answer, comment_chars, true) == 0) return;
    const std::string word = first_word(answer);
    if (word.empty()) return;
    int convert_status = 0;
    const int number = r02c2i1(word, convert_status);
    if (convert_status >= 0) {
      value = number;
      return;
    }
  }
}

std::string real_default_text(double value, int digits) {
  const int machine = machine_decimal_digits();
  const int decimals = (digits <= 0 || digits > machine) ? machine - 1 : digits - 1;
  std::string text(32, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, 1, decimals, length, 2, decimals_layout, status);
  return std::string(trimmed_text(text));
}

void i05askr(std::string_view question, double& value, int digits,
             std::string_view comment_chars, int answer_column) {
  const std::string default_text = real_default_text(value, digits);
  for (;;) {
    askprompt(question, default_text, answer_column);
    std::string answer(answer_length, ' ');
    if (read_terminal_answer(answer, comment_chars, false) == 0) return;
    const std::string word = first_word(answer);
    if (word.empty()) return;
    int convert_status = 0;
    const double number = r02c2r1(word, convert_status);
    if (convert_status == c2r_converted) {
      value = number;
      return;
    }
  }
}

void e4askr2(std::string_view question, double& value, std::string_view comment_chars,
             int answer_column) {
  const std::string default_text = real_default_text(value, fixed_default_digits);
  for (;;) {
    askprompt(question, default_text, answer_column);
    std::string answer = default_text;
    answer.resize(answer_length, ' ');
    read_terminal_answer(answer, comment_chars, true);
    const std::string word = first_word(answer);
    if (word.empty()) continue;
    int convert_status = 0;
    const double number = r02c2r1(word, convert_status);
    if (convert_status == c2r_converted) {
      value = number;
      return;
    }
  }
}

}  // namespace pelmo::quarn
