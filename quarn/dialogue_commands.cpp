// The monitor's dialogue commands: HELP, MODE, OPEN and CLOSE, SET, MESSAGE, T-M, TIME and
// DATE, the system command and EXIT.
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "quarn/command_input.hpp"     // for command_length
#include "quarn/file_access.hpp"       // for z1acs1, z1opn1
#include "quarn/help_browser.hpp"      // for i05fcbd1
#include "quarn/monitor_commands.hpp"
#include "quarn/questions.hpp"         // for askprompt
#include "quarn/services.hpp"          // for e4cputime, e4stamp, e4system
#include "sys/dialogue.hpp"            // for i05ask
#include "sys/failure.hpp"             // for InputEnded
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/line_input.hpp"          // for i05rsl
#include "sys/number_text.hpp"         // for r02c2i1
#include "sys/units.hpp"               // for write_line, close_unit

namespace pelmo::quarn::detail {

namespace {

// Runs the simpler monitor commands: each function takes a Command, reads its words, changes the
// data set or calls a service, and tells the monitor by an Outcome how to go on. A missing word is
// asked for when the mode is interactive, written back into c.words and interpreted by another
// pass of the same loop; in automatic mode the command returns an error outcome instead. The
// handlers called by set_command request that extra pass through ask_again. A command that needs
// something done first leaves a command line in c.pushed.
constexpr std::string_view mode_question = "What is the mode? [ Interactive / Auto ]";
constexpr std::string_view code_question_3 = "What is the code? (0-3)";
constexpr std::string_view code_question_5 = "What is the code? (0-5)";
constexpr std::string_view channel_question = "Set the channel [ Terminal / File ]";
constexpr std::string_view element_question = "Number of the status-vector element?";
constexpr std::string_view value_question = "Its value?";
constexpr std::string_view eigenvector_question = "Index of the eigenvector?";
constexpr std::string_view wrong_eigenvector = "Wrong eigenvector index, please reload";
constexpr std::string_view level_question = "What is the value? (0 - 9)";
constexpr std::string_view system_question = "Enter the system command (\"EXit\" to quit)";
constexpr std::string_view be_more_exact = " Please express your desire more exactly!";
constexpr std::string_view already_scaled = " Argument values already scaled!";
constexpr std::string_view not_opened = " NOT OPENED!";
constexpr std::size_t system_word_length = 32;
// The condition limit taken in automatic mode when none was loaded.
constexpr double automatic_condition_limit = 1000.0;
// The message level from which the terminal stopping mode is on.
constexpr int stopping_level = 3;


// Writes the code list of a choice, nine blanks, the code, " --- " and its text.
template <std::size_t N>
void list_codes(const std::array<std::string_view, N>& texts) {
  // The index in the table is the code itself, so the order of the texts must agree with the codes
  // stored in the status vector.
  for (std::size_t k = 0; k < N; ++k)
    write_line(console_output_unit,
               std::string(9, ' ') + std::to_string(k) + " --- " + std::string(texts[k]));
}

// Opens a file of the data set for reading on a unit, as MODE,AUTO does.
bool open_for_reading(const DataSet& data, int unit, std::string& name, std::string_view purpose) {
  return z1opn1(data, unit, name, "READ", "OLD", purpose) == 0;
}

}  // namespace

// Any mode value other than interactive_mode counts as automatic.
bool automatic(const DataSet& data) { return data.MODEE4 != interactive_mode; }

// Blank text and text that r02c2i1 rejects (a negative status or 2) both give nullopt. Callers
// that must tell a missing level from a wrong one have to test for blanks first, as set_code does.
std::optional<int> level_integer(std::string_view level) {
  if (trimmed_text(level).empty()) return std::nullopt;
  int status = 0;
  const int value = r02c2i1(level, status);
  if (status < 0 || status == 2) return std::nullopt;
  return value;
}

// The real-number counterpart of level_integer, with the same treatment of blank text and of the
// conversion status.
std::optional<double> level_real(std::string_view level) {
  if (trimmed_text(level).empty()) return std::nullopt;
  int status = 0;
  const double value = r02c2r1(level, status);
  if (status < 0 || status == 2) return std::nullopt;
  return value;
}

// Rebuilds a command line from its words. Blank words at the end are dropped, but a blank one in
// the middle keeps its comma, since the position gives a word its meaning: LOAD, blank, XSCALE
// becomes "LOAD,,XSCALE". The first word is kept even when blank.
std::string joined_levels(const Levels& words) {
  int last = level_count;
  while (last > 1 && trimmed_text(words[static_cast<std::size_t>(last - 1)]).empty()) --last;
  std::string line;
  for (int k = 0; k < last; ++k) {
    if (k > 0) line += ',';
    line += trimmed_text(words[static_cast<std::size_t>(k)]);
  }
  return line;
}

// Returns what was typed, without surrounding blanks. The default text is only passed to the
// prompt and is not returned for an empty answer, so the caller has to substitute it.
std::string ask_answer(const DataSet& data, std::string_view question, std::string_view default_text,
                       std::size_t length) {
  if (default_text.empty())
    i05ask(question, data.settings.answer_column);
  else
    askprompt(question, default_text, data.settings.answer_column);
  std::string line(length, ' ');
  int read_length = 0, status = 0;
  i05rsl(console_input_unit, line, read_length, data.settings.comment_chars, status);
  // End of input cannot be answered by asking again: the callers' loops would never finish, so the
  // exception leaves them all.
  if (status == line_end_of_file) throw InputEnded();
  return std::string(trimmed_text(line));
}

// The browser's status is dropped: a help text that cannot be shown does not make the calling
// command fail.
void show_help(const DataSet& data, std::string_view key) {
  int status = 0;
  i05fcbd1(help_unit, console_output_unit, data.help_file, command_marker, key, status);
}

Outcome help_command(Command& c) {
  show_help(c.data, "HELP");
  return Outcome::finished;
}

// Loops until the second word is recognised. An unknown word is handled like a missing one:
// interactively the question replaces it, in automatic mode the command is incomplete.
Outcome mode_command(Command& c) {
  DataSet& data = c.data;
  for (;;) {
    switch (first_letter(c.words[1])) {
      case 'H':
        show_help(data, "MODE");
        return Outcome::finished;
      case 'I':
        data.MODEE4 = interactive_mode;
        return Outcome::finished;
      case 'A':
        data.MODEE4 = automatic_mode;
        data.dwUnit = console_output_unit;
        // Only an input that still comes from the terminal is moved to its file; one already on
        // another unit stays there and is not opened a second time. The same holds for the data
        // source below.
        if (data.crUnit == console_input_unit) {
          data.crUnit = data.settings.command_unit;
          if (!open_for_reading(data, data.crUnit, data.command_file, command_file_purpose)) return Outcome::failed;
          data.stat(st::command_file_open) = 1;
        }
        if (data.drUnit == console_input_unit) {
          data.drUnit = data.settings.source_unit;
          if (!open_for_reading(data, data.drUnit, data.source_file, data_source_purpose)) return Outcome::failed;
          data.stat(st::source_file_open) = 1;
        }
        return Outcome::finished;
      default:
        if (automatic(data)) return Outcome::incomplete;
        // An empty answer selects the default shown in the prompt. The answer goes into words[1],
        // so the next pass of the switch treats it exactly as if it had stood on the command line.
        const std::string answer = ask_answer(data, mode_question, "Interact.");
        c.words[1] = padded_text(answer.empty() ? "INTERACTIVE" : answer, level_length);
    }
  }
}

Outcome open_close_command(Command& c) {
  const bool closing = first_letter(c.words[0]) == 'C';
  if (z1acs1(c.data, c.words) != access_done) return Outcome::failed;
  // With the command file closed there is no file left to take commands from, so the mode returns
  // to interactive. This happens only after z1acs1 has reported success.
  if (closing && first_letter(c.words[1]) == 'C') c.data.MODEE4 = interactive_mode;
  return Outcome::finished;
}

namespace {

// SET,G,code and SET,T,L,code: a code level chosen from a list.
template <std::size_t N>
Outcome set_code(Command& c, std::string& level, const std::array<std::string_view, N>& texts,
                 std::string_view question, int element, bool& ask_again) {
  // Returning finished with ask_again set does not mean that the code was stored: it makes
  // set_command run this handler again on the answer now held in level.
  ask_again = false;
  if (trimmed_text(level).empty()) {
    if (automatic(c.data)) return Outcome::incomplete;
    list_codes(texts);
    level = padded_text(ask_answer(c.data, question, ""), level_length);
    ask_again = true;
    return Outcome::finished;
  }
  // The table's size sets the range: with four texts the codes 0 to 3 are accepted and 4 is
  // illegal. The status element changes only after this test.
  const auto code = level_integer(level);
  if (!code || *code < 0 || *code >= static_cast<int>(N)) return Outcome::illegal;
  c.data.stat(element) = *code;
  return Outcome::finished;
}

// Redirects one of three channels: CR for commands, DR for source data, and DW for output, which
// is what remains after the first two tests. The caller must have matched one of these prefixes,
// because which[0] is read without a test for an empty word.
Outcome set_channel(Command& c, bool& ask_again) {
  DataSet& data = c.data;
  ask_again = false;
  const std::string_view which = trimmed_text(c.words[1]);
  // The cast to unsigned char is required: toupper is undefined for negative char values other
  // than EOF.
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(which[0])));
  switch (first_letter(c.words[2])) {
    case 'F':
      if (kind == 'C') {
        // A channel can be moved only to a file that is already open. The check comes before the
        // assignment, so a refused command leaves the channel where it was.
        if (data.stat(st::command_file_open) == 0) {
          write_line(console_output_unit, std::string("Command file") + std::string(not_opened));
          return Outcome::failed;
        }
        data.crUnit = data.settings.command_unit;
      } else if (kind == 'D' && begins_with(which, "DR")) {
        if (data.stat(st::source_file_open) == 0) {
          write_line(console_output_unit, std::string("Data source file") + std::string(not_opened));
          return Outcome::failed;
        }
        data.drUnit = data.settings.source_unit;
      } else {
        if (data.stat(st::output_file_open) == 0) {
          write_line(console_output_unit, std::string("Output data file") + std::string(not_opened));
          return Outcome::failed;
        }
        data.dwUnit = data.settings.output_unit;
      }
      return Outcome::finished;
    case 'T':
      // The terminal needs no opening, hence no check here. The file's open flag is left as it is,
      // so a later FILE can switch back.
      if (kind == 'C')
        data.crUnit = console_input_unit;
      else if (begins_with(which, "DR"))
        data.drUnit = console_input_unit;
      else
        data.dwUnit = console_output_unit;
      return Outcome::finished;
    default:
      if (automatic(data)) return Outcome::failed;
      c.words[2] = padded_text(ask_answer(data, channel_question, "Terminal"), level_length);
      ask_again = true;
      return Outcome::finished;
  }
}

