// The superposition program stackfit13: the command line, the dialogue, the tries from the
// orientation table, the results table and the moved output model.
#pragma once

#include <string>
#include <vector>

namespace pelmo::stackfit {

// One run as the command line sets it up; without arguments the dialogue asks.
struct StackfitOptions {
  bool batch = false;
  bool help = false;
  std::string template_file;
  std::string moving_file;
  int mode = 0;              // 0 all atoms, 1 backbone only
  char enantiomorphs = 'N';  // 'Y' allows mirror images
  std::string symmetry = "P1";
};

// Reads the arguments after the program name: "/h" or "/H" alone asks for the usage text;
// otherwise the template and the moving file, then each further argument as the mode ("1"),
// the enantiomorph answer (its first character, until one is "Y") and the symmetry (P...).
StackfitOptions parse_arguments(const std::vector<std::string>& arguments);
// The usage text, one line per entry.
const std::vector<std::string>& usage_lines();
// The accepted symmetry symbol (upper case): P23..., P432..., PICO, or a valid Pn / Pnm with
// n >= m, m <= 2 and n·m <= 24; anything else becomes "P1".
std::string accepted_symmetry(std::string symbol);
// Runs the program on the console units.
void run_stackfit(const StackfitOptions& options);

}  // namespace pelmo::stackfit
