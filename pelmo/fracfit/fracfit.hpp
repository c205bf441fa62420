// fracfit: volume fractions of the components of a mixture from its scattering curve, by a
// non-negative combination of the components' form factors. The run flow: start-up, command
// line and data list, the form-factor passes and data passes of the two program options, and
// the end of the run. The dialogue reads standard input, so a run replays from an answer file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fraction_fit.hpp"  // for FormFactors, FitData

namespace pelmo::fracfit {

// The help-file word: PELMO\Doc\Fracfit\fracfit.txt.
inline constexpr const char* help_word = "fracfit";
inline constexpr const char* list_file = "vofr_inp.lst";
inline constexpr const char* default_log = "fracfit.log";
// The most keywords and the most positional words of a command line.
inline constexpr int max_command_words = 32;

// The build the run flow serves: the window build adds the constant component (/CST and its
// question) and ends with endpro's prompt.
struct BuildTexts {
  bool window = false;
};

// What the command line sets.
struct CommandLine {
  bool interactive = true;  // an empty command line
  bool help = false;        // /H: the usage text, then the end of the run
  bool has_keywords = false;
  bool full_log = true;
  bool plot = true;
  bool constant = false;  // /CST (window build)
  std::string form_factor_file, data_name, log_name = default_log;
  int unit_code = 1;
  bool smin_given = false, smax_given = false;
  double smin = 0, smax = 0;
  std::vector<std::string> positional;
  int word_count = 0;
  std::string line;
};

// The usage text of /H, line by line (without the leading blank of list output).
const std::vector<std::string>& usage_lines(bool window);
// True when the command line asks for the usage text alone (its first keyword begins with /H):
// such a run writes no file.
bool usage_requested(const std::string& line, int word_count);
// Splits and checks the command line; command-line errors are written to the screen and to
// vofr_summary.txt and end the run (exit status 1).
CommandLine parse_command_line(const std::string& line, int word_count, bool window);
// The data names of list mode in order: the matches of each wildcard word (sorted by name) or
// the named file; a named file that does not exist ends the run with its message.
std::vector<std::string> list_data_files(const CommandLine& command);

namespace detail {

// The text in capitals; the text without trailing blanks; true for an existing regular file.
std::string upper(std::string text);
std::string trimmed(std::string_view text);
bool file_exists(const std::string& name);

}  // namespace detail

// The whole run on the process's command line; returns normally at the normal end ("OK").
void run_fracfit(const BuildTexts& build);

}  // namespace pelmo::fracfit
