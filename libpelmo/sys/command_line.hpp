// The command line as the suite sees it: the program's arguments joined into one line (an
// argument holding a blank or, on Linux, a comma enclosed in double quotes) and read back as
// words; keys such as /o or -f with their values and the positional words; the integer after
// a keyword in a text line; the parameter line of fixed layout.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Longest joined command line and longest single argument.
inline constexpr std::size_t longest_joined_line = 1024;

// How arguments are quoted when joined: Linux quotes blanks and commas, Windows blanks only.
enum class ArgumentQuoting { linux_build, windows_build };

// Gives the library main's whole argv: argv[0] is kept apart as the program name for
// s_getarg0(0), the rest are the arguments. Must come before the first command-line routine.
// Without it the Linux builds read the process's own arguments.
void set_command_arguments(int argc, const char* const* argv);

// Joins arguments into the suite's command line: each trimmed and cut to 1024 characters, one
// blank between them, quoted when it holds a quoting character; the line is cut to 1024.
std::string join_command_arguments(std::span<const std::string> arguments,
                                   ArgumentQuoting quoting);
// The n-th word (from 1) of a joined line without its enclosing quotes; blank when absent.
std::string command_line_word(std::string_view line, int n);
// The number of words of a joined line.
int command_line_word_count(std::string_view line);

// The joined command line, blank-padded or cut to result_length.
std::string s_getcl(std::size_t result_length = longest_joined_line);
// Joins the program's arguments with single blanks into the line (an argument holding a
// blank or a comma in double quotes), cut or blank-padded to the line's length; returns the
// length of the joined text, 0 without arguments.
int s_cmdjoin(std::string& line);
// The number of words of the command line (0 without arguments).
int s_iargc();
// The n-th word of the command line, cut or blank-padded to result_length.
std::string s_getarg(int n, std::size_t result_length = 256);
// The number of raw arguments, the program name excluded.
int s_iargc0();
// The n-th raw argument (0: the program) without enclosing double quotes and the blanks
// around; status 0, 1 for an argument that is then empty, -1 for n out of range, -2 for a
// text of length 0.
void s_getarg0(std::string& text, int n, int& status);
// The n-th raw argument as the run time gives it, cut or blank-padded to result_length.
std::string getargstr(int n, std::size_t result_length = 256);

// The start of the stop for an argument too long for the words a program takes from its
// command line; the limit, " characters): " and the argument follow.
inline constexpr const char* argument_too_long_caption = " Error -- Name too long (more than ";
// Stops the run (a Failure) when an argument of the program, without its trailing blanks, is
// longer than `limit` characters: the words the program takes would cut it, and the cut name
// would be refused for a reason that is not the real one.
void refuse_arguments_longer_than(std::size_t limit);
// The start of the stop for an argument that holds a line end; the argument (printable, in
// double quotes) and argument_line_end_tail follow.
inline constexpr const char* argument_line_end_caption = " Error -- The argument ";
inline constexpr const char* argument_line_end_tail =
    " holds a line end: the words of the command line are cut there, so the name would be "
    "taken as two words";
// Stops the run (a Failure) when an argument of the program holds a line end (LF or CR).
void refuse_arguments_with_line_ends();

// True when the first non-blank character of the word is one of the key characters.
bool r02iskey(std::string_view word, std::string_view key_characters);
// Sorts the words of a line into keys (a key character first and no file of that name; on
// the UNIX file system a word holding a second "/" is a path, never a key), the value after
// each key and positional words, into the caller's fixed-text elements. Words beyond an
// array's size are dropped. A blank line changes nothing; otherwise the counts are set and
// status is the parser's (-1 at the normal end).
void r02twkv1(std::string_view line, std::string_view delimiters, std::string_view boundaries,
              std::string_view linkers, std::string_view key_characters,
              std::span<std::string> keys, std::span<std::string> values, int& key_count,
              std::span<std::string> words, int& word_count, int& status);
// r02twkv1 under the Linux file system's path rule, whatever the block's file-system word
// (which is restored): a word holding a second "/" is a path, never a key.
void r02twkv1_unix(std::string_view line, std::string_view delimiters,
                   std::string_view boundaries, std::string_view linkers,
                   std::string_view key_characters, std::span<std::string> keys,
                   std::span<std::string> values, int& key_count, std::span<std::string> words,
                   int& word_count, int& status);

// Statuses of r02kwnum.
inline constexpr int kwnum_found = 0;
inline constexpr int kwnum_absent = -1;
inline constexpr int kwnum_too_short = -2;
inline constexpr int kwnum_comment_line = -3;
inline constexpr int kwnum_no_value = -4;
inline constexpr int kwnum_not_integer = -5;

// The integer in the word after the keyword (any case) in a line; a comment character cuts
// the line. Returns 0 on failure; statuses as above.
int r02kwnum(std::string_view line, std::string_view keyword, std::string_view delimiters,
             std::string_view comment_set, int& status);

// Reads a parameter line split at blanks and "=": word 1 a real, words 2, 3 and 5 integers,
// words 7, 9 and 11 reals; status 0, or -1 with its message (earlier outputs keep their new
// values).
void get_param(std::string_view line, double& time, int& first, int& last, int& beam,
               double& distance, double& wavelength, double& width, int& status);

}  // namespace pelmo
