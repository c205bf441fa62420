// The quaternion fit, its eigensolver and the RMSD comparison routine of the clustering program.
#include "rmsd_superposition.hpp"

#include <cmath>
#include <fstream>
#include <vector>

#include "sasdata/geometry.hpp"  // for eulget
#include "sys/captions.hpp"      // for outcstr, outdnum
#include "sys/clock.hpp"         // for weekday_stamp_text
#include "sys/failure.hpp"       // for fail
#include "sys/format.hpp"        // for format_text, write_formatted
#include "sys/units.hpp"         // for write_line

namespace pelmo::modelclust {
namespace {

// Turns the pair g, h into c·g − s·h and s·g + c·h, written with tau = s / (1 + c) as small
// corrections to the old values, which loses less to rounding. Both elements are read before
// either is written.
void rotate(std::span<double> a, int np, double s, double tau, int i, int j, int k, int l) {
  const double g = a[i * np + j], h = a[k * np + l];
  a[i * np + j] = g - s * (h + g * tau);
  a[k * np + l] = h + s * (g - h * tau);
}

}  // namespace

// Only the upper triangle of a is read or changed; the current diagonal lives in d. Each rotation
// zeroes one off-diagonal element and is also applied to v, so the columns of v stay orthonormal.
void jacobi(std::span<double> a, int n, int np, std::span<double> d, std::span<double> v,
            int& nrot) {
  std::vector<double> b(n), z(n, 0.0);
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q < n; ++q) v[p * np + q] = p == q ? 1.0 : 0.0;
    b[p] = d[p] = a[p * np + p];
  }
  nrot = 0;
  for (int sweep = 1; sweep <= 50; ++sweep) {
    double sm = 0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) sm += std::abs(a[p * np + q]);
    // The exact test against zero can succeed because negligible elements are set to 0.0 below.
    if (sm == 0.0) return;
    // The first three sweeps spend rotations on the larger elements only: with n = 4 and sm = 8
    // the threshold is 0.1. Later sweeps take every nonzero element.
    const double threshold = sweep < 4 ? 0.2 * sm / (n * n) : 0.0;
    for (int p = 0; p < n - 1; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double g = 100.0 * std::abs(a[p * np + q]);
        // From the fifth sweep on, an element too small to alter either diagonal value, even a
        // hundredfold, is dropped without a rotation.
        if (sweep > 4 && std::abs(d[p]) + g == std::abs(d[p]) &&
            std::abs(d[q]) + g == std::abs(d[q])) {
          a[p * np + q] = 0.0;
        } else if (std::abs(a[p * np + q]) > threshold) {
          double h = d[q] - d[p];
          double t;
          // For a relatively tiny element theta would be huge and its square could overflow, so t
          // takes the limit 1 / (2·theta).
          if (std::abs(h) + g == std::abs(h)) {
            t = a[p * np + q] / h;
          } else {
            const double theta = 0.5 * h / a[p * np + q];
            // The smaller root for the tangent keeps the angle within 45 degrees. With both
            // diagonals 2 and the element 1, theta is 0 and t is 1, giving eigenvalues 1 and 3.
            t = 1.0 / (std::abs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0) t = -t;
          }
          const double c = 1.0 / std::sqrt(1 + t * t), s = t * c, tau = s / (1.0 + c);
          h = t * a[p * np + q];
          z[p] -= h;
          z[q] += h;
          d[p] -= h;
          d[q] += h;
          a[p * np + q] = 0.0;
          // Three index ranges, before p, between p and q, and after q, keep every access in the
          // upper triangle.
          for (int j = 0; j < p; ++j) rotate(a, np, s, tau, j, p, j, q);
          for (int j = p + 1; j < q; ++j) rotate(a, np, s, tau, p, j, j, q);
          for (int j = q + 1; j < n; ++j) rotate(a, np, s, tau, p, j, q, j);
          for (int j = 0; j < n; ++j) rotate(v, np, s, tau, j, p, j, q);
          ++nrot;
        }
      }
    }
    // Rebuilding d from the sweep's summed changes limits the rounding error that the single
    // updates build up.
    for (int p = 0; p < n; ++p) {
      b[p] += z[p];
      d[p] = b[p];
      z[p] = 0.0;
    }
  }
  // No pause: the clustering runs unattended.
  write_line(console_output_unit, jacobi_limit);
}

