// Running other programs: a command line through the system's command interpreter (s_system),
// a program started directly with its argument words and no interpreter (s_runqq), and the
// quoting helper for every file name or typed word that has to go into a command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Longest command line (and, for s_runqq, program plus arguments) the wrappers accept.
inline constexpr std::size_t longest_command_line = 1024;
// Status of both wrappers for a command line that is too long (nothing is run).
inline constexpr int command_refused = -1;

// Runs a command line through sh and waits; 0 when it succeeded, -1 for a line longer than
// 1024 characters (nothing run), otherwise the command's own non-zero exit status (128 + the
// signal for a command killed by one) or the errno when the interpreter cannot be started.
int s_system(std::string_view command_line);

// Starts a program directly with the words of the argument text (blank-separated; a word in
// apostrophes or double quotes stays one word, its enclosing quotes removed) and waits;
// statuses as s_system, the limit applying to program and arguments together.
int s_runqq(std::string_view program, std::string_view arguments);
// As s_runqq, with the program started in the working folder named (the caller's own working
// directory stays as it is), for a program that reads and writes files of that folder.
int s_runqq_in_folder(std::string_view folder, std::string_view program,
                      std::string_view arguments);

// Starts a program with its argument vector (program first), no interpreter and no text to
// split, and waits; the exit status, or the errno when it cannot start (the reason then in
// error_text). Names with blanks, quotes or ";" arrive as they are.
int run_program_vector(const std::vector<std::string>& argv, std::string& error_text);

// As run_program_vector, with the program started in the working folder named.
int run_program_vector_in(const std::vector<std::string>& argv, const std::string& folder,
                          std::string& error_text);

// As run_program_vector_in, for a program that writes files of that folder under the names
// given: each name is a named pipe there while the program runs (made before the start; a name
// already taken is an error and nothing is started), and what the program writes into it is
// read as it comes, so that no byte waits on a disk or a file-size limit. pipe_bytes gets the
// bytes of each name, in order; the pipes are removed at the end. (Windows builds: the program
// writes the names as plain files, read and removed after its end.)
int run_program_into_pipes(const std::vector<std::string>& argv, const std::string& folder,
                           const std::vector<std::string>& pipe_names,
                           std::vector<std::string>& pipe_bytes, std::string& error_text);

// As run_program_vector, with standard input read from the named file (the reason in
// error_text also when that file cannot be opened; the program is then not started).
int run_program_vector_input(const std::vector<std::string>& argv, const std::string& input_file,
                             std::string& error_text);

// Starts a program with its argument vector (program first, searched in PATH) and standard
// input read from the named file, and waits; statuses as s_runqq (-1 for a vector longer than
// 1024 characters in all, nothing run), a failure reported as s_runqq reports it.
int s_runqq_input(const std::vector<std::string>& argv, std::string_view input_file);

// The file of the running program as the system tells it (links resolved), or `fallback`
// (normally the command name it was started under) when the system does not tell it.
std::string own_executable(const std::string& fallback);

// The file to start for a program of the suite that another one runs by its word, by the
// suite rule: the file of that name in the suite directory named by PELMO (when it is set and
// not blank), else beside the running program's own file (so that an installed suite finds its
// own programs whatever PATH holds), else the first file of that name that can be run in a PATH
// directory (an empty entry counts as none, never as the working directory); empty when none
// has one. `command_name` stands in for the own file when the system does not tell it.
std::string find_suite_program(const std::string& word, const std::string& command_name);

// The places find_suite_program looks in for a word, for the message about a program that is
// in none: "in <suite directory>, " (only when PELMO names one) "beside <own file> (in
// <folder>) nor in PATH".
std::string suite_program_places(const std::string& command_name);

// The start of the fatal message for a program of the suite that cannot be started; the
// program word, ": " and the reason follow.
inline constexpr const char* cannot_start_caption = " --E- Cannot start ";

// Runs a program of the suite: argv[0] is its word, the file is found by find_suite_program,
// standard input comes from input_file unless that is empty, and the caller waits for its end.
// Returns the program's exit status (128 + the signal for one killed by a signal). A program
// that is found nowhere, whose command would be longer than 1024 characters, or that cannot be
// started stops the run with cannot_start_caption, the word and the reason.
int run_suite_program(std::vector<std::string> argv, const std::string& command_name,
                      const std::string& input_file = {});

// As run_suite_program, for a caller that goes on when the program cannot start (a window
// desk): the stop's reason, "Cannot start <word>: <why>", is put in error_text instead, and -1
// is returned. With output given, what the program writes to its standard output is appended
// to it instead of going to the caller's.
int start_suite_program(std::vector<std::string> argv, const std::string& command_name,
                        const std::string& input_file, std::string& error_text,
                        std::string* output = nullptr);

// The argument words of an argument text as s_runqq passes them.
std::vector<std::string> argument_words(std::string_view arguments);

// One word quoted for the command interpreter so that it reads it back unchanged: for sh
// '...' with each apostrophe written as '\'' (Windows builds: cmd_quoted); use it for every
// file name or typed word put into a command line for s_system.
std::string shell_quoted(std::string_view word);

namespace detail {

// One argument word written for a Windows command line so that the C run time's split gives
// it back unchanged: as it is when it needs no quotes, else in double quotes with the
// backslashes before a quote (and at the end) doubled and each inner quote escaped.
std::string windows_argument_text(std::string_view word);
// One word for a command line that cmd runs: windows_argument_text with a caret before each
// character that cmd reads as syntax, so that cmd passes the word on unchanged.
std::string cmd_quoted(std::string_view word);

// Platform part: the running program's own file, empty when the system does not tell it.
std::string running_program_file();
// Platform part: true when the path is a regular file that this process may start.
bool is_program_file(const std::string& path);
// Platform part: the separator of the directories in PATH.
char path_list_separator();

// Platform part: runs a command line through the command interpreter and waits. Returns the
// exit status; when the interpreter cannot be started, returns the errno and sets error_text.
int run_command_interpreter(const std::string& command_line, std::string& error_text);
// Platform part: starts a program with its argument vector (program first) and waits; returns
// as run_command_interpreter.
int run_program_directly(const std::vector<std::string>& argv, std::string& error_text);
// Platform part: as run_program_directly, with standard input opened from input_file (its
// errno when it cannot be opened, the program then not started).
int run_program_with_input(const std::vector<std::string>& argv, const std::string& input_file,
                           std::string& error_text);
// Platform part: as run_program_directly, with what the program writes to its standard output
// appended to output and, unless input_file is empty, standard input read from that file.
int run_program_with_output(const std::vector<std::string>& argv, const std::string& input_file,
                            std::string& output, std::string& error_text);
// Platform part: as run_program_directly, started in the working folder named.
int run_program_in_folder(const std::vector<std::string>& argv, const std::string& folder,
                          std::string& error_text);
// Platform part: as run_program_in_folder, reading the named pipes of run_program_into_pipes.
int run_program_reading_pipes(const std::vector<std::string>& argv, const std::string& folder,
                              const std::vector<std::string>& pipe_names,
                              std::vector<std::string>& pipe_bytes, std::string& error_text);

}  // namespace detail

}  // namespace pelmo
