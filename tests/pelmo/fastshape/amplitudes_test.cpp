// Partial and summed amplitudes against closed forms (one atom: V^2 sum (2l+1) j_l^2 -> V^2;
// many atoms: the Debye sum), the source-reference assignment, and the inertia accumulator
// against direct sums.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "class_inertia_tensor_impl.hpp"
#include "class_summed_amplitude_impl.hpp"
#include "util_numerics.hpp"

namespace pelmo::fastshape {
namespace {

// Builds one atom's partial amplitude on the grid s up to harmonic order `order`. The position is
// given in Cartesian coordinates and converted first, because partial_amplitude_create takes
// spherical ones.
partial_amplitude atom_amplitude(const vector3& at, const std::vector<double>& s, double volume,
                                 int order) {
  partial_amplitude pa;
  partial_amplitude_create(pa, spherical_coordinates(at), s, volume, order);
  return pa;
}

// The buffer is sized from sa.points, so the record must already have its grid, either from an
// added atom or from an assignment.
std::vector<double> intensity_of(const summed_amplitude& sa) {
  std::vector<double> I(sa.points);
  summed_amplitude_intensity(sa, I);
  return I;
}

TEST(FastshapeAmplitudes, SphericalCoordinatesAndHarmonics) {
  // The result holds the radius in x, the angle from the z axis in y and the azimuth in z. A point
  // on the negative y axis gives (2, pi/2, -pi/2), which fixes the sign of the azimuth as well.
  const vector3 polar = spherical_coordinates({0, -2, 0});
  EXPECT_DOUBLE_EQ(polar.x, 2.0);
  EXPECT_DOUBLE_EQ(polar.y, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(polar.z, -std::numbers::pi / 2);
  // At the origin the angles are undefined, so a division by the radius would give NaN, and NaN
  // fails this comparison.
  const vector3 origin = spherical_coordinates({0, 0, 0});
  EXPECT_EQ(origin.x + origin.y + origin.z, 0.0);
  // Closed forms: Y_00 = 1/sqrt(4 pi); Y_11 = -sqrt(3/8pi) sin(theta) e^{i phi};
  // Y_20 = sqrt(5/16pi) (3 cos^2 - 1).
  const double theta = 0.7, phi = -1.1;
  // The modulus of the complex difference tests the real and imaginary parts together.
  EXPECT_NEAR(std::abs(spherical_harmonic(0, 0, theta, phi) - 1 / std::sqrt(4 * std::numbers::pi)),
              0, 1e-15);
  const auto y11 = -std::sqrt(3 / (8 * std::numbers::pi)) * std::sin(theta) *
                   std::polar(1.0, phi);
  EXPECT_NEAR(std::abs(spherical_harmonic(1, 1, theta, phi) - y11), 0, 1e-15);
  const double y20 = std::sqrt(5 / (16 * std::numbers::pi)) * (3 * std::pow(std::cos(theta), 2) - 1);
  EXPECT_NEAR(std::abs(spherical_harmonic(2, 0, theta, phi) - y20), 0, 1e-15);
  // Addition theorem: sum_m |Y_lm|^2 = (2l+1)/4pi, counting m > 0 twice.
  for (int l : {5, 20, 50}) {
    // The harmonics for -m have the same modulus as those for m, so only m >= 0 is evaluated.
    // Dividing by (2l+1)/4pi makes the tolerance relative, the same for l = 5 as for l = 50.
    double sum = std::norm(spherical_harmonic(l, 0, theta, phi));
    for (int m = 1; m <= l; ++m) sum += 2 * std::norm(spherical_harmonic(l, m, theta, phi));
    EXPECT_NEAR(sum / ((2 * l + 1) / (4 * std::numbers::pi)), 1.0, 1e-10) << l;
  }
}

TEST(FastshapeAmplitudes, OneAtomScattersItsVolumeSquared) {
  // The sphere volume 4/3 pi r^3 for r = 2, about 33.5.
  const double volume = 4.1887902047863905 * 8;  // radius 2
  std::vector<double> s;
  for (int k = 0; k < 40; ++k) s.push_back(0.02 * k);
  const vector3 at{12.0, -7.0, 20.0};  // r = 24.2: s r up to 19
  summed_amplitude sa;
  // Order 50 lies far above the largest s r of about 19, so the terms left out of the series are
  // negligible.
  summed_amplitude_add_atom(sa, atom_amplitude(at, s, volume, 50));
  const auto I = intensity_of(sa);
  const double r = std::sqrt(12.0 * 12 + 49 + 400);
  for (int k = 0; k < 40; ++k) {
    double series = 0;
    // The sum over all l is exactly 1 for any argument. This loop stops at the same order as the
    // amplitude, so the first check compares equal truncations and the second tests that the
    // truncated sum has reached 1.
    for (int l = 0; l <= 50; ++l) series += (2 * l + 1) * std::pow(std::sph_bessel(l, s[k] * r), 2);
    // bessjy converges to 1e-10; the squares double the relative error of j_l.
    EXPECT_NEAR(I[k] / (volume * volume * series), 1.0, 3e-9) << k;
    EXPECT_NEAR(I[k] / (volume * volume), 1.0, 1e-6) << k;
  }
  // L = 0: V^2 j_0^2(s r).
  summed_amplitude low;
  // With order 0 a single harmonic is left, so the record holds just one value for each s.
  summed_amplitude_add_atom(low, atom_amplitude(at, s, volume, 0));
  EXPECT_EQ(low.values.size(), s.size());
  const auto I0 = intensity_of(low);
  for (int k = 0; k < 40; ++k) {
    // The tolerance is absolute because j_0 passes through zero at s r = pi and its multiples,
    // where a ratio would be meaningless.
    EXPECT_NEAR(I0[k], volume * volume * std::pow(std::sph_bessel(0, s[k] * r), 2), 1e-9 * volume * volume);
  }
}

TEST(FastshapeAmplitudes, AtomAtTheOriginFillsOnlyA00) {
  const std::vector<double> s = {0.0, 0.1, 0.5};
  summed_amplitude sa;
  summed_amplitude_add_atom(sa, atom_amplitude({0, 0, 0}, s, 3.0, 6));
  // At r = 0 each s gives j_0 = 1 and j_l = 0 for l > 0, so only the first harmonic is left: V
  // sqrt(2/pi) Y_00, here 3 * 0.7979 * 0.2821 = 0.675 at all three points.
  const double a00 = 3.0 * std::sqrt(2 / std::numbers::pi) / std::sqrt(4 * std::numbers::pi);
  for (int p = 0; p < packed_count(6); ++p) {
    for (int k = 0; k < 3; ++k) {
      // Values are stored harmonic by harmonic, with the s points of one harmonic next to each
      // other: p * 3 + k is point k of harmonic p.
      const auto value = sa.values[p * 3 + k];
      EXPECT_NEAR(std::abs(value - std::complex<double>(p == 0 ? a00 : 0.0, 0)), 0, 1e-15);
    }
  }
}

TEST(FastshapeAmplitudes, FiftyAtomsGiveTheDebyeSum) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-4.0, 4.0);
  std::vector<vector3> atoms(50);
  for (auto& a : atoms) a = {coordinate(random), coordinate(random), coordinate(random)};
  // Largest distance from the origin below 7, so s r <= 10 for s <= 1.4.
  std::vector<double> s;
  for (int k = 0; k < 30; ++k) s.push_back(0.045 * k);
  const double volume = 2.0;
  summed_amplitude sa;
  // The largest s is 1.305 and the farthest corner of the box lies at 6.93, so s r stays near 9 or
  // below and order 20 is enough for the 1e-8 asked for.
  for (const auto& a : atoms) summed_amplitude_add_atom(sa, atom_amplitude(a, s, volume, 20));
  const auto I = intensity_of(sa);
  for (int k = 0; k < 30; ++k) {
    // The sum runs over ordered pairs, including each atom with itself. Those self terms have x =
    // 0 and count 1, as does every pair at s = 0, where the sum is 50 * 50 = 2500.
    double debye = 0;
    for (const auto& a : atoms) {
      for (const auto& b : atoms) {
        const double x = s[k] * vector3_distance(a, b);
        debye += x == 0 ? 1.0 : std::sin(x) / x;
      }
    }
    // All atoms have the same volume, so its square can be taken out of the double sum.
    debye *= volume * volume;
    EXPECT_NEAR(I[k] / debye, 1.0, 1e-8) << s[k];
  }
}

TEST(FastshapeAmplitudes, RemoveRestoresAndAssignReadsTheAcceptedRecord) {
  const std::vector<double> s = {0.0, 0.05, 0.1, 0.2};
  const auto first = atom_amplitude({3, 1, -2}, s, 1.5, 10);
  const auto second = atom_amplitude({-1, 4, 2}, s, 1.5, 10);
  summed_amplitude accepted;
  summed_amplitude_add_atom(accepted, first);
  // A deep copy of the values with only the first atom in them, the reference for the removal here
  // and for the untouched accepted record further down.
  const auto before = accepted.values;
  summed_amplitude_add_atom(accepted, second);
  summed_amplitude_remove_atom(accepted, second);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Adding and then subtracting the same numbers can leave rounding residue, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(std::abs(accepted.values[i] - before[i]), 0, 1e-14);
  }