// Selection sort; quatfit relies on the smallest eigenvalue ending in the last column.
void eigsrt(std::span<double> d, std::span<double> v, int n, int np) {
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    double p = d[i];
    for (int j = i + 1; j < n; ++j) {
      if (d[j] >= p) {
        k = j;
        p = d[j];
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      for (int j = 0; j < n; ++j) std::swap(v[j * np + i], v[j * np + k]);
    }
  }
}

// Centres both sets on their centroids, finds the rotation as an eigenvector, then derives the
// shift. The spans must hold at least n entries.
void quatfit(std::span<const Point> a, std::span<const Point> b, std::span<const int> flags, int n,
             std::array<double, 9>& r, std::array<double, 3>& t, double& rmsd) {
  Point ca{0, 0, 0}, cb{0, 0, 0};
  int used = 0;
  for (int i = 0; i < n; ++i) {
    if (flags[i] == 0) continue;
    for (int c = 0; c < 3; ++c) {
      ca[c] += a[i][c];
      cb[c] += b[i][c];
    }
    ++used;
  }
  r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  t = {0, 0, 0};
  rmsd = 0;
  // Without a flagged atom the identity, a zero shift and RMSD 0 stand, and the division by used
  // is avoided.
  if (used == 0) return;
  for (int c = 0; c < 3; ++c) {
    ca[c] /= used;
    cb[c] /= used;
  }
  std::array<double, 16> q{};
  for (int i = 0; i < n; ++i) {
    if (flags[i] == 0) continue;
    double m[3], p[3];
    for (int c = 0; c < 3; ++c) {
      const double xa = a[i][c] - ca[c], xb = b[i][c] - cb[c];
      m[c] = xa - xb;
      p[c] = xa + xb;
    }
    // q[0] is the squared deviation with no rotation beyond centring; the other terms give the
    // cost of any unit quaternion as a quadratic form.
    q[0] += m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
    q[1] += p[1] * m[2] - m[1] * p[2];
    q[2] += m[0] * p[2] - p[0] * m[2];
    q[3] += p[0] * m[1] - m[0] * p[1];
    q[5] += p[1] * p[1] + p[2] * p[2] + m[0] * m[0];
    q[6] += m[0] * m[1] - p[0] * p[1];
    q[7] += m[0] * m[2] - p[0] * p[2];
    q[10] += p[0] * p[0] + p[2] * p[2] + m[1] * m[1];
    q[11] += m[1] * m[2] - p[1] * p[2];
    q[15] += p[0] * p[0] + p[1] * p[1] + m[2] * m[2];
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j) q[i * 4 + j] = q[j * 4 + i];
  std::array<double, 4> d{};
  std::array<double, 16> v{};
  int nrot = 0;
  jacobi(q, 4, 4, d, v, nrot);
  eigsrt(d, v, 4, 4);
  // Column 3 belongs to the smallest eigenvalue after the sort. Its overall sign is irrelevant,
  // since R holds only products of two components.
  const double q0 = v[0 * 4 + 3], q1 = v[1 * 4 + 3], q2 = v[2 * 4 + 3], q3 = v[3 * 4 + 3];
  // Rows of R; stored column by column.
  const double rows[3][3] = {
      {q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3, 2 * (q1 * q2 + q0 * q3), 2 * (q1 * q3 - q0 * q2)},
      {2 * (q1 * q2 - q0 * q3), q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3, 2 * (q2 * q3 + q0 * q1)},
      {2 * (q1 * q3 + q0 * q2), 2 * (q2 * q3 - q0 * q1), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[j * 3 + i] = rows[i][j];
  // The shift carries the rotated centroid of b onto that of a.
  for (int i = 0; i < 3; ++i) {
    t[i] = ca[i];
    for (int j = 0; j < 3; ++j) t[i] -= r[j * 3 + i] * cb[j];
  }
  // Rounding can leave a perfect fit's eigenvalue slightly negative, hence the absolute value. An
  // eigenvalue of 8 over 2 atoms gives 2 Å.
  rmsd = std::sqrt(std::abs(d[3]) / used);
}

// The directory is kept, so data/a.pdb leads to data/ar.pdb once a caller appends its ending.
std::string model_base_name(std::string_view file_name) {
  const std::size_t slash = file_name.find_last_of("/\\");
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = file_name.rfind('.');
  // A dot before the last slash belongs to a directory name and must not cut the path.
  if (dot == std::string_view::npos || dot < start) return std::string(file_name);
  return std::string(file_name.substr(0, dot));
}

}  // namespace pelmo::modelclust
