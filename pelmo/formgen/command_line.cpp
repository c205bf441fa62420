// The command line of formgen: the component names before the first keyword (wildcards and
// ALL listed in-process, sorted by name, written to formgen_inp.lst; no name reaches a
// shell), the keywords and values split by the library and checked against the keyword table,
// the usage text and the summary record.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "formgen.hpp"
#include "sys/command_line.hpp"  // for r02twkv1_unix, join_command_arguments
#include "sys/directory.hpp"     // for list_matching_files, delete_files
#include "sys/failure.hpp"       // for Failure
#include "sys/fixed_text.hpp"    // for significant_text
#include "sys/format.hpp"        // for format_text, list_directed_text
#include "sys/messages.hpp"      // for i05mes
#include "sys/number_text.hpp"   // for r02c2i1, r02c2r1
#include "sys/result_text.hpp"   // for append_result_lines, refuse_command_line_file
#include "sys/run_scratch.hpp"   // for run_scratch_file
#include "sys/shell.hpp"         // for longest_command_line
#include "sys/strings.hpp"       // for upcase
#include "sys/units.hpp"         // for write_line
#include "sys/word_parser.hpp"   // for word_unmatched

namespace pelmo::formgen {

namespace {

constexpr int screen = console_output_unit;
// The most keywords and plain words one command line gives the parser room for.
constexpr int max_command_words = 64;

// The listing command the suite once ran for a wildcard ("dir /b " under the MS_DOS word,
// "ls     " under UNIX: seven characters either way), whose length s_system would check.
constexpr std::size_t listing_word_length = 7;
constexpr std::string_view listing_redirect = " >> formgen_inp.lst";
// s_system's refusal of a command past its limit, which the listing still obeys.
constexpr const char* command_too_long = "S_SYSTEM -E- Command line is longer than 1024 characters!";

constexpr const char* unexpected_words = " Error -- Unexpected words encountered ";
constexpr const char* too_many_components = " Error -- More than 50 components ";
constexpr const char* illegal_value = " Error: Illegal keyword value: ";
constexpr const char* unknown_keyword = " Error: unknown keyword: ";
// Said before the usage text when the keywords cannot be split; the keywords follow.
constexpr const char* unmatched_keyword_quotes = " Error -- Unmatched quotes in the keywords: ";
constexpr const char* unsplit_keywords = " Error -- Cannot split the keywords: ";

// The keywords in the order they are tried, each compared by its whole length.
constexpr const char* keyword_table[] = {"/OUT",   "/SGRID", "/UNDAT", "/UNOUT",
                                         "/SMIN",  "/SMAX",  "/LMMAX", "/NS"};

std::string upper(std::string_view text) {
  std::string capitals(text.size(), ' ');
  upcase(text, capitals);
  return capitals;
}

std::string trimmed(std::string_view text) { return significant_text(text); }

bool has_wildcard(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

// A word beginning with "/" is a keyword unless it names an existing file or holds a second
// "/" (a path): the library's key rule on Linux.
bool is_keyword_word(const std::string& word) {
  if (word.empty() || word.front() != '/') return false;
  if (word.find('/', 1) != std::string::npos) return false;
  std::error_code error;
  return !std::filesystem::exists(word, error);
}

void append_summary(const std::vector<std::string>& lines) {
  append_result_lines(summary_file, lines);
}

// A stop of the command line: the lines to the summary file, then to the screen; status 1.
[[noreturn]] void command_error(const std::vector<std::string>& lines, bool to_summary) {
  if (to_summary) append_summary(lines);
  for (const std::string& line : lines) write_line(screen, line);
  throw Failure("");
}

void check_component_count(std::size_t count, bool to_summary) {
  if (count > static_cast<std::size_t>(max_components))
    command_error({list_directed_text({too_many_components})}, to_summary);
}

// Writes a list file from a listing (replacing the file) and returns the listing.
std::vector<std::string> listed_to_file(std::vector<std::string> names, const std::string& path) {
  write_result_lines(path, names);
  return names;
}

// The list of a wildcard is the run's own, in its scratch folder, so that another run in the
// folder neither replaces nor deletes it; the list of ALL is the user's, in the working folder.
std::string own_list_file() { return run_scratch_file(list_file); }

void remove_list_files() { delete_files(std::vector<std::string>{own_list_file(), list_file}); }

// The matches of one wildcard argument; none when the listing command would be too long.
std::vector<std::string> wildcard_matches(const std::string& pattern) {
  delete_files(std::vector<std::string>{own_list_file()});
  if (listing_word_length + pattern.size() + listing_redirect.size() > longest_command_line) {
    i05mes(command_too_long);
    return {};
  }
  return listed_to_file(list_matching_files(pattern), own_list_file());
}

// The files of ALL: the matches of its four patterns together, in name order.
std::vector<std::string> all_matches() {
  std::vector<std::string> names;
  for (const char* pattern : all_patterns) {
    std::vector<std::string> matches = list_matching_files(pattern);
    names.insert(names.end(), matches.begin(), matches.end());
  }
  std::sort(names.begin(), names.end());
  return listed_to_file(std::move(names), list_file);
}

[[noreturn]] void keyword_error(const char* first_line, int position, const std::string& key,
                                const std::string& value) {
  // Each shown at least one character long.
  const std::string shown_key = key.empty() ? " " : key;
  const std::string shown_value = value.empty() ? " " : value;
  command_error({list_directed_text({first_line}),
                 format_text("(A,i3,5(A))", {" Keyword # ", position, ":  [", shown_key,
                                             "]  =  [", shown_value, "]"})},
                true);
}

// Sets the run from keyword `position` (from 1); a value that does not convert stops.
void apply_keyword(int position, const std::string& key, const std::string& raw_value,
                   RunSettings& settings) {
  const std::string value = trimmed(raw_value);
  const std::string upper_key = upper(key);
  const char* matched = nullptr;
  for (const char* entry : keyword_table) {
    if (upper_key.rfind(entry, 0) == 0) {
      matched = entry;
      break;
    }
  }
  if (matched == nullptr) keyword_error(unknown_keyword, position, upper_key, value);
  const std::string_view word = matched;
  CurveSettings& curves = settings.curves;
  int status = 0;
  auto integer = [&] {
    const int number = r02c2i1(value, status);
    if (status < 0) keyword_error(illegal_value, position, upper_key, value);
    return number;
  };
  auto real = [&] {
    const double number = r02c2r1(value, status);
    if (status < 0) keyword_error(illegal_value, position, upper_key, value);
    return number;
  };
  if (word == "/OUT") {
    settings.output = value.empty() ? " " : value;
  } else if (word == "/SGRID") {
    settings.grid_file = value;
  } else if (word == "/UNDAT") {
    curves.curve_unit_code = integer();
  } else if (word == "/UNOUT") {
    curves.pdis_unit_code = integer();
  } else if (word == "/SMIN") {
    curves.smin = real();
  } else if (word == "/SMAX") {
    curves.smax = real();
    curves.smax_given = true;
  } else if (word == "/LMMAX") {
    curves.lmmax = integer();
  } else {
    // A model grid needs two points to have a spacing.
    curves.ns = integer();
    if (curves.ns < 2) keyword_error(illegal_value, position, upper_key, value);
  }
}

}  // namespace

std::vector<std::string> component_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    if (is_keyword_word(argument)) break;
    if (has_wildcard(argument)) {
      for (std::string& name : wildcard_matches(argument)) names.push_back(std::move(name));
    } else {
      names.push_back(argument);
    }
    check_component_count(names.size(), false);
  }
  return names;
}

