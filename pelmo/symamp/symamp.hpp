// symamp: a multimer of point symmetry Pn or Pn2 (n ≤ 6; n-fold axis along Z, two-fold axis
// along Y) from the amplitudes of one subunit placed by Euler angles and a shift: its curve
// fitted to the data, a PDB model of all mates, and the status file symamp.err.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "amplitude_input.hpp"     // for AmplitudeInput
#include "experimental_curve.hpp"  // for ExperimentalCurve
#include "multimer_symmetry.hpp"   // for MultimerSymmetry, parse_symmetry, symmetrise
#include "tool_frame.hpp"          // for ToolClocks, ToolFrame

namespace pelmo::symamp {

// The symmetry word and the multimer's amplitudes are the multimer tools' own (symduo reaches
// them through here as well).
using Symmetry = amptools::MultimerSymmetry;
using amptools::parse_symmetry;
using amptools::symmetrise;

// The multimer's intensity on the amplitude grid for the subunit turned by the angles
// (degrees) and its centre moved to `shift` (Å); the library's stop when the translation
// table would be too large.
std::vector<double> multimer_intensity(const amptools::AmplitudeInput& subunit,
                                       const Symmetry& symmetry,
                                       const std::array<double, 3>& angles,
                                       const std::array<double, 3>& shift);

// The Euler angles (radians) of the mates after the first subunit, in the order the model
// file holds them: (0, 0, 2πk/n) for k = 1..n−1, then for Pn2 (0, π, 2πk/n) for k = 1..n.
std::vector<std::array<double, 3>> mate_turns(const Symmetry& symmetry);

// The subunit: its amplitudes, its atoms relative to their centre, and that centre.
struct Subunit {
  amptools::AmplitudeInput amplitudes;
  AtomList atoms;
  std::array<double, 3> centre{};
};

// What questions 1 to 12 set up: the output file and its base (the name without its last
// four characters), the curve, the subunit, the symmetry, the amplitude points that cover the
// curve and the answered position (angles in degrees, shift in Å).
struct MultimerSetup {
  std::string output, base;
  amptools::ExperimentalCurve curve;
  Subunit unit;
  Symmetry symmetry;
  amptools::AmplitudeWindow window;
  std::array<double, 3> angles{}, shift{};
};
// Asks questions 1 to 12 with their checks and reads the files they name; the
// fatal exits go through `frame`.
MultimerSetup set_up_multimer(amptools::ToolFrame& frame);

// Writes the model file: the header (an empty line, `created` and the stamp, an empty line,
// the data file, amplitude file, title and chi lines, the old centre, the angles in degrees
// and the new centre), then the subunit turned by the angles and moved to the shift, and each
// mate by its own call of the writer. The subunit's atoms are numbered from 1, every mate's
// from mate_number_offset + 1. False when the file cannot be opened.
bool write_multimer_model(const std::string& file, const std::string& created,
                          const std::string& data_file, const Subunit& unit,
                          const std::array<double, 3>& angles, const std::array<double, 3>& shift,
                          double chi, const Symmetry& symmetry, int mate_number_offset = 0);

// Runs the program; with arguments the first names the command file.
void run_symamp(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::symamp