// Works in up to three passes: ask for the element number, ask for the value, then store. Both
// words are checked on every pass, so a negative value is refused before any question about the
// number is put.
Outcome set_status_element(Command& c, bool& ask_again) {
  ask_again = false;
  const bool blank_number = trimmed_text(c.words[2]).empty();
  // A blank number becomes 0, which is no valid element and serves below as the sign to ask. Text
  // that is not a number stays nullopt and is illegal.
  const auto number = blank_number ? std::optional<int>(0) : level_integer(c.words[2]);
  if (!number || *number < 0 || *number > status_elements) return Outcome::illegal;
  const auto value = level_integer(c.words[3]);
  if (value && *value < 0) return Outcome::illegal;
  if (*number == 0) {
    if (automatic(c.data)) return Outcome::illegal;
    c.words[2] = padded_text(ask_answer(c.data, element_question, ""), level_length);
    ask_again = true;
    return Outcome::finished;
  }
  // A blank value and an unreadable one both arrive as nullopt, so either leads to the question.
  if (!value) {
    if (automatic(c.data)) return Outcome::illegal;
    c.words[3] = padded_text(ask_answer(c.data, value_question, ""), level_length);
    ask_again = true;
    return Outcome::finished;
  }
  c.data.stat(*number) = *value;
  return Outcome::finished;
}

