// The prompt-line questions on the library's prompt builder, line reader and converters.
#include "sys/prompt_questions.hpp"

#include <algorithm>
#include <array>

#include "num/machine_constants.hpp"  // for x02imdc
#include "sys/dialogue.hpp"           // for r02mplf, i05ask
#include "sys/failure.hpp"            // for InputEnded
#include "sys/fixed_text.hpp"         // for trimmed_text
#include "sys/line_input.hpp"         // for i05rsl, i05rsld
#include "sys/number_format.hpp"      // for r02r2c1
#include "sys/number_text.hpp"        // for r02c2r1
#include "sys/units.hpp"              // for console_input_unit
#include "sys/word_parser.hpp"        // for r02tnw

namespace pelmo {
namespace {

constexpr std::size_t answer_length = 256;
// Separators of the first word of an answer.
constexpr std::string_view answer_separators = " ,;";

// The machine's decimal digits of the real type, obtained once.
int machine_decimal_digits() {
  static const int digits = x02imdc(4);
  return digits;
}

}  // namespace

namespace detail {

int read_terminal_answer(std::string& line, std::string_view comment_chars, bool with_default) {
  int length = 0, status = 0;
  if (with_default)
    i05rsld(console_input_unit, line, length, comment_chars, status);
  else
    i05rsl(console_input_unit, line, length, comment_chars, status);
  if (status == line_end_of_file) throw InputEnded();
  return length;
}

std::string first_answer_word(std::string_view answer) {
  std::array<int, 9> save{1};
  std::string word(answer.size() > 0 ? answer.size() : 1, ' ');
  int length = 0, status = 0;
  r02tnw(answer, 1, answer_separators, word, length, save, status);
  if (status == word_none || length <= 0) return {};
  return std::string(trimmed_text(word));
}

}  // namespace detail

void askprompt(std::string_view question, std::string_view default_text, int answer_column) {
  std::string line(static_cast<std::size_t>(std::max(answer_column - 3, 1)), ' ');
  r02mplf(question, default_text, line, line.size(), 0);
  i05ask(line, answer_column);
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
    if (detail::read_terminal_answer(answer, comment_chars, false) == 0) return;
    const std::string word = detail::first_answer_word(answer);
    if (word.empty()) return;
    int convert_status = 0;
    const double number = r02c2r1(word, convert_status);
    if (convert_status == c2r_converted) {
      value = number;
      return;
    }
  }
}

}  // namespace pelmo
