// Placing of amplitude sets on the library's rotation and translation routines.
#include "placing.hpp"

#include <algorithm>

#include "num/dense.hpp"  // for matmat

namespace pelmo::amptools {

ShiftFrame shift_frame(const std::array<double, 3>& shift) {
  ShiftFrame frame;
  car2sph(shift.data(), frame.r, frame.theta, frame.phi);
  // The same angles (0, θ, φ) turn the fixed set in FrameTurnedPlacer::begin; both sets must get
  // this one turn or their relative placing changes.
  eulrot(0.0, frame.theta, frame.phi, frame.onto_z);
  return frame;
}

EulerAngles euler_of(const Matrix3& r) {
  EulerAngles e;
  eulget(r, e.alpha, e.beta, e.gamma);
  return e;
}

Matrix3 rotation_of(double alpha, double beta, double gamma) {
  Matrix3 r{};
  eulrot(alpha, beta, gamma, r);
  return r;
}

Matrix3 times(const Matrix3& a, const Matrix3& b) {
  Matrix3 c{};
  matmat(3, 3, a, b, c);
  return c;
}

bool Translation::prepare(int order_in, std::span<const int> mask, std::span<const double> s, int n,
                          double r, int order_out) {
  // The distance is compared exactly, while `mask` and `s` are not compared at all: one
  // Translation must stay with one mask and one grid of s values, since a different grid of equal
  // size would reuse the old coefficients.
  if (ready_ && r == distance_ && order_in == order_in_ && order_out == order_out_ &&
      n == points_) {
    return true;
  }
  // Cleared before the build, so that after a failure the next call builds again instead of
  // matching the old distance with a list that may have been overwritten.
  ready_ = false;
  if (almgrzd(order_in, mask, s, n, r, order_out, list_) != 0) return false;
  ready_ = true;
  distance_ = r;
  order_in_ = order_in, order_out_ = order_out, points_ = n;
  ++builds_;
  return true;
}

void Translation::apply(const AmplitudeSet& in, std::span<const int> mask, int n,
                        AmplitudeSet& out) const {
  almshift(in, order_in_, mask, n, out, order_out_, list_);
}

bool FrameTurnedPlacer::begin(const AmplitudeSet& fixed, int order_fixed, int order_moving,
                              std::span<const int> mask, std::span<const double> s, int n,
                              const std::array<double, 3>& shift, AmplitudeSet& fixed_out) {
  frame_ = shift_frame(shift);
  order_fixed_ = order_fixed, order_moving_ = order_moving, points_ = n;
  almrot(fixed, order_fixed, n, 0.0, frame_.theta, frame_.phi, fixed_out);
  // For r = 0 the coefficients of an earlier begin stay in place unused, which is why place tests
  // frame_.r before it translates.
  if (frame_.r > 0) return translation_.prepare(order_moving, mask, s, n, frame_.r, order_fixed);
  return true;
}

void FrameTurnedPlacer::place(const AmplitudeSet& moving, const Matrix3& turn,
                              std::span<const int> mask, AmplitudeSet& moving_out) {
  // The moving set's own turn acts first and the frame turn second; joined in one matrix, they
  // cost a single rotation of the amplitudes.
  const EulerAngles e = euler_of(times(frame_.onto_z, turn));
  if (frame_.r > 0) {
    // The scratch set is kept between calls and replaced only when too small, so a search that
    // places many turns does not allocate each time. It has room for the larger of both orders.
    const int room = std::max(order_moving_, order_fixed_);
    if (turned_.stride() < packed_count(room) || turned_.points() < points_) {
      turned_ = AmplitudeSet(room, points_);
    }
    almrot(moving, order_moving_, points_, e.alpha, e.beta, e.gamma, turned_);
    // The shift comes after the rotation because it runs along Z of the turned frame.
    translation_.apply(turned_, mask, points_, moving_out);
    return;
  }
  // No translation: the turned set itself, with nothing above its own order.
  moving_out.clear();
  almrot(moving, order_moving_, points_, e.alpha, e.beta, e.gamma, moving_out);
}

}  // namespace pelmo::amptools