// Copies one eigenvector of the Hessian into the search direction. Words other than HES in the
// third place are accepted without effect.
Outcome set_direction(Command& c, bool& ask_again) {
  DataSet& data = c.data;
  ask_again = false;
  if (!begins_with(c.words[2], "HES")) return Outcome::finished;
  // No eigenvectors can be taken before the Hessian has been evaluated, so that command is handed
  // to the monitor first.
  if (data.stat(61) == 0) {
    c.pushed = "EVALUATE,HESSE";
    return Outcome::needs_command;
  }
  const auto index = level_integer(c.words[3]);
  if (!index) {
    if (automatic(data)) return Outcome::illegal;
    c.words[3] = padded_text(ask_answer(data, eigenvector_question, ""), level_length);
    ask_again = true;
    return Outcome::finished;
  }
  const int n = data.nVar();
  // Eigenvectors are counted from 1 for the user. A wrong index is replaced by a new answer, which
  // goes through the same check on the next pass.
  if (*index < 1 || *index > n) {
    e04mes(data, wrong_eigenvector);
    if (automatic(data)) return Outcome::illegal;
    c.words[3] = padded_text(ask_answer(data, eigenvector_question, ""), level_length);
    ask_again = true;
    return Outcome::finished;
  }
  // V_eigen is stored by columns, max_variables apart whatever n is: index 2 starts at offset
  // max_variables, not at n.
  for (int i = 0; i < n; ++i)
    data.direct[static_cast<std::size_t>(i)] =
        data.V_eigen[static_cast<std::size_t>(i + (*index - 1) * max_variables)];
  data.stat(59) = 1;
  return Outcome::finished;
}

