// The superposition refinement program: the moving structure moved by the rotation about the
// origin and the shift that minimise its NSD to the template, from the positions as read.
#pragma once

#include <string>
#include <vector>

namespace pelmo::fitrefine {

// One run as the command line sets it up.
struct FitrefineOptions {
  bool interactive = true;
  bool help = false;
  bool usage_error = false;  // a single name: the usage text, then exit status 1
  std::string template_file, moving_file;
};

// The command line after the program word: nothing (the dialogue), "-h"/"-H" (the usage
// text) or a single name (the usage text as a usage error), or the two file names.
FitrefineOptions parse_arguments(const std::vector<std::string>& arguments);
// The usage text, one line per entry.
const std::vector<std::string>& usage_lines();
// The kind of a structure file by its extension (the file-name part after its last "."): "sld"
// a body file, none or "pdb"/"PDB" a PDB file (none: ".pdb" appended); anything else is
// refused (empty name returned).
std::string readable_name(const std::string& name, bool& body_file);
// Runs the program on the console units.
void run_fitrefine(const FitrefineOptions& options);

}  // namespace pelmo::fitrefine
