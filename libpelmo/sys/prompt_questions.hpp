// Questions on one prompt line with the default in angle brackets before an answer column:
// the prompt itself, the real question of the optimisation package and of the programs it
// hosts, and the terminal reading they share. End of input at a question ends the program
// with status 0 (InputEnded), as everywhere in the suite.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Shows the question, dots and "< default >" ending 3 columns before the answer column, then
// ": ", without ending the line; it does not read.
void askprompt(std::string_view question, std::string_view default_text, int answer_column);

// Asks for a real showing the value with digits - 1 decimals (the machine's decimal digits - 1
// when digits is 0 or less or beyond them); an empty answer keeps the value at full precision.
void i05askr(std::string_view question, double& value, int digits,
             std::string_view comment_chars, int answer_column);

// The default text of i05askr for a value and digit count.
std::string real_default_text(double value, int digits);

namespace detail {

// Reads one answer line from the terminal, comment lines read past (with_default: the line
// keeps what it holds on an empty answer); its length; end of input throws InputEnded.
int read_terminal_answer(std::string& line, std::string_view comment_chars, bool with_default);
// The first word of an answer (separators blank, comma, semicolon); empty when none.
std::string first_answer_word(std::string_view answer);

}  // namespace detail

}  // namespace pelmo
