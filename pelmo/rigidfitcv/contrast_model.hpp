// What a contrast-variation run knows of its curves and subunits: the fields of the curves
// and subunits info files, the cross-dependencies (presence and deuteration of every subunit
// in every sample), the amplitude kinds a subunit needs, the coefficient of each kind in a
// curve, the symmetry words of curves and subunits and their combination, and the sums of
// placed amplitudes that give each curve its amplitude.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rigid_model.hpp"                // for Symmetry, SubunitPose
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo::rigidfitcv {

using rigidfit::SubunitPose;
using rigidfit::Symmetry;

// Limits of the program.
inline constexpr int max_curves = 100;
inline constexpr int max_subunits = 10;
inline constexpr int max_resolution_sets = 50;
// Every curve's model grid: 101 points, orders 0..14.
inline constexpr int grid_points = 101;
inline constexpr int amplitude_order = 14;

// The four amplitude kinds of a subunit.
enum Kind { xray_kind = 0, h2o_kind = 1, d2o_kind = 2, deuterated_kind = 3 };
inline constexpr int kind_count = 4;

// One line of the curves info file, completed by loading the curve.
struct CurveInfo {
  std::string data_file;
  double d2o = 0;                 // below −eps: an X-ray curve
  std::string symmetry = "P1  ";  // normalised against the global word
  int unit_code = 1;
  double range = 1;               // 0 < range < 1 cuts the curve
  int resolution_set = 0;         // 1..50: smeared with that set
  double weight = 0;              // as read; divided by the sum of all weights
  bool constant = false;          // a constant is fitted with the scale
  bool xray(double eps) const { return d2o < -eps; }
  bool smeared() const { return resolution_set >= 1 && resolution_set <= max_resolution_sets; }
};

// One line of the subunits info file, completed by loading the PDB file.
struct SubunitInfo {
  std::string pdb_name;           // as given
  std::string opened;             // the name up to its first ".", then "pdb"
  bool to_origin = false;
  std::string symmetry = "P1  ";  // as used for the copies
  int fold = 1, dihedral = 1, copies = 1;
  std::array<bool, kind_count> kinds{};  // the kinds some curve needs
  int first_body = 1;             // its copies follow each other in the body list
};

// The cross-dependencies: value(i, j) of curve i and subunit j (0-based); below −eps absent,
// otherwise present with that deuteration.
struct CrossDependencies {
  std::vector<std::vector<double>> value;
  bool present(int i, int j, double eps) const { return value[i][j] >= -eps; }
};

// The coefficient of kind k of a subunit of deuteration d in a curve of D2O value x, when the
// kind enters it: X-ray 1 for an X-ray curve; H2O t = 1 − (x + d) when |t| ≥ eps; D2O x when
// x ≥ eps; deuterated d when x ≥ −eps and d ≥ eps.
std::optional<double> kind_coefficient(int kind, double x, double d, double eps);

// The kinds subunit j needs over all curves holding it.
std::array<bool, kind_count> needed_kinds(const std::vector<CurveInfo>& curves,
                                          const CrossDependencies& cross, int j, double eps);

// A symmetry digit: the character read as a digit, 1 for a non-digit or a value below 1.
int symmetry_digit(char c);

// The global symmetry answer: "PICO", "P23 ", "P432" by their table, otherwise "P" followed
// by n ≤ 6 and m ≤ 2 with n ≥ m; false when refused (asked again).
bool decode_global_symmetry(std::string_view answer, Symmetry& symmetry);

// A curve's symmetry word (four upper-case characters) normalised against the global word.
std::string normalise_curve_symmetry(std::string_view word, const std::string& global);

// The symmetry of a subunit's copies: its word when valid, otherwise the global one; the
// copies are N_eq when the word is the global one, otherwise n·m ("PICO", "P23 " and "P432"
// always have their 60, 12 or 24 mates).
void subunit_symmetry(std::string_view word, const Symmetry& global, SubunitInfo& unit);

// The effective word of a subunit in a curve: the curve's word when the subunit's is the
// global one, else the subunit's when the curve's is the global one, else "P1  " (first three
// characters compared).
std::string effective_symmetry(const std::string& subunit, const std::string& curve,
                               const std::string& global);

// The axes (x, y, z) along which a frame may move without changing what a symmetry word
// makes of the amplitudes: all for P1, y for P12 (its 2-fold axis is Y), z for every Pn, none
// for the icosahedral and cubic words.
std::array<bool, 3> movable_axes(const std::string& word);

// Adds f·A of the placed set to the curve sum for the effective word: icosahedral or cubic
// mates summed first (in `work`), every harmonic added; for Pnm the factor n·m and only the
// harmonics with m a multiple of n, their imaginary parts left out when m = 2.
void add_contribution(AmplitudeSet& sum, const AmplitudeSet& placed, double f,
                      const std::string& word, AmplitudeSet& work);

// The curve weights divided by their sum; nothing when the sum is not positive.
std::optional<std::vector<double>> normalised_weights(const std::vector<CurveInfo>& curves);

// The centre of the shift penalty: x over subunits with n = m = 1, y over those with n = 1
// (times m), z over those with m = 1 (times n), each weighted by the atoms and divided by the
// atoms of all copies.
std::array<double, 3> contrast_centre(const std::vector<SubunitInfo>& units,
                                      const std::vector<int>& atoms,
                                      const std::vector<SubunitPose>& poses);

// The ordinal words of the program: 1-st, 2-nd, 3-rd, 4-th, 11-th, 12-th, 13-th, 21-st.
std::string cv_ordinal(int i);

}  // namespace pelmo::rigidfitcv
