// Amplitude motion against amplitudes computed directly from moved point atoms
// (√(2/π)·i^l·Σ f·j_l(s r)·Y*_lm) and against the Debye sum of the placed bodies; the
// icosahedral and cubic sums against the Debye sum and the amplitudes of all the mates.
#include "sasdata/amplitude_motion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "num/special_functions.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/spherical_bessel.hpp"
#include "sasdata/symmetry.hpp"
#include "sys/failure.hpp"
#include "amplitude_fixtures.hpp"
#include "reference_forms.hpp"

namespace pelmo {
namespace {

using Atoms = testing::PointAtoms;
using testing::direct_amplitudes;

// Lysozyme's ATOM records, each weighted by its electrons, centred on their weighted mean.
Atoms lysozyme() {
  Atoms a = testing::lysozyme_atoms();
  double centre[3] = {0, 0, 0}, total = 0;
  // The total has to be complete before the next loop, because each atom there adds its share
  // already divided by it.
  for (double w : a.weight) total += w;
  for (int i = 0; i < a.count(); ++i)
    for (int c = 0; c < 3; ++c) centre[c] += a.weight[i] * a.xyz[3 * i + c] / total;
  for (int i = 0; i < a.count(); ++i)
    for (int c = 0; c < 3; ++c) a.xyz[3 * i + c] -= centre[c];
  return a;
}

// Debye sum Σ_ij f_i f_j sin(s r_ij)/(s r_ij).
double debye(const Atoms& a, double s) {
  double sum = 0;
  for (int i = 0; i < a.count(); ++i) {
    // The i = j term has r = 0 and a sinc of 1, so it adds f². The other pairs are visited once,
    // with j < i, and doubled below. Weights 1 and 2 at s = 0 give 1 + 4 + 2·1·2 = 9, the square
    // of their sum.
    sum += a.weight[i] * a.weight[i];
    for (int j = 0; j < i; ++j) {
      const double x = s * std::sqrt(dist2(&a.xyz[3 * i], &a.xyz[3 * j]));
      // The test on x covers s = 0 and coincident atoms, where sin(x)/x would be 0/0 and turn the
      // whole sum into NaN.
      sum += 2 * a.weight[i] * a.weight[j] * (x == 0 ? 1.0 : std::sin(x) / x);
    }
  }
  return sum;
}

// Turns each atom about the origin and then adds the shift; a shift added first would be turned as
// well. The weights come over with the copy.
Atoms moved(const Atoms& a, double alpha, double beta, double gamma,
            const std::array<double, 3>& shift) {
  Atoms b = a;
  for (int i = 0; i < a.count(); ++i) {
    rotvec(&a.xyz[3 * i], alpha, beta, gamma, &b.xyz[3 * i]);
    for (int c = 0; c < 3; ++c) b.xyz[3 * i + c] += shift[c];
  }
  return b;
}

// Sums the intensity over orders 0 to order. Points count from 1 in an AmplitudeSet and from 0 in
// the returned vector, so entry k - 1 belongs to point k.
std::vector<double> intensity(const AmplitudeSet& a, int order) {
  std::vector<double> out(a.points());
  intsum(a, 0, order, a.points(), out);
  return out;
}

// An even grid that leaves out s = 0 and ends at smax: grid(51, 0.3) runs from 0.3/51 ≈ 0.0059 to
// 0.3.
std::vector<double> grid(int n, double smax) {
  std::vector<double> s(n);
  for (int k = 0; k < n; ++k) s[k] = smax * (k + 1) / n;
  return s;
}

// cfact works on state shared by the whole process, so each test sets it to order 20, enough for
// the orders used here, and puts back order 50 for whatever runs next in the same program.
class AmplitudeMotion : public ::testing::Test {
 protected:
  void SetUp() override { cfact(MaxOrder::order20); }
  void TearDown() override { cfact(MaxOrder::order50); }
};

// Moves the amplitudes of the centred atoms and compares them with amplitudes summed afresh from
// the moved atoms. The check term by term is needed because an intensity adds squared magnitudes
// and would miss a wrong phase.
TEST_F(AmplitudeMotion, LysozymeTurnedAndShiftedMatchesItsMovedAtoms) {
  const int order = 14, n = 51;
  const std::vector<double> s = grid(n, 0.3);
  const Atoms atoms = lysozyme();
  ASSERT_EQ(atoms.count(), 1001);
  const AmplitudeSet own = direct_amplitudes(atoms, s, order);
  const std::vector<int> mask(packed_count(order), 1);
  const double alpha = 0.7, beta = 1.2, gamma = 2.1;
  // The shifts are opposite and the turn is shared, so the two copies stay parallel and lie 2·√313
  // ≈ 35.4 Å apart.
  const std::array<double, 3> shift = {14, -6, 9}, back = {-14, 6, -9};
  AmplitudeSet placed(order, n), other(order, n);
  ampmovs(own, order, mask, s, n, alpha, beta, gamma, shift, placed);
  ampmovs(own, order, mask, s, n, alpha, beta, gamma, back, other);

  const Atoms atoms_placed = moved(atoms, alpha, beta, gamma, shift);
  const AmplitudeSet direct = direct_amplitudes(atoms_placed, s, order);
  const std::vector<double> got = intensity(placed, order), want = intensity(direct, order);
  double worst_amplitude = 0, scale = 0;
  for (int k = 1; k <= n; ++k) {
    EXPECT_NEAR(got[k - 1], want[k - 1], 1e-8 * want[k - 1]) << s[k - 1];
    for (int j = 1; j <= packed_count(order); ++j) {
      worst_amplitude = std::max(worst_amplitude, std::abs(placed(j, k) - direct(j, k)));
      scale = std::max(scale, std::abs(direct(j, k)));
    }
  }
  // The bound is relative to the largest direct amplitude over all points, since a term close to
  // zero would make a ratio of its own meaningless.
  EXPECT_LT(worst_amplitude, 1e-4 * scale);

  // Two copies: the two intensities and their cross term against the Debye sum of both.
  std::vector<double> cross_term(n), other_intensity = intensity(other, order);
  // cross delivers the complete interference term, both orderings of the two bodies, so the total
  // below is a plain sum without a factor of 2.
  cross(placed, other, 0, order, n, cross_term);
  Atoms both = atoms_placed;
  const Atoms second = moved(atoms, alpha, beta, gamma, back);
  both.xyz.insert(both.xyz.end(), second.xyz.begin(), second.xyz.end());
  both.weight.insert(both.weight.end(), second.weight.begin(), second.weight.end());
  // The bodies reach 43 Å from the origin, so order 14 truncates the sum at the top of the
  // range: measured −2.4e-9 at 0.21, −3.7e-6 at 0.27 and −4.3e-5 at 0.3 Å⁻¹.
  for (int k : {1, 21, 36, 46, 51}) {
    const double exact = debye(both, s[k - 1]);
    const double sum = got[k - 1] + other_intensity[k - 1] + cross_term[k - 1];
    // Of the points picked only k = 51, at s = 0.3, lies above 0.28 and gets the wider bound; k =
    // 46 is at 0.3·46/51 ≈ 0.271.
    EXPECT_NEAR(sum, exact, (s[k - 1] < 0.28 ? 1e-5 : 5e-5) * exact) << s[k - 1];
  }
}

TEST_F(AmplitudeMotion, LysozymePlacementsEqualTheDirectForms) {
  // The refinement's step, ampmove + intsum + cross, against the same step through Wigner's
  // sum, bessph per order and freshly summed translation lists: one list object serves the
  // three distances in turn, as in a refinement.
  const int order = 14, n = 51;
  const std::vector<double> s = grid(n, 0.3);
  const AmplitudeSet own = direct_amplitudes(lysozyme(), s, order);
  const std::vector<int> mask(packed_count(order), 1);
  AmplitudeSet other(order, n), other_direct(order, n);
  double t = 1.1, p = 0.2, w = 0.0;
  ampmove(own, order, mask, s, n, 2.0, 0.5, 1.0, t, p, w, {-14, 6, -9}, other);
  std::vector<double> coupling;
  // ampmove returns angles in t, p and w, so the starting values must be set again or the
  // reference would begin from a different turn.
  t = 1.1, p = 0.2, w = 0.0;
  reference::ampmove(own, order, mask, s, n, 2.0, 0.5, 1.0, t, p, w, {-14, 6, -9}, other_direct,
                     coupling);
  struct Row {
    double alpha, beta, gamma, theta, phi, omega;
    std::array<double, 3> shift;
  };
  // The shifts are 17.7, 25 and 40.1 Å long. The last row has beta = 0, where alpha and gamma turn
  // about the same axis, and omega = 0, which is no axis turn at all.
  for (const Row& r : {Row{0.7, 1.2, 2.1, 0.4, 2.5, 0.3, {14, -6, 9}},
                       Row{5.9, 3.0, 0.2, 2.2, 4.0, -0.8, {0, 0, 25}},
                       Row{0.1, 0.0, 0.3, 1.0, 1.0, 0.0, {-3, 40, 1}}}) {
    AmplitudeSet placed(order, n), direct(order, n);
    double theta = r.theta, phi = r.phi, omega = r.omega;
    ampmove(own, order, mask, s, n, r.alpha, r.beta, r.gamma, theta, phi, omega, r.shift, placed);
    double theta_d = r.theta, phi_d = r.phi, omega_d = r.omega;
    reference::ampmove(own, order, mask, s, n, r.alpha, r.beta, r.gamma, theta_d, phi_d, omega_d,
                       r.shift, direct, coupling);
    EXPECT_EQ(theta, theta_d);
    EXPECT_EQ(omega, omega_d);
    double worst = 0, scale = 0;
    for (int k = 1; k <= n; ++k) {
      for (int j = 1; j <= packed_count(order); ++j) {
        worst = std::max(worst, std::abs(placed(j, k) - direct(j, k)));
        scale = std::max(scale, std::abs(direct(j, k)));
      }
    }
    EXPECT_LT(worst, 1e-12 * scale) << r.shift[2];
    std::vector<double> got_cross(n), want_cross(n);
    const std::vector<double> got = intensity(placed, order), want = intensity(direct, order);
    cross(placed, other, 0, order, n, got_cross);
    cross(direct, other_direct, 0, order, n, want_cross);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(got[k], want[k], 1e-12 * want[k]) << s[k];
      // A cross term can be negative or pass through zero, so its error is measured against the
      // intensity of the placed body.
      EXPECT_NEAR(got_cross[k], want_cross[k], 1e-12 * want[k]) << s[k];
    }
  }
}

// ampmove turns by the Euler angles, then by omega about the axis given by theta and phi, and
// leaves the Euler angles of the combined turn in those three variables. The test builds the same
// turn from matrices and hands it to ampmovs as a single Euler turn.
TEST_F(AmplitudeMotion, AxisTurnComposesWithTheEulerTurn) {
  const int order = 10, n = 6;
  const std::vector<double> s = grid(n, 0.3);
  Atoms atoms;
  atoms.xyz = {3, 1, -2, -4, 2, 1, 1, -3, 4, 0.5, 0.5, 0.5};
  atoms.weight = {1, 2, 3, 4};
  const AmplitudeSet own = direct_amplitudes(atoms, s, order);
  const std::vector<int> mask(packed_count(order), 1);
  const std::array<double, 3> shift = {2, -1, 3};
  struct Row {
    double alpha, beta, gamma, theta, phi, omega;
  };
  for (Row r : {Row{0.7, 1.2, 2.1, 0.4, 2.5, 0.0}, Row{0.7, 1.2, 2.1, 0.4, 2.5, 1.3},
                Row{5.9, 0.3, 0.2, 2.2, 4.0, -0.8}}) {
    double theta = r.theta, phi = r.phi, omega = r.omega;
    AmplitudeSet by_axis(order, n), composed(order, n);
    ampmove(own, order, mask, s, n, r.alpha, r.beta, r.gamma, theta, phi, omega, shift, by_axis);
    Matrix3 euler{}, axis{}, total{};
    eulrot(r.alpha, r.beta, r.gamma, euler);
    axisrot(r.theta, r.phi, r.omega, axis);
    // With entry 3·j + i as row i, column j, this is total = axis · euler, the Euler turn acting
    // first. The += relies on total starting at zero.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int q = 0; q < 3; ++q) total[3 * j + i] += axis[3 * q + i] * euler[3 * j + q];
    double a = 0, b = 0, g = 0;
    eulget(total, a, b, g);
    EXPECT_NEAR(theta, a, 1e-12);
    EXPECT_NEAR(phi, b, 1e-12);
    EXPECT_NEAR(omega, g, 1e-12);
    if (r.omega == 0) {  // the Euler angles come back as eulget normalises them
      // With omega = 0 the axis matrix is the identity, so the Euler matrix alone must give the
      // same angles. a, b and g are overwritten here but still describe the same turn for the call
      // below.
      eulrot(r.alpha, r.beta, r.gamma, euler);
      eulget(euler, a, b, g);
      EXPECT_NEAR(theta, a, 1e-12);
    }
    ampmovs(own, order, mask, s, n, a, b, g, shift, composed);
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= packed_count(order); ++j)
        ASSERT_LT(std::abs(by_axis(j, k) - composed(j, k)), 1e-12) << j << " " << k;
  }
  // A zero shift is the plain rotation: its intensity is unchanged.
  AmplitudeSet turned(order, n);
  ampmovs(own, order, mask, s, n, 0.3, 0.4, 0.5, {0, 0, 0}, turned);
  // A turn mixes the terms of one order l only among themselves and leaves the sum of their
  // squared magnitudes as it was.
  const std::vector<double> before = intensity(own, order), after = intensity(turned, order);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(after[k], before[k], 1e-10 * before[k]);
}

