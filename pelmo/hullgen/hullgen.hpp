// hullgen: the envelope radius r(θ, φ) of a set of spherical-harmonic shape coefficients on the
// Fibonacci grid of order 14 (611 directions), written as the surface points of a body file.
// The Legendre functions and the azimuth factors are tabulated once (hulltab); the radius of
// each direction is then table look-ups and one linear interpolation per (l, m) (hullrad).
#pragma once

#include <array>
#include <complex>
#include <span>
#include <string>
#include <vector>

namespace pelmo::hullgen {

inline constexpr const char* program_word = "hullgen";
inline constexpr const char* file_question = "Input file, shape coefficients";
inline constexpr const char* saved_text = " Envelope saved on the file ";
// The grid of the body file and the capacity fibgrd is called with.
inline constexpr int grid_order = 14;
inline constexpr int grid_capacity = 4182;
// The highest harmonic order of the coefficient store (231 packed entries).
inline constexpr int highest_order = 20;
// Legendre nodes x_i = i·step − 1, i = 0..1000 (the step short of 0.002, so that the last node
// is 0.99999999), and the azimuth rows (k − 1)·Δφ, k = 1..2001.
inline constexpr int legendre_nodes = 1001;
inline constexpr double legendre_step = 0.00199999999;
inline constexpr int azimuth_rows = 2001;
inline constexpr double azimuth_step = 0.0031415926535897933;

// The tables of hulltab: the grid (cos θ and φ per direction), P_lm at the nodes (row
// indxlm(l, m) − 1) and cos, sin of m·φ at the azimuth rows.
struct HullTables {
  int order = 0;  // L of the tables
  std::vector<double> cos_theta, phi;
  std::vector<double> legendre;  // (L+1)(L+2)/2 rows of legendre_nodes
  std::vector<double> cos_m, sin_m;  // azimuth_rows × (max(L, 1) + 1)
  int m_count = 0;
  double p(int packed_row, int node) const { return legendre[packed_row * legendre_nodes + node]; }
};

// Builds the grid of the given Fibonacci order and the Legendre and azimuth tables up to L.
HullTables hulltab(int order_l, int grid);
// The table row (1-based k) nearest to an azimuth: ⌊φ/Δφ + 1.5⌋.
int azimuth_row(double phi);
// One radius per grid direction: S·Σ_l N_l (Re f_l0 P̃_l0 + Σ_m 2√((l−m)!/(l+m)!) P̃_lm
// (Re f_lm cos mφ̃ − Im f_lm sin mφ̃)) over the active coefficients, P̃ interpolated linearly
// between the nodes, φ̃ the nearest table azimuth.
std::vector<double> hullrad(const HullTables& t, std::span<const std::complex<double>> f,
                            double scale, std::span<const int> active);
// Cartesian points of the radii along the grid directions (at the table azimuths).
std::vector<std::array<double, 3>> hullxyz(const HullTables& t, std::span<const double> radii);

// The output name: the NAME field of the input (a FAT32 name, "/" also separating directories)
// with ".sld".
std::string output_name(const std::string& input);
// The companion point-file path: PELMO (a "/" added when it does not end in a separator),
// then "fib" and the two-digit order, ".ph".
std::string companion_path(const std::string& pelmo, int grid);

// The whole run on the process's command line.
void run_hullgen();

}  // namespace pelmo::hullgen
