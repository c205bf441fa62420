// The package's questions on the library's prompt line (askprompt, i05askr): the yes/no, the
// integer and the fixed-default real question. End of input at a question ends the program
// with status 0 (InputEnded), as everywhere in the suite.
#pragma once

#include <string>
#include <string_view>

#include "sys/prompt_questions.hpp"  // for askprompt, i05askr, real_default_text

namespace pelmo::quarn {

// Asks question + " [ Y / N ]" until the answer (blanks removed, upper case) begins with Y or
// N; an empty answer takes the default's first letter. Returns 'Y' or 'N'.
char i05yesno(std::string_view question, std::string_view default_answer,
              std::string_view comment_chars, int answer_column);

// Asks for an integer with the value as default; an empty answer or one without a word keeps it;
// an answer that is not an integer is asked again.
void i05aski(std::string_view question, int& value, std::string_view comment_chars,
             int answer_column);

// As i05askr with 4 digits, but an empty answer takes the shown default (3 decimals).
void e4askr2(std::string_view question, double& value, std::string_view comment_chars,
             int answer_column);

}  // namespace pelmo::quarn
