// The command line of fastshape. Options are matched in table order against the short letter,
// the long name after one dash, or the long name after two dashes; a value follows "=" or is
// the next word. Refusals stop the run before any file is written.
#include "class_commandline_arguments_impl.hpp"

#include "class_log_impl.hpp"   // for log
#include "sys/format.hpp"       // for read_formatted
#include "sys/units.hpp"        // for write_line
#include "util_case.hpp"        // for to_lower, to_upper
#include "util_dialogue.hpp"    // for the questions and parsers
#include "util_die.hpp"         // for util_die, StatusStop
#include "util_getunit.hpp"     // for file_status

#ifndef PELMO_SUPPORT_ADDRESS
// A build can define this macro itself; the guard then keeps that definition.
#define PELMO_SUPPORT_ADDRESS ""
#endif

namespace pelmo::fastshape {
namespace {

// Command-line words, the file name, the prefix and the logged command line are all held to this
// many characters, the same length as the blank default of input_file.
constexpr std::size_t word_length = 255;

// The kind tells getopt where a value may come from: nowhere, from "=" or the next word, or from a
// next word that does not start with a dash.
enum class value_kind { none, required, optional };

struct option_row {
  std::string_view long_name;
  char short_letter;  // ' ' for none
  value_kind kind;
  int code;
};

// The first matching row wins, so a new row must not reuse a short letter or long name from above
// it. The codes are the ones that commandline_arguments_parse switches on.
constexpr option_row option_rows[] = {
    {"help", 'h', value_kind::none, option_help},
    {"version", 'v', value_kind::none, option_version},
    {"quiet", 'q', value_kind::none, option_quiet},
    {"chained", 'c', value_kind::none, option_chained},
    {"unit", 'u', value_kind::required, option_unit},
    {"prefix", 'p', value_kind::required, option_prefix},
    {"threads", 't', value_kind::required, option_threads},
    {"anisometry", 'a', value_kind::required, option_anisometry},
    {"symmetry", 's', value_kind::required, option_symmetry},
    {"mode", 'm', value_kind::required, option_mode},
    {"constant", ' ', value_kind::required, option_constant},
};

// A short letter matches only when it is the whole name, so "-q" is accepted but "-qc" is not read
// as two options. Long names must be given in full and in lower case.
bool row_matches(const option_row& row, std::string_view name) {
  // name: the word's characters 2..L (after the first dash).
  if (row.short_letter != ' ' && name.size() == 1 && name[0] == row.short_letter) return true;
  if (name == row.long_name) return true;
  // For the word "--unit" the name arrives as "-unit", and the second dash is dropped before the
  // comparison.
  return name.size() > 1 && name[0] == '-' && name.substr(1) == row.long_name;
}

// The text must end in a newline. Without one, find returns npos for the last line, and npos + 1
// wraps to 0, which would start the text over again.
[[noreturn]] void end_run_normally(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    write_line(console_output_unit, std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  // Ending by an exception unwinds the stack, so destructors run on the way out; the 0 is the exit
  // status.
  throw StatusStop("", 0);
}

// A blank value and an unknown one get different messages, which is why the blank test is made
// again after parsing was skipped or refused. A value is handed to parse only when it has
// something besides trailing blanks.
template <class T>
void choice_value(const std::string& value, const char* option, T& field,
                  bool (*parse)(std::string_view, T&)) {
  if (!trim_trailing(value).empty() && parse(value, field)) return;
  const std::string name(option);
  if (trim_trailing(value).empty()) util_die_message("error: missing argument to " + name + " option");
  util_die("error: unknown argument to " + name + " option", value);
}

// Unlike the basic dialogue, the command line offers no word for an unspecified unit; leaving the
// option out keeps unit_undefined. Case does not matter, and field is left alone when the answer
// is refused.
bool parse_command_line_unit(std::string_view answer, angular_unit& field) {
  const std::string word(trim_trailing(to_lower(answer)));
  if (word == "a" || word == "angstrom") field = unit_angstrom;
  else if (word == "n" || word == "nanometer") field = unit_nanometer;
  else return false;
  return true;
}

double constant_value(const std::string& value) {
  double constant = 0;
  // The F20.0 field is 20 columns wide, so only the first 20 characters count, while the refusal
  // shows the whole value.
  const std::string field = value.substr(0, 20);
  // A Fortran-style real field: plain or exponent form; a blank field reads as 0.
  if (read_formatted(field, "(F20.0)", {&constant}) != 0) util_die("not a value", value);
  return constant;
}

// The directory test comes first so that a directory gets its own message, whether or not it
// counts as readable.
void take_input_file(commandline_arguments& args, const std::string& value) {
  const auto status = file_status(value);
  if (status.directory) util_die(value, "is directory, regular file expected");
  if (!status.readable) util_die(value, "no such file or directory or not readable");
  args.input_file = padded(value, word_length);
}

// The words are joined by single blanks, including the program name, and the quoting of the shell
// is gone. The result is for the log only and ends at 255 characters.
std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& w : words) {
    if (!line.empty()) line += ' ';
    line += w;
  }
  return std::string(trim_trailing(line.substr(0, word_length)));
}

}  // namespace

