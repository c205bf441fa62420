// The symmetry word of a Pn or Pn2 multimer (the table both symamp and symgrid read it by) and
// the symmetrisation of amplitudes, into another set or in place.
#include "multimer_symmetry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo::amptools {
namespace {

TEST(MultimerSymmetry, WordsTheirOrdersAndSubunits) {
  struct Row {
    std::string word;
    int n, q;
    bool valid;
  };
  // A zero or missing digit reads as 1, and characters after the second digit are ignored: P222
  // gives n = 2, q = 2, like P22.
  const std::vector<Row> rows = {
      {"P1", 1, 1, true},   {"P2", 2, 1, true},   {"P3", 3, 1, true},   {"P4", 4, 1, true},
      {"P5", 5, 1, true},   {"P6", 6, 1, true},   {"P22", 2, 2, true},  {"P32", 3, 2, true},
      {"P42", 4, 2, true},  {"P52", 5, 2, true},  {"P62", 6, 2, true},  {"P222", 2, 2, true},
      {"P0", 1, 1, true},   {"P6X", 6, 1, true},  {"P6 2", 6, 1, true},  // not a digit: 1
      {"P12", 1, 2, false}, {"P23", 2, 3, false}, {"P7", 7, 1, false},  {"P72", 7, 2, false},
      {"Q3", 3, 1, false},  {"p3", 3, 1, false},  {"", 1, 1, false}};
  for (const Row& r : rows) {
    const MultimerSymmetry s = parse_symmetry(r.word);
    EXPECT_EQ(s.n, r.n) << r.word;
    EXPECT_EQ(s.q, r.q) << r.word;
    EXPECT_EQ(s.valid, r.valid) << r.word;
    // The orders are checked for invalid words too: P72 is refused, yet still yields 7, 2 and 14
    // subunits.
    EXPECT_EQ(s.subunits(), r.n * r.q) << r.word;
  }
}

TEST(MultimerSymmetry, SymmetrisedIntoAnotherSetOrInPlace) {
  constexpr int order = 7, points = 3;
  AmplitudeSet placed(order, points);
  for (int k = 1; k <= points; ++k) {
    for (int l = 0; l <= order; ++l) {
      // Each (l, m, k) gets its own value with a nonzero imaginary part, even at m = 0, so a
      // swapped index or an unzeroed part shows.
      for (int m = 0; m <= l; ++m) placed.lm(l, m, k) = Complex(l + 0.5 * k, m - 0.25 * k);
    }
  }
  for (const std::string word : {"P1", "P3", "P32", "P222", "P6"}) {
    const MultimerSymmetry s = parse_symmetry(word);
    // Both sets are made afresh for each word, and placed stays unchanged as the reference for the
    // expected values.
    AmplitudeSet multimer(order, points), in_place = placed;
    symmetrise(placed, order, points, s, multimer);
    symmetrise(in_place, order, points, s, in_place);
    for (int k = 1; k <= points; ++k) {
      for (int l = 0; l <= order; ++l) {
        for (int m = 0; m <= l; ++m) {
          const Complex a = placed.lm(l, m, k);
          const double n = s.subunits();
          // Only orders m divisible by n survive, scaled by the subunit count; a twofold (q = 2)
          // also removes the imaginary part. For l = m = 3, k = 1, a is (3.5, 2.75): P3 gives
          // (10.5, 8.25), P32 (21, 0), P6 zero.
          const Complex want = m % s.n != 0 ? Complex(0, 0)
                               : s.q == 2   ? Complex(n * a.real(), 0)
                                            : Complex(n * a.real(), n * a.imag());
          // Exact comparison works because the halves and quarters, times a small integer, have no
          // rounding error.
          EXPECT_EQ(multimer.lm(l, m, k), want) << word << " l " << l << " m " << m;
          EXPECT_EQ(in_place.lm(l, m, k), want) << word << " l " << l << " m " << m;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pelmo::amptools
