// formgen: the form-factor file of fracfit from a list of atomic models, curve files and pdis
// result files, all on one master grid. The run flow: start-up, the command line (component
// names, wildcards and ALL listed in-process, keywords) or the dialogue, the settings echo and
// the summary record, the component curves, the master grid and the file.
#pragma once

#include <string>
#include <vector>

#include "component_curves.hpp"  // for CurveSettings

namespace pelmo::formgen {

// The help-file word: PELMO\Doc\formgen\formgen.txt.
inline constexpr const char* help_word = "formgen";
inline constexpr const char* list_file = "formgen_inp.lst";
inline constexpr const char* summary_file = "formgen_summary.txt";
// The patterns of ALL, in the order of the listing command.
inline constexpr const char* all_patterns[] = {"*.dat", "*.out", "*.pdb", "*.ent"};

// What the command line (or the dialogue) sets.
struct RunSettings {
  bool interactive = true;
  std::vector<std::string> components;
  std::string output = "ff.dat";
  std::string grid_file;  // blank: no grid file
  CurveSettings curves;
};

// The usage text, line by line (without the leading blank of list output).
const std::vector<std::string>& usage_lines();

// The component names of the command-line arguments before the first keyword: each whole, a
// wildcard replaced by its matches in name order (the list file written from them). More than
// 50 names, or a listing command that would pass 1024 characters, are refused with their
// messages (the first stops the run, the second adds nothing).
std::vector<std::string> component_arguments(const std::vector<std::string>& arguments);

// Splits the arguments from the first keyword on into keywords, values and plain words and
// sets the run from them (the names before are the components, taken as given):
// the usage text for /H first (returns false: the run ends), the keyword errors and ALL with
// further words written to the summary file and the screen (the run stops, status 1). ALL
// replaces the component list by the listing of its patterns, kept in formgen_inp.lst.
// The summary record (the date text and the joined line) is written before the keywords are
// taken.
bool apply_command_line(const std::vector<std::string>& arguments, const std::string& date_text,
                        RunSettings& settings);
// Writes the usage text on the screen, one list-directed line each.
void write_usage();

// The whole run on the process's command line; returns normally at the normal end.
void run_formgen();

}  // namespace pelmo::formgen
