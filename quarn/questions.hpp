// The package's questions: one prompt line with the default in angle brackets before the answer
// column, and the yes/no, integer and real questions built on it. End of input at a question
// ends the program with status 0 (InputEnded), as everywhere in the suite.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::quarn {

// Shows the question, dots and "< default >" ending 3 columns before the answer column, then
// ": ", without ending the line; it does not read.
void askprompt(std::string_view question, std::string_view default_text, int answer_column);

// Asks question + " [ Y / N ]" until the answer (blanks removed, upper case) begins with Y or
// N; an empty answer takes the default's first letter. Returns 'Y' or 'N'.
char i05yesno(std::string_view question, std::string_view default_answer,
              std::string_view comment_chars, int answer_column);

// Asks for an integer with the value as default; an empty answer or one without a word keeps it;
// an answer that is not an integer is asked again.
void i05aski(std::string_view question, int& value, std::string_view comment_chars,
             int answer_column);

// Asks for a real showing the value with digits - 1 decimals (the machine's decimal digits - 1
// when digits is 0 or less or beyond them); an empty answer keeps the value at full precision.
void i05askr(std::string_view question, double& value, int digits,
             std::string_view comment_chars, int answer_column);

// As i05askr with 4 digits, but an empty answer takes the shown default (3 decimals).
void e4askr2(std::string_view question, double& value, std::string_view comment_chars,
             int answer_column);

// The default text of i05askr for a value and digit count.
std::string real_default_text(double value, int digits);

}  // namespace pelmo::quarn