  // A candidate assigned from the accepted record: zeros until its first update, which reads
  // the accepted values; the accepted record itself is not touched.
  summed_amplitude candidate;
  // The candidate gets its own zeroed values and a plain pointer to the accepted ones. Until its
  // first update it depends on that buffer, so accepted must neither be destroyed nor reallocate
  // its values before then.
  summed_amplitude_assign(candidate, accepted);
  EXPECT_EQ(candidate.values.size(), accepted.values.size());
  for (double v : intensity_of(candidate)) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(candidate.source, accepted.values.data());
  // The first update reads through source, writes the sum into the candidate's own values and then
  // points source at them, so later updates build on the candidate itself.
  summed_amplitude_add_atom(candidate, second);
  EXPECT_EQ(candidate.source, candidate.values.data());
  summed_amplitude both;
  summed_amplitude_add_atom(both, first);
  summed_amplitude_add_atom(both, second);
  for (std::size_t i = 0; i < both.values.size(); ++i) {
    EXPECT_NEAR(std::abs(candidate.values[i] - both.values[i]), 0, 1e-14);
    EXPECT_NEAR(std::abs(accepted.values[i] - before[i]), 0, 1e-14);
  }
  summed_amplitude copy;
  summed_amplitude_copy(copy, both);
  // A copy has to match bit for bit, so the vectors are compared exactly.
  EXPECT_EQ(copy.values, both.values);
  summed_amplitude_free(copy);
  EXPECT_FALSE(copy.allocated());
}

