// The two command wrappers around the platform's process start, their limits and messages,
// the argument words of s_runqq and the quoting helpers (for sh, for cmd and for the Windows
// run time's split of a command line into argument words).
#include "sys/shell.hpp"

#include <array>
#include <cassert>
#include <cstdlib>
#include <filesystem>

#include "sys/failure.hpp"          // for fail
#include "sys/fixed_text.hpp"       // for significant_part
#include "sys/messages.hpp"         // for i05mes, status_code_text
#include "sys/units.hpp"            // for flush_unit
#include "sys/window_services.hpp"  // for suite_directory
#include "sys/word_parser.hpp"      // for r02tnw3

namespace pelmo {

namespace {

// Reports a failed run: why the process could not start, or the exit status it ended with.
void report_failure(std::string_view routine, int status, const std::string& error_text) {
  if (!error_text.empty()) {
    i05mes(std::string(routine) + error_text);
  } else {
    i05mes(std::string(routine) + status_code_text(status));
  }
}

}  // namespace

int s_system(std::string_view command_line) {
  const std::string_view line = significant_part(command_line);
  if (line.size() > longest_command_line) {
    i05mes("S_SYSTEM -E- Command line is longer than 1024 characters!");
    return command_refused;
  }
  flush_unit(console_output_unit);  // the command writes to the same console
  std::string error_text;
  const int status = detail::run_command_interpreter(std::string(line), error_text);
  if (status != 0) report_failure("S_SYSTEM -E- ", status, error_text);
  return status;
}

int run_program_vector(const std::vector<std::string>& argv, std::string& error_text) {
  flush_unit(console_output_unit);
  error_text.clear();
  return detail::run_program_directly(argv, error_text);
}

int run_program_vector_input(const std::vector<std::string>& argv, const std::string& input_file,
                             std::string& error_text) {
  flush_unit(console_output_unit);
  error_text.clear();
  return detail::run_program_with_input(argv, input_file, error_text);
}

int run_program_vector_in(const std::vector<std::string>& argv, const std::string& folder,
                          std::string& error_text) {
  flush_unit(console_output_unit);
  error_text.clear();
  return detail::run_program_in_folder(argv, folder, error_text);
}

int run_program_into_pipes(const std::vector<std::string>& argv, const std::string& folder,
                           const std::vector<std::string>& pipe_names,
                           std::vector<std::string>& pipe_bytes, std::string& error_text) {
  flush_unit(console_output_unit);
  error_text.clear();
  pipe_bytes.assign(pipe_names.size(), std::string());
  return detail::run_program_reading_pipes(argv, folder, pipe_names, pipe_bytes, error_text);
}

namespace {

// True when the words of an argument vector, each with its separator, pass the longest
// command line the suite starts.
bool exceeds_command_line(const std::vector<std::string>& argv) {
  std::size_t length = 0;
  for (const std::string& word : argv) length += word.size() + 1;
  return length > longest_command_line;
}

// s_runqq in the caller's working directory (empty folder) or in the folder named.
int run_argument_text(std::string_view folder, std::string_view program,
                      std::string_view arguments) {
  const std::string_view program_text = trimmed_text(program);
  const std::string_view argument_text = significant_part(arguments);
  if (program_text.size() + argument_text.size() >= longest_command_line) {
    i05mes("S_RUNQQ --E- Command line is longer than 1024 characters!");
    return command_refused;
  }
  std::vector<std::string> argv{std::string(program_text)};
  for (std::string& word : argument_words(argument_text)) argv.push_back(std::move(word));
  flush_unit(console_output_unit);
  std::string error_text;
  const int status = folder.empty()
                         ? detail::run_program_directly(argv, error_text)
                         : detail::run_program_in_folder(argv, std::string(folder), error_text);
  if (status != 0) report_failure("S_RUNQQ --E- ", status, error_text);
  return status;
}

}  // namespace

int s_runqq(std::string_view program, std::string_view arguments) {
  return run_argument_text({}, program, arguments);
}

int s_runqq_in_folder(std::string_view folder, std::string_view program,
                      std::string_view arguments) {
  assert(!folder.empty());
  return run_argument_text(folder, program, arguments);
}

int s_runqq_input(const std::vector<std::string>& argv, std::string_view input_file) {
  assert(!argv.empty());
  if (exceeds_command_line(argv)) {
    i05mes("S_RUNQQ --E- Command line is longer than 1024 characters!");
    return command_refused;
  }
  flush_unit(console_output_unit);
  std::string error_text;
  const int status = detail::run_program_with_input(argv, std::string(input_file), error_text);
  if (status != 0) report_failure("S_RUNQQ --E- ", status, error_text);
  return status;
}

std::string own_executable(const std::string& fallback) {
  const std::string file = detail::running_program_file();
  return file.empty() ? fallback : file;
}

namespace {

// The suite directory that PELMO names, ending with a separator; empty when it is unset or
// blank (the running program's folder then stands for it).
std::string named_suite_directory() {
  const char* pelmo = std::getenv("PELMO");
  if (pelmo == nullptr || trimmed_text(pelmo).empty()) return {};
  return suite_directory();
}

}  // namespace

std::string find_suite_program(const std::string& word, const std::string& command_name) {
  const std::string suite = named_suite_directory();
  if (!suite.empty() && detail::is_program_file(suite + word)) return suite + word;
  const std::filesystem::path own = own_executable(command_name);
  const std::filesystem::path beside = own.parent_path() / word;
  if (own.has_parent_path() && detail::is_program_file(beside.string())) return beside.string();
  const char* path = std::getenv("PATH");
  std::string_view directories = path == nullptr ? "" : path;
  while (!directories.empty()) {
    const std::size_t end = directories.find(detail::path_list_separator());
    const std::string_view directory = directories.substr(0, end);
    directories.remove_prefix(end == std::string_view::npos ? directories.size() : end + 1);
    if (directory.empty()) continue;
    const std::string candidate = (std::filesystem::path(directory) / word).string();
    if (detail::is_program_file(candidate)) return candidate;
  }
  return {};
}

std::string suite_program_places(const std::string& command_name) {
  const std::string suite = named_suite_directory();
  const std::filesystem::path own = own_executable(command_name);
  std::string places = suite.empty() ? std::string() : "in " + suite + ", ";
  return places + "beside " + own.filename().string() + " (in " + own.parent_path().string() +
         ") nor in PATH";
}

int start_suite_program(std::vector<std::string> argv, const std::string& command_name,
                        const std::string& input_file, std::string& error_text,
                        std::string* output) {
  assert(!argv.empty());
  error_text.clear();
  const std::string word = argv[0];
  const std::string refusal = "Cannot start " + word + ": ";
  argv[0] = find_suite_program(word, command_name);
  if (argv[0].empty()) {
    error_text = refusal + "found neither " + suite_program_places(command_name);
    return -1;
  }
  if (exceeds_command_line(argv)) {
    error_text = refusal + "the command line is longer than 1024 characters";
    return -1;
  }
  int status = 0;
  if (output != nullptr) {
    flush_unit(console_output_unit);
    status = detail::run_program_with_output(argv, input_file, *output, error_text);
  } else {
    status = input_file.empty() ? run_program_vector(argv, error_text)
                                : run_program_vector_input(argv, input_file, error_text);
  }
  if (error_text.empty()) return status;
  // The platform's reason names the file; the message names the word, then the reason.
  const std::string platform_start = "Cannot start " + argv[0] + ": ";
  if (error_text.rfind(platform_start, 0) == 0) error_text.erase(0, platform_start.size());
  error_text = refusal + error_text;
  return -1;
}

int run_suite_program(std::vector<std::string> argv, const std::string& command_name,
                      const std::string& input_file) {
  std::string error_text;
  const int status = start_suite_program(std::move(argv), command_name, input_file, error_text);
  // The reason begins with the caption's own words, "Cannot start ".
  if (!error_text.empty()) fail(" --E- ", error_text);
  return status;
}

std::vector<std::string> argument_words(std::string_view arguments) {
  // The suite's word rules: blanks separate words and apostrophes or double quotes keep a
  // quoted part together as a word of its own.
  std::vector<std::string> words;
  std::array<int, 9> save{1};
  std::string word(arguments.size() + 1, ' '), stack(max_open_boundaries, ' ');
  while (true) {
    int length = 0, status = 0;
    r02tnw3(arguments, -1, " ", "''\"\"", "", word, length, save, stack, status);
    if (status < 0) return words;
    std::string text(word.substr(0, static_cast<std::size_t>(length)));
    // One quote character is removed at each end, as the command-line words lose theirs.
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.erase(0, 1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.pop_back();
    words.push_back(text);
    if (status == 1) return words;
  }
}

std::string shell_quoted(std::string_view word) {
#ifdef _WIN32
  return detail::cmd_quoted(word);
#else
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted += "'";
  return quoted;
#endif
}

std::string detail::windows_argument_text(std::string_view word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(word);
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only in front of a quote.
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    text.push_back(c);
    backslashes = 0;
  }
  text.append(2 * backslashes, '\\');  // the closing quote follows them
  text.push_back('"');
  return text;
}

std::string detail::cmd_quoted(std::string_view word) {
  std::string text;
  for (char c : windows_argument_text(word)) {
    if (std::string_view("()%!^\"<>&|").find(c) != std::string_view::npos) text.push_back('^');
    text.push_back(c);
  }
  return text;
}

}  // namespace pelmo
