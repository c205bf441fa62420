// fastshape's own question-and-answer dialogue: questions wrapped at 70 columns with the last
// line padded by dots to a colon in column 72, answers with "#" and "!" comments cut off and
// tabs read as blanks, an empty answer taking the default, and one parser per value type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util_value_types.hpp"  // for the value types the parsers fill

namespace pelmo::fastshape {

// Answer lengths of the two dialogues (basic questions, expert questions).
inline constexpr std::size_t basic_answer_length = 255;
inline constexpr std::size_t expert_answer_length = 256;

// The prompt as print_prompt lays it out: full lines end in '\n', the last one in ": ".
std::string prompt_text(std::string_view text);
// Prints the question wrapped at 70 columns, its last line padded to the colon in column 72.
void print_prompt(std::string_view text);
// The answer from one line: cut to the length, tabs as blanks, leading blanks and comments
// removed, and the default put in when it is then blank.
std::string clean_answer(std::string_view line, std::size_t length,
                         std::optional<std::string_view> default_text);
// Reads one line of standard input as clean_answer makes it; the end of the input stops the
// run with an input error.
std::string read_answer(std::size_t length, std::optional<std::string_view> default_text);

// The question unchanged, without a default.
std::string ask_plain(std::string_view question, std::size_t length = expert_answer_length);
// question + " (default: " + default + ")".
std::string ask_text(std::string_view question, std::string_view default_text,
                     std::size_t length = expert_answer_length);
// question + " Select one of: " + choices + " (default: " + default + ")".
std::string ask_choice(std::string_view question, std::string_view choices,
                       std::string_view default_text, std::size_t length = expert_answer_length);
// The default written with as few digits as it needs, then as ask_text.
std::string ask_integer(std::string_view question, int default_value,
                        std::size_t length = expert_answer_length);
// The default written with three significant digits (G10.3, leading blanks removed), then as
// ask_text.
std::string ask_real(std::string_view question, double default_value,
                     std::size_t length = expert_answer_length);
// A real with three significant digits, as G<width>.3 writes it, without its blanks.
std::string real_text3(double value, int width);

// Parsers: true when the answer was accepted (the choice parsers lower-case it first and leave
// the field unchanged when they refuse it).
bool parse_unit(std::string_view answer, angular_unit& field);
bool parse_mode(std::string_view answer, configuration_mode& field);
bool parse_anisometry(std::string_view answer, anisometry& field);
bool parse_weighting(std::string_view answer, weighting_function& field);
bool parse_yes_no(std::string_view answer, bool& field);
bool parse_symmetry(std::string_view answer, symmetry& field);
// An integer from the first word of the answer; stored even when a bound refuses it.
bool parse_integer(std::string_view answer, int& field, std::optional<int> lower = {},
                   std::optional<int> upper = {});
// A real from the first word (point optional, exponent allowed); stored even when refused.
bool parse_real(std::string_view answer, double& field, std::optional<double> lower = {},
                std::optional<double> upper = {});
// Accepted when the answer names a readable file that is not a directory; the field then holds
// the answer cut or blank-padded to the length.
bool parse_file(std::string_view answer, std::string& field,
                std::size_t length = basic_answer_length);

}  // namespace pelmo::fastshape