// Turning the switch on needs a limit in hCond. If element 44 says there is none, the interactive
// mode has it loaded by a pushed command, while the automatic mode takes the fixed limit.
Outcome set_condition_limit(Command& c) {
  DataSet& data = c.data;
  if (begins_with(c.words[2], "OF")) {
    data.stat(st::condition_switch) = 0;
    return Outcome::finished;
  }
  if (data.stat(44) == 0) {
    if (!automatic(data)) {
      // Once per line: a LOAD that could not define the limit (a method without it) must not
      // be pushed again and again.
      int& loaded = c.session.markers[condition_marker];
      // The marker was set by an earlier pass over this line, so the LOAD has been tried and
      // element 44 is still 0: give up.
      if (loaded != 0) return Outcome::failed;
      loaded = 1;
      c.pushed = "LOAD,,hCond";
      return Outcome::needs_command;
    }
    data.hCond = automatic_condition_limit;
  }
  data.stat(st::condition_switch) = 1;
  return Outcome::finished;
}

// Element 57 tells whether xStart and xEnd are scaled now, element 54 whether xScale is defined.
// ON multiplies and OFF divides by the same factors: with xScale 0.5, a start value of 4 becomes 2
// and then 4 again. The flag must change together with the values, because e4reset also divides
// according to it.
Outcome set_scaling(Command& c) {
  DataSet& data = c.data;
  const int n = data.nVar();
  const bool scaled = data.stat(57) == 1;
  if (begins_with(c.words[2], "OF")) {
    if (!scaled) return Outcome::finished;
    if (data.stat(54) == 1)
      for (int i = 0; i < n; ++i) {
        data.xStart[static_cast<std::size_t>(i)] /= data.xScale[static_cast<std::size_t>(i)];
        data.xEnd[static_cast<std::size_t>(i)] /= data.xScale[static_cast<std::size_t>(i)];
      }
    data.stat(57) = 0;
    return Outcome::finished;
  }
  // Without this exit a second ON would multiply the values by the factors twice.
  if (scaled) {
    write_line(console_output_unit, already_scaled);
    return Outcome::finished;
  }
  if (data.stat(54) == 0) {
    c.pushed = "LOAD,,XSCALE";
    return Outcome::needs_command;
  }
  for (int i = 0; i < n; ++i) {
    data.xStart[static_cast<std::size_t>(i)] *= data.xScale[static_cast<std::size_t>(i)];
    data.xEnd[static_cast<std::size_t>(i)] *= data.xScale[static_cast<std::size_t>(i)];
  }
  data.stat(57) = 1;
  return Outcome::finished;
}

}  // namespace

