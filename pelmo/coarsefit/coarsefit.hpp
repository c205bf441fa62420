// The fast superposition program stackfit20: rough sets of about a hundred knots for the
// orientation search, the rough solutions judged on the true structures, and one refinement
// of the best on the true structures.
#pragma once

#include <string>
#include <vector>

#include "discrepancy.hpp"  // for Point

namespace pelmo::coarsefit {

// One run as the command line sets it up; without arguments the dialogue asks.
struct CoarsefitOptions {
  bool batch = false;
  bool help = false;
  std::string template_file;
  std::string moving_file;
  int mode = 0;              // 0 all atoms, 1 backbone only
  char enantiomorphs = 'N';  // batch default; the dialogue's default is Y
};

// Reads the arguments after the program name: "/h" or "/H" alone asks for the usage text;
// otherwise the two files, then "1" for the backbone mode and the enantiomorph answer (first
// character in upper case, until one is "Y").
CoarsefitOptions parse_arguments(const std::vector<std::string>& arguments);
// The usage text, one line per entry.
const std::vector<std::string>& usage_lines();
// The knots of a packing of spheres of radius r_atom (enlarged by 1.5 until 50 000 knots
// suffice, with " *** Error generating sphere, rAtom increased") over the sphere around the
// centre that holds the points, keeping the knots nearest to some point, in knot order.
std::vector<superpose::Point> gendamc(const std::vector<superpose::Point>& points, double& r_atom,
                                      const std::array<float, 3>& centre);
// Runs the program on the console units.
void run_coarsefit(const CoarsefitOptions& options);

}  // namespace pelmo::coarsefit