// A 12-atom cluster off every symmetry axis.
Atoms cluster() {
  Atoms a;
  for (int i = 0; i < 12; ++i) {
    a.xyz.push_back(9.0 + 1.7 * std::cos(1.3 * i));
    a.xyz.push_back(4.0 + 1.5 * std::sin(0.9 * i + 0.2));
    a.xyz.push_back(6.0 + 1.1 * std::cos(2.1 * i + 0.5));
    a.weight.push_back(1.0 + 0.25 * (i % 3));
  }
  return a;
}

// Returns the atoms together with their symmetry images, made by icosym for PICO and by cubsym
// otherwise. Both write into the coordinate array and raise count to the new number of atoms, so
// the array gets room beforehand for the largest group, 60 images.
Atoms with_mates(const Atoms& a, const std::string& group) {
  Atoms all = a;
  std::string symbol = group;
  int count = a.count();
  all.xyz.resize(3 * 60 * count);
  if (group == "PICO") {
    icosym(symbol, count, 60 * a.count(), all.xyz);
  } else {
    cubsym(symbol, count, 60 * a.count(), all.xyz);
  }
  // Drops the room not used: 12 atoms in P23 come back as 144 of the 720 allotted.
  all.xyz.resize(3 * count);
  all.weight.clear();
  // Repeating the weight list once per image assumes that the images follow one another, each with
  // its atoms in the order of a.
  for (int c = 0; c < count / a.count(); ++c)
    all.weight.insert(all.weight.end(), a.weight.begin(), a.weight.end());
  return all;
}

