// The information window (unit 6): the list of the bench's keys, and the panel of the motion
// steps with one line per body (number, group mark, file, centre, Euler angles in degrees,
// centre residue, atom count).
#pragma once

#include <string>

#include "bench.hpp"

namespace pelmo::modelbench {

inline constexpr const char* hotkeys_title = " - INFO - ";
inline constexpr const char* information_title = " - INFORMATION - ";
inline constexpr const char* information_header =
    " # A    fName        x     y     z   Alpha Beta Gamma  nCen  nAtom";
// Degrees of an angle in radians, with π as the panel holds it.
inline constexpr double panel_pi = 3.141592502593994;

// The panel line of body k, written with (1X,A16,3F7.2,4I5,I8): its centre entry, its truncated
// Euler angles; a surface body shows its own centre and 0 atoms.
std::string body_line(const Scene& scene, int k);
// The steps line: angular, spatial and grid steps.
std::string steps_line(const Scene& scene);
// Lists the keys in the information window, opened when infoshown is 0; infoshown 1.
void hotkeyspanel(Bench& bench);
// The information panel in the information window; alpha, beta and gamma are its scratch.
void infopanel(Bench& bench, double& alpha, double& beta, double& gamma);

}  // namespace pelmo::modelbench
