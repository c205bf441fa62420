// Amplitude motion of rigid subunits. A shift by r in the direction (θs, φs) is a turn that
// brings the direction onto +Z, the translation by r along Z, and the inverse turn; the
// subunit's own turn is folded into the first rotation, so one placement costs two rotations.
#include "sasdata/amplitude_motion.hpp"

#include <cmath>
#include <numbers>

#include "num/dense.hpp"         // for matmat
#include "sasdata/geometry.hpp"  // for eulrot, eulget, axisrot, car2sph
#include "sys/failure.hpp"       // for fail

namespace pelmo {
namespace {

struct Euler {
  double alpha = 0, beta = 0, gamma = 0;
};

Matrix3 product(const Matrix3& a, const Matrix3& b) {
  Matrix3 c{};
  matmat(3, 3, a, b, c);
  return c;
}

Euler euler_of(const Matrix3& m) {
  Euler e;
  eulget(m, e.alpha, e.beta, e.gamma);
  return e;
}

// Places the amplitudes turned by the matrix `turn` about the origin, then shifted.
void place_turned(const AmplitudeSet& in, int order, std::span<const int> mask,
                  std::span<const double> s, int n, const Matrix3& turn,
                  const std::array<double, 3>& shift, AmplitudeSet& out) {
  double r = 0, theta_s = 0, phi_s = 0;
  car2sph(shift.data(), r, theta_s, phi_s);
  // Work storage kept between calls: a refinement places subunits of the same orders again
  // and again, and the list keeps its distance-free coupling factors for the next distance.
  thread_local TranslationCoefficients list;
  if (almgrzd(order, mask, s, n, r, order, list) != 0) fail(ampmove_table_full);
  Matrix3 onto_z{};
  eulrot(0.0, theta_s, phi_s, onto_z);
  const Euler e = euler_of(product(onto_z, turn));
  almrot(in, order, n, e.alpha, e.beta, e.gamma, out);
  AmplitudeSet along_z(order, n);
  almshift(out, order, mask, n, along_z, order, list);
  almrot(along_z, order, n, -phi_s, -theta_s, 0.0, out);
}

// A ← A + R·A + R²·A for the 3-fold turn about the axis (θ, φ).
void add_threefold_mates(AmplitudeSet& a, int order, int n, double theta, double phi) {
  Matrix3 r3{};
  axisrot(theta, phi, 2 * std::numbers::pi / 3, r3);
  const Euler e = euler_of(r3);
  AmplitudeSet once(order, n), twice(order, n);
  almrot(a, order, n, e.alpha, e.beta, e.gamma, once);
  almrot(once, order, n, e.alpha, e.beta, e.gamma, twice);
  const int count = packed_count(order);
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= count; ++j) a(j, k) += once(j, k) + twice(j, k);
  }
}

// Orders that hold an icosahedral invariant, up to order 20 (the Molien series of the group,
// (1 + t^15)/((1 − t^6)(1 − t^10)): 0, 6, 10, 12, 15, 16, 18, 20). The sum over the mates
// leaves only rounding in every other order; those are cleared.
bool icosahedral_order(int l) {
  return l == 0 || l == 6 || l == 10 || l == 12 || l == 15 || l == 16 || l == 18 || l == 20;
}

}  // namespace

void ampmovs(const AmplitudeSet& in, int order, std::span<const int> mask,
             std::span<const double> s, int n, double alpha, double beta, double gamma,
             const std::array<double, 3>& shift, AmplitudeSet& out) {
  Matrix3 turn{};
  eulrot(alpha, beta, gamma, turn);
  place_turned(in, order, mask, s, n, turn, shift, out);
}

void ampmove(const AmplitudeSet& in, int order, std::span<const int> mask,
             std::span<const double> s, int n, double alpha, double beta, double gamma,
             double& theta, double& phi, double& omega, const std::array<double, 3>& shift,
             AmplitudeSet& out) {
  Matrix3 turn{}, axis_turn{};
  eulrot(alpha, beta, gamma, turn);
  axisrot(theta, phi, omega, axis_turn);
  const Matrix3 total = product(axis_turn, turn);
  place_turned(in, order, mask, s, n, total, shift, out);
  eulget(total, theta, phi, omega);
}

void symcopy(AmplitudeSet& a, int order, int n) {
  add_threefold_mates(a, order, n, icosahedral_threefold_theta, icosahedral_axis_phi);
  Matrix3 r2{};
  axisrot(icosahedral_twofold_theta, icosahedral_axis_phi, std::numbers::pi, r2);
  const Euler e = euler_of(r2);
  AmplitudeSet half_turn(order, n);
  almrot(a, order, n, e.alpha, e.beta, e.gamma, half_turn);
  // With the 3-fold and 2-fold sums done, the five turns about Z keep the m = 5k terms five
  // times and the half turn about Y doubles the real parts: 2·5 = 10.
  for (int k = 1; k <= n; ++k) {
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        Complex& v = a.lm(l, m, k);
        if (!icosahedral_order(l) || m % 5 != 0) {
          v = Complex(0.0, 0.0);
        } else {
          v = Complex(10 * (v.real() + half_turn.lm(l, m, k).real()), 0.0);
        }
      }
    }
  }
}

void cubmates(std::string_view symbol, AmplitudeSet& a, int order, int n) {
  if (symbol != "P432" && symbol != "P23 ") fail(cubmates_not_cubic, symbol);
  add_threefold_mates(a, order, n, cubic_diagonal_theta, cubic_diagonal_phi);
  const int fold = symbol[1] - '0';
  for (int k = 1; k <= n; ++k) {
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        Complex& v = a.lm(l, m, k);
        v = m % fold != 0 ? Complex(0.0, 0.0) : Complex(2 * fold * v.real(), 0.0);
      }
    }
  }
}

}  // namespace pelmo
