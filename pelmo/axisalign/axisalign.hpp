// The principal axes alignment program: the structure centred, its inertia axes along the
// coordinate axes (smallest moment along X), the presumed n-fold axis brought to Z and, for
// Pn2 with odd n, a two-fold axis to Y; optionally mirrored first.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "discrepancy.hpp"       // for Point
#include "sasdata/geometry.hpp"  // for Matrix3

namespace pelmo::axisalign {

// The most points the program holds.
inline constexpr int axisalign_capacity = 50000;

// One run as the command line sets it up.
struct AxisalignOptions {
  bool interactive = true;
  bool help = false;
  std::string file;
  bool enantiomorph = false;
  std::string symmetry = "P1";
};

// The command line after the program word: nothing (the dialogue), "-h"/"-H", or the file,
// then "-e"/"-E" or a symmetry symbol, then a symmetry symbol.
AxisalignOptions parse_arguments(const std::vector<std::string>& arguments);
// The usage text, one line per entry.
const std::vector<std::string>& usage_lines();
// The accepted symbol (upper case): Pn or Pnm with m <= 2, n·m <= 12 and n >= m; else "P1".
std::string accepted_symmetry(std::string symbol);

// The motion found: new = rotation·(mirror(p − centre)).
struct Alignment {
  Matrix3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> moments{};
};
// Aligns the points in place (centred already, mirrored already) for the symbol, printing the
// eigenvalues, the third moment and the two-fold test's distances as it goes.
Alignment align_points(std::vector<superpose::Point>& points, const std::string& symmetry);
// Runs the program on the console units.
void run_axisalign(const AxisalignOptions& options);

}  // namespace pelmo::axisalign
