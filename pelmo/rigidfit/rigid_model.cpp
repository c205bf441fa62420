// Symmetry decoding and the bodies of the model: each subunit's CA atoms at its pose and the
// mates of the point group, Pn and Pn2 placed here, the icosahedral and cubic ones by the
// coordinate-mate routines.
#include "rigid_model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "coordinate_mates.hpp"  // for icosymca, cubsymca
#include "sasdata/geometry.hpp"  // for rotvec
#include "sasdata/symmetry.hpp"  // for symind

namespace pelmo::rigidfit {
namespace {

// The symbol as four upper-case characters.
std::string four_characters(std::string_view answer) {
  // Cuts or pads to exactly four characters, because the symbol comparisons include the blanks:
  // "p23" becomes "P23 ".
  std::string symbol(answer.substr(0, std::min<std::size_t>(answer.size(), 4)));
  symbol.resize(4, ' ');
  for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return symbol;
}

// Turns every atom of a slot by the Euler angles into another slot.
void turned_copy(const double* from, int count, double alpha, double beta, double gamma,
                 double* to) {
  for (int a = 0; a < count; ++a) rotvec(from + 3 * a, alpha, beta, gamma, to + 3 * a);
}

}  // namespace

// Works on a local Symmetry and assigns it only when accepted, so a refused answer leaves the
// caller's symmetry as it was and the question can be asked again.
bool decode_point_symmetry(std::string_view answer, Symmetry& symmetry) {
  std::string symbol = four_characters(answer);
  const std::size_t first = answer.find_first_not_of(' ');
  const char lead = first == std::string_view::npos ? ' ' : answer[first];
  Symmetry decoded;
  // The three table symbols carry a nominal fold and dihedral flag that pass the test below; their
  // number of mates is positions, not fold times dihedral. PICO has 5 and 2 but 60 positions.
  if (symbol == "PICO") {
    decoded = {symbol, 5, 2, 60};
  } else if (symbol == "P23 ") {
    decoded = {symbol, 2, 2, 12};
  } else if (symbol == "P432") {
    decoded = {symbol, 4, 2, 24};
  } else {
    // A leading blank would fail symind; the answer's words count, not its indentation.
    symbol = four_characters(answer.substr(first == std::string_view::npos ? 0 : first));
    symind(symbol, decoded.fold, decoded.dihedral, decoded.positions);
    decoded.symbol = symbol;
  }
  // The largest product lets P122 through, as 12 * 2 = 24.
  const bool accepted = decoded.dihedral <= 2 && decoded.fold * decoded.dihedral <= 24 &&
                        decoded.fold >= decoded.dihedral && (lead == 'P' || lead == 'p');
  if (accepted) symmetry = decoded;
  return accepted;
}

Bodies make_bodies(const Symmetry& symmetry, const std::vector<Subunit>& subunits) {
  const int n = static_cast<int>(subunits.size());
  Bodies bodies;
  bodies.count = symmetry.positions * n;
  bodies.ca_count.resize(bodies.count);
  bodies.subunit.resize(bodies.count);
  for (int b = 0; b < bodies.count; ++b) {
    // Bodies run through all subunits once per mate, so b % n gives the source: with n = 2, the
    // fifth body (b = 4) belongs to subunit 1.
    bodies.ca_count[b] = subunits[b % n].ca_count();
    bodies.subunit[b] = b % n + 1;
  }
  // Each slot has the full fixed length whatever its atom count, so a body's address depends on
  // its number alone.
  bodies.xyz.assign(3 * static_cast<std::size_t>(bodies.count) * body_slot_atoms, 0.0);
  return bodies;
}

std::vector<double> posed_coordinates(const std::vector<double>& frame, int count,
                                      const SubunitPose& pose) {
  std::vector<double> xyz(3 * static_cast<std::size_t>(count));
  for (int a = 0; a < count; ++a) {
    // Rotation first, shift second: the angles turn the subunit about its own centre, and the
    // shift then moves that centre.
    rotvec(&frame[3 * a], pose.alpha, pose.beta, pose.gamma, &xyz[3 * a]);
    for (int c = 0; c < 3; ++c) xyz[3 * a + c] += pose.shift[c];
  }
  return xyz;
}

// Only the slots of subunit i and its mates change, so moving one subunit needs one call. The
// bodies must come from make_bodies with the same symmetry and subunits.
void place_subunit_bodies(const Symmetry& symmetry, const std::vector<Subunit>& subunits, int i,
                          const SubunitPose& pose, Bodies& bodies) {
  const int n = static_cast<int>(subunits.size());
  const Subunit& unit = subunits[i - 1];
  const int count = unit.ca_count();
  const std::vector<double> placed = posed_coordinates(unit.ca_frame, count, pose);
  // The subunit's own slot has to be filled before any mates, which are all derived from it. The
  // count must not exceed body_slot_atoms, or the copy would run into the next slot.
  std::copy(placed.begin(), placed.end(), bodies.slot(i));
  if (symmetry.icosahedral()) {
    icosymca(count, bodies.xyz, i, n, MatePlacement::stride);
    return;
  }
  if (symmetry.cubic()) {
    std::string symbol = symmetry.symbol;
    cubsymca(symbol, count, bodies.xyz, i, n, MatePlacement::stride);
    return;
  }
  const double two_pi = 2 * std::numbers::pi;
  const int nf = symmetry.fold;
  for (int k = 1; k <= nf - 1; ++k) {
    // Mate k lies k * n slots further on: with n = 2, mate 1 of subunit 1 is body 3.
    turned_copy(bodies.slot(i), count, 0, 0, two_pi * k / nf, bodies.slot(k * n + i));
  }
  if (symmetry.dihedral == 2) {
    for (int k = 1; k <= nf; ++k) {
      // The tipped mates follow the nf - 1 plain ones. For P32 with n = 2 and i = 1 they fill
      // bodies 7, 9 and 11 of 12.
      turned_copy(bodies.slot(i), count, 0, std::numbers::pi, two_pi * k / nf,
                  bodies.slot((nf - 1 + k) * n + i));
    }
  }
}

std::array<double, 3> offset_from(const std::array<double, 3>& point,
                                  const std::array<double, 3>& origin) {
  return {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
}

// Holds for i from 1 to max_subunits: 1 gives A and 10 gives J.
char chain_letter(int i) { return static_cast<char>('A' + (i - 1)); }

}  // namespace pelmo::rigidfit