// The curve of a move taken without writing its amplitudes has the bits of the updates followed
// by the intensity, for one atom and for an atom with mates (some leaving, one the empty void
// atom), at two orders; and after the whole particle is added that way it is the Debye sum.
TEST(FastshapeAmplitudes, CurveWithoutWritingTheMoveHasTheBitsOfTheUpdates) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-9.0, 9.0);
  std::vector<double> s;
  for (int k = 0; k < 37; ++k) s.push_back(0.011 * k);  // an odd count: vector tails too
  // Neither order needs to have converged: both routes below use the same truncated series and are
  // compared with each other, not with a closed form.
  for (int order : {7, 15}) {
    std::vector<partial_amplitude> atoms;
    for (int a = 0; a < 30; ++a) {
      // The volumes cycle through 1, 2 and 3, so mixing up two atoms would change the curve
      // through their weights too.
      atoms.push_back(atom_amplitude({coordinate(random), coordinate(random), coordinate(random)},
                                     s, 1.0 + a % 3, order));
    }
    // An atom at the origin still has a nonzero Y_00, so harmonics and radial part are both
    // cleared by hand. Its arrays keep their full size, and adding it contributes nothing.
    partial_amplitude empty = atom_amplitude({0, 0, 0}, s, 0.0, order);
    std::fill(empty.harmonics.begin(), empty.harmonics.end(), std::complex<double>{});
    std::fill(empty.radial.begin(), empty.radial.end(), 0.0);
    summed_amplitude accepted;
    for (int a = 0; a < 20; ++a) summed_amplitude_add_atom(accepted, atoms[a]);
    // The accepted record holds atoms 0 to 19, so the moves remove only atoms from that range and
    // add only atoms above it. The pointers stay valid because the atoms vector no longer grows.
    const std::vector<std::vector<amplitude_change>> moves = {
        {{&atoms[3], -1.0}},
        {{&atoms[25], 1.0}},
        {{&atoms[21], 1.0}, {&atoms[22], 1.0}, {&atoms[23], 1.0}},
        {{&atoms[5], -1.0}, {&empty, 1.0}, {&atoms[6], -1.0}, {&atoms[7], -1.0}},
    };
    for (std::size_t move = 0; move < moves.size(); ++move) {
      summed_amplitude written;
      summed_amplitude_assign(written, accepted);
      for (const auto& change : moves[move]) {
        if (change.sign > 0) {
          summed_amplitude_add_atom(written, *change.amplitude);
        } else {
          summed_amplitude_remove_atom(written, *change.amplitude);
        }
      }
      // This record is only assigned, so its source still points at the accepted values when the
      // curve is computed.
      summed_amplitude reading;
      summed_amplitude_assign(reading, accepted);
      std::vector<double> I(s.size());
      summed_amplitude_intensity_after(reading, moves[move], I);
      const auto expected = intensity_of(written);
      for (std::size_t k = 0; k < s.size(); ++k) {
        // Equality is exact. Floating-point addition depends on its order, so both routes have to
        // apply the changes in the order in which the move lists them.
        EXPECT_EQ(I[k], expected[k]) << "order " << order << ", move " << move << ", s " << s[k];
      }
    }
  }

  // Ten atoms, all added in one reading move to empty amplitudes, against the Debye sum.
  std::vector<vector3> at;
  std::vector<partial_amplitude> atoms;
  std::vector<amplitude_change> all;
  for (int a = 0; a < 10; ++a) {
    // Dividing by 3 keeps the atoms within 5.2 of the origin. With s up to 0.396, s r stays near
    // 2, where order 20 has long converged.
    at.push_back({coordinate(random) / 3, coordinate(random) / 3, coordinate(random) / 3});
    atoms.push_back(atom_amplitude(at.back(), s, 2.0, 20));
  }
  // The addresses are taken in a second loop because push_back in the first one may move the
  // atoms.
  for (const auto& pa : atoms) all.push_back({&pa, 1.0});
  // Adding and removing one atom gives the record its grid, order and storage; the fill then makes
  // sure that the starting values are exact zeros.
  summed_amplitude zeros;
  summed_amplitude_add_atom(zeros, atoms[0]);
  summed_amplitude_remove_atom(zeros, atoms[0]);
  std::fill(zeros.values.begin(), zeros.values.end(), std::complex<double>{});
  std::vector<double> I(s.size());
  summed_amplitude_intensity_after(zeros, all, I);
  for (std::size_t k = 0; k < s.size(); ++k) {
    double debye = 0;
    for (const auto& a : at) {
      for (const auto& b : at) {
        const double x = s[k] * vector3_distance(a, b);
        debye += x == 0 ? 1.0 : std::sin(x) / x;
      }
    }
    // The factor 4 is the square of the common volume 2.
    EXPECT_NEAR(I[k] / (4.0 * debye), 1.0, 1e-8) << s[k];
  }
}

