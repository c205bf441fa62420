// The build's maximum multipole order and the process-wide factorial and phase tables that
// the Wigner functions, the 3j symbols, the translation sums and the shape quadrature read;
// also the packed (l, m) and pair indices of the amplitude records.
#pragma once

#include <complex>
#include <vector>

namespace pelmo {

// Complex double, the type of every amplitude and coefficient.
using Complex = std::complex<double>;

// The two maximum orders the programs are built for: 50 (1326 packed indices) or 20 (231).
enum class MaxOrder { order20 = 20, order50 = 50 };

// Largest number of s points an amplitude set holds.
inline constexpr int max_amplitude_points = 256;

// Packed multipole index m + l(l + 1)/2 + 1 for 0 ≤ m ≤ l.
constexpr int indxlm(int l, int m) { return m + l * (l + 1) / 2 + 1; }
// Packed pair index (i − 1)(i − 2)/2 + j of the strictly lower triangle, 1 ≤ j < i.
constexpr int indxpr(int i, int j) { return (i - 1) * (i - 2) / 2 + j; }
// Number of packed indices of orders 0..l: (l + 1)(l + 2)/2.
constexpr int packed_count(int l) { return (l + 1) * (l + 2) / 2; }

// The factorial and phase tables of one maximum order.
struct FactorialTables {
  int max_order = 50;          // Lmax: 50 or 20
  int factorial_limit = 135;   // NF: 135 or 105
  int phase_count = 101;       // 2Lmax + 1 phase entries
  std::vector<double> fact;    // n!, n = 0..NF
  std::vector<double> dfact;   // (2n + 1)!!, n = 0..NF
  std::vector<double> lnfact;  // ln n!, n = 0..NF
  std::vector<Complex> ph;     // i^k, k = 0..2Lmax
};

// Fills the factorial and phase tables for the maximum order (order 50 when not given); the
// programs call it once at start, before any Wigner, 3j or translation routine.
void cfact(MaxOrder order = MaxOrder::order50);
// The tables filled by the last cfact (filled for order 50 on first use without cfact).
const FactorialTables& factorial_tables();
// The maximum order of the current tables (50 or 20).
int max_order();
// Packed capacity J(Lmax) of the current maximum order (1326 or 231).
int packed_capacity();

}  // namespace pelmo