bool apply_command_line(const std::vector<std::string>& arguments, const std::string& date_text,
                        RunSettings& settings) {
  // The component names before the first keyword are taken as given (component_arguments):
  // only the keywords and their values are split, so that a quote in a name is no boundary.
  const auto first_key = std::find_if(arguments.begin(), arguments.end(), is_keyword_word);
  const std::vector<std::string> keyword_part(first_key, arguments.end());
  std::vector<std::string> keys(max_command_words, std::string(longest_joined_line, ' ')),
      values = keys, words = keys;
  int key_count = 0, word_count = 0, status = 0;
  const std::string keyword_line =
      join_command_arguments(keyword_part, ArgumentQuoting::linux_build);
  r02twkv1_unix(keyword_line, " ,", "''\"\"", "= ", "/-", keys, values, key_count, words,
                word_count, status);
  if (status != -1 && !keyword_part.empty()) {
    // The usage text alone would not say what was wrong (a name with a quote of its own, as
    // /out "it's.frm", leaves that quote open).
    write_line(screen, (status == word_unmatched ? unmatched_keyword_quotes : unsplit_keywords) +
                           keyword_line);
    write_usage();
    throw Failure("");
  }
  refuse_command_line_file(summary_file);
  if (keyword_part.empty()) key_count = word_count = 0;
  const std::string line = join_command_arguments(arguments, ArgumentQuoting::linux_build);
  append_summary({"", " Created by formgen v. 22 on " + date_text, "", " Batch: " + line});
  if (key_count > 0 && upper(trimmed(keys[0])).rfind("/H", 0) == 0) {
    write_usage();
    return false;
  }
  for (int i = 0; i < key_count; ++i)
    apply_keyword(i + 1, trimmed(keys[i]), values[i], settings);
  remove_list_files();
  if (!arguments.empty() && upper(arguments.front()) == "ALL") {
    const auto plain_words = (first_key - arguments.begin()) + word_count;
    if (plain_words > 1) command_error({list_directed_text({unexpected_words})}, true);
    settings.components = all_matches();
    check_component_count(settings.components.size(), true);
  }
  return true;
}

