// The contrast rules of the curves and subunits and the per-curve sums of placed amplitudes.
#include "contrast_model.hpp"

#include <cctype>
#include <cmath>

#include "sasdata/amplitude_motion.hpp"  // for symcopy, cubmates
#include "sasdata/multipole_tables.hpp"  // for indxlm

namespace pelmo::rigidfitcv {
namespace {

// Holds the rules that turn contrasts and symmetry words into amplitude coefficients, copies and
// sums. Words are cut or padded to four upper-case characters, so "p23" matches "P23 ", and their
// second and third characters give the main and the two-fold axis. The global word is decoded
// first, as curve and subunit words are checked against it; effective_symmetry then joins the two
// for add_contribution. The functions share no state.
std::string four_upper(std::string_view word) {
  std::string w(word.substr(0, std::min<std::size_t>(word.size(), 4)));
  w.resize(4, ' ');
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// These words must be caught before their characters are read as digits: "P23 " would otherwise
// pass for a two-fold axis with a 3 after it.
bool special_word(const std::string& w) { return w == "PICO" || w == "P23 " || w == "P432"; }

}  // namespace

// An x below −eps marks an X-ray curve, which takes the X-ray kind alone with coefficient 1.
std::optional<double> kind_coefficient(int kind, double x, double d, double eps) {
  const bool xray = x < -eps;
  switch (kind) {
    case xray_kind:
      if (xray) return 1.0;
      return std::nullopt;
    case h2o_kind: {
      if (xray) return std::nullopt;
      const double t = 1.0 - (x + d);
      // The sign is kept: x = 0.8 and d = 0.5 give −0.3, a valid weight.
      if (std::abs(t) >= eps) return t;
      return std::nullopt;
    }
    case d2o_kind:
      if (x >= eps) return x;
      return std::nullopt;
    case deuterated_kind:
      if (x >= -eps && d >= eps) return d;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::array<bool, kind_count> needed_kinds(const std::vector<CurveInfo>& curves,
                                          const CrossDependencies& cross, int j, double eps) {
  std::array<bool, kind_count> kinds{};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    if (!cross.present(static_cast<int>(i), j, eps)) continue;
    const double x = curves[i].d2o;
    const double d = cross.value[i][j];
    if (x < -eps) {
      kinds[xray_kind] = true;
      continue;
    }
    // Set for every neutron curve, even where the coefficient turns out to be 0, as for x = 1 and
    // d = 0.
    kinds[h2o_kind] = true;
    if (x > eps) kinds[d2o_kind] = true;
    if (d > eps) kinds[deuterated_kind] = true;
  }
  return kinds;
}

// Blanks, letters and 0 count as 1, so "P3  " reads as 3 and 1.
int symmetry_digit(char c) {
  if (c < '0' || c > '9') return 1;
  return std::max(1, c - '0');
}

bool decode_global_symmetry(std::string_view answer, Symmetry& symmetry) {
  const std::string w = four_upper(answer);
  if (w == "PICO") {
    symmetry = {w, 5, 2, 60};
    return true;
  }
  if (w == "P23 ") {
    symmetry = {w, 2, 2, 12};
    return true;
  }
  if (w == "P432") {
    symmetry = {w, 4, 2, 24};
    return true;
  }
  if (w[0] != 'P') return false;
  const int n = symmetry_digit(w[1]);
  const int m = symmetry_digit(w[2]);
  // "P32" gives 3, 2 and 6 positions; "P7" and "P12" are refused and leave symmetry untouched.
  if (!(m <= 2 && n <= 6 && n >= m)) return false;
  symmetry = {w, n, m, n * m};
  return true;
}

// Keeps only axes that the global symmetry has too: under P32, "P3" stays and "P62" becomes "P12
// ".
std::string normalise_curve_symmetry(std::string_view word, const std::string& global) {
  std::string w = four_upper(word);
  if (special_word(w)) return w == global ? w : "P1  ";
  w[0] = 'P';
  if (w[1] != global[1]) w[1] = '1';
  if (!(w[2] == '2' && global[2] == '2')) w[2] = ' ';
  return w;
}

void subunit_symmetry(std::string_view word, const Symmetry& global, SubunitInfo& unit) {
  std::string w = four_upper(word);
  if (w == global.symbol) {
    unit.symmetry = w;
    unit.fold = global.fold;
    unit.dihedral = global.dihedral;
    unit.copies = global.positions;
    return;
  }
  w[0] = 'P';
  int n = symmetry_digit(w[1]);
  int m = symmetry_digit(w[2]);
  // An unusable word falls back to the global one. Unlike the global word, "P12" is accepted here,
  // with two copies.
  if (!(m <= 2 && n <= 6)) {
    w = global.symbol;
    n = global.fold;
    m = global.dihedral;
  }
  unit.symmetry = w;
  unit.fold = n;
  unit.dihedral = m;
  unit.copies = n * m;
  // Icosahedral and cubic words keep their mates (60, 12 or 24), so they have as many copies:
  // counted from the digits, the mates would overrun the subunit's bodies.
  Symmetry table;
  if (special_word(w) && decode_global_symmetry(w, table)) {
    unit.fold = table.fold;
    unit.dihedral = table.dihedral;
    unit.copies = table.positions;
  }
}

// The partner with the full global symmetry gives way to the other: under P32, a P32 subunit in a
// P3 curve counts as P3. If neither has it, P1 remains.
std::string effective_symmetry(const std::string& subunit, const std::string& curve,
                               const std::string& global) {
  if (subunit.compare(0, 3, global, 0, 3) == 0) return curve;
  if (curve.compare(0, 3, global, 0, 3) == 0) return subunit;
  return "P1  ";
}

// The main axis lies along z and the two-fold axis along y, so P3 leaves z free and P12 only y.
std::array<bool, 3> movable_axes(const std::string& word) {
  if (special_word(word)) return {false, false, false};
  const int n = symmetry_digit(word[1]);
  const int m = symmetry_digit(word[2]);
  return {n == 1 && m == 1, n == 1, m == 1};
}

// Summing n mates about z cancels every m that is no multiple of n and multiplies the rest by n;
// the two-fold axis doubles the real parts and cancels the imaginary ones. For P32 and f = 0.5 the
// factor is 3, on m = 0, 3, 6 and so on.
void add_contribution(AmplitudeSet& sum, const AmplitudeSet& placed, double f,
                      const std::string& word, AmplitudeSet& work) {
  const int points = std::min(sum.points(), placed.points());
  if (special_word(word)) {
    // The mates are formed in place, so a copy protects the placed set.
    work = placed;
    if (word == "PICO") {
      symcopy(work, amplitude_order, points);
    } else {
      cubmates(word, work, amplitude_order, points);
    }
    for (int k = 1; k <= points; ++k) {
      for (int j = 1; j <= indxlm(amplitude_order, amplitude_order); ++j) {
        sum(j, k) += f * work(j, k);
      }
    }
    return;
  }
  const int n = symmetry_digit(word[1]);
  const int m_e = symmetry_digit(word[2]);
  const double factor = f * n * m_e;
  for (int k = 1; k <= points; ++k) {
    for (int l = 0; l <= amplitude_order; ++l) {
      for (int m = 0; m <= l; m += n) {
        const Complex a = placed.lm(l, m, k);
        Complex& s = sum.lm(l, m, k);
        s.real(s.real() + factor * a.real());
        if (m_e != 2) s.imag(s.imag() + factor * a.imag());
      }
    }
  }
}

std::optional<std::vector<double>> normalised_weights(const std::vector<CurveInfo>& curves) {
  double sum = 0;
  for (const CurveInfo& c : curves) sum += c.weight;
  // Written this way, the test also refuses a sum that is not a number.
  if (!(sum > 0)) return std::nullopt;
  std::vector<double> w;
  for (const CurveInfo& c : curves) w.push_back(c.weight / sum);
  return w;
}

// Shifts across a symmetry axis cancel among the copies, yet all copies count in the divisor. A P3
// subunit at z = 6 and a P1 subunit at z = 2, 100 atoms each, give (1800 + 200) / 400 = 5.
std::array<double, 3> contrast_centre(const std::vector<SubunitInfo>& units,
                                      const std::vector<int>& atoms,
                                      const std::vector<SubunitPose>& poses) {
  std::array<double, 3> c{};
  double all = 0;
  for (std::size_t j = 0; j < units.size(); ++j) {
    const SubunitInfo& u = units[j];
    const double n_atoms = atoms[j];
    all += n_atoms * u.copies;
    if (u.fold == 1 && u.dihedral == 1) c[0] += n_atoms * poses[j].shift[0];
    if (u.fold == 1) c[1] += u.dihedral * n_atoms * poses[j].shift[1];
    if (u.dihedral == 1) c[2] += u.fold * n_atoms * poses[j].shift[2];
  }
  for (double& v : c) v = all > 0 ? v / all : 0.0;
  return c;
}

std::string cv_ordinal(int i) {
  const int last = i % 10;
  const int last_two = i % 100;
  const char* tail = "-th";
  // 11 to 13 keep "-th", also in 112, while 21 becomes "21-st".
  if (last_two < 11 || last_two > 13) {
    if (last == 1) tail = "-st";
    if (last == 2) tail = "-nd";
    if (last == 3) tail = "-rd";
  }
  return std::to_string(i) + tail;
}

}  // namespace pelmo::rigidfitcv