commandline_scanner::commandline_scanner(std::vector<std::string> words) : words_(std::move(words)) {
  // program_name() takes the front of the list, so the list must never be empty.
  if (words_.empty()) words_.push_back("fastshape");
  // Word 0 is left at its full length; only the argument words are cut.
  for (std::size_t i = 1; i < words_.size(); ++i) {
    if (words_[i].size() > word_length) words_[i].resize(word_length);
  }
}

// Each call consumes one option with its value, or one positional word. The name is a view into
// the local copy of the word, so it must not outlive the call; the value is copied to value_ for
// the caller.
int commandline_scanner::getopt() {
  while (true) {
    // Without this an option that has no value would still show the value of the previous one.
    value_.clear();
    if (next_ >= words_.size()) {
      // The file name is checked for only when the words run out. Help and version end the run
      // before that, so they work without a file.
      if (positionals_ < 1) util_die("error: required argument missing", to_upper("pdisfile"));
      return scanner_done;
    }
    const std::string word = words_[next_++];
    // After "--" every word is positional, so a file name may then start with a dash. An empty
    // word also counts as positional.
    if (end_of_options_ || word.empty() || word[0] != '-') {
      value_ = word;
      if (++positionals_ > 1) util_die_message("getopt error: too many arguments");
      return positional_pdis_file;
    }
    const std::string_view trimmed = trim_trailing(word);
    // The separator itself yields no code; the loop goes on to the next word.
    if (trimmed == "--") {
      end_of_options_ = true;
      continue;
    }
    // The first "=" splits the word, so a value may contain more of them. For "--unit=nanometer"
    // equals is 6, the name is "-unit" and the value "nanometer"; "--prefix=a=b" gives "a=b".
    const auto equals = word.find('=');
    const bool has_value = equals != std::string::npos && equals > 0;
    const std::size_t name_end = has_value ? equals : trimmed.size();
    const std::string_view name = std::string_view(word).substr(1, name_end - 1);
    const option_row* row = nullptr;
    for (const auto& candidate : option_rows) {
      if (row_matches(candidate, trim_trailing(name))) {
        row = &candidate;
        break;
      }
    }
    // A lone "-" also ends here: its name is empty and matches no row.
    if (row == nullptr) util_die_message("getopt error: unknown option");
    switch (row->kind) {
      case value_kind::required:
        if (has_value) {
          value_ = std::string(trim_trailing(std::string_view(word).substr(equals + 1)));
        } else if (next_ < words_.size()) {
          // The next word is taken even if it starts with a dash, so "--constant -5" gives -5, and
          // "-u -q" takes "-q" as the unit. With no word left the value stays empty, and
          // choice_value reports it as missing.
          value_ = words_[next_++];
        }
        break;
      case value_kind::optional:
        if (next_ < words_.size() && (words_[next_].empty() || words_[next_][0] != '-')) {
          value_ = words_[next_++];
        }
        break;
      case value_kind::none:
        break;
    }
    return row->code;
  }
}

void commandline_arguments_init(commandline_arguments& args) { args = {}; }

void commandline_arguments_parse(commandline_arguments& args,
                                 const std::vector<std::string>& words) {
  args.command_line = joined(words);
  // A lone program name means an interactive start. A single argument is enough to skip all the
  // basic questions, and fields not named then keep their defaults.
  if (words.size() <= 1) {
    configuration_ask_basic(args);
    return;
  }
  commandline_scanner scanner(words);
  // Options are applied in the order given, so a repeated option overrides the earlier one: "-m
  // fast -m slow" runs slow. A refused word stops the run only once the scan reaches it.
  while (true) {
    const int code = scanner.getopt();
    // This refers to the scanner's own string, which the next getopt call overwrites; what is kept
    // must be copied.
    const std::string& value = scanner.value();
    switch (code) {
      case option_help:
        // No break is needed, as end_run_normally does not return.
        end_run_normally(commandline_usage_text(scanner.program_name()));
      case option_version:
        end_run_normally(commandline_version_text());
      case option_quiet:
        args.quiet = true;
        break;
      case option_chained:
        args.chained = true;
        break;
      case option_unit:
        choice_value<angular_unit>(value, "UNIT", args.unit, parse_command_line_unit);
        break;
      case option_mode:
        choice_value<configuration_mode>(value, "MODE", args.mode, parse_mode);
        break;
      case option_anisometry:
        choice_value<anisometry>(value, "ANISOMETRY", args.anisometry, parse_anisometry);
        break;
      case option_symmetry:
        choice_value<symmetry>(value, "SYMMETRY", args.symmetry, parse_symmetry);
        break;
      case option_prefix:
        args.prefix = value.substr(0, word_length);
        break;
      case option_threads:
        // The option is known only so that it can be refused with its own message; args.threads
        // stays at 1.
        util_die_message("error: single threaded application, threads disabled");
      case option_constant:
        args.constant = constant_value(value);
        break;
      case positional_pdis_file:
        take_input_file(args, value);
        break;
      case scanner_done:
        return;
      default:
        util_die_message("getopt error: invalid option specification");
    }
  }
}

