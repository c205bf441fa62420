// The monitor's reading cycle, its command stack discipline, the recognition of command words
// and the reporting of failed commands.
#include "quarn/monitor.hpp"

#include <array>
#include <optional>
#include <vector>

#include "num/machine_constants.hpp"   // for x02rmdc
#include "quarn/command_input.hpp"     // for i5rol2, r02cso
#include "quarn/file_access.hpp"      // for open_command_file
#include "quarn/monitor_commands.hpp"  // for the commands
#include "sys/failure.hpp"             // for fail
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/format.hpp"              // for write_formatted
#include "sys/keyword_match.hpp"       // for r02kwmatch
#include "sys/line_input.hpp"          // for note_refused_answer
#include "sys/messages.hpp"            // for z01err1
#include "sys/strings.hpp"             // for r02cts2
#include "sys/units.hpp"               // for write_line
#include "sys/word_parser.hpp"         // for r02cls

namespace pelmo::quarn {

namespace {

using detail::Command;
using detail::Outcome;

constexpr std::string_view prompt_text = "QUARN";
constexpr std::string_view read_error_message = "Command read error";
constexpr std::string_view stack_error = " COMMAND STACK ERROR";
constexpr std::string_view close_command_file = "CLOSE COMMAND READ";
constexpr std::string_view data_incomplete_message =
    "DATA SET IS INCOMPLETE FOR THE COMPUTATION TO PERFORM";
constexpr std::string_view level_separators = " ,;";
constexpr std::string_view level_comment = "!!";

// A command of the table: the least letters to type and what runs it.
struct TableEntry {
  std::string_view key;
  Outcome (*run)(Command&);
};

// LOAD of maxITR or maxNFE in its short form: every level moves one down under "LOAD".
Outcome short_load(Command& c) {
  for (int k = level_count - 1; k > 0; --k) c.words[k] = c.words[k - 1];
  c.words[0] = padded_text("LOAD", level_length);
  std::string line;
  int last = level_count;
  while (last > 1 && trimmed_text(c.words[last - 1]).empty()) --last;
  for (int k = 0; k < last; ++k) {
    if (k > 0) line += ',';
    line += trimmed_text(c.words[k]);
  }
  c.line = padded_text(line, command_length);
  return detail::load_command(c);
}

// The command table in the order of recognition.
constexpr std::array<TableEntry, 26> command_table = {{
    {"H", detail::help_command},
    {"MO", detail::mode_command},
    {"OP", detail::open_close_command},
    {"CL", detail::open_close_command},
    {"PR", detail::problem_command},
    {"MET", detail::method_command},
    {"LO", detail::load_command},
    {"REP", detail::report_command},
    {"SA", detail::save_command},
    {"REC", detail::recover_command},
    {"T-M", detail::terminal_stop_command},
    {"@", detail::system_command},
    {"TI", detail::time_command},
    {"DA", detail::time_command},
    {"MES", detail::message_command},
    {"SET", detail::set_command},
    {"STE", detail::step_command},
    {"EV", detail::evaluate_command},
    {"SEC", detail::section_command},
    {"RES", detail::reset_command},
    {"RU", detail::run_command},
    {"CO", detail::continue_command},
    {"CH", detail::check_command},
    {"EX", detail::exit_command},
    {"MAXI", short_load},
    {"MAXN", short_load},
}};

// Runs one line: split, recognise, execute.
Outcome execute(Command& c) {
  c.words = split_levels(c.line);
  const std::string_view word = trimmed_text(c.words[0]);
  if (word.empty()) return Outcome::finished;
  for (const TableEntry& entry : command_table) {
    const bool matches = entry.key == "@" ? word.front() == '@'
                                          : r02cts2(word, entry.key, case_upper);
    if (matches) return entry.run(c);
  }
  return Outcome::illegal;
}

// The failure message of an outcome, with the line quoted without its trailing blanks.
std::string failure_message(Outcome outcome, std::string_view line) {
  std::string quoted = "\"";
  quoted += significant_part(line);
  quoted += '"';
  switch (outcome) {
    case Outcome::illegal:
      return "ILLEGAL COMMAND: " + quoted;
    case Outcome::incomplete:
      return "INCOMPLETE COMMAND: " + quoted;
    case Outcome::data_incomplete:
      return std::string(data_incomplete_message);
    default:
      return "COMMAND " + quoted + " WAS FAILED TO EXECUTE";
  }
}

bool is_failure(Outcome outcome) {
  return outcome == Outcome::illegal || outcome == Outcome::incomplete ||
         outcome == Outcome::data_incomplete || outcome == Outcome::failed;
}

// The monitor's command stack and its lines.
class CommandStack {
 public:
  CommandStack() : entries_(monitor_stack_capacity, std::string(command_length, ' ')) {}
  // One stack operation; returns its status.
  int act(std::string_view action, std::string& line) {
    int status = 0;
    r02cso(line, action, entries_, monitor_stack_capacity, count_, status);
    return status;
  }
  int count() const { return count_; }
  // The line below the top entry; blank when the top is the only one.
  std::string below_top() const {
    return count_ >= 2 ? entries_[static_cast<std::size_t>(count_ - 2)] : std::string();
  }

