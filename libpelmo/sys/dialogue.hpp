// The questions of the console dialogue: a prompt line with the question, a row of dots and
// the default in angle brackets, and one line of standard input per answer. An empty answer
// keeps the default, a line with "!" in column 1 is a comment and is read past, and end of
// input ends the program with exit status 0 (InputEnded), so a dialogue replays from a file.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Prompt-line widths of the question routines.
inline constexpr std::size_t question_line_length = 75;  // askans and the routines on it
inline constexpr std::size_t file_question_length = 256;  // asknam
inline constexpr std::size_t question_min_width = 57;
inline constexpr std::size_t question_min_field = 16;

// Composes a prompt line into the fixed text `line`: the question, a blank, dots, a blank and
// "< default >" ending in the last column; at least min_width wide, the default field at
// least min_field wide.
void r02mplf(std::string_view question, std::string_view default_text, std::string& line,
             std::size_t min_width, std::size_t min_field);
// r02mplf with a default field only as wide as the default needs.
void r02mplfix(std::string_view question, std::string_view default_text, std::string& line,
               std::size_t min_width);
// Writes " ", the question text with dots and ": " so that the colon stands in screen column
// answer_column - 1, without ending the line.
void i05ask(std::string_view text, int answer_column);

// Free-text question: the answer (fixed text) holds the typed line or, on an empty line, the
// default. Returns the line-reader status (0); end of input throws InputEnded.
int askans(std::string_view question, std::string_view default_answer, std::string& answer);
// Yes/no question: answer becomes 'Y' or 'N'; other answers are asked again.
void askyon(std::string_view question, std::string_view default_answer, char& answer);
// File-name question: an answer without extension gets "." and the default extension; an
// empty answer gives a blank name (fixed text).
void asknam(std::string_view question, std::string_view default_extension, std::string& name);
// One integer; the value is the default in and the answer out.
void askinum(std::string_view question, int& value);
// One real; the value is the default in and the answer out (never rounded through its text).
void askdnum(std::string_view question, double& value);
// Two integers on one line; an answer with one number keeps the second value.
void askinum2(std::string_view question, int& first, int& second);
// Two reals on one line; an answer with one number keeps the second value.
void askdnum2(std::string_view question, double& first, double& second);

namespace detail {

// The question text cut at blanks into leading lines of at most 41 characters (written as
// lines of their own) and the rest that goes before the dots.
std::string write_long_question(std::string_view question);
// Writes " ", the significant part of a prompt line and ": " without ending the line.
void write_prompt(std::string_view line);
// Reads one answer line with a default (comment lines read past, end of input thrown).
int read_answer(std::string& answer);

}  // namespace detail

}  // namespace pelmo