TEST(FastshapeInertia, PairOnTheXAxisAndEmptyOrSingleSets) {
  inertia_tensor t;
  inertia_tensor_init(t);
  // With no points the radius must come out as 0, not as the NaN of 0/0.
  EXPECT_EQ(inertia_tensor_rg(t), 0.0);
  const auto none = inertia_tensor_principal_moments(t);
  EXPECT_EQ(none.m1 + none.m2 + none.m3, 0.0);
  t = inertia_tensor_add(t, {5, -3, 2});
  EXPECT_EQ(inertia_tensor_rg(t), 0.0);
  const auto single = inertia_tensor_principal_moments(t);
  // Absolute values keep moments of opposite sign from cancelling in the sum.
  EXPECT_EQ(std::fabs(single.m1) + std::fabs(single.m2) + std::fabs(single.m3), 0.0);

  inertia_tensor pair;
  pair = inertia_tensor_add(inertia_tensor_add(pair, {1, 0, 0}), {-1, 0, 0});
  // Two points at distance 1 from their centre: sqrt((1 + 1) / 2) = 1.
  EXPECT_DOUBLE_EQ(inertia_tensor_rg(pair), 1.0);
  const auto m = inertia_tensor_principal_moments(pair);
  // The multiset makes the check independent of the order of the moments: 0 about the x axis, 1 +
  // 1 = 2 about each of the others.
  std::multiset<double> moments = {m.m1, m.m2, m.m3};
  EXPECT_EQ(moments, (std::multiset<double>{0.0, 2.0, 2.0}));
  const vector3 c = inertia_tensor_center(pair);
  EXPECT_EQ(c.x + c.y + c.z, 0.0);
}

