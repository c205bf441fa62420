// The command line of fracfit: keywords, values and positional words split by the library,
// checked against the keyword table; the usage text; and the list of data files that the
// positional words or /DAT name (in process, sorted by name; no name reaches a shell).
#include "sys/command_line.hpp"  // for r02twkv1, longest_joined_line

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "fracfit.hpp"
#include "fracfit_outputs.hpp"  // for append_summary_lines
#include "sys/directory.hpp"    // for list_matching_files
#include "sys/failure.hpp"      // for Failure
#include "sys/fixed_text.hpp"   // for significant_part
#include "sys/format.hpp"       // for format_text, list_directed_text
#include "sys/number_text.hpp"  // for r02c2i1, r02c2r1
#include "sys/units.hpp"        // for write_line

namespace pelmo::fracfit {

namespace detail {

// The cast to unsigned char keeps toupper defined for bytes above 127, which are negative where
// char is signed.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(std::string_view text) { return std::string(significant_part(text)); }

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing. A directory gives false as well, since only regular files pass.
bool file_exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

}  // namespace detail

namespace {

using detail::file_exists;
using detail::trimmed;
using detail::upper;

constexpr int screen = console_output_unit;
// parse_command_line takes the first entry that the typed word begins with, so an entry that is a
// prefix of another would have to stand after it. No entry is a prefix of another here, so the
// order is free.
constexpr const char* keyword_table[] = {"FF", "DAT", "OUT", "UN", "SMIN", "SMAX", "PL", "BR"};
constexpr const char* window_keyword_table[] = {"FF",   "DAT", "OUT", "UN", "SMIN",
                                                "SMAX", "PL",  "CST", "BR"};
constexpr const char* no_file = " Error -- File does not exist ";
constexpr const char* unexpected_words = " Error -- Unexpected words encountered ";
constexpr const char* too_many_words = " Error -- Too many words in the command line ";

bool has_wildcard(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

// Shows the two lines at once and also collects them in summary, which reaches the summary file
// only when command_error is called. The position counts keywords from 1. For position 2, key /UN
// and value x the second line reads " Keyword #   2:  [/UN]  =  [x]".
void report_keyword(std::vector<std::string>& summary, const char* first_line, int position,
                    const std::string& key, const std::string& value) {
  const std::string lines[] = {
      list_directed_text({first_line}),
      format_text("(A,i3,5(A))", {" Keyword # ", position, ":  [", key, "]  =  [", value, "]"})};
  for (const std::string& line : lines) {
    write_line(screen, line);
    summary.push_back(line);
  }
}

// For lines report_keyword has already put on the screen: they are only appended to the summary
// file here, and the Failure carries no text because the message has been shown.
[[noreturn]] void command_error(std::vector<std::string>& summary) {
  append_summary_lines(summary);
  throw Failure("");
}

// For a message not shown yet: it goes to the screen and the summary file in the same
// list-directed form before the run stops.
[[noreturn]] void command_error(const std::string& line) {
  write_line(screen, list_directed_text({line}));
  append_summary_lines({list_directed_text({line})});
  throw Failure("");
}

}  // namespace

// Both lists are built once, on first use, and live to the end of the program, so the returned
// reference stays valid. The windowed list is a copy of the console one with the /cst lines added.
const std::vector<std::string>& usage_lines(bool window) {
  static const std::vector<std::string> console = [] {
    const std::string blanks48(48, ' ');
    return std::vector<std::string>{
        "Use in the batch mode:",
        "fracfit [/ff <FF_File1>] [/dat <Dat_File>]",
        "[/param1 <param1>]...[/paramN <paramN>]",
        "",
        "where the arguments FF_File and Dat_File should be the",
        "name of a ASCII format file (extension .dat or .txt).",
        "Dat_File is experimental scattering data file name.",
        "Wildcards  (e.g. m?.dat or *.dat) are permitted, in",
        "which case the program makes a loop over these files",
        "If  Dat_File is not specified or Dat_File = all",
        "then all DAT files will be processed.      .",
        "The command option \"/dat\" is optional for Dat_File and",
        "can be omitted.",
        std::string(49, ' '),
        "The following program options can be given as",
        "keys with parameters",
        "/ff   Formfactor file",
        "/dat  Experimental data file",
        "/un   Angular units (default 1)",
        "/smin  minimum value of angular axis",
        "/smax  maximum value of angular axis",
        "/out  the name of the output file,",
        std::string(26, ' ') + "default is fracfit.log",
        "/pl   plot the fitted curves",
        "/br   brief output for log file",
        "Examples:",
        blanks48,
        "fracfit  /ff ff.dat /dat m01.dat  /un 2",
        "for fitting m01.dat file using the formfactor",
        "file ff.dat  with the angular axis in nm-1",
        blanks48,
        blanks48,
        "fracfit /ff ff2.dat m*.dat /smin 0.5 /pl /br",
        "for processing all experimental data files with",
        "the names beginning with \"m\" and with \"dat\" extension",
        "using the formfactor file ff2.dat. The fitting will",
        "be applied from smin=0.5 for the experimental curves.",
        "The fits will be plotted and output fracfit.log file",
        "will have the brief format.",
        blanks48,
        "fracfit /ff ff3.dat m03.dat /out m03.log /un 3",
        "for fitting m03.dat file using the formfactor",
        "file ff3.dat  with the angular units 3 (2*pi*s, A-1).",
        "",
    };
  }();
  static const std::vector<std::string> windowed = [] {
    std::vector<std::string> lines = console;
    // The search text must stay identical to the /pl entry of the console list: if it were not
    // found, at would be the end and at + 1 no valid place to insert.
    const auto at = std::find(lines.begin(), lines.end(), "/pl   plot the fitted curves");
    lines.insert(at + 1, {"/cst  add constant as additional component",
                          "      (default value 10*MAX(I(0)) from formfactor file"});
    return lines;
  }();
  return window ? windowed : console;
}

namespace {

// The command line split into keywords, their values and positional words.
struct SplitLine {
  // keys and values run in parallel, and a key still has its switch character in front. The
  // entries are blank-padded to full width, so they need trimming before use, and only those below
  // the two counts mean anything.
  std::vector<std::string> keys, values, words;
  int key_count = 0, positional_count = 0;
  bool too_many_words() const {
    return key_count > max_command_words || positional_count > max_command_words;
  }
  // The first keyword begins with /H (or -H): the usage text.
  bool asks_for_usage() const {
    // substr(1, 1) steps over the switch character: /help becomes /HELP and gives H. Only the
    // first keyword counts, so an /h after another keyword ends as an unknown keyword in
    // parse_command_line.
    return key_count > 0 && upper(trimmed(keys[0])).substr(1, 1) == "H";
  }
};

SplitLine split_command_line(const std::string& line) {
  // One slot beyond each list of 32: a line that fills it holds more than the lists take. The
  // words are as long as the line may be, so that a file name is never cut.
  SplitLine split;
  split.keys.assign(max_command_words + 1, std::string(longest_joined_line, ' '));
  split.values = split.words = split.keys;
  int status = 0;
  r02twkv1(line, " ,", "''\"\"", "", "/-", split.keys, split.values, split.key_count, split.words,
           split.positional_count, status);
  return split;
}

}  // namespace

// Splits the line as parse_command_line does, but reports nothing and never stops the run on too
// many words. An overfull line gives false even if it begins with /h, which matches the order of
// the checks there.
bool usage_requested(const std::string& line, int word_count) {
  if (word_count == 0 || trimmed(line).empty()) return false;
  const SplitLine split = split_command_line(line);
  return !split.too_many_words() && split.asks_for_usage();
}

CommandLine parse_command_line(const std::string& line, int word_count, bool window) {
  CommandLine command;
  command.line = trimmed(line);
  command.word_count = word_count;
  if (word_count == 0 || command.line.empty()) return command;
  // Reached only with a non-blank line; an empty one has already returned with the defaults
  // untouched.
  command.interactive = false;
  const SplitLine split = split_command_line(line);
  const std::vector<std::string>& keys = split.keys;
  const std::vector<std::string>& values = split.values;
  const int key_count = split.key_count;
  // This check comes before the counts are used as loop limits, because the lists have just one
  // slot more than max_command_words.
  if (split.too_many_words()) command_error(too_many_words);
  for (int i = 0; i < split.positional_count; ++i)
    command.positional.push_back(trimmed(split.words[i]));
  command.has_keywords = key_count > 0;
  // Without a keyword the words stay in positional alone: data_name and plot keep their defaults,
  // and has_keywords tells the caller which case it has.
  if (!command.has_keywords) return command;
  if (split.asks_for_usage()) {
    command.help = true;
    return command;
  }
  // Once a keyword is present, plotting has to be asked for with /PL.
  command.plot = false;
  std::vector<std::string> summary;
  for (int i = 0; i < key_count; ++i) {
    const std::string key = upper(trimmed(keys[i]));
    // The key is compared in upper case without its switch character, while the value keeps its
    // case because it may be a file name.
    const std::string word = key.substr(1);
    const std::string value = trimmed(values[i]);
    std::string matched;
    // The two tables differ in length and so in type; the spans give both branches one type.
    const auto table = window ? std::span<const char* const>(window_keyword_table)
                              : std::span<const char* const>(keyword_table);
    for (const char* entry : table) {
      // A longer word is accepted by its beginning, so /plot matches PL, but a shortened one such
      // as /sm matches nothing and is refused as unknown.
      if (word.rfind(entry, 0) == 0) {
        matched = entry;
        break;
      }
    }
    // Does not return, because command_error throws; the lines after each status check therefore
    // run only for an accepted number.
    auto illegal = [&] {
      report_keyword(summary, " Error: Illegal keyword value: ", i + 1, key, value);
      command_error(summary);
    };
    int number_status = 0;
    if (matched == "FF") {
      command.form_factor_file = value;
    } else if (matched == "DAT") {
      command.data_name = value;
    } else if (matched == "OUT") {
      command.log_name = value;
    } else if (matched == "UN") {
      command.unit_code = r02c2i1(value, number_status);
      if (number_status < 0) illegal();
    } else if (matched == "SMIN") {
      command.smin = r02c2r1(value, number_status);
      if (number_status < 0) illegal();
      // The flag is set apart from the value so that a limit given as 0 can be told from one not
      // given.
      command.smin_given = true;
    } else if (matched == "SMAX") {
      command.smax = r02c2r1(value, number_status);
      if (number_status < 0) illegal();
      command.smax_given = true;
    } else if (matched == "PL") {
      command.plot = true;
    } else if (matched == "CST") {
      command.constant = true;
    } else if (matched == "BR") {
      command.full_log = false;
    } else {
      report_keyword(summary, " Error: unknown keyword: ", i + 1, key, value);
      command_error(summary);
    }
  }
  // The first positional word wins over /DAT, so this must follow the keyword loop. When a keyword
  // is repeated, its last value holds.
  if (!command.positional.empty()) command.data_name = command.positional.front();
  return command;
}

// Names come out in the order of the words, with each pattern's matches together, and repeats are
// kept. The first plain name that does not exist stops the run.
std::vector<std::string> list_data_files(const CommandLine& command) {
  std::vector<std::string> names;
  const std::string data = command.data_name;
  // No data name lists the DAT files, as "all" does (the usage text promises it).
  // The form-factor file is never one of the data sets a pattern finds.
  auto add_matches = [&](const std::string& pattern) {
    for (std::string& name : list_matching_files(pattern))
      if (name != command.form_factor_file) names.push_back(std::move(name));
  };
  if (data.empty() || upper(data) == "ALL") {
    if (command.positional.size() > 1) command_error(unexpected_words);
    add_matches("*.dat");
    return names;
  }
  const std::vector<std::string> single = {data};
  // The further positional words count only when the data name has a wildcard: m*.dat x1.dat takes
  // both words, while m01.dat m02.dat takes m01.dat alone. Both branches are named const vectors,
  // so the reference binds without a copy.
  const std::vector<std::string>& words =
      has_wildcard(data) && !command.positional.empty() ? command.positional : single;
  for (const std::string& word : words) {
    if (has_wildcard(word)) {
      add_matches(word);
    } else if (file_exists(word)) {
      // A name written out in full is taken as it stands; the form-factor file is left out only
      // from pattern matches.
      names.push_back(word);
    } else {
      command_error(no_file + word);
    }
  }
  return names;
}

}  // namespace pelmo::fracfit
