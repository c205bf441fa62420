// The start-up of the package, step by step as it runs: presets and configuration, the command
// line's switches and words, the title or the switches, the dialogue mode, the passive mode's
// command file, the monitor and the final report.
#include "quarn/startup.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "quarn/array_io.hpp"       // for i5wra1
#include "quarn/configuration.hpp"  // for preset_system_block, read_configuration
#include "quarn/file_access.hpp"    // for z1opn1
#include "quarn/help_browser.hpp"   // for i05fcbd1
#include "quarn/monitor.hpp"        // for e4mon1
#include "quarn/questions.hpp"      // for askprompt, i05yesno
#include "quarn/services.hpp"       // for e4cputime
#include "sys/command_line.hpp"     // for s_cmdjoin
#include "sys/failure.hpp"          // for InputEnded
#include "sys/file_question.hpp"    // for i05efnd
#include "sys/fixed_text.hpp"       // for trimmed_text
#include "sys/format.hpp"           // for write_formatted
#include "sys/keyword_match.hpp"    // for r02kwmatch
#include "sys/line_input.hpp"       // for i05rsl, refused_answer_reason
#include "sys/strings.hpp"          // for case_converted
#include "sys/units.hpp"            // for write_line
#include "sys/word_parser.hpp"      // for r02ttp1

