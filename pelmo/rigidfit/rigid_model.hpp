// The model the rigid-body programs refine: subunits with their amplitudes, atoms, CA lists and
// poses, the point symmetry common to all constructs, the bodies (subunits and their mates)
// that the contact graph and the conditions see, and the program's fixed limits.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sasdata/body_contacts.hpp"      // for body_slot_atoms
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet
#include "sasdata/pdb_io.hpp"             // for AtomList

namespace pelmo::rigidfit {

// Limits fixed in the programs.
inline constexpr int max_subunits = 10;
inline constexpr int max_curves = 45;
inline constexpr int max_curve_points = 2048;
inline constexpr int max_subunit_atoms = 50000;
inline constexpr int max_ca_atoms = body_slot_atoms;  // CA (or P) atoms of a subunit: 5000
inline constexpr int max_conditions = 20;
inline constexpr int max_condition_pairs = 10;
// Amplitude orders above this are cut to it (the cross terms are computed up to it).
inline constexpr int max_used_order = 14;

// Euler angles (z-y-z, radians) and the shift of a subunit's centre (Å).
struct SubunitPose {
  double alpha = 0, beta = 0, gamma = 0;
  std::array<double, 3> shift{};
};

// Movement limitation codes of a subunit.
inline constexpr int movement_free = 0;
inline constexpr int movement_fixed = 1;
inline constexpr int movement_along_x = -1;
inline constexpr int movement_along_y = -2;
inline constexpr int movement_along_z = -3;
inline constexpr int movement_along_diagonal = -4;

// One rigid subunit.
struct Subunit {
  std::string amplitude_file;  // as answered, trailing blanks removed
  std::string pdb_name;        // the source name stored in the amplitude file
  int order = 0;               // after the cut to max_used_order
  AmplitudeSet read;           // amplitudes as read
  AmplitudeSet placed;         // at the pose, summed over the symmetry mates
  std::vector<double> intensity;  // of the placed amplitudes, on the amplitude grid
  AtomList atoms;              // coordinates relative to old_centre, chain column set
  std::array<double, 3> old_centre{};
  std::vector<double> ca_frame;  // CA (or P) atoms in the subunit frame, 3 per atom
  std::vector<int> ca_atom;      // atom index (0-based) of each CA ordinal
  SubunitPose pose, best_pose;
  int movement = movement_free;
  double spatial_step = 5.0;   // Å
  double angular_step = 0.0;   // radians
  double guinier_rg = 0.0;     // of the unmoved amplitudes' intensity
  int ca_count() const { return static_cast<int>(ca_atom.size()); }
};

// The point symmetry: symbol (4 characters), fold n_f, dihedral flag d_f, N_eq.
struct Symmetry {
  std::string symbol = "P1  ";
  int fold = 1;
  int dihedral = 1;
  int positions = 1;
  bool icosahedral() const { return symbol == "PICO"; }
  bool cubic() const { return symbol == "P23 " || symbol == "P432"; }
};

// Decodes an answer to the symmetry question: "PICO", "P23", "P432" by the program's table,
// others by the library's symind (which writes its warning for an invalid one). False when the
// program refuses the symbol: d_f > 2, n_f·d_f > 24, n_f < d_f or a first character not "P".
bool decode_point_symmetry(std::string_view answer, Symmetry& symmetry);

// The CA (or P) atoms of every body in slots of 5000: in rigidfit body k·n + i (1-based) is
// mate k of subunit i, mate 0 being the subunit; rigidfitcv lists a subunit's copies one after
// the other. `subunit` says whose CA atoms a body holds.
struct Bodies {
  int count = 0;
  std::vector<int> ca_count;
  std::vector<int> subunit;  // 1-based, one per body
  std::vector<double> xyz;  // 3·5000 per slot
  double* slot(int body) { return &xyz[3 * static_cast<std::size_t>(body - 1) * body_slot_atoms]; }
  const double* slot(int body) const {
    return &xyz[3 * static_cast<std::size_t>(body - 1) * body_slot_atoms];
  }
};

// Room for N_eq·n bodies, each with its subunit's CA count.
Bodies make_bodies(const Symmetry& symmetry, const std::vector<Subunit>& subunits);
// Puts subunit i's (1-based) CA atoms at the pose into body i and rebuilds its mates.
void place_subunit_bodies(const Symmetry& symmetry, const std::vector<Subunit>& subunits, int i,
                          const SubunitPose& pose, Bodies& bodies);
// The atom positions of a subunit at a pose: R(α, β, γ)·p + shift for every p (3 per atom).
std::vector<double> posed_coordinates(const std::vector<double>& frame, int count,
                                      const SubunitPose& pose);


// The vector from `origin` to `point`.
std::array<double, 3> offset_from(const std::array<double, 3>& point,
                                  const std::array<double, 3>& origin);

// The chain letter of subunit i (1-based): "A" to "J".
char chain_letter(int i);

}  // namespace pelmo::rigidfit
