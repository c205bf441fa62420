// The geometric toolkit: the Fibonacci grid of directions and the angular tables read by the
// multipole quadratures, rotation matrices from Euler angles or an axis and an angle, polar
// and Cartesian coordinates, chain angles and squared distances. Angles in radians.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace pelmo {

// A 3 × 3 matrix stored column by column: element (i, j), 1-based, at 3(j − 1) + i − 1.
using Matrix3 = std::array<double, 9>;

// Number of directions the angular tables hold (so the highest grid order is 18).
inline constexpr int angular_table_capacity = 4182;
// Legendre nodes x_k = −1 + 0.00199999999·(k − 1) and azimuth rows of the angular tables.
inline constexpr int legendre_nodes = 1001;
inline constexpr double legendre_node_step = 0.00199999999;
inline constexpr int harmonic_rows = 2001;

// Fills the Fibonacci grid of order n: count = N + 1 directions θ(0..N), φ(0..N), N = Fib(n + 1);
// N not below the capacity stops with " FIBGRD -E-: too high order of Fibonacci number".
void fibgrd(int order, int& count, std::span<double> theta, std::span<double> phi, int capacity);

// Directions of random chain steps: polar angles and azimuths, one pair per direction.
struct DirectionGrid {
  std::vector<double> theta, phi;
  int count() const { return static_cast<int>(theta.size()); }
};
// The Fibonacci grid of order 18 (4182 directions) that random Cα chains draw their steps from.
DirectionGrid chain_directions();

// Highest order of a dummy-water grid.
inline constexpr int max_water_order = 18;
// The default water-grid order of a dummy-residue model of N residues: the smallest n (at most
// 18) with F_n < N ≤ F_{n+1} (F_1 = 1, F_2 = 2, ...), the largest n with F_n < N; 0 for N ≤ 1.
int default_water_order(int residues);

// The angular tables filled by agrid.
struct AngularTables {
  int count = 0;  // number of directions
  int max_order = -1;
  std::vector<double> cos_theta, sin_theta, cos_phi, sin_phi, phi;  // per direction
  std::vector<double> legendre;  // column j = indxlm(l, m) of 1001 values P_l^m(x_k)
  std::vector<double> harmonic;  // per row i = 0..2000 and m = 0..L: (sin mψ_i, cos mψ_i)

  // P_l^m at node k (1-based) of column j = indxlm(l, m).
  double legendre_at(int j, int k) const { return legendre[(j - 1) * legendre_nodes + k - 1]; }
  // sin mψ and cos mψ of azimuth row 0..2000.
  double sin_m(int row, int m) const { return harmonic[2 * (row * (max_order + 1) + m)]; }
  double cos_m(int row, int m) const { return harmonic[2 * (row * (max_order + 1) + m) + 1]; }
};

// Makes the grid of the given order and fills the angular tables for orders 0..max_order.
void agrid(int max_order, int grid_order);
// Unit vectors of the directions of the last agrid (one dummy water each).
std::vector<std::array<double, 3>> water_directions();
// The tables of the last agrid (empty before the first call).
const AngularTables& angular_tables();

// Rotation matrix of the Euler angles: Rz(−α)·Ry(−β)·Rz(−γ).
void eulrot(double alpha, double beta, double gamma, Matrix3& r);
// The Euler angles of a rotation matrix of the eulrot convention: β = arccos R33 in [0, π]
// (R33 beyond ±1 by rounding clipped); α, γ in [0, 2π), γ = 0 and α from R12, R22 when
// |R33| >= threshold (0.9999999999); an angle whose two entries are both 0 stays 0, a negative
// one gains full_turn (2π; the model bench's two-body drivers add 6.2831853).
void eulget(const Matrix3& r, double& alpha, double& beta, double& gamma,
            double threshold = 0.9999999999, double full_turn = 6.283185307179586);
// y = R(α, β, γ)·x with the eulrot matrix.
void rotvec(const double* x, double alpha, double beta, double gamma, double* y);
// Counter-clockwise rotation by ω about the unit axis of polar angles (θ, φ).
void axisrot(double theta, double phi, double omega, Matrix3& r);
// y = R·x for a column-stored 3 × 3 matrix.
void apply_matrix(const Matrix3& r, const double* x, double* y);
// Polar (r, θ, φ) to Cartesian.
void poldec(double r, double theta, double phi, double* xyz);
// Cartesian to polar: r, θ in [0, π], φ in [0, 2π); θ = 0 at the origin, φ = 0 on the Z axis.
void car2sph(const double* xyz, double& r, double& theta, double& phi);
// Angle in degrees at each inner point 2..n − 1 of a chain of n points xyz(3, n).
void getang2(int n, std::span<const double> xyz, std::span<double> angle);
// Squared distance of two points.
double dist2(const double* a, const double* b);

// The stop text of fibgrd.
inline constexpr const char* fibgrd_too_high = " FIBGRD -E-: too high order of Fibonacci number";

}  // namespace pelmo
