// The regularised solution of pdis for one ALPHA: p minimises h_y·|A_w p - u|² + ALPHA·h_x·
// (|p|² + C'|Δp|²). The stabiliser is factored and the weighted matrix reduced to bidiagonal
// form once per job (a Householder QR first, then the bidiagonalisation of its triangle), so
// each further ALPHA costs one tridiagonal solve and each new data vector one pass of the
// stored reflections. Also the data weights, the highest useful ALPHA, the measure of
// inconsistency and the scaling coefficient that joins a second run to the first.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "householder_qr.hpp"  // for QrPanels

namespace pelmo::pdis {

// Modes of ptimr.
inline constexpr int ptimr_full = 0;      // transform matrix and data, then solve (2 likewise)
inline constexpr int ptimr_new_alpha = 1;  // reuse the transformed matrix and data
inline constexpr int ptimr_new_data = 3;   // reuse the transformed matrix, transform new data
// Error codes of ptimr.
inline constexpr int ptimr_ok = 0;
inline constexpr int ptimr_too_few_data = 2;  // M < NU

// What the mode-0 call leaves for the mode-1 and mode-3 calls of the same job.
struct PtimrWork {
  int m = 0, nu = 0;
  double hx = 0, hy = 0, c_prime = 0;
  std::vector<double> q, e;            // stabiliser factor R: diagonal, superdiagonal
  std::vector<double> qr, qr_tau;      // A_w·R⁻¹ after its QR: reflections below the diagonal
  std::vector<double> tri;             // the triangle after bidiagonalisation: its reflections
  std::vector<double> left_tau, right_tau;
  std::vector<double> right_vectors;   // the right reflections, one contiguous row each
  std::vector<double> d, f;            // bidiagonal B: diagonal, superdiagonal
  std::vector<double> t_diag, t_off;   // T = BᵀB
  std::vector<double> v, g;            // Qᵀu and Bᵀv
  std::vector<double> w, scratch, bidiagonal_scratch;
  QrPanels panels;
};

// Solves for one ALPHA. aw: the weighted matrix (M × NU, column-major), read in mode 0; u: the
// weighted data, read in modes 0 and 3. x1, xn: first unknown knot and RMAX; y1, ym: the data
// grid; fmin, fmax: the zero conditions (1 free, 2 fixed) that shape the stabiliser. p receives
// the NU unknowns; rho = h_y·|A_w p - u|² without the incompatibility part mu
// (h_y times the part of the data no column reaches). c is the stabiliser weight C. Returns an
// error code; p is computed last whatever the code.
int ptimr(std::span<const double> aw, std::span<const double> u, double x1, double xn, double y1,
          double ym, int nu, int m, int fmin, int fmax, std::span<double> p, double& rho,
          double alpha, PtimrWork& work, int mode, double c, double& mu);

// Stabiliser diagonals: main 1 + 2C' (1 + C' at a free end), off-diagonal -C'.
void ptimrc(int nu, double c_prime, int fmin, int fmax, std::span<double> diagonal,
            std::span<double> off_diagonal);
// The stabiliser weight C = min(1000·RMAX², 1e10).
double stabiliser_weight(double rmax);

// Data weight of each point within its run: sqrt of the local spacing over twice the run's mean
// step, divided by σ. Run 1 is points 1..first, run 2 first+1..n.
std::vector<double> data_weights(std::span<const double> s, std::span<const double> sigma,
                                 int first, int n);
// The s range the data cover: run 1's span plus, with a second run, run 2's.
double data_span(std::span<const double> s, int first, int n);
// A_w(i, j) = w_i A(i, j) and u_i = w_i I_i.
void ptic10(std::span<const double> a, std::span<const double> intensity,
            std::span<const double> weight, int m, int nu, std::span<double> aw,
            std::span<double> u);
// Highest useful ALPHA: dr²·Σ_j |(A_wᵀA_w)_jj| / (NU·C), at most 1e25.
double alfa1(std::span<const double> aw, int m, int nu, double dr, double c);
// alfa1 clamped to [1e-15, 1e30], its line written to the result unit.
double highest_alpha(std::span<const double> aw, int m, int nu, double dr, double c,
                     int result_unit);

inline constexpr std::string_view evaluating_stabilizer_text =
    " Evaluating stabilizer matrix. Please wait ...";
// AN1 = sqrt(|mu/span|), written twice (screen and result unit), with the warning above 1.
double report_inconsistency(double mu, double span, int result_unit);

// The factor by which run 2 (points first+1..n) best matches the unregularised joint
// solution; 1 when run 2 carries no intensity.
double clsq(int first, int n, std::span<const double> s, std::span<const double> intensity,
            std::span<const double> sigma, std::span<const double> a, int nu);

}  // namespace pelmo::pdis
