// Placing amplitude sets in space. A shift is always made along Z, so a complex is first
// turned so that the shift of its moving part lies along Z: the reference set is turned by
// (0, θ, φ) of the shift's polar form, the moving set by R(0, θ, φ)·R(α, β, γ), and only the
// moving set is translated (the intensity does not change under the common turn). The other
// scheme, moving a set and turning it back into the laboratory frame, is the library's ampmovs.
#pragma once

#include <array>
#include <span>

#include "sasdata/geometry.hpp"           // for Matrix3
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet, TranslationCoefficients

namespace pelmo::amptools {

// The polar form of a shift and the turn that brings its direction onto +Z.
struct ShiftFrame {
  double r = 0, theta = 0, phi = 0;
  Matrix3 onto_z{};  // R(0, θ, φ)
};
ShiftFrame shift_frame(const std::array<double, 3>& shift);

// Euler angles (radians) of a rotation matrix.
struct EulerAngles {
  double alpha = 0, beta = 0, gamma = 0;
};
EulerAngles euler_of(const Matrix3& r);
// R(α, β, γ) of angles in radians.
Matrix3 rotation_of(double alpha, double beta, double gamma);
// a·b.
Matrix3 times(const Matrix3& a, const Matrix3& b);

// Translation coefficients kept for the last distance: rebuilt only when the distance, the
// orders or the grid size change.
class Translation {
 public:
  // Makes the coefficients for distance r (Å) from orders 0..order_in to 0..order_out unless
  // they are the last ones made; false when the table would be too large.
  bool prepare(int order_in, std::span<const int> mask, std::span<const double> s, int n, double r,
               int order_out);
  // out = in shifted along Z by the prepared distance (orders up to the prepared order_out).
  void apply(const AmplitudeSet& in, std::span<const int> mask, int n, AmplitudeSet& out) const;
  // The coefficients themselves (for the older translation).
  const TranslationCoefficients& coefficients() const { return list_; }
  // Number of times the coefficients were built.
  int builds() const { return builds_; }

 private:
  TranslationCoefficients list_;
  bool ready_ = false;
  double distance_ = 0;
  int order_in_ = -1, order_out_ = -1, points_ = 0;
  int builds_ = 0;
};

// The frame-turned placing of a moving set against a reference set (the later generation).
class FrameTurnedPlacer {
 public:
  // Turns the reference set to the shift's frame: fixed_out = fixed turned by (0, θ, φ) at
  // order_fixed, and prepares the translation by r from order_moving to order_fixed (skipped
  // for r = 0). False when the translation table would be too large.
  bool begin(const AmplitudeSet& fixed, int order_fixed, int order_moving,
             std::span<const int> mask, std::span<const double> s, int n,
             const std::array<double, 3>& shift, AmplitudeSet& fixed_out);
  // The shift frame of the last begin.
  const ShiftFrame& frame() const { return frame_; }
  // moving_out = moving turned by R(0, θ, φ)·turn and shifted by r along Z (copied when
  // r = 0), orders up to order_fixed.
  void place(const AmplitudeSet& moving, const Matrix3& turn, std::span<const int> mask,
             AmplitudeSet& moving_out);
  const Translation& translation() const { return translation_; }

 private:
  ShiftFrame frame_;
  Translation translation_;
  AmplitudeSet turned_;
  int order_fixed_ = 0, order_moving_ = 0, points_ = 0;
};

}  // namespace pelmo::amptools
