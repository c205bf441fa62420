// The subunit superposition program: the discrepancy of a template in the symmetry frame and
// a subunit with its symmetry mates, the orientation search over the subunit's axes, the
// minimisations with every parameter free, and the moved subunit.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "discrepancy.hpp"  // for Point, Signs

namespace pelmo::monofit {

// One run as the command line sets it up.
struct MonofitOptions {
  bool batch = false;
  bool help = false;
  std::string template_file, moving_file;
};

// The decoded symmetry answer.
struct MateSymmetry {
  int n = 1, m = 1;
  // The symbol the mate generator reads: "P1", "Pn" or "Pn2".
  std::string generator_symbol() const;
};

// The command line after the program word: nothing (the dialogue), "-h"/"-H" (the usage
// text), or the template and the moving structure.
MonofitOptions parse_arguments(const std::vector<std::string>& arguments);
// The usage text, one line per entry (the publication reference is not given here).
const std::vector<std::string>& usage_lines();
// Decodes a symmetry answer (upper-cased): n from its second character, m from its third (a
// blank or 0 gives 1); valid when it starts with "P", m <= n, n <= 6 and m <= 2.
bool decode_answer(const std::string& answer, MateSymmetry& symmetry);
// The NSD of the template and the moved subunit with its mates appended (n·m copies in all),
// the subunit's own squared fineness for the expanded set.
double nsdsym(std::span<const superpose::Point> a, double fa2, std::span<const superpose::Point> b,
              double fb2, const MateSymmetry& symmetry);
// As nsdsym with the expanded set multiplied by the signs after its mates are made.
double nsdsym1(std::span<const superpose::Point> a, double fa2, std::span<const superpose::Point> b,
               double fb2, const MateSymmetry& symmetry, const superpose::Signs& signs);
// Runs the program on the console units.
void run_monofit(const MonofitOptions& options);

}  // namespace pelmo::monofit