// The line helper ends every line with a newline, which end_run_normally relies on when it splits
// the text.
std::string commandline_usage_text(std::string_view program_name) {
  std::string text;
  auto line = [&](std::string_view l) {
    text += l;
    text += '\n';
  };
  line("Usage: " + std::string(trim_trailing(program_name)) + " [[OPTIONS] PDISFILE]");
  line("");
  line("FASTSHAPE, a program for rapid abi-initio shape determination");
  line("in small-angle scattering");
  line("Reference: the Pelmo suite documentation, fastshape");
  line("");
  line("Mandatory arguments to long options are mandatory for short options too.");
  line("");
  line("Known Options:");
  line("  -u, --unit=<UNIT>       where UNIT is one of: angstrom, nanometer");
  line("  -m, --mode=<MODE>       where MODE is one of: fast, slow, interactive (default)");
  line("  -a, --anisometry=<NAME> where NAME is one of: oblate, prolate, unknown (default)");
  line("  -s, --symmetry=<NAME>   where NAME is a valid symmetry name: Pn (n=1, ..., 19)");
  line("                          Pn2 (n=2, ..., 12) (default: P1)");
  line("  -p, --prefix=<PREFIX>   the PREFIX to prepend to any output filename");
  line("                          (default: fastshape)");
  line("");
  line("  -q, --quiet             do not print log information to stdout");
  line("  -c, --chained           enable building of pseudo-chains in PDB output");
  line("      --constant=<VALUE>  constant to subtract, 0 to disable constant");
  line("                          subtraction (automatic if undefined).");
  line("");
  line("  -v, --version           print version information and exit");
  line("  -h, --help              print this help text and exit");
  const std::string_view address = PELMO_SUPPORT_ADDRESS;
  if (!address.empty()) {
    line("");
    line("Report bugs to <" + std::string(address) + ">");
  }
  return text;
}

// The newline at the end is needed by end_run_normally.
std::string commandline_version_text() {
  return std::string(fastshape_version_line) + "\nPart of the Pelmo suite for small-angle scattering\n";
}

// Each question is repeated until its parser accepts the answer; the prefix is taken as typed. The
// quiet flag and the constant are not asked for and keep their defaults. The mode offered here is
// "slow", whereas a command line without a mode option leaves it interactive.
void configuration_ask_basic(commandline_arguments& args) {
  std::string file;
  while (!parse_file(ask_plain("PDIS output file?", basic_answer_length), file)) {
  }
  args.input_file = file;
  while (!parse_unit(ask_choice("Angular unit?", "[a]ngstrom, [n]anometer, [u]nspecified",
                                "unspecified", basic_answer_length),
                     args.unit)) {
  }
  args.prefix = std::string(
      trim_trailing(ask_text("Output file prefix?", "fastshape", basic_answer_length)));
  while (!parse_yes_no(ask_choice("Create pseudo chains in PDB output?", "[n]o, [y]es", "no",
                                  basic_answer_length),
                       args.chained)) {
  }
  while (!parse_symmetry(ask_choice("Expected particle symmetry?",
                                    "Pn (n=1,..,19), Pn2 (n=2,..,12)", "P1", basic_answer_length),
                         args.symmetry)) {
  }
  while (!parse_anisometry(ask_choice("Expected particle anisometry?",
                                      "[o]blate, [p]rolate, [u]nknown", "unknown",
                                      basic_answer_length),
                           args.anisometry)) {
  }
  while (!parse_mode(ask_choice("Simulated annealing setup?", "[f]ast, [s]low, [i]nteractive",
                                "slow", basic_answer_length),
                     args.mode)) {
  }
}

void commandline_log(const commandline_arguments& args, const log& to) {
  to.message("Run as:");
  to.write("Full command line", args.command_line);
  to.write("Configuration mode", args.mode.name());
  to.write("Angular units", args.unit.name());
  to.write("Prefix", trim_trailing(args.prefix));
  to.write_integer("Threads", args.threads);
  to.write("PDIS input file", trim_trailing(args.input_file));
  to.write("Expected particle anisometry", args.anisometry.name());
  to.write("Enforced particle symmetry", args.symmetry.name());
  to.write_logical("Pseudo-chains in PDB output", args.chained);
  // This is the default from the record, the largest double, and stands for automatic. It is
  // copied and never computed with, so the exact comparison holds; a change of the default must be
  // made in both places.
  if (args.constant == 1.7976931348623157e308) {
    to.write("Constant to subtract", "automatic");
  } else {
    to.write_real("Constant to subtract", args.constant);
  }
}

}  // namespace pelmo::fastshape
