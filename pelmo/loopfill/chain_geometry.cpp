// Chain geometry penalties of loopfill. The pseudo-angle statistics and the angle-dihedral map
// are the library's (sasdata/residue_chain_geometry, sasdata/chain_dihedrals); the dihedral here
// is loopfill's own, the angle between the first and third bonds, not the plane dihedral.
#include "chain_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "num/sorting.hpp"                    // for ind2num
#include "residue_table.hpp"                  // for cb_distance, side_chain_radius
#include "sasdata/geometry.hpp"               // for getang2
#include "sasdata/chain_dihedrals.hpp"        // for chainpen
#include "sasdata/multipole_tables.hpp"       // for indxpr
#include "sasdata/residue_chain_geometry.hpp"  // for spread_angle, angle_distribution_penalty

namespace pelmo::loopfill {
namespace {

// Scores a chain of CA positions by its angles, dihedrals, sphere overlaps and bond lengths.
// Coordinates are packed three to a residue and residues are counted from 1, so residue i starts
// at 3·(i − 1). The penalties work on arrays filled beforehand: chain_windows refreshes the angles
// and dihedrals near a moved residue for angpen and angdihpen, and cbpos places the side-chain
// centres that ovlpen reads. bondpen sets up the squared bond deviations, which bondupd then keeps
// in step as pair distances change.
constexpr double degrees_per_radian = 57.29577951308232;
// CA pairs farther apart than this cannot overlap through their side chains.
constexpr float overlap_reach = 14.0f;  // Å
// The overlap volumes are divided by 140 per residue.
constexpr double overlap_scale = 140.0;
// The CA–CA distance of a chain bond.
constexpr double bond_length = 3.8;  // Å
// Below this length (single-precision constant) the bisector gives no direction.
constexpr double vanishing_bisector = static_cast<double>(1e-10f);

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double distance(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot(d, d));
}

}  // namespace

// The first bond is taken backwards, from the second point to the first, so a straight chain gives
// 180, not 0. The value for residues k to k + 3 goes to omega[k]; omega[0] is not written, and
// fewer than four residues write nothing.
void chndih(int n, std::span<const double> xyz, std::span<double> omega) {
  for (int k = 1; k <= n - 3; ++k) {
    const double* p = &xyz[3 * (k - 1)];
    double u[3], v[3], w[3];
    for (int c = 0; c < 3; ++c) {
      u[c] = p[c] - p[3 + c];
      v[c] = p[6 + c] - p[3 + c];
      w[c] = p[9 + c] - p[6 + c];
    }
    const double cosine = dot(u, w) / (std::sqrt(dot(u, u)) * std::sqrt(dot(w, w)));
    // Rounding can push the cosine just past ±1, where acos would return NaN.
    double angle = cosine > 1 ? 0.0 : cosine < -1 ? 180.0 : std::acos(cosine) * degrees_per_radian;
    const double vw[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2],
                          v[0] * w[1] - v[1] * w[0]};
    if (dot(u, vw) > 0) angle = -angle;
    omega[k] = angle;
  }
}

// A moved residue changes the angles centred at most one residue away and the dihedrals of the
// quadruples containing it, hence windows of five and seven residues. With nu = 10 and moved = 5
// they are residues 3..7 and 2..8. Coordinates and results are offset by the same start, so values
// land at their whole-chain indices.
void chain_windows(int nu, int moved, std::span<const double> xyz, std::span<double> angles,
                   std::span<double> omega) {
  const int angle_start = std::max(1, moved - 2);
  const int angle_count = std::min(5, nu - angle_start + 1);
  if (angle_count >= 3) {
    getang2(angle_count, xyz.subspan(3 * (angle_start - 1)), angles.subspan(angle_start - 1));
  }
  const int dihedral_start = std::max(1, moved - 3);
  const int dihedral_count = std::min(7, nu - dihedral_start + 1);
  chndih(dihedral_count, xyz.subspan(3 * (dihedral_start - 1)), omega.subspan(dihedral_start - 1));
}

double angpen(int nu, std::span<const double> angles, bool loop_only, std::span<const int> flags) {
  AngleHistogram h{};
  int counted = 0;
  for (int i = 2; i <= nu - 1; ++i) {
    // An angle is left out only when its three residues are all flagged; one unflagged neighbour
    // is enough to count it.
    if (flags[i - 2] != 0 && flags[i - 1] != 0 && flags[i] != 0) continue;
    ++counted;
    spread_angle(h, angles[i - 1]);
  }
  if (counted == 0) return 0.0;
  return angle_distribution_penalty(h, counted,
                                    loop_only ? loop_residue_angles() : all_residue_angles());
}

double angdihpen(std::span<const double> angles, std::span<const double> omega, int nu) {
  return chainpen(angles, omega, nu);
}

