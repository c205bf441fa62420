// The number questions: one integer or real, and two on one line. The default is shown as
// the suite converts numbers to text, and an answer equal to that text keeps the value as it
// was, so a default is never rounded through its text.
#include "sys/dialogue.hpp"

#include <array>
#include <optional>

#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/line_input.hpp"     // for note_refused_answer
#include "sys/messages.hpp"       // for i05mes
#include "sys/number_format.hpp"  // for r02i2c1, r02r2c1
#include "sys/number_text.hpp"    // for r02c2i1, r02c2r1
#include "sys/strings.hpp"        // for r02rmch
#include "sys/word_parser.hpp"    // for r02tnw

namespace pelmo {

namespace {

constexpr std::size_t number_text_length = 16;
constexpr std::size_t pair_text_length = 25;
constexpr std::string_view integer_pair_message = "ASKINUM2 -E- Please repeat the load";
constexpr std::string_view real_pair_message = "ASKDNUM2 -E- Invalud input, please enter again";
// The reason held for a number answer that is asked again: it is followed by the answer and a
// closing quote.
constexpr std::string_view not_a_number_reason = " Not a number: \"";

std::string integer_text(int value) {
  std::string text(number_text_length, ' ');
  int length = 0, status = 0;
  r02i2c1(value, text, length, status);
  return text;
}

// A real with one integer and three fraction digits in the mixed layout, double precision.
std::string real_text(double value) {
  std::string text(number_text_length, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, 1, 3, length, 2, mixed_layout, status);
  return text;
}

bool same_text(std::string_view a, std::string_view b) {
  return significant_part(a) == significant_part(b);
}

// The reason held for a number answer that does not convert (asked again without a message).
std::string joined_reason(std::string_view answer) {
  return std::string(not_a_number_reason) + std::string(trimmed_text(answer)) + "\"";
}

// Asks until the answer is the default text or converts; returns false for the default.
template <class Convert>
bool ask_one_number(std::string_view question, const std::string& default_text,
                    Convert convert) {
  while (true) {
    std::string answer(number_text_length, ' ');
    askans(question, default_text, answer);
    if (same_text(answer, default_text)) return false;
    int length = 0;
    r02rmch(answer, ",;", remove_trailing, length);
    if (convert(answer)) return true;
    note_refused_answer(joined_reason(answer));
  }
}

// Two values as a default text: the first right-justified ending in column 12, a comma in
// column 13, the second right-justified ending in column 25.
std::string pair_text(std::string_view first, std::string_view second) {
  const auto right_justified = [](std::string_view value) {
    value = trimmed_text(value).substr(0, 12);
    return std::string(12 - value.size(), ' ') + std::string(value);
  };
  return right_justified(first) + "," + right_justified(second);
}

// Asks for two numbers on one line. Both values are stored only when the whole answer
// converts, so an answer asked again never leaves the first value changed.
template <class Value, class Convert>
void ask_two_numbers(std::string_view question, Value& first, Value& second,
                     const std::string& default_text, std::string_view message,
                     Convert convert) {
  while (true) {
    std::string answer(pair_text_length, ' ');
    askans(question, default_text, answer);
    if (same_text(answer, default_text)) return;
    std::array<int, 9> save{1};
    std::array<std::optional<Value>, 2> values;
    bool failed = false;
    for (auto& value : values) {
      std::string word(pair_text_length, ' ');
      int length = 0, status = 0;
      r02tnw(answer, -1, " ,;", word, length, save, status);
      if (length == 0) continue;
      value = convert(word);
      if (!value) {
        failed = true;
        break;
      }
    }
    if (failed) {
      i05mes(message);
      note_refused_answer(" " + std::string(message));
      continue;
    }
    if (values[0]) first = *values[0];
    if (values[1]) second = *values[1];
    return;
  }
}

std::optional<int> integer_of(const std::string& word) {
  int status = 0;
  const int value = r02c2i1(word, status);
  if (status < 0) return std::nullopt;
  return value;
}

std::optional<double> real_of(const std::string& word) {
  int status = 0;
  const double value = r02c2r1(word, status);
  if (status < 0) return std::nullopt;
  return value;
}

}  // namespace

void askinum2(std::string_view question, int& first, int& second) {
  ask_two_numbers(question, first, second, pair_text(integer_text(first), integer_text(second)),
                  integer_pair_message, integer_of);
}

void askdnum2(std::string_view question, double& first, double& second) {
  ask_two_numbers(question, first, second, pair_text(real_text(first), real_text(second)),
                  real_pair_message, real_of);
}

void askinum(std::string_view question, int& value) {
  ask_one_number(question, integer_text(value), [&](const std::string& answer) {
    int status = 0;
    const int converted = r02c2i1(answer, status);
    if (status < 0) return false;
    value = converted;
    return true;
  });
}

void askdnum(std::string_view question, double& value) {
  ask_one_number(question, real_text(value), [&](const std::string& answer) {
    int status = 0;
    const double converted = r02c2r1(answer, status);
    if (status < 0) return false;
    value = converted;
    return true;
  });
}

}  // namespace pelmo
