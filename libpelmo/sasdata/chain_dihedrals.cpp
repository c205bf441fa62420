// The pseudo-dihedrals of a Cα chain and the angle-dihedral map. The map is the one the
// method was published with; the dihedral keeps the single-precision dot products it was
// calibrated with.
#include "sasdata/chain_dihedrals.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelmo {
namespace {

constexpr int angle_bins = chain_map_bins;
constexpr double degrees_per_radian = 57.29577951308232;

// The angle-dihedral map: row t is the dihedral bin (t = 1 for 170° to 180°, 10° each,
// decreasing), the digits the codes of the angle bins 1 (0° to 5°) to 36.
constexpr std::array<const char*, angle_bins> chain_map = {
    "333333333333333332211000001223333333", "333333333333333332211000112233333333",
    "333333333333333332121111122233333333", "333333333333333332212222222233333333",
    "333333333333333332112222223333333333", "333333333333333332102223333333333333",
    "333333333333333322001223333333333333", "333333333333333331001222333333333333",
    "333333333333333321011222333333333333", "333333333333333321001222333333333333",
    "333333333333333210001222333333333333", "333333333333333200001222333333333333",
    "333333333333333200000222233333333333", "333333333333333200000122322333333333",
    "333333333333333320000122222233333333", "333333333333333321001112222233333333",
    "333333333333333332111112222223333333", "333333333333333332212212222233333333",
    "333333333333333332222222223333333333", "333333333333333332222222233333333333",
    "333333333333333333222222233333333333", "333333333333333333222232233333333333",
    "333333333333333332222333333333333333", "333333333333333332223323222223333333",
    "333333333333333332232322222222333333", "333333333333333332223322111222333333",
    "333333333333333332222211111112333333", "333333333333333332222210000122333333",
    "333333333333333321122100000112333333", "333333333333333322121100000022333333",
    "333333333333333332111000000012333333", "333333333333333332221000000012333333",
    "333333333333333322221000000012333333", "333333333333333332221000000112333333",
    "333333333333333332210000000012333333", "333333333333333332210000000122333333"};

// A dot product with its partial sums rounded to single precision, as the dihedral routine
// was calibrated with.
double vdot(const double* a, const double* b) {
  float s = static_cast<float>(a[0] * b[0]);
  s = static_cast<float>(s + a[1] * b[1]);
  s = static_cast<float>(s + a[2] * b[2]);
  return s;
}

void vcross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Normalises v in place and returns its former length.
double vnorm(double* v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0) {
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
  return length;
}

}  // namespace

int chain_map_code(double theta, double tau) {
  const int a = std::clamp(static_cast<int>(std::floor(0.2 * theta)) + 1, 1, angle_bins);
  const int t = std::clamp(static_cast<int>(std::floor(0.1 * (180.0 - tau))) + 1, 1, angle_bins);
  return chain_map[t - 1][a - 1] - '0';
}

double chainpen(std::span<const double> theta, std::span<const double> tau, int n) {
  if (n < 4) return 0.0;
  double sum = 0;
  for (int i = 2; i <= n - 2; ++i) {
    const int code = chain_map_code(theta[i - 1], tau[i - 1]);
    sum += code * code;
  }
  return std::sqrt(sum / n);
}

double dihedral_at(std::span<const double> xyz, int i) {
  const double* p = &xyz[3 * (i - 2)];  // residues i − 1 .. i + 2
  double b1[3], b2[3], b3[3], m1[3], m2[3], m12[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = p[3 + k] - p[k];
    b2[k] = p[6 + k] - p[3 + k];
    b3[k] = p[9 + k] - p[6 + k];
  }
  vcross(b1, b2, m1);
  vnorm(m1);
  vcross(b2, b3, m2);
  vnorm(m2);
  // A rounded dot product may pass ±1 by a hair; the angle is then 0° or 180°.
  const double c = std::clamp(vdot(m1, m2), -1.0, 1.0);
  double tau = std::acos(c) * degrees_per_radian;
  vcross(m1, m2, m12);
  if (vdot(m12, b2) < 0) tau = -tau;
  return tau;
}

void dihedral(int n, std::span<const double> xyz, std::span<double> tau) {
  for (int i = 2; i <= n - 2; ++i) tau[i - 1] = dihedral_at(xyz, i);
}

}  // namespace pelmo
