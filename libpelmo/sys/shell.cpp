// The two command wrappers around the platform's process start, their limits and messages,
// the argument words of s_runqq and the shell quoting helper.
#include "sys/shell.hpp"

#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/messages.hpp"    // for i05mes, status_code_text
#include "sys/units.hpp"       // for flush_unit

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

int s_runqq(std::string_view program, std::string_view arguments) {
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
  const int status = detail::run_program_directly(argv, error_text);
  if (status != 0) report_failure("S_RUNQQ --E- ", status, error_text);
  return status;
}

std::vector<std::string> argument_words(std::string_view arguments) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = arguments.size();
  while (true) {
    while (i < n && is_blank_char(arguments[i])) ++i;
    if (i == n) return words;
    std::string word;
    // A word runs to the next blank outside quotes; quoted parts keep their blanks.
    while (i < n && !is_blank_char(arguments[i])) {
      const char c = arguments[i];
      if (c == '"' || c == '\'') {
        const std::size_t close = arguments.find(c, i + 1);
        const std::size_t end = close == std::string_view::npos ? n : close + 1;
        word.append(arguments.substr(i, end - i));
        i = end;
      } else {
        word.push_back(c);
        ++i;
      }
    }
    // One quote character is removed at each end, as the command-line words lose theirs.
    if (!word.empty() && (word.front() == '"' || word.front() == '\'')) word.erase(0, 1);
    if (!word.empty() && (word.back() == '"' || word.back() == '\'')) word.pop_back();
    words.push_back(word);
  }
}

std::string shell_quoted(std::string_view word) {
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
}

}  // namespace pelmo
