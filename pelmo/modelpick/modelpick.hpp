// modelpick: every pair of a list of models superimposed by a separate superposition program,
// the normalized spatial discrepancy (NSD) of each pair collected into a table, and the table
// turned into a reference, the models to include and the outliers to discard (modelpick.log).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::modelpick {

inline constexpr std::size_t most_models = 50;
inline constexpr std::size_t name_field_length = 30;  // list file and model names

struct ModelpickOptions {
  bool interactive = true;           // no command-line word: the list file is asked
  bool help = false;                 // "/h": the help text only
  bool batch = false;                // "/b": the list is every *.pdb of the directory
  std::string pattern;               // a first word with "*" or "?": the list matches it
  std::string list_file = "modelpick.inp";
  std::string symmetry = "P1  ";     // 4 characters
  bool fast = true;                  // "stackfit20"; false: "stackfit13" with the symmetry
};

// The options of the command-line words; a list file name longer than its 30-character field
// is a fatal stop.
ModelpickOptions parse_arguments(const std::vector<std::string>& words);

// The answers of "stackfit.cmd" for one pair: the symmetry first in slow mode, then template,
// "1", moved structure, "Y", the output name (the run's own "temp.pdb"), " ", " ", "N".
std::vector<std::string> answer_lines(const ModelpickOptions& options, const std::string& template_name,
                                      const std::string& moved_name, const std::string& output_name);

// The statistics of a full symmetric NSD table (n×n, row-major, diagonal taken as 0).
struct Selection {
  std::vector<double> averages;  // row sum over n - 1
  double mean = 0;
  double variation = 0;
  std::vector<int> ranking;      // model indices (from 0) by increasing average
  std::vector<std::string> marks;  // per model: "  --- Reference", "  --- Include  " or ...
};
Selection select_models(std::vector<double>& table, std::size_t n);

// Writes modelpick.log (the date stamp given, 24 characters) for the models' name fields.
void write_selection_log(const std::string& path, const std::string& list_file,
                         const std::vector<std::string>& names, const std::vector<double>& table,
                         const Selection& selection, const std::string& date_stamp);

// The help text, between its lines of dashes.
const std::vector<std::string>& help_lines();

// The whole run: list, existence checks, the superposition of every pair and the log.
void run_modelpick(const ModelpickOptions& options, const std::string& command_name);

}  // namespace pelmo::modelpick
