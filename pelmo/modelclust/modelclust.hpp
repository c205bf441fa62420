// modelclust: the command line and dialogue, the list of models, the pairwise distance matrix,
// the clustering with its summary in "clustering.log" and the aligned members of each cluster.
#pragma once

#include <string>
#include <vector>

namespace pelmo::modelclust {

// The settings of one run, with their start values.
struct ClusterSettings {
  char kind = 'S';  // 'S' shape models (NSD), 'A' atomic models (RMSD)
  int selection = 1;  // 0 all atoms, 1 backbone only
  std::string symmetry = "P1";
  char enantiomorphs = 'Y';
};

// What the command line asks for.
struct ClusterOptions {
  bool help = false;
  bool refused = false;  // the line did not parse or named a bad keyword or value
  bool dialogue = false;  // no argument at all
  ClusterSettings settings;
  std::vector<std::string> file_words;
};

inline constexpr const char* list_file_made = "pdblist.txt";
inline constexpr const char* missing_list = " Cannot open the list of models ";

// Parses the joined command line (keywords /RES, /BB, /EN, /SY and "/h" as the first one);
// an unknown keyword or an illegal value prints its two lines and ends the run (help and
// refused set; the run then ends with status 1).
ClusterOptions parse_command_line(const std::string& line);
// The settings check: enantiomorphs other than N become Y, a symmetry not P<integer> P1, a
// selection other than 0 1, a kind other than A S.
void check_settings(ClusterSettings& settings);
// The model names from the file words: none or "ALL...": every *.pdb here; one word without
// wildcards: the list file; otherwise every match of every word. The found names are written to
// "pdblist.txt", which is then read as the list; a plain word naming no file is left out with
// a warning. At most 100 names.
std::vector<std::string> model_names(const std::vector<std::string>& file_words);
// The distance of models first and second by the routine of the kind; the moved second model
// goes to `output` when given, else to its base + "r.pdb".
double model_distance(const std::string& first, const std::string& second,
                      ClusterSettings& settings, const std::string& output = {});
// Runs the program on the console units.
void run_modelclust();

}  // namespace pelmo::modelclust
