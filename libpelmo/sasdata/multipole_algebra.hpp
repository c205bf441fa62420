// Multipole amplitude sets and their motions: rotation by Euler angles through the Wigner
// functions, and translation along Z by a precomputed list of summation coefficients (the
// addition theorem of spherical waves, cut at summation order 28).
#pragma once

#include <span>
#include <vector>

#include "sasdata/multipole_tables.hpp"  // for Complex, indxlm, packed_count

namespace pelmo {

// Multipole amplitudes A(j, k) of one body: packed index j = 1..stride (indxlm) varies fastest,
// then the s point k = 1..points; both indices count from 1 as the suite's records do.
class AmplitudeSet {
 public:
  AmplitudeSet() = default;
  // Room for orders 0..capacity_order at `points` s points, all zero.
  AmplitudeSet(int capacity_order, int points)
      : stride_(packed_count(capacity_order)),
        points_(points),
        values_(static_cast<std::size_t>(stride_) * points, Complex(0.0, 0.0)) {}

  // The amplitude of packed index j at point k.
  Complex& operator()(int j, int k) { return values_[(k - 1) * stride_ + (j - 1)]; }
  const Complex& operator()(int j, int k) const { return values_[(k - 1) * stride_ + (j - 1)]; }
  // The amplitude of order l and index m ≥ 0 at point k.
  Complex& lm(int l, int m, int k) { return (*this)(indxlm(l, m), k); }
  const Complex& lm(int l, int m, int k) const { return (*this)(indxlm(l, m), k); }
  // The packed amplitudes of point k, stride() values.
  Complex* point(int k) { return values_.data() + (k - 1) * stride_; }
  const Complex* point(int k) const { return values_.data() + (k - 1) * stride_; }

  // Packed indices per point, J of the capacity order.
  int stride() const { return stride_; }
  // Number of s points held.
  int points() const { return points_; }
  // Sets every amplitude to zero.
  void clear() { std::fill(values_.begin(), values_.end(), Complex(0.0, 0.0)); }

 private:
  int stride_ = 0;
  int points_ = 0;
  std::vector<Complex> values_;
};

// Rotated amplitudes of orders 0..order at n points for Euler angles α, β, γ (radians); the
// m = 0 results keep only the imaginary part for odd l and the real part for even l.
void almrot(const AmplitudeSet& in, int order, int n, double alpha, double beta, double gamma,
            AmplitudeSet& out);

// Largest summation order l″ of the translation sums and largest coefficient count.
inline constexpr int translation_order_cut = 28;
inline constexpr int max_translation_coefficients = 200000;

// The summation coefficients of one translation: valid for one distance, s grid and orders.
// The distance-free coupling factors (the 3j products) of the last orders and flags are kept
// with them, so that a list refilled for another distance only recomputes j_l(s·R).
struct TranslationCoefficients {
  std::vector<Complex> values;
  struct Coupling {
    int order_in = -1, order_out = -1;
    std::vector<int> active;
    // per (l, m, l′) entry, for its l″ = |l − l′|, +2, ... in turn, the factor of j_l″(sR) in
    // the coefficient divided by i^|l − l′|
    std::vector<double> factors;
  } coupling;
};

// Fills the coefficients of a shift by `distance` Å along Z from orders 0..order_in (active
// flags per packed index, 1 = present) to orders 0..order_out at n points; more than 200000
// coefficients stop the program with " ALMGRZ -E- : No space to store summation coefficients".
void almgrz(int order_in, std::span<const int> active, std::span<const double> s, int n,
            double distance, int order_out, TranslationCoefficients& list);
// The same; returns status 1 instead of stopping when the list would be too long, else 0.
int almgrzd(int order_in, std::span<const int> active, std::span<const double> s, int n,
            double distance, int order_out, TranslationCoefficients& list);
// Applies a coefficient list: A′(l, m, k) = Σ_l′ c·A(l′, m, k) for l ≤ order_out; the orders,
// flags and count must be those given to almgrz.
void almshift(const AmplitudeSet& in, int order_in, std::span<const int> active, int n,
              AmplitudeSet& out, int order_out, const TranslationCoefficients& list);

// The stop text of almgrz.
inline constexpr const char* almgrz_no_space =
    " ALMGRZ -E- : No space to store summation coefficients";

}  // namespace pelmo
