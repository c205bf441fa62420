// Small structures for the superposition tests: an irregular body in an ellipsoid, a lattice
// block with a cut corner, rigid motions of them and PDB files of CA records; and the matrix
// and final distance read back from an output model.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "num/random.hpp"              // for ran1
#include "sasdata/geometry.hpp"        // for Matrix3
#include "sasdata/search_volumes.hpp"  // for damsph

namespace pelmo::testing {

using ModelPoint = std::array<double, 3>;

// Points 2.5 Å or more apart in an ellipsoid of semi-axes 24, 12 and 8 Å, offset from the
// origin by (4, −3, 2): an irregular body without symmetry.
inline std::vector<ModelPoint> ellipsoid_body(int n, std::int32_t seed,
                                              ModelPoint axes = {24, 12, 8}) {
  std::int32_t idum = -seed;
  std::vector<ModelPoint> points;
  while (static_cast<int>(points.size()) < n) {
    const ModelPoint p = {axes[0] * (2 * ran1(idum) - 1), axes[1] * (2 * ran1(idum) - 1),
                          axes[2] * (2 * ran1(idum) - 1)};
    if (std::pow(p[0] / axes[0], 2) + std::pow(p[1] / axes[1], 2) + std::pow(p[2] / axes[2], 2) >
        1) {
      continue;
    }
    bool apart = true;
    for (const ModelPoint& q : points) {
      if (std::pow(p[0] + 4 - q[0], 2) + std::pow(p[1] - 3 - q[1], 2) +
              std::pow(p[2] + 2 - q[2], 2) <
          6.25) {
        apart = false;
        break;
      }
    }
    if (apart) points.push_back({p[0] + 4, p[1] - 3, p[2] + 2});
  }
  return points;
}

// Touching beads of radius r (the library's sphere packing) filling an asymmetric body: an
// ellipsoid of semi-axes 40, 25 and 18 Å with a ball of radius 12 Å at (25, 15, 10), so that
// no turn or mirror maps it onto itself; a bead model as the modelling programs build them.
inline std::vector<ModelPoint> packed_body(double r) {
  double big_r = 60;
  int n = 0;
  std::vector<double> xyz;
  damsph(big_r, r, n, 2000000, xyz);
  std::vector<ModelPoint> points;
  for (int i = 0; i < n; ++i) {
    const double x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
    const bool in_ellipsoid = x * x / 1600 + y * y / 625 + z * z / 324 <= 1;
    const bool in_ball = std::pow(x - 25, 2) + std::pow(y - 15, 2) + std::pow(z - 10, 2) <= 144;
    if (in_ellipsoid || in_ball) points.push_back({x, y, z});
  }
  return points;
}

// n random points 2.5 Å or more apart in the asymmetric body of packed_body: irregular at the
// scale of the points, so that the discrepancy of turned copies varies smoothly.
inline std::vector<ModelPoint> random_body(int n, std::int32_t seed) {
  std::int32_t idum = -seed;
  std::vector<ModelPoint> points;
  while (static_cast<int>(points.size()) < n) {
    const ModelPoint p = {40 * (2 * ran1(idum) - 1), 25 * (2 * ran1(idum) - 1) + 5,
                          18 * (2 * ran1(idum) - 1) + 4};
    const bool in_ellipsoid = p[0] * p[0] / 1600 + p[1] * p[1] / 625 + p[2] * p[2] / 324 <= 1;
    const bool in_ball =
        std::pow(p[0] - 25, 2) + std::pow(p[1] - 15, 2) + std::pow(p[2] - 10, 2) <= 144;
    if (!in_ellipsoid && !in_ball) continue;
    bool apart = true;
    for (const ModelPoint& q : points) {
      if (std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2) < 6.25) {
        apart = false;
        break;
      }
    }
    if (apart) points.push_back(p);
  }
  return points;
}

// The rotation Rz(a3)·Ry(a2)·Rx(a1), column by column.
inline Matrix3 turn_matrix(double a1, double a2, double a3) {
  const double c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
  const double c3 = std::cos(a3), s3 = std::sin(a3);
  return {c2 * c3,
          c2 * s3,
          -s2,
          s1 * s2 * c3 - c1 * s3,
          c1 * c3 + s1 * s2 * s3,
          s1 * c2,
          c1 * s2 * c3 + s1 * s3,
          c1 * s2 * s3 - s1 * c3,
          c1 * c2};
}

// The points turned about the origin by turn_matrix(a1, a2, a3) and shifted.
inline std::vector<ModelPoint> moved(const std::vector<ModelPoint>& points, double a1, double a2,
                                     double a3, ModelPoint shift) {
  const Matrix3 r = turn_matrix(a1, a2, a3);
  std::vector<ModelPoint> result;
  for (const ModelPoint& p : points) {
    ModelPoint q{};
    for (int i = 0; i < 3; ++i) q[i] = r[i] * p[0] + r[3 + i] * p[1] + r[6 + i] * p[2] + shift[i];
    result.push_back(q);
  }
  return result;
}

inline std::string atom_line(int serial, const std::string& name, const ModelPoint& p) {
  char line[96];
  std::snprintf(line, sizeof line, "ATOM  %5d %-4s ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00", serial,
                name.c_str(), serial % 10000, p[0], p[1], p[2]);
  return line;
}

inline void write_pdb(const std::string& file, const std::vector<ModelPoint>& points,
                      const std::vector<std::string>& extra = {}) {
  std::ofstream out(file);
  out << "HEADER    TEST BLOCK\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    out << atom_line(static_cast<int>(i) + 1, " CA ", points[i]) << '\n';
  }
  for (const std::string& line : extra) out << line << '\n';
  out << "END\n";
}

inline std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The 4 × 4 matrix (row-major here) from the four lines after the given caption line.
inline std::array<double, 16> matrix_after(const std::vector<std::string>& lines,
                                           const std::string& caption) {
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != caption) ++first;
  ++first;
  std::array<double, 16> a{};
  for (int i = 0; i < 4 && first + i < lines.size(); ++i) {
    std::istringstream row(lines[first + i]);
    for (int j = 0; j < 4; ++j) row >> a[4 * i + j];
  }
  return a;
}

// The number of the first " Final distance" caption line (−1 when there is none).
inline double final_distance(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.rfind(" Final distance", 0) == 0) return std::stod(line.substr(59));
  }
  return -1;
}

}  // namespace pelmo::testing
