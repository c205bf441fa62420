// OPEN and CLOSE of the package's files, with their diagrams and the output file's separator
// block.
#include "quarn/file_access.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <array>
#include <vector>

#include "quarn/array_io.hpp"       // for r02awl
#include "quarn/command_input.hpp"  // for level_length
#include "quarn/level_text.hpp"     // for first_letter
#include "sys/dialogue.hpp"    // for i05ask
#include "sys/failure.hpp"     // for InputEnded
#include "sys/file_spec.hpp"   // for r02pfs
#include "sys/fixed_text.hpp"  // for trimmed_text, padded_text
#include "sys/line_input.hpp"  // for i05rsl
#include "sys/messages.hpp"    // for i05mes, z01err1
#include "sys/sysinf.hpp"      // for sysinf
#include "sys/units.hpp"       // for open_unit, close_unit

namespace pelmo::quarn {

namespace {

// Connects the units that source data, output data and commands run through, and returns them to
// the terminal. A command arrives as words that z1acs1 pads and hands to the open or close path;
// both settle the kind of file first, asking at the terminal for missing words where that is
// allowed. Opening frees the channel, opens the name on the unit it gets back, and only on success
// records the unit and name in the DataSet. The lower-level opener also serves callers outside the
// command path, with or without a DataSet. Failures come back as status values, but end of
// terminal input leaves by the exception InputEnded.
constexpr std::string_view no_such_file = "Z1OPN1 ---W- NO SUCH FILE: \"";
constexpr std::string_view will_be_created = "             It will now be created";
constexpr std::string_view current_name = " Z1OPN1 ----- Current file name: \"";
constexpr std::string_view give_new_name = "Give new file name or press \"CR\" to quit";
constexpr std::string_view access_question = "Access type? [ READ / WRITE ]";
constexpr std::string_view type_question = "Data type? [ DATA / COMMAND ]";
constexpr std::string_view name_question = "File name? ";
constexpr std::string_view command_error = "Z1ACS1 ---E- Execution of the command \"";
constexpr std::string_view diagnostic_lead = "             causes an error diagnostic";
constexpr std::size_t typed_name_length = 256;

// The line that says which file could not be opened and what it was for; its raw bytes are
// shown as "?".
void report_open_failure(std::string_view purpose, std::string_view name) {
  if (name.empty())
    i05mes("Z1OPN1 ---E- No name is given for the " + std::string(purpose) + ".");
  else
    i05mes("Z1OPN1 ---E- Cannot open the " + std::string(purpose) + " \"" + printable_text(name) +
           "\".");
}

// The array size must match the number of lines: too many do not compile, too few leave empty
// lines at the end. Each doubled backslash prints as one, so the source looks wider than the
// diagram shown.
constexpr std::array<std::string_view, 9> open_diagram = {
    " ",
    " OPEN: the forms of the command",
    "",
    "        DATA ----- WRITE",
    "      /      \\          \\",
    " OPEN          \\          FILENAME",
    "      \\          \\      /",
    "        COMMAND -- READ",
    "",
};
constexpr std::array<std::string_view, 9> close_diagram = {
    " ",
    " CLOSE: the forms of the command",
    "",
    "         DATA ----- WRITE",
    "       /      \\",
    " CLOSE          \\",
    "       \\          \\",
    "         COMMAND -- READ",
    "",
};
// The separator block written to an output data file when it is opened.
constexpr std::array<std::string_view, 9> separator_block = {
    " ",
    "                    HH      HH     HHHH    HH      HH      HH",
    "                  HHHH    HH     HH    HH   HH    HHH    HH",
    "                 HH HH   HH     HH     HH   HH   HHHH   HH",
    "                HH  HH  HH     HH     HH    HH  HH HH  HH",
    "               HH   HH HH      HHHHHHH      HH HH  HH HH",
    "              HH    HHHH       HH           HHH    HHHH",
    "            HH      HH          HHHHHHH     HH     HH",
    "",
};

// Removes blanks everywhere, not only at the ends: "my file" becomes "myfile". Tabs and other
// white space stay.
std::string without_blanks(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

void write_lines(int unit, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) write_line(unit, line);
}

// One answer line from the terminal, trimmed; end of input ends the program (status 0).
std::string terminal_answer(std::size_t length) {
  std::string line(length, ' ');
  int read_length = 0, status = 0;
  i05rsl(console_input_unit, line, read_length, "", status);
  // InputEnded keeps the asking loops finite: without it, an exhausted input could look like an
  // empty answer and settle_kind would ask again without end.
  if (status == line_end_of_file) throw InputEnded();
  return std::string(trimmed_text(line));
}

// The open of step 5: the unit closed first, then connected with the words' meaning.
int open_named_file(int unit, const std::string& name, bool write_access,
                    const std::string& status_word, bool append_at_end) {
  // The unit may still be connected to an earlier file, because release_file leaves it open when
  // an OPEN is about to reuse it.
  close_unit(unit);
  // A folder opens on Linux, but gives no line: it is no file to read.
  std::error_code error;
  // The overload with an error code does not throw, and it gives false for a name that does not
  // exist, so such a name goes on to open_unit, which settles the outcome.
  if (std::filesystem::is_directory(name, error)) return EISDIR;
  OpenSpec spec;
  spec.read_only = !write_access;
  // Only the start of the word is compared, and in upper case; the caller has already converted
  // it. Every word that starts with neither OLD nor NEW counts as unknown.
  if (status_word.rfind("OLD", 0) == 0)
    spec.status = FileStatus::existing;
  else if (status_word.rfind("NEW", 0) == 0)
    spec.status = FileStatus::fresh;
  else
    spec.status = FileStatus::unknown;
  if (append_at_end) spec.position = FilePosition::append;
  return open_unit(unit, name, spec);
}

}  // namespace

namespace {

// The opener; without a data set no new name is asked.
int open_file_on_unit(const DataSet* data, int unit, std::string& name,
                      std::string_view access_word, std::string_view status_word,
                      std::string_view purpose, bool append_at_end) {
  const std::string access = without_blanks(access_word);
  const std::string given_status = without_blanks(status_word);
  // The first letter alone decides, so "w" and "WRITE" are the same. Anything else, an empty word
  // included, opens the unit read-only.
  const bool write_access = !access.empty() && (access[0] == 'W' || access[0] == 'w');
  int result = 0;
  for (;;) {
    // Each attempt starts again from the caller's word, so a NEW forced by one name does not carry
    // over to the next name typed.
    std::string status = given_status;
    for (char& c : status) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Reading needs an existing file, so read access overrides whatever status was given: READ
    // with "unknown" becomes OLD.
    if (status.empty() || (!access.empty() && (access[0] == 'R' || access[0] == 'r')))
      status = "OLD";
    // A quote in the name asks for a new file, overriding even the OLD just set for reading. The
    // quotes turn into blanks and are removed with the others below, so "run 1" in quotes ends as
    // run1.
    if (name.find('"') != std::string::npos) {
      std::replace(name.begin(), name.end(), '"', ' ');
      status = "NEW";
    }
    // The name is the caller's own string, so the cleaned form, or a name typed later, is what the
    // caller sees and stores.
    name = without_blanks(name);
    std::string path = name;
    // OPEN refuses an empty name earlier, but a name made only of quotes and blanks passes that
    // test and becomes empty here.
    if (name.empty()) {
      if (!write_access) {
        z01err1("Z1OPN1", open_no_name);
        report_open_failure(purpose, name);
        return open_no_name;
      }
      i05mes(std::string(no_such_file) + "\"");
      // This tests the word as the caller gave it, not the status derived above, which may have
      // become OLD or NEW by itself; hence both cases of the letter. A file demanded as old cannot
      // be created without a name.
      if (!given_status.empty() && (given_status[0] == 'O' || given_status[0] == 'o')) {
        report_open_failure(purpose, name);
        return open_no_name;
      }
      i05mes(will_be_created);
      status = "NEW";
      // A file opened without a name gets the run time's name for its unit.
      path = "fort." + std::to_string(unit);
    }
    result = open_named_file(unit, path, write_access, status, append_at_end);
    if (result == io_success) return 0;
    z01err1("Z1OPN1", result);
    report_open_failure(purpose, path);
    // A new name is asked only for writing, in an interactive run with commands from the terminal.
    // The null test must stand before the uses of data; callers without a data set get the error
    // straight back.
    if (!write_access || data == nullptr || data->MODEE4 != interactive_mode ||
        !data->commands_from_terminal())
      return result;
    write_line(console_output_unit, std::string(current_name) + name + "\"");
    for (;;) {
      i05ask(give_new_name, data->settings.answer_column);
      close_unit(unit);
      const std::string answer = terminal_answer(typed_name_length);
      // An empty answer quits with the latest failure: the open error, or the parse status if a
      // later answer could not be parsed.
      if (answer.empty()) return result;
      FileSpecFields fields = blank_spec_fields(typed_name_length);
      int parse_status = 0;
      // The parse only checks the answer; its fields are not used. A negative status asks again,
      // otherwise the whole typed text becomes the name and the outer loop cleans and opens it
      // like the first one.
      r02pfs(answer, fields, sysinf().fsName, parse_status);
      if (parse_status < 0) {
        result = parse_status;
        continue;
      }
      name = answer;
      result = 0;
      break;
    }
  }
}

}  // namespace

// Passing the data set allows the dialogue for a new name when writing fails; name then returns
// the one that was finally opened.
int z1opn1(const DataSet& data, int unit, std::string& name, std::string_view access_word,
           std::string_view status_word, std::string_view purpose, bool append_at_end) {
  return open_file_on_unit(&data, unit, name, access_word, status_word, purpose, append_at_end);
}

int z1opn1(int unit, std::string& name, std::string_view access_word, std::string_view status_word,
           std::string_view purpose) {
  return open_file_on_unit(nullptr, unit, name, access_word, status_word, purpose, false);
}

namespace {

// The kinds of file OPEN and CLOSE handle.
enum class FileKind { source, output, command };

std::string_view purpose_of(FileKind kind) {
  switch (kind) {
    case FileKind::source: return data_source_purpose;
    case FileKind::output: return output_data_purpose;
    case FileKind::command: return command_file_purpose;
  }
  // Reached only for a value outside the enumeration; it gives an empty purpose.
  return {};
}

// Asks a missing level at an interactive terminal; false when it may not be asked.
bool ask_level(const DataSet& data, std::string_view question, std::string& level) {
  if (data.MODEE4 != interactive_mode || !data.commands_from_terminal()) return false;
  i05ask(question, data.settings.answer_column);
  // The answer gets the same padding as a word of the command, so settle_kind can treat both
  // alike.
  level = padded_text(terminal_answer(level_length), level_length);
  return true;
}

// Finds the kind from levels 2 and 3, asking for what is missing; 0 or the missing status.
int settle_kind(DataSet& data, std::span<std::string> words, FileKind& kind) {
  // Each answer is stored in the words and the tests start over, so a wrong or empty answer is
  // simply asked again. For "OPEN" alone, the answers DATA and then WRITE take three passes: type
  // missing, access missing, kind found.
  for (;;) {
    const char type = first_letter(words[1]);
    const char access = first_letter(words[2]);
    if (type == 'D' && access == 'R') {
      words[1] = padded_text("DATA", level_length);
      words[2] = padded_text("READ", level_length);
      kind = FileKind::source;
      return 0;
    }
    if (type == 'D' && access == 'W') {
      words[2] = padded_text("WRITE", level_length);
      kind = FileKind::output;
      return 0;
    }
    // Command files are only read, so the access word is replaced by READ whatever it was:
    // "COMMAND WRITE" is treated as "COMMAND READ".
    if (type == 'C') {
      words[1] = padded_text("COMMAND", level_length);
      words[2] = padded_text("READ", level_length);
      kind = FileKind::command;
      return 0;
    }
    if (type == 'D') {
      if (!ask_level(data, access_question, words[2])) return access_no_access;
    } else {
      if (!ask_level(data, type_question, words[1])) return access_no_type;
    }
  }
}

// Releases an open file of the kind to the terminal; returns the unit to reuse.
int release_file(DataSet& data, FileKind kind, bool close_it) {
  // A channel away from the terminal yields its own unit, otherwise the configured one is
  // returned. If drUnit is 21, the result is 21 and drUnit goes back to the console unit. With
  // close_it false the file stays connected and its status element is kept, since the open that
  // follows closes the unit and sets the element.
  const auto release = [&](int& channel, int terminal, int configured, int element) {
    int unit = configured;
    if (channel != terminal) {
      unit = channel;
      if (close_it) close_unit(channel);
      channel = terminal;
    }
    if (close_it) data.stat(element) = 0;
    return unit;
  };
  switch (kind) {
    case FileKind::source:
      return release(data.drUnit, console_input_unit, data.settings.source_unit,
                     st::source_file_open);
    case FileKind::output:
      return release(data.dwUnit, console_output_unit, data.settings.output_unit,
                     st::output_file_open);
    case FileKind::command:
      return release(data.crUnit, console_input_unit, data.settings.command_unit,
                     st::command_file_open);
  }
  return 0;
}

int open_file(DataSet& data, std::span<std::string> words) {
  words[0] = padded_text("OPEN", level_length);
  if (first_letter(words[1]) == 'H') {
    write_lines(console_output_unit, open_diagram);
    return access_done;
  }
  FileKind kind = FileKind::source;
  if (const int missing = settle_kind(data, words, kind); missing != 0) return missing;
  // From here the channel points to the terminal, and it stays there if no name is found or the
  // open fails; only the switch at the end redirects it.
  const int unit = release_file(data, kind, false);
  // A reference to the member, not a copy, so that the assignment after a successful open updates
  // the data set. The name for this kind is thus the default of the next OPEN without one.
  std::string& default_name = kind == FileKind::source   ? data.source_file
                              : kind == FileKind::output ? data.output_file
                                                         : data.command_file;
  std::string name(trimmed_text(words[3]));
  if (name.empty()) name = std::string(trimmed_text(default_name));
  if (name.empty()) {
    if (data.MODEE4 != interactive_mode || !data.commands_from_terminal()) return access_no_name;
    i05ask(name_question, data.settings.answer_column);
    name = terminal_answer(typed_name_length);
    if (name.empty()) return access_no_name;
  }
  // Output is opened as UNKNOWN and at its end, so the separator block marks where each new
  // opening begins in a file that already has contents.
  const std::string status_word = kind == FileKind::output ? "UNKNOWN" : "OLD";
  if (z1opn1(data, unit, name, std::string(trimmed_text(words[2])), status_word, purpose_of(kind),
             kind == FileKind::output) != 0)
    return access_open_failed;
  default_name = name;
  switch (kind) {
    case FileKind::source:
      data.drUnit = unit;
      data.stat(st::source_file_open) = unit;
      break;
    case FileKind::command:
      data.crUnit = unit;
      data.stat(st::command_file_open) = unit;
      break;
    case FileKind::output:
      data.dwUnit = unit;
      data.stat(st::output_file_open) = unit;
      write_lines(unit, separator_block);
      break;
  }
  return access_done;
}

int close_file(DataSet& data, std::span<std::string> words) {
  words[0] = padded_text("CLOSE", level_length);
  if (first_letter(words[1]) == 'H') {
    write_lines(console_output_unit, close_diagram);
    return access_done;
  }
  FileKind kind = FileKind::source;
  if (const int missing = settle_kind(data, words, kind); missing != 0) return missing;
  // With the channel already at the terminal no unit is closed, but the status element is still
  // cleared, and the command succeeds.
  release_file(data, kind, true);
  return access_done;
}

void report_access_error(std::span<const std::string> words, int status) {
  // Room for four levels and the three blanks between them. The call to first(4) needs at least
  // four words, which z1acs1 ensures.
  std::string joined(4 * level_length + 3, ' ');
  int length = 0, arrange_status = 0;
  r02awl(words.first(4), 4, ' ', 0, joined, length, arrange_status);
  i05mes(std::string(command_error) + joined.substr(0, static_cast<std::size_t>(length)) + "\"");
  const std::string_view ending = status == access_no_type     ? ": DATA TYPE MISSED."
                                  : status == access_no_access ? ": ACCESS MISSED."
                                  : status == access_no_name   ? ": FILE NAME MISSED."
                                                               : ".";
  i05mes(std::string(diagnostic_lead) + std::string(ending));
}

}  // namespace

// The name is taken by value because the opener rewrites it; the cleaned form is kept as the
// default only after success. Access is READ, so a failure returns at once without asking for
// another name.
int open_command_file(DataSet& data, std::string name) {
  const int unit = release_file(data, FileKind::command, false);
  if (z1opn1(data, unit, name, "READ", "OLD", command_file_purpose) != 0) return access_open_failed;
  data.command_file = name;
  data.crUnit = unit;
  data.stat(st::command_file_open) = unit;
  return access_done;
}

int z1acs1(DataSet& data, std::span<std::string> words) {
  std::vector<std::string> levels(words.begin(), words.end());
  // The maximum means that the list only grows: two words become four with two blank ones, while
  // six stay six. The code below may then use levels 0 to 3 without checking.
  levels.resize(std::max<std::size_t>(levels.size(), 4), std::string(level_length, ' '));
  for (std::string& level : levels) level = padded_text(level, level_length);
  const char action = first_letter(levels[0]);
  int status = access_done;
  if (action == 'O')
    status = open_file(data, levels);
  else if (action == 'C')
    status = close_file(data, levels);
  // An action starting with neither O nor C leaves the status at access_done, so nothing is
  // reported.
  if (status != access_done) report_access_error(levels, status);
  // Completed words go back even after an error, but only as many as the caller passed: with two
  // words, a file name level added here is not returned.
  std::copy_n(levels.begin(), words.size(), words.begin());
  return status;
}

}  // namespace pelmo::quarn