namespace pelmo::quarn {

namespace {

constexpr std::size_t most_switches = 32;
constexpr std::size_t most_arguments = 16;
constexpr std::size_t mode_word_length = 32;
constexpr std::size_t switch_word_length = 1024;
// The questions of steps 4 and 5 of the passive mode answer at this column.
constexpr int fixed_answer_column = 60;
constexpr std::string_view not_finite_minimum =
    " E4MAIN -E- The produced function minimum is not finite.";

// Step 5: the command line's switches ("/" or "-" first) and plain words.
void split_command_line(DataSet& data) {
  std::string line(longest_joined_line, ' ');
  if (s_cmdjoin(line) == 0) return;
  std::vector<std::string> keys, words;
  int key_count = 0, word_count = 0, status = 0;
  // A switch may name a file by its whole path.
  r02ttp1(line, " ,", "''\"\"", "=", "/-", keys, key_count, words, word_count, status,
          switch_word_length);
  // Words beyond the lists' room are dropped.
  for (std::size_t k = 0; k < keys.size() && k < most_switches; ++k)
    data.settings.switches.emplace_back(trimmed_text(keys[k]));
  for (std::size_t k = 0; k < words.size() && k < most_arguments; ++k)
    data.settings.arguments.emplace_back(trimmed_text(words[k]));
}

// Step 7 with switches: "I" when a switch asks for a command file.
std::string mode_from_switches(const DataSet& data) {
  static const std::array<std::string, 2> options = {"C", "U"};
  for (const std::string& key : data.settings.switches) {
    const std::string text = case_converted(trimmed_text(key).substr(1), case_upper);
    if (text.empty()) continue;
    std::string option(1, text.front());
    int result = 0, length = 0;
    r02kwmatch(option, options, 2, result, length);
    if (result == kwmatch_unique && option == "C") return "I";
  }
  return {};
}

void write_banner() {
  const std::vector<std::string> lines = {
      "      DIALOGUE SERVICE PROGRAM FOR MINIMIZATION OF NONLINEAR MULTIVARIATE",
      std::string(35, ' ') + "FUNCTIONS.",
      "",
      "      Version 5.6",
      "      Latest revision: " + std::string(significant_part(package_revision)),
      "",
      std::string(35, ' ') + "---<*>---",
      ""};
  for (const std::string& line : lines) write_line(console_output_unit, line);
}

// One line of the terminal, upper-cased and trimmed; end of input ends the program normally.
std::string upper_answer(const DataSet& data) {
  std::string line(mode_word_length, ' ');
  int length = 0, status = 0;
  i05rsl(console_input_unit, line, length, data.settings.comment_chars, status);
  if (status == line_end_of_file) throw InputEnded();
  return case_converted(trimmed_text(line), case_upper);
}

// Step 9: the passive mode's command file; false when it cannot be opened.
bool write_passive_commands(DataSet& data) {
  const int unit = data.settings.storage_unit;
  const std::string_view comments = data.settings.comment_chars;
  const int column = data.settings.answer_column;
  if (z1opn1(data, unit, data.command_file, "WRITE", "UNKNOWN", command_file_purpose) != 0) return false;
  data.crUnit = unit;
  const auto put = [unit](std::string_view line) { write_line(unit, line); };
  put(" MODE,INTERACTIVE");
  put(" METHOD,B-F-G-S");
  askprompt("Problem to solve? [ Test / User ]", "User", column);
  put(upper_answer(data).rfind('T', 0) == 0 ? " PROBLEM,TEST,1,5" : " PROBLEM,USER");
  if (i05yesno("Is first derivative available?", "No", comments, fixed_answer_column) == 'Y')
    put(" SET,GRADIENT,3");
  write_line(console_output_unit, " Have you already specified number of variables and");
  write_line(console_output_unit, " coordinates of starting point in the user-written");
  if (i05yesno("function \"USERF\"?", "Yes", comments, fixed_answer_column) == 'N') {
    if (i05yesno("Have you put the data on the file?", "No", comments, fixed_answer_column) == 'Y') {
      std::string name = padded_text("quarn.inp", 256);
      int status = 0;
      i05efnd("Please enter the data file name", name, comments, fixed_answer_column, status);
      put(" OPEN,DATA,READ," + std::string(trimmed_text(name)));
      put(" LOAD,FILE,NVAR");
      put(" LOAD,FILE,XSTART");
    } else {
      put(" LOAD,TERMINAL,NVAR");
      put(" LOAD,TERMINAL,XSTART");
    }
  }
  put(i05yesno("Is the detailed message mode essential?", "No", comments, column) == 'Y'
          ? " MESSAGE,4"
          : " MESSAGE,1");
  askprompt("QUARN message output device [ Terminal / File ]", "Term.", column);
  if (upper_answer(data).rfind('F', 0) == 0) put(" OPEN,DATA,WRITE");
  put(" RUN");
  put(" REPORT,,DATA");
  put(" CLOSE,COMMAND,READ");
  rewind_unit(unit);
  return true;
}

// The final report on one unit.
void write_final_report(const DataSet& data, int unit) {
  write_line(unit, "");
  write_line(unit, " " + std::string(29, '-') + " END OF JOB " + std::string(29, '-'));
  write_line(unit, "");
  write_formatted(unit, "(' Produced function minimum is equal to',E15.7)", {data.fStart});
  write_line(unit, " at the point:");
  write_line(unit, "");
  int status = 0;
  i5wra1(unit, data.xStart, 1, 1, data.nVar(), " ", status);
  write_line(unit, "");
  write_formatted(unit, "(' after ',I10,' function evaluations,')", {data.stat(st::evaluations)});
  write_formatted(unit, "(7X,I10,' gradient evaluations,')", {data.stat(st::gradient_estimations)});
  write_formatted(unit, "(7X,I10,' iterations')", {data.stat(st::iterations)});
  int minutes = 0;
  double seconds = 0;
  e4cputime(1, minutes, seconds, unit);
}

PackageStop run_package(DataSet& data, UserProblem& problem) {
  preset_system_block();
  preset_package(data);
  read_configuration(data);
  data.iStat.fill(0);
  split_command_line(data);
  int minutes = 0;
  double seconds = 0;
  e4cputime(0, minutes, seconds, console_output_unit);
  std::string mode;
  int title_status = 0;
  if (data.settings.switches.empty()) {
    i05fcbd1(help_unit, console_output_unit, data.help_file, title_marker, "TITLES", title_status);
    write_banner();
  } else {
    mode = mode_from_switches(data);
  }
  if (mode.rfind('I', 0) != 0 && title_status != help_quit) {
    askprompt("Dialogue mode [ Interactive / PASSive ]", "Inter.", data.settings.answer_column);
    mode = upper_answer(data);
  }
  if (title_status != help_quit || mode.rfind('I', 0) == 0) write_line(console_output_unit, "");
  if (mode.rfind("PASS", 0) == 0 && !write_passive_commands(data))
    return {std::string(failure_termination), 1};
  const int monitor_status = e4mon1(data, problem);
  // Every command typed after a refused one lets the refusal go, EXIT too: a refusal still held
  // means the input ended after it, and the run ends as every dialogue does there, with the
  // reason and status 1.
  if (data.commands_from_terminal() && !refused_answer_reason().empty()) throw InputEnded();
  if (monitor_status == 10) return {std::string(failure_termination), 1};
  if (data.nVar() > 0) {
    write_final_report(data, console_output_unit);
    if (data.dwUnit != console_output_unit) {
      write_final_report(data, data.dwUnit);
      close_unit(data.dwUnit);
    }
  }
  // An unattended run whose monitor failed is reported as the failure it is, and so is a
  // minimum that is no number.
  if (monitor_status == monitor_failure) return {std::string(failure_termination), 1};
  if (data.nVar() > 0 && !std::isfinite(data.fStart)) {
    write_line(console_output_unit, not_finite_minimum);
    return {std::string(failure_termination), 1};
  }
  return {std::string(normal_termination), 0};
}

}  // namespace

PackageStop e4main(UserProblem& problem, int& status) {
  status = 0;
  // The data set is large (two 128 x 128 matrices): it lives on the heap for the whole run.
  const auto data = std::make_unique<DataSet>();
  return run_package(*data, problem);
}

}  // namespace pelmo::quarn
