// The built-in residue curves: every published value is held, the grid is single precision,
// and curve 1 is what the generator's computation gives from lysozyme.
#include "sasdata/residue_form_factors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../../tools/residue_curves.hpp"
#include "atom_scattering_support.hpp"

namespace pelmo {
namespace {

namespace rc = residue_curves;

// Holds what one ffstore or fftable call fills, so that the tests can compare two calls or set one
// against a recomputation. The indexing is mixed: s and correction count grid points from 0, while
// curves counts from 1 and keeps residue curve c in column c + 1.
struct Tables {
  std::vector<double> s = std::vector<double>(residue_grid_points);
  std::vector<double> correction = std::vector<double>(residue_grid_points);
  ResidueCurveTable curves;
};

// The letter comes back through the reference in upper case, so callers pass a variable and can
// check it afterwards.
Tables stored(char& kind) {
  Tables t;
  t.curves(1, 1) = -1;  // column 1 is the caller's
  ffstore(t.s, t.curves, t.correction, kind);
  return t;
}

TEST(Ffstore, HoldsThePublishedValues) {
  char kind = 'i';
  const Tables t = stored(kind);
  EXPECT_EQ(kind, 'I');
  EXPECT_EQ(t.curves(1, 1), -1);
  for (int k = 0; k < residue_grid_points; ++k) {
    // Equality is exact, so the expected product takes the same round trip through float; the
    // plain double 0.015 * k would generally differ in its last digits.
    EXPECT_EQ(t.s[k], static_cast<double>(static_cast<float>(0.015 * k)));
  }
  for (int c = 1; c <= 21; ++c) {
    EXPECT_EQ(t.curves(1, c + 1), static_cast<double>(static_cast<float>(rc::forward_values[c - 1])))
        << "curve " << c;
  }
  // Curves 1, 2, 10 at s = 0.3, 0.75, 1.5 (rows 21, 51, 101).
  const int rows[] = {1, 21, 51, 101};
  for (const rc::SampledCurve& c : rc::sampled_curves) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(t.curves(rows[i], c.curve + 1), static_cast<double>(static_cast<float>(c.values[i])));
    }
  }
  char other = 'a';
  const Tables u = stored(other);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.correction[rows[i] - 1], static_cast<double>(static_cast<float>(rc::correction_i[i])));
    EXPECT_EQ(u.correction[rows[i] - 1],
              static_cast<double>(static_cast<float>(rc::correction_other[i])));
  }
}

TEST(Ffstore, FftableGivesTheSameTables) {
  char kind = 'A', letter = 'a';
  const Tables t = stored(kind);
  Tables u;
  fftable(u.s, u.curves, u.correction, letter);
  EXPECT_EQ(letter, 'A');
  EXPECT_EQ(u.s, t.s);
  EXPECT_EQ(u.correction, t.correction);
  // Column 22 is the last residue curve, 21. Column 1 would differ, since only stored() sets its
  // first element to -1.
  for (int k = 1; k <= residue_grid_points; ++k) EXPECT_EQ(u.curves(k, 22), t.curves(k, 22));
}

// The correction curves between their given points: the all-atom over the dummy-residue Debye
// intensity of lysozyme, times given/derived interpolated linearly in s.
TEST(Ffstore, CorrectionCurvesRecomputedFromLysozyme) {
  const rc::ProteinAtoms protein = rc::read_protein(testing::lysozyme_pdb);
  ASSERT_EQ(protein.c_alpha.size(), 129u);
  char any = 'A';
  const Tables t = stored(any);
  std::vector<std::vector<double>> curves(21, std::vector<double>(residue_grid_points));
  for (int c = 0; c < 21; ++c) {
    for (int k = 0; k < residue_grid_points; ++k) curves[c][k] = t.curves(k + 1, c + 2);
  }
  const std::vector<double> given_s(rc::sample_s.begin(), rc::sample_s.end());
  // Unlike the rows of the first test, these are zero-based indices into s and correction.
  const int rows[] = {10, 15, 33};  // s = 0.15, 0.225, 0.495: inside the first two intervals
  for (char kind : {'I', 'A'}) {
    char letter = kind;
    const Tables k = stored(letter);
    const auto& given = kind == 'I' ? rc::correction_i : rc::correction_other;
    const std::vector<double> at_given = rc::raw_correction(protein, curves, kind, given_s);
    for (int row : rows) {
      const double s = 0.015 * row;
      const std::vector<double> raw = rc::raw_correction(protein, curves, kind, {k.s[row]});
      // Row 33 gives s = 0.495, hence i = 1 and w = (0.495 - 0.3) / (0.75 - 0.3) = 0.433.
      const int i = s <= 0.3 ? 0 : 1;
      const double w = (s - given_s[i]) / (given_s[i + 1] - given_s[i]);
      // At w = 0 or 1 the factor cancels the raw value, so the product passes exactly through the
      // given points.
      const double factor = given[i] / at_given[i] +
                            w * (given[i + 1] / at_given[i + 1] - given[i] / at_given[i]);
      EXPECT_NEAR(k.correction[row], raw[0] * factor, 6e-5) << kind << " s = " << s;
    }
  }
}

TEST(Ffstore, CurveOneRecomputedFromLysozyme) {
  char kind = 'A';
  const Tables t = stored(kind);
  const std::vector<double> s = rc::grid();
  const auto occurrences = rc::read_occurrences(testing::lysozyme_pdb);
  ASSERT_EQ(occurrences[0].size(), 12u);  // lysozyme has twelve alanines
  const std::vector<double> curve = rc::residue_curve(1, occurrences[0], s);
  for (int k = 0; k < residue_grid_points; ++k) {
    // The bound is half a unit of the last printed digit, 0.0005, plus 0.0001 of slack.
    EXPECT_NEAR(t.curves(k + 1, 2), curve[k], 6e-4) << "s = " << s[k];  // printed to 0.001
  }
}

}  // namespace
}  // namespace pelmo