// Selects the handler by the start of the second word, testing in the order written. H, G, S and X
// need one letter; the words with D or C need more to be told apart, and T is decided by the third
// word.
Outcome set_command(Command& c) {
  DataSet& data = c.data;
  for (;;) {
    // Tested on each pass, before anything else. Answers are written into these same words, so
    // typing EXIT at a question also leaves the command.
    if (first_letter(c.words[1]) == 'E' || first_letter(c.words[2]) == 'E' ||
        first_letter(c.words[3]) == 'E')
      return Outcome::abandoned;
    const std::string_view what = trimmed_text(c.words[1]);
    bool again = false;
    Outcome outcome = Outcome::finished;
    if (begins_with(what, "H")) {
      show_help(data, "SET*");
    } else if (begins_with(what, "G")) {
      outcome = set_code(c, c.words[2], derivative_schemes, code_question_3,
                         st::derivative_scheme, again);
    } else if (begins_with(what, "T") && first_letter(c.words[2]) == 'L') {
      outcome = set_code(c, c.words[3], local_terminations, code_question_5,
                         st::local_termination, again);
    } else if (begins_with(what, "T") && first_letter(c.words[2]) == 'O') {
      // Only W selects 1; any other word, or none, gives 0.
      data.stat(st::overall_termination) = first_letter(c.words[3]) == 'W' ? 1 : 0;
    } else if (begins_with(what, "T") && first_letter(c.words[2]) == 'M') {
      // Here the default is on: only a word beginning with OF switches the tolerance off.
      data.stat(st::tolerance_switch) = begins_with(c.words[3], "OF") ? 0 : 1;
    } else if (begins_with(what, "CR") || begins_with(what, "DR") || begins_with(what, "DW")) {
      outcome = set_channel(c, again);
    } else if (begins_with(what, "S")) {
      outcome = set_status_element(c, again);
    } else if (begins_with(what, "DIR")) {
      outcome = set_direction(c, again);
    } else if (begins_with(what, "DA")) {
      outcome = set_condition_limit(c);
    } else if (begins_with(what, "X")) {
      outcome = set_scaling(c);
    } else if (what.empty()) {
      if (automatic(data)) return Outcome::incomplete;
      write_line(console_output_unit, be_more_exact);
      show_help(data, "SET*");
    } else if (data.commands_from_terminal()) {
      show_help(data, "SET*");  // also T with an unknown level 3
    } else {
      return Outcome::illegal;
    }
    // Another pass is made only when a handler has just stored an answer; otherwise its outcome is
    // final.
    if (!again) return outcome;
  }
}

// Accepts a level from the line or from the question, and then derives the terminal stopping mode
// from it.
Outcome message_command(Command& c) {
  DataSet& data = c.data;
  for (;;) {
    const char letter = first_letter(c.words[1]);
    if (letter == 'H') {
      show_help(data, "MESSAGE");
      break;
    }
    if (letter == 'E') return Outcome::abandoned;
    if (letter != ' ') {
      const auto level = level_integer(c.words[1]);
      if (!level) return Outcome::illegal;
      data.stat(st::message_level) = *level;
      break;
    }
    if (automatic(data)) return Outcome::incomplete;
    c.words[1] = padded_text(ask_answer(data, level_question, ""), level_length);
  }
  // Level 2 gives 0 and level 3 gives 1. This replaces whatever T-M set before, so T-M has to
  // follow MESSAGE to have a lasting effect.
  data.stat(st::terminal_stopping) = data.stat(st::message_level) >= stopping_level ? 1 : 0;
  return Outcome::finished;
}

// Any word but H and N switches stopping on, including none at all.
Outcome terminal_stop_command(Command& c) {
  const char letter = first_letter(c.words[1]);
  if (letter == 'H')
    show_help(c.data, "T-M");
  else
    c.data.stat(st::terminal_stopping) = letter == 'N' ? 0 : 1;
  return Outcome::finished;
}