 private:
  std::vector<std::string> entries_;
  int count_ = 0;
};

// The command file a command-file switch names (the name as given), or blank.
std::string command_file_switch(const DataSet& data) {
  static const std::array<std::string, 2> options = {"C", "U"};
  for (const std::string& key : data.settings.switches) {
    const std::string_view text = trimmed_text(key).substr(1);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string option(1, text.empty() ? ' ' : text.front());
    int result = 0, length = 0;
    r02kwmatch(option, options, 2, result, length);
    const std::string_view name = trimmed_text(text.substr(equals + 1));
    if (result == kwmatch_unique && option == "C" && !name.empty()) return std::string(name);
  }
  return {};
}

void list_command_line(const DataSet& data) {
  int k = 0;
  for (const std::string& key : data.settings.switches)
    write_formatted(console_output_unit, "(' Key #',I2,': [',A,']')", {++k, trimmed_text(key)});
  k = 0;
  for (const std::string& argument : data.settings.arguments)
    write_formatted(console_output_unit, "(' Arg #',I2,': [',A,']')", {++k, trimmed_text(argument)});
}

// The monitor's state between lines.
class Monitor {
 public:
  Monitor(DataSet& data, UserProblem& problem)
      : data_(data), problem_(problem), session_(data, problem) {
    session_.precision = x02rmdc(precision_code);
  }

  int run() {
    const std::string switch_file = command_file_switch(data_);
    if (switch_file.empty()) {
      std::string blank(command_length, ' ');
      stack_.act("CLEAR", blank);
    } else if (open_command_file(data_, switch_file) != access_done) {
      // The command file the command line names is the run: when it cannot be opened there
      // is nothing to run, and the run has failed.
      e04mes(data_, failure_message(Outcome::failed, "OPEN COMMAND READ " + switch_file));
      return monitor_failure;
    }
    run_file_ = switch_file;
    for (;;) {
      std::string line(command_length, ' ');
      {
        int status = 0;
        i5rol2(line, prompt_text, data_.crUnit, data_.dwUnit, data_.MODEE4, status);
        if (status == command_input_ended) {
          line = padded_text("EXIT", command_length);
        } else if (status != command_read) {
          if (data_.MODEE4 != interactive_mode) {
            e04mes(data_, read_error_message);
            return monitor_failure;
          }
          if (data_.commands_from_terminal()) continue;
          line = padded_text(close_command_file, command_length);
        }
      }
      if (trimmed_text(line).empty()) continue;
      session_.markers.fill(0);
      if (const auto end = run_line(line)) return *end;
    }
  }

