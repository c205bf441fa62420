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

struct Tables {
  std::vector<double> s = std::vector<double>(residue_grid_points);
  std::vector<double> correction = std::vector<double>(residue_grid_points);
  ResidueCurveTable curves;
};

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
  for (int k = 0; k < residue_grid_points; ++k) {
    EXPECT_GE(u.correction[k], 0.80);
    EXPECT_LE(u.correction[k], 1.33);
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
    EXPECT_NEAR(t.curves(k + 1, 2), curve[k], 6e-4) << "s = " << s[k];  // printed to 0.001
  }
}

}  // namespace
}  // namespace pelmo