// Both the CPU time and the stamp go to dwUnit, so they follow the output channel chosen with
// SET,DW.
Outcome time_command(Command& c) {
  const char letter = first_letter(c.words[1]);
  if (letter == 'H') {
    show_help(c.data, "TIME");
  } else if (letter == 'C') {
    int minutes = 0;
    double seconds = 0;
    e4cputime(1, minutes, seconds, c.data.dwUnit);
  } else {
    e4stamp(c.data.dwUnit);
  }
  return Outcome::finished;
}

Outcome system_command(Command& c) {
  if (first_letter(c.words[1]) == 'H') {
    show_help(c.data, "@");
    return Outcome::finished;
  }
  std::string word(trimmed_text(c.words[0]));
  // A lone "@" carries no command, so one is asked for. The answer gets an "@" in front to make it
  // look like a word from the command line, and both cases share the lines below.
  if (word.size() <= 1) {
    i05ask(system_question, 0);
    std::string line(command_length, ' ');
    int length = 0, status = 0;
    i05rsl(console_input_unit, line, length, "", status);
    if (status == line_end_of_file) throw InputEnded();
    const std::string_view answer = trimmed_text(line);
    if (begins_with(answer, "EX")) return Outcome::abandoned;
    std::string typed = "@";
    typed += answer;
    word = typed;
  }
  // The command word is held in 32 characters: at most 31 after the "@" reach the system.
  word = padded_text(word, system_word_length);
  // The padding guarantees at least one character, so removing the "@" with substr(1) cannot
  // throw.
  e4system(trimmed_text(std::string_view(word).substr(1)));
  return Outcome::finished;
}

namespace {

// The exit dialogue's verse: our own lines on how far a found minimum can be trusted.
constexpr std::array<std::string_view, 3> exit_verse = {
    "    A minimum found is a minimum seen: the valleys not visited",
    "    keep their own counsel, and chance decides how deep they are.",
    "                                   (the optimiser's rule of thumb)"};
constexpr std::string_view sure_question = "Are you sure of the solution?";
constexpr std::string_view try_other_schemes = " Try to use Monte-Carlo or Nelder-Mead scheme.";
constexpr std::string_view remember_to_save =
    " Remember to save your results before you leave \"QUARN\"!";
constexpr std::string_view exit_question = "Exit now?";
constexpr std::string_view accuracy_line =
    "            Well, absolute accuracy requires infinite time...";

// EXIT at the terminal after an evaluation: asks whether the solution is trusted.
Outcome exit_dialogue(Command& c) {
  const DataSet& data = c.data;
  for (std::string_view line : exit_verse) write_line(console_output_unit, line);
  // Only an answer beginning with Y agrees; an empty line or anything else counts as no, in
  // keeping with the default N.
  const auto yes = [&](std::string_view question) {
    return begins_with(ask_answer(data, question, "N"), "Y");
  };
  if (!yes(sure_question)) {
    write_line(console_output_unit, try_other_schemes);
    // Whoever doubts the solution is not let out: the change of method is pushed and the monitor
    // goes on.
    c.pushed = "METHOD MONTE-CARLO";
    return Outcome::rerun;
  }
  write_line(console_output_unit, "");
  write_line(console_output_unit, remember_to_save);
  write_line(console_output_unit, "");
  if (!yes(exit_question)) return Outcome::abandoned;
  write_line(console_output_unit, "");
  write_line(console_output_unit, accuracy_line);
  return Outcome::exit_monitor;
}

}  // namespace

// The dialogue is held only when somebody is at the terminal and at least one evaluation has been
// made; otherwise there is no result to ask about and the exit is immediate.
Outcome exit_command(Command& c) {
  DataSet& data = c.data;
  if (!automatic(data) && data.commands_from_terminal() && data.stat(st::evaluations) > 0)
    return exit_dialogue(c);
  if (!data.commands_from_terminal()) {
    // The command file is closed, and the channel and the flag are reset with it, so that crUnit
    // does not keep pointing at a closed unit.
    close_unit(data.crUnit);
    data.crUnit = console_input_unit;
    data.stat(st::command_file_open) = 0;
  }
  return Outcome::exit_monitor;
}

}  // namespace pelmo::quarn::detail
