// Scattering of a homogeneous body bounded by an envelope r(ω) = R·Σ F_lm Y_lm(ω): the harmonic
// coefficients of the powers r^n (products of expansions through Gaunt coefficients from a
// table of 3j values), the multipole amplitudes as power series in (sR)² summed as diagonal
// Padé approximants, with an optional interface layer where the density falls linearly to 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sasdata/amplitude_files.hpp"    // for ShapeCoefficients
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet, Complex

namespace pelmo::duoshape {

// Highest order of the envelope programs and the packed entries of one coefficient block.
inline constexpr int envelope_max_order = 20;
inline constexpr int block_size = 231;
// Most 3j values the table holds.
inline constexpr int three_j_capacity = 300000;
// The stop text when the table would overflow.
inline constexpr const char* wigrid_no_space =
    " WIGRID -E- Unsufficient space to store 3j coefficients";

// Coefficients of r^n(ω) of the normalised envelope, n = 1..powers: block n holds 231 packed
// entries; block 1 is F itself. r^0 is implicit (√(4π) at (0, 0)).
class PowerCoefficients {
 public:
  explicit PowerCoefficients(int powers = 0)
      : powers_(powers), values_(static_cast<std::size_t>(powers) * block_size) {}
  int powers() const { return powers_; }
  // Entry idx (packed, 1-based) of block n (1-based).
  Complex& at(int n, int idx) { return values_[(n - 1) * block_size + idx - 1]; }
  const Complex& at(int n, int idx) const { return values_[(n - 1) * block_size + idx - 1]; }
  Complex* block(int n) { return values_.data() + (n - 1) * block_size; }
  const Complex* block(int n) const { return values_.data() + (n - 1) * block_size; }
  // Copies the shape coefficients into block 1 (entries outside the mask as zero).
  void set_shape(const ShapeCoefficients& c);

 private:
  int powers_;
  std::vector<Complex> values_;
};

// One term of a power product: out += t·a(f1)·b(f'), with the coefficient indices (0-based)
// and the conjugations of the loop order resolved once.
struct GauntTerm {
  std::int16_t out = 0;     // (L', M)
  std::int16_t first = 0;   // (l1, |m1|) of the shape
  std::int16_t second = 0;  // (l2, |m2|) of the previous power
  std::int8_t first_kind = 0;  // 0: Re f1 only, 1: f1, 2: (−1)^m1 conj(f1)
  std::int8_t second_sign = 1;  // 0 for f' itself, ±1 for ±conj(f') (m2 < 0)
  bool second_in_mask = true;   // (l2, |m2|) allowed by the mask
};

// The Gaunt factors of powflm in its loop order: each value is the stored 3j value times
// G = sqrt((2l1+1)(2L'+1)(2l2+1)/(4π))·(L' l1 l2; 0 0 0), with its term; `reported` keeps the
// first-call line.
struct ThreeJTable {
  std::vector<double> values;
  std::vector<GauntTerm> terms;
  int product_order = 0;  // Lp of the table
  bool reported = false;
};

// Builds the table for shape order L, intensity order LI and mask; the first call of the table
// writes " WIGRID --- " with the count (I7) and " 3j coefficients used".
void wigrid(ThreeJTable& table, int order, int intensity_order, std::span<const int> mask);

// Blocks 2..powers of fp from block 1 (orders L' ≤ min(LI + 5, 20)); nothing when powers < 2.
void powflm(PowerCoefficients& fp, int order, int intensity_order, std::span<const int> mask,
            const ThreeJTable& table);

// The (l, m) entry idx of the n-th layer moment S_n for a layer of width b (units of R);
// FP(n)_idx / n for b ≤ 0.
Complex laymom(const PowerCoefficients& fp, double b, int idx, int n);

// (cof[0] + ... + cof[m] x^m) / (1 + cof[m+1] x + ... + cof[m+k] x^k).
double ratval(double x, std::span<const double> cof, int m, int k);

// A_lm(s_i), i = 1..n, of the body with radius scale r (Å) into amp, sharp boundary (b ≤ 0)
// or with the interface layer of width b (units of r).
void ampserb(int l, int m, const PowerCoefficients& fp, double r, double b, int powers,
             std::span<const double> s, int n, AmplitudeSet& amp);
// The sharp-boundary amplitudes.
void ampser(int l, int m, const PowerCoefficients& fp, double r, int powers,
            std::span<const double> s, int n, AmplitudeSet& amp);

// Amplitudes of orders 0..LI (kept in amp) and the intensity 2π² Σ (|A_l0|² + 2Σ|A_lm|²).
void envint(const PowerCoefficients& fp, int intensity_order, double r, double b, int powers,
            std::span<const double> s, int n, AmplitudeSet& amp, std::span<double> intensity);

}  // namespace pelmo::duoshape