// The centre lies beyond the CA on the line from the midpoint of its two neighbours. A CA 2 Å from
// that midpoint with a reach of 3 puts it 5 Å from the midpoint. End residues lack a neighbour, so
// their entries stay untouched.
void cbpos(int n, std::span<const double> xyz, std::span<const int> types, std::span<double> cb) {
  for (int i = 2; i <= n - 1; ++i) {
    const double* before = &xyz[3 * (i - 2)];
    const double* ca = &xyz[3 * (i - 1)];
    const double* after = &xyz[3 * i];
    double m[3], d[3];
    for (int c = 0; c < 3; ++c) {
      m[c] = 0.5 * (before[c] + after[c]);
      d[c] = ca[c] - m[c];
    }
    const double length = std::sqrt(dot(d, d));
    const double reach = cb_distance(types[i - 1]);
    double* out = &cb[3 * (i - 1)];
    if (length > vanishing_bisector) {
      for (int c = 0; c < 3; ++c) out[c] = m[c] + d[c] * (length + reach) / length;
    } else {
      // With the CA on the midpoint there is no direction to follow, so +z is used and the
      // division by length is avoided.
      out[0] = m[0];
      out[1] = m[1];
      out[2] = m[2] + reach;
    }
  }
}

double sphovl(double a, double b, double c) {
  if (a + b <= c) return 0.0;
  const double pi = std::numbers::pi;
  // One sphere lies inside the other, so the overlap is the whole smaller sphere. This also
  // catches c = 0 before the division by c below.
  if (c <= std::abs(a - b)) {
    const double r = std::min(a, b);
    return 4.0 * pi / 3.0 * r * r * r;
  }
  const double h = 0.5 * c;
  // The lens volume: for a = 2, b = 1, c = 2 it is 5π/3 − 9π/8 = 13π/24.
  return pi / 3.0 * ((b - h) * (b - h) * (h + 2 * b) + (a - h) * (a - h) * (h + 2 * a)) -
         pi * (a * a - b * b) * (a * a - b * b) / (4 * c);
}

// Side chain against CA is summed over ordered pairs, since i's side chain on j's CA differs from
// the reverse.
Overlaps ovlpen(int n, std::span<const double> xyz, std::span<const double> cb,
                std::span<const int> types, std::span<const double> pair_distance, bool cb_cb) {
  float ca_sum = 0, cb_sum = 0;
  for (int i = 2; i <= n - 1; ++i) {
    const double ri = side_chain_radius(types[i - 1]);
    if (ri == 0) continue;  // glycine: no side-chain sphere
    const double* cbi = &cb[3 * (i - 1)];
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const double d = pair_distance[(i > j ? indxpr(i, j) : indxpr(j, i)) - 1];
      if (static_cast<float>(d) > overlap_reach) continue;
      ca_sum += static_cast<float>(sphovl(ri, ca_sphere_radius, distance(cbi, &xyz[3 * (j - 1)])));
      // Taking j < i counts a side-chain pair once, and j >= 2 skips the first residue, which has
      // no centre from cbpos.
      if (cb_cb && j >= 2 && j < i) {
        cb_sum += static_cast<float>(
            sphovl(ri, side_chain_radius(types[j - 1]), distance(cbi, &cb[3 * (j - 1)])));
      }
    }
  }
  return {ca_sum / (overlap_scale * n), cb_sum / (overlap_scale * n)};
}

double bondpen(int nu, std::span<const double> pair_distance, std::vector<double>& deviations,
               double search_radius) {
  deviations.assign(std::max(nu - 1, 0), 0.0);
  double sum = 0;
  for (int i = 1; i <= nu - 1; ++i) {
    const double e = pair_distance[indxpr(i + 1, i) - 1] - bond_length;
    deviations[i - 1] = e * e;
    sum += e * e;
  }
  return std::sqrt(sum / (nu - 1)) / search_radius;
}

// Recovers the sum of squares from p_loc, then swaps old terms for new ones. p_loc and deviations
// must therefore belong together, with the same nu and search_radius. For nu = 3, radius 1 and
// deviations {0, 1}, p_loc is 0.707 and the sum 1; resetting the second bond to 3.8 brings both to
// 0.
void bondupd(int nu, double& p_loc, std::vector<double>& deviations,
             std::span<const double> new_distance, std::span<const int> pair_index, int changed,
             double search_radius) {
  const double scaled = p_loc * search_radius;
  double sum = scaled * scaled * (nu - 1);
  const int unit_pairs = nu * (nu - 1) / 2;
  for (int k = 0; k < changed; ++k) {
    // Pairs are numbered by their larger residue first, so numbers above nu(nu − 1)/2 involve a
    // residue past nu.
    if (pair_index[k] > unit_pairs) continue;
    int i = 0, j = 0;
    ind2num(pair_index[k], i, j);
    if (i - j != 1) continue;
    const double e = new_distance[k] - bond_length;
    sum += e * e - deviations[j - 1];
    deviations[j - 1] = e * e;
  }
  // Repeated subtraction can leave a tiny negative sum, whose root would be NaN.
  p_loc = std::sqrt(std::max(sum, 0.0) / (nu - 1)) / search_radius;
}

}  // namespace pelmo::loopfill