 private:
  // Stacks a read line and runs it with what it pushes; a value when the monitor ends.
  std::optional<int> run_line(std::string line) {
    const int status = stack_.act("PUSH", line);
    bool stacked = true;
    if (status == stack_overflow) {
      stacked = false;
    } else if (status < 0) {
      fail(stack_error);
    } else {
      stack_.act("READ", line);
    }
    for (;;) {
      Command command{data_, problem_, session_, line, {}, {}, stack_.below_top(), {}};
      const Outcome outcome = execute(command);
      if (outcome == Outcome::exit_monitor) return monitor_exit;
      if (outcome == Outcome::abandoned) {
        clear();
        return std::nullopt;
      }
      if (outcome == Outcome::rerun) {
        std::string top = line;
        if (stacked) stack_.act("POP", top);
        line = padded_text(command.pushed, command_length);
        if (stack_.act("PUSH", line) == stack_overflow) return std::nullopt;
        stack_.act("READ", line);
        stacked = true;
        continue;
      }
      if (outcome == Outcome::needs_command) {
        if (!command.rewritten.empty()) {
          std::string top = line;
          if (stacked) stack_.act("POP", top);
          top = padded_text(command.rewritten, command_length);
          stack_.act("PUSH", top);
          stacked = true;
        }
        line = padded_text(command.pushed, command_length);
        if (stack_.act("PUSH", line) == stack_overflow) return std::nullopt;
        stack_.act("READ", line);
        stacked = true;
        continue;
      }
      if (is_failure(outcome)) {
        e04mes(data_, failure_message(outcome, command.line));
        if (data_.MODEE4 != interactive_mode || reading_run_file()) return monitor_failure;
        if (stacked) stack_.act("POP", line);
        if (data_.commands_from_terminal()) {
          // The command is asked for again; an input that ends there ends the run with this.
          // (appended rather than " " + text: GCC 12 warns falsely of overlapping copies there)
          std::string reason = " ";
          reason += failure_message(outcome, command.line);
          note_refused_answer(reason);
          clear();
          return std::nullopt;
        }
        Command close{data_, problem_, session_, padded_text(close_command_file, command_length),
                      {}, {}, {}, {}};
        execute(close);
      }
      if (stacked && stack_.count() > 0) stack_.act("POP", line);
      if (stack_.count() == 0) return std::nullopt;
      stack_.act("READ", line);
      stacked = true;
    }
  }

  void clear() {
    std::string blank(command_length, ' ');
    stack_.act("CLEAR", blank);
  }

  // True while the lines come from the command file the command line named: a command of it
  // that fails fails the run, in interactive mode too (a file opened at the terminal is
  // closed instead, and the terminal takes over).
  bool reading_run_file() const {
    return !run_file_.empty() && !data_.commands_from_terminal() &&
           data_.command_file == run_file_;
  }

  DataSet& data_;
  UserProblem& problem_;
  CommandStack stack_;
  detail::Session session_;
  std::string run_file_;  // the command file the command line named, or blank
};

}  // namespace

Levels split_levels(std::string_view line) {
  std::array<std::string, level_count> words;
  words.fill(std::string(level_length, ' '));
  int status = 0;
  r02cls(line, words, level_count, 1, level_separators, level_comment, status);
  words[0] = padded_text(trimmed_text(words[0]), level_length);
  return words;
}

void e04mes(const DataSet& data, std::string_view text) {
  const std::string_view shown = significant_part(text);
  if (shown.empty()) return;
  // A line quoted from a file may hold any bytes: they are shown as "?".
  std::string record = " ";
  record += printable_text(shown);
  int status = write_line(data.dwUnit, record);
  if (data.MODEE4 == interactive_mode && data.dwUnit != console_output_unit) {
    const int terminal = write_line(console_output_unit, record);
    if (status == io_success) status = terminal;
  }
  if (status != io_success) z01err1("E04MES", status);
}

int e4mon1(DataSet& data, UserProblem& problem) {
  x02rmdc(2);  // the machine's precision and overflow threshold, computed once here
  x02rmdc(5);
  apply_default_file_names(data);
  const int mode = data.MODEE4;
  start_state(data);
  data.MODEE4 = mode;
  list_command_line(data);
  Monitor monitor(data, problem);
  return monitor.run();
}

}  // namespace pelmo::quarn
