// The question layout, the answer cleaning and the parsers of fastshape's dialogue.
#include "util_dialogue.hpp"

#include "sys/failure.hpp"     // for Failure
#include "sys/format.hpp"      // for format_text, read_list_directed
#include "sys/line_input.hpp"  // for end_of_input_text
#include "sys/units.hpp"       // for read_line, write_line
#include "util_case.hpp"       // for to_lower
#include "util_die.hpp"        // for trim_trailing, trim_leading
#include "util_getunit.hpp"    // for file_status

namespace pelmo::fastshape {
namespace {

// Turns questions into wrapped prompts and typed lines into values. The ask functions build the
// question text, print_prompt lays it out and writes it, and read_answer fetches one line and
// cleans it; the text they return still has to go through a parser. The parsers report acceptance
// as a bool and print nothing, so repeating a question is up to the caller. No state is kept
// between calls.
constexpr std::size_t prompt_width = 70;

// The default is trimmed for display only; read_answer gets it as passed, so an empty answer
// returns it with any trailing blanks it had.
std::string ask_with_default(std::string_view question, std::string_view default_text,
                             std::size_t length) {
  std::string text(trim_trailing(question));
  text += " (default: ";
  text += trim_trailing(default_text);
  text += ")";
  print_prompt(text);
  return read_answer(length, default_text);
}

template <class T>
bool accept_word(std::string_view answer, T& field,
                 std::initializer_list<std::pair<std::string_view, T>> words) {
  // Whole words are compared, so an abbreviation counts only when listed, and a leading blank
  // makes the answer fail; clean_answer has removed those from dialogue input.
  const std::string word(trim_trailing(to_lower(answer)));
  for (const auto& [accepted, value] : words) {
    if (word == accepted) {
      field = value;
      return true;
    }
  }
  return false;
}

template <class T>
bool within(T value, std::optional<T> lower, std::optional<T> upper) {
  // A missing bound sets no limit and both bounds are inclusive: with lower 1 and upper 10, 10
  // passes and 11 fails.
  return !(lower && value < *lower) && !(upper && value > *upper);
}

}  // namespace

std::string prompt_text(std::string_view text) {
  const std::size_t end = trim_trailing(text).size();
  std::string out;
  // c: index of the first character not yet printed; i: the 1-based column that ends the
  // window. After a break the window runs from the next character to c + 1 + 70, one column
  // wider than the first.
  std::size_t c = 0;
  std::size_t i = prompt_width;
  while (end > i) {
    // The last blank among characters c+1 .. i (1-based), that is indices c .. i-1.
    std::size_t blank = std::string_view::npos;
    for (std::size_t k = i; k > c; --k) {
      if (text[k - 1] == ' ') {
        blank = k - 1;
        break;
      }
    }
    if (blank == std::string_view::npos) {
      // A word longer than the window is not split: the window grows by one column until it takes
      // in a blank or reaches the end of the text.
      ++i;
      continue;
    }
    out.append(text.substr(c, blank - c + 1));
    out += '\n';
    c = blank + 1;
    i = c + 1 + prompt_width;
  }
  const std::string_view rest = trim_trailing(text.substr(std::min(c, text.size()), end - c));
  out.append(rest);
  out += ' ';
  // One blank, the dots and one blank fill up to column 71: a rest of 20 characters gets 49 dots,
  // which end in column 70. From 69 characters on there are no dots and the colon comes right
  // after the blank.
  if (rest.size() < prompt_width - 1) {
    out.append(prompt_width - rest.size() - 1, '.');
    out += ' ';
  }
  out += ": ";
  return out;
}

void print_prompt(std::string_view text) {
  const std::string out = prompt_text(text);
  std::size_t start = 0;
  for (std::size_t nl = out.find('\n'); nl != std::string::npos; nl = out.find('\n', start)) {
    write_line(console_output_unit, std::string_view(out).substr(start, nl - start));
    start = nl + 1;
  }
  write_line(console_output_unit, std::string_view(out).substr(start), false);
  // The last line carries no '\n', so it is flushed to be visible before read_answer waits for
  // input.
  flush_unit(console_output_unit);
}

std::string clean_answer(std::string_view line, std::size_t length,
                         std::optional<std::string_view> default_text) {
  // The cut comes first, so leading blanks and comments use up part of the length.
  std::string answer(line.substr(0, length));
  for (char& ch : answer) {
    if (ch == '\t') ch = ' ';
  }
  // Tabs must already be blanks here, since trim_leading removes blanks alone. A tab followed by "
  // 12 # radius" becomes "12 # radius" and then "12 ".
  answer = std::string(trim_leading(answer));
  if (const auto hash = answer.find('#'); hash != std::string::npos) answer.resize(hash);
  if (const auto bang = answer.find('!'); bang != std::string::npos) answer.resize(bang);
  // A line holding only a comment counts as empty too. The default is put in after the cleaning,
  // so it is neither cut to the length nor searched for '#' and '!'.
  if (trim_trailing(answer).empty() && default_text) answer = std::string(*default_text);
  return answer;
}

std::string read_answer(std::size_t length, std::optional<std::string_view> default_text) {
  std::string line;
  // This dialogue has no way out of a question but an answer: the end of standard input is an
  // input error, reported by the input layer's message with a non-zero status.
  if (read_line(console_input_unit, line) != 0) throw Failure(std::string(end_of_input_text));
  return clean_answer(line, length, default_text);
}

std::string ask_plain(std::string_view question, std::size_t length) {
  print_prompt(question);
  return read_answer(length, std::nullopt);
}

std::string ask_text(std::string_view question, std::string_view default_text,
                     std::size_t length) {
  return ask_with_default(question, default_text, length);
}

std::string ask_choice(std::string_view question, std::string_view choices,
                       std::string_view default_text, std::size_t length) {
  std::string text(trim_trailing(question));
  text += " Select one of: ";
  text += trim_trailing(choices);
  return ask_with_default(text, default_text, length);
}

std::string ask_integer(std::string_view question, int default_value, std::size_t length) {
  return ask_with_default(question, std::to_string(default_value), length);
}

std::string real_text3(double value, int width) {
  const std::string format = "(G" + std::to_string(width) + ".3)";
  // G editing can leave blanks on both sides of the number, so both are trimmed: 1.23456 with
  // width 10 becomes "1.23".
  return std::string(trim_trailing(trim_leading(format_text(format, {value}))));
}

std::string ask_real(std::string_view question, double default_value, std::size_t length) {
  // An empty answer returns the rounded text shown in the prompt, not default_value itself.
  return ask_with_default(question, real_text3(default_value, 10), length);
}

bool parse_unit(std::string_view answer, angular_unit& field) {
  return accept_word<angular_unit>(answer, field,
                                   {{"a", unit_angstrom},
                                    {"angstrom", unit_angstrom},
                                    {"n", unit_nanometer},
                                    {"nanometer", unit_nanometer},
                                    {"u", unit_undefined},
                                    {"unspecified", unit_undefined}});
}

bool parse_mode(std::string_view answer, configuration_mode& field) {
  return accept_word<configuration_mode>(answer, field,
                                         {{"f", mode_fast},
                                          {"fast", mode_fast},
                                          {"i", mode_interactive},
                                          {"interactive", mode_interactive},
                                          {"s", mode_slow},
                                          {"slow", mode_slow}});
}

bool parse_anisometry(std::string_view answer, anisometry& field) {
  return accept_word<anisometry>(answer, field,
                                 {{"o", anisometry_oblate},
                                  {"oblate", anisometry_oblate},
                                  {"p", anisometry_prolate},
                                  {"prolate", anisometry_prolate},
                                  {"u", anisometry_unknown},
                                  {"unknown", anisometry_unknown}});
}

bool parse_weighting(std::string_view answer, weighting_function& field) {
  return accept_word<weighting_function>(answer, field,
                                         {{"l", weighting_log},
                                          {"log", weighting_log},
                                          {"p", weighting_porod},
                                          {"porod", weighting_porod},
                                          {"e", weighting_emphasised_porod},
                                          {"emphasised porod", weighting_emphasised_porod},
                                          {"n", weighting_none},
                                          {"none", weighting_none}});
}

bool parse_yes_no(std::string_view answer, bool& field) {
  // "ye" needs its own entry because accept_word knows no prefixes; "tr" is refused.
  return accept_word<bool>(answer, field,
                           {{"f", false},
                            {"false", false},
                            {"n", false},
                            {"no", false},
                            {"t", true},
                            {"true", true},
                            {"y", true},
                            {"ye", true},
                            {"yes", true}});
}

bool parse_symmetry(std::string_view answer, symmetry& field) {
  // The accepted words come from symmetry_from_word instead of a list here; an empty result leaves
  // the field as it was.
  const auto group = symmetry_from_word(trim_trailing(to_lower(answer)));
  if (!group) return false;
  field = *group;
  return true;
}

bool parse_integer(std::string_view answer, int& field, std::optional<int> lower,
                   std::optional<int> upper) {
  // Starting from field keeps the present value if the reader succeeds without assigning one.
  int value = field;
  if (trim_trailing(answer).empty() || read_list_directed(answer, {&value}) != 0) return false;
  // Stored before the bounds are tested: "12" with upper 10 leaves 12 in field and returns false,
  // so a caller must not take a refused field for the old value.
  field = value;
  return within(value, lower, upper);
}

bool parse_real(std::string_view answer, double& field, std::optional<double> lower,
                std::optional<double> upper) {
  double value = field;
  // A blank or unreadable answer returns before the store, so on refusal only a number outside the
  // bounds changes the field.
  if (trim_trailing(answer).empty() || read_list_directed(answer, {&value}) != 0) return false;
  field = value;
  return within(value, lower, upper);
}

bool parse_file(std::string_view answer, std::string& field, std::size_t length) {
  const auto status = file_status(answer);
  if (!status.readable || status.directory) return false;
  // The stored name has exactly length characters, so its trailing blanks must be trimmed before
  // it is used as a path.
  field = padded(answer, length);
  return true;
}

}  // namespace pelmo::fastshape