TEST(FastshapeInertia, RandomAddsAndRemovesMatchDirectSums) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-30.0, 30.0);
  std::vector<vector3> kept;
  inertia_tensor t;
  for (int step = 0; step < 2000; ++step) {
    // About two steps in three add a point, so the set grows on balance. An empty set forces an
    // addition, which also keeps the modulo below from dividing by zero.
    if (kept.empty() || random() % 3 != 0) {
      const vector3 x{coordinate(random), coordinate(random), coordinate(random)};
      kept.push_back(x);
      t = inertia_tensor_add(t, x);
    } else {
      const std::size_t at = random() % kept.size();
      t = inertia_tensor_remove(t, kept[at]);
      kept.erase(kept.begin() + at);
    }
  }
  ASSERT_EQ(t.count, static_cast<int>(kept.size()));
  vector3 centre;
  for (const auto& x : kept) centre = centre + x;
  centre = centre / kept.size();
  double squares = 0;
  double centred[3][3] = {};
  for (const auto& x : kept) {
    const double d[3] = {x.x - centre.x, x.y - centre.y, x.z - centre.z};
    squares += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (int i = 0; i < 3; ++i) {
      // The inertia tensor about the centre: each point adds d^2 on the diagonal and subtracts d_i
      // d_j everywhere.
      for (int j = 0; j < 3; ++j) centred[i][j] += (i == j ? d[0] * d[0] + d[1] * d[1] + d[2] * d[2] : 0) - d[i] * d[j];
    }
  }
  EXPECT_NEAR(inertia_tensor_rg(t), std::sqrt(squares / kept.size()), 1e-9);
  const vector3 c = inertia_tensor_center(t);
  EXPECT_NEAR(vector3_distance(c, centre), 0, 1e-9);
  std::vector<double> matrix;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) matrix.push_back(centred[i][j]);
  }
  std::vector<double> expected(3);
  eigenvalues(matrix, expected);
  const auto m = inertia_tensor_principal_moments(t);
  // The moments grow with the number of points, so they are compared as ratios. Pairing them by
  // index requires both functions to return them in the same order.
  EXPECT_NEAR(m.m1 / expected[0], 1.0, 1e-9);
  EXPECT_NEAR(m.m2 / expected[1], 1.0, 1e-9);
  EXPECT_NEAR(m.m3 / expected[2], 1.0, 1e-9);
}

TEST(FastshapeInertia, MomentsBelowTwoToTheMinus23AreZero) {
  // A pair on the x axis and a pair 2t apart along y: the moment about x is 2 t^2, 2e-10 for
  // t = 1e-5, which the clamp removes, and 2e-6 for t = 1e-3, which stays.
  for (const auto& [offset, zeroed] : {std::pair{1e-5, true}, std::pair{1e-3, false}}) {
    inertia_tensor t;
    t = inertia_tensor_add(inertia_tensor_add(t, {1, 0, 0}), {-1, 0, 0});
    // Both pairs are symmetric about the origin, so the centre stays there and the second pair
    // alone gives the moment about x. The other two moments are at least 2, so the smallest is the
    // one under test.
    t = inertia_tensor_add(inertia_tensor_add(t, {0, offset, 0}), {0, -offset, 0});
    const auto m = inertia_tensor_principal_moments(t);
    const double smallest = std::min({std::fabs(m.m1), std::fabs(m.m2), std::fabs(m.m3)});
    if (zeroed) {
      EXPECT_EQ(smallest, 0.0);
    } else {
      EXPECT_GT(smallest, 1.1920928955078125e-07);
    }
  }
}

}  // namespace
}  // namespace pelmo::fastshape
