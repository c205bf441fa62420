// The package's questions on the library's prompt line, line reader and converters.
#include "quarn/questions.hpp"

#include <array>
#include <string>

#include "sys/fixed_text.hpp"         // for trimmed_text
#include "sys/messages.hpp"           // for i05mes
#include "sys/number_format.hpp"      // for r02i2c1
#include "sys/number_text.hpp"        // for r02c2i1, r02c2r1
#include "sys/prompt_questions.hpp"   // for askprompt, real_default_text, detail::*
#include "sys/strings.hpp"            // for r02rmsp, r02case

namespace pelmo::quarn {

namespace {

// A question here runs as a loop: it shows the prompt with a default, reads the line into a buffer
// that already holds the default or its first letter, and converts what was typed, asking again
// while the answer is unusable. The integer and real questions write to the caller's value only
// after a successful conversion, so an interrupted question leaves it as it was.
constexpr std::string_view yes_no_suffix = "[ Y / N ]";
constexpr std::string_view yes_no_reminder = "Please answer by Yes, No, or CR for default.";
constexpr std::size_t answer_length = 256;
constexpr std::size_t integer_answer_length = 16;
// Digits of the fixed-default real question.
constexpr int fixed_default_digits = 4;

}  // namespace

// Unless default_answer starts with Y or N there is no default text, so an empty answer cannot end
// the loop: the reminder appears and the question is asked again.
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
    detail::read_terminal_answer(answer, comment_chars, true);
    int kept = 0;
    r02rmsp(answer, kept);
    // With blanks gone and the case raised, " nope" becomes "NOPE" and counts as N; the first
    // letter alone decides.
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
    if (detail::read_terminal_answer(answer, comment_chars, true) == 0) return;
    const std::string word = detail::first_answer_word(answer);
    if (word.empty()) return;
    int convert_status = 0;
    const int number = r02c2i1(word, convert_status);
    // A negative status rejects the word and repeats the question; value still holds the old
    // number up to this point.
    if (convert_status >= 0) {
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
    // Widened with blanks to 256 characters, so that a typed number may be longer than the default
    // text.
    answer.resize(answer_length, ' ');
    detail::read_terminal_answer(answer, comment_chars, true);
    const std::string word = detail::first_answer_word(answer);
    // A line without a word is asked again here, while i05aski keeps the old value.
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