// symcopy and cubmates replace the amplitudes of one cluster, in place, by those of the cluster
// with its images. Group symbols are four characters long, padded with blanks.
TEST_F(AmplitudeMotion, SymmetrySumsMatchTheDebyeSumOfTheMates) {
  struct Row {
    std::string group;
    int images;
  };
  const int order = 14, n = 6;
  const std::vector<double> s = grid(n, 0.25);
  const Atoms one = cluster();
  for (const Row& r : {Row{"PICO", 60}, Row{"P23 ", 12}, Row{"P432", 24}}) {
    AmplitudeSet a = direct_amplitudes(one, s, order);
    if (r.group == "PICO") {
      symcopy(a, order, n);
    } else {
      cubmates(r.group, a, order, n);
    }
    const Atoms all = with_mates(one, r.group);
    ASSERT_EQ(all.count(), r.images * one.count()) << r.group;
    const std::vector<double> got = intensity(a, order);
    for (int k = 1; k <= n; ++k) {
      const double exact = debye(all, s[k - 1]);
      EXPECT_NEAR(got[k - 1], exact, 1e-10 * exact) << r.group << " " << s[k - 1];
      // The symmetrised amplitudes have to be real to the last bit, not just within rounding.
      for (int j = 1; j <= packed_count(order); ++j) EXPECT_EQ(a(j, k).imag(), 0.0);
    }
  }
  std::vector<double> none;
  AmplitudeSet a(4, 1);
  try {
    // An unknown symbol has to stop with a Failure whose text repeats the symbol, blanks included;
    // a normal return reaches FAIL.
    cubmates("P4  ", a, 4, 1);
    FAIL() << "no stop";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), " -E-- Not a cubic symmetry:P4  ");
  }
}

TEST_F(AmplitudeMotion, IcosahedralSumKeepsEveryInvariantOrderUpToTwenty) {
  // Orders 16, 18 and 20 hold icosahedral invariants: the sum must equal the amplitudes of
  // all 60 mates there too, not drop them (s·r up to 18, where those orders matter). Turns
  // are exact within each order, so the two agree at any s.
  const int order = 20, n = 4;
  const std::vector<double> s = grid(n, 1.5);
  const Atoms one = cluster();
  AmplitudeSet a = direct_amplitudes(one, s, order);
  symcopy(a, order, n);
  const AmplitudeSet all = direct_amplitudes(with_mates(one, "PICO"), s, order);
  for (int l : {0, 6, 15, 16, 18, 20}) {
    std::vector<double> got(n), want(n);
    // Orders are compared one at a time, since in a sum over all of them the large ones could hide
    // one that is lost. The relative bound needs a nonzero intensity, so the list holds only
    // orders with an icosahedral invariant; order 2 would compare rounding with rounding.
    intsum(a, l, l, n, got);
    intsum(all, l, l, n, want);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], 1e-9 * want[k]) << l << " " << s[k];
  }
}

}  // namespace
}  // namespace pelmo