void write_usage() {
  for (const std::string& text : usage_lines()) write_line(screen, list_directed_text({text}));
}

const std::vector<std::string>& usage_lines() {
  static const std::vector<std::string> lines = [] {
    const std::string blanks(48, ' ');
    return std::vector<std::string>{
        "",
        " Use in the batch mode: ",
        " formgen [<FF_File>] [/param1 <param1>]",
        " [/param2 <param2>]...[/paramN <paramN>] ",
        "",
        "where the arguments FF_File should be the name of ",
        "ASCII format file (extension *.pdb or *.dat or *.out).",
        "FF_File can be either a PDB file or a scattering data",
        "file name or PDIS output file or combination of them.",
        "In case of PDB file, the program runs ATOMSCAT and takes",
        "the scattering curve from *.int file.",
        "In case of DAT (TXT) file with the scattering curve,",
        "the program takes the second column of the file for",
        " form-factor component.  ",
        "In case of OUT file (PDIS output),",
        "the program takes the desmeared curve (Ireg column)",
        " for form-factor component.  ",
        "Wildcards  (e.g. m?.dat or *.pdb) are permitted, in  ",
        "which case the program makes a loop over these files ",
        "If  <FF_File>= ALL, then all *.PDB, *.ENT, *.OUT and",
        " *.DAT files will be processed .",
        blanks,
        " NOTE: if you run FORMGEN with arguments        ",
        " then the angular units should be the same      ",
        " for all *.dat files (defined by /undat) and      ",
        " for all *.out (PDIS) files (defined by /unout).   ",
        " If you run FORMGEN in interactive mode, then you ",
        " can spesify angular units for each file individually.",
        " Argument /smax refers only to *.pdb files",
        " (the intensities calculated by ATOMSCAT are always ",
        "in Angstroem^-1). ",
        blanks,
        "The following program options can be given as   ",
        "keys with parameters                            ",
        "/undat   angular units for *.dat files (default 1)    ",
        "/unout   angular units for *.out PDIS-files(default 1)",
        "/smin    minimum value of angular axis  ",
        "/smax    maximum value of angular axis  ",
        "/lmmax   maximum number of LM harmonics (default 15) ",
        "         to be taken for ATOMSCAT calculations",
        "/sgrid   the name of the file containing",
        "         \"master\"-sgrid (column 1) ",
        "/out     the name of the output file,    ",
        blanks,
        "EXAMPLES:                                       ",
        blanks,
        "formgen 1.dat 2.dat /undat 2             ",
        "the formfactors will be created from 1.dat and 2.dat ",
        "files (using their column 2 as intensity values)",
        " with the angular axis in nm-1, column 1 will be read",
        " from dat files and multiplied by 0.1 factor   ",
        blanks,
        "formgen *.pdb m1.dat /smax 0.3 /ns 201 /lmmax 20   ",
        "all experimental data files with \"pdb\" extension",
        "will be taken and ATOMSCAT will run for these files ",
        "with the parameters /smax=0.3, /ns=201 and /lmmax=20",
        "The formfactors will be taken from the corresponding",
        "intensity values",
        "Column 2 of m1.dat will be taken as additional",
        " formfactor curve and it will be regrided into ",
        " pdb s-axis",
        blanks,
        "formgen 6lyz.pdb *.dat /sgrid m2.dat  ",
        "all experimental data files with \"DAT\" extension",
        "will be taken, for 6lyz ATOMSCAT will run with ",
        "default parameters /smax=0.5, /ns=201 and /lmmax=15",
        "The master s-axis grid will be read from m2.dat ",
        "(column 1) and all data (from the files) will be ",
        " on the master grid.",
        blanks,
        "formgen ALL  ",
        "all data files with \"pdb\", \"ent\", \"out\"   ",
        " or \"dat\" extension will be taken, ",
        "ATOMSCAT will run for pdb files ",
        "with the default parameters(Smax=0.5, NS=201, Lmax=15)",
        "The formfactors will be taken from the corresponding",
        "intensity values",
        "S-axes of *.dat will be regrided into pdb s-axis",
    };
  }();
  return lines;
}

}  // namespace pelmo::formgen
