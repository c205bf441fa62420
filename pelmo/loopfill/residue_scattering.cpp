// Debye scattering and contact energies of loopfill's residue-and-water model. The sin(x)/x
// table ends a little beyond the reach of a chain of N residues; a model in a wider search
// sphere can pass it, and there sin(x)/x is computed directly (the last segment's line would
// grow without bound).
#include "residue_scattering.hpp"

#include <algorithm>
#include <cmath>

#include "num/bessel.hpp"                // for sinxx
#include "num/packed.hpp"                // for indxij
#include "residue_neighbours.hpp"        // for rampw
#include "sasdata/multipole_tables.hpp"  // for indxpr
#include "sasdata/table_lookup.hpp"      // for anglin

namespace pelmo::loopfill {
namespace {

// Computes the intensity and the contact energies of a bead model, in full or as a change to an
// earlier result. scatpot fills a ScatteringState from coordinates; scatupd copies its sums into a
// trial state and swaps the old contributions of the pairs a move touches for new ones, with the
// old distances read from the pair table. That table stays as it is, and the new distances go back
// in ChangedPairs. Both need the SincLine that sinclin builds beforehand.
constexpr int sinc_points = 50000;
// The contact distance R0 and the half width of its ramp: full up to 6 Å, none from 9 Å.
constexpr double contact_distance = 7.5, contact_half_width = 1.5;  // Å
constexpr double contact_reach = contact_distance + contact_half_width;

double distance(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

double contact(const ScatteringTables& tables, int ta, int tb, double d) {
  // The ramp is already 0 at 9 Å, so this return only saves the look-up; at 8.25 Å the weight is
  // (9 − 8.25) / 3 = 0.25.
  if (d >= contact_reach) return 0.0;
  return rampw(d, contact_distance, contact_half_width) *
         tables.potential[indxij(std::max(ta, tb), std::min(ta, tb)) - 1];
}

double form_factor(const ScatteringTables& tables, int type, int k) {
  return tables.form_factors[type * tables.ns + k];
}

// Adds scale·2·w_a·w_b·F_a·F_b·sinc(s·d) at every grid point.
void add_cross(const ScatteringTables& tables, int ta, int tb, double weight, double d,
               std::vector<double>& intensity) {
  for (int k = 0; k < tables.ns; ++k) {
    intensity[k] += 2 * weight * form_factor(tables, ta, k) * form_factor(tables, tb, k) *
                    (*tables.sinc)(tables.s[k] * d);
  }
}

}  // namespace

double SincLine::operator()(double x) const {
  if (x > last_x) return sinxx(x);
  // x must not be negative, because the index is unsigned. Rounding in the product can lift an x
  // at the table's end past the last segment, and the min holds it there.
  const auto m = std::min(static_cast<std::size_t>(x * inverse_step), std::size_t{sinc_points - 1});
  return segments[2 * m] * x + segments[2 * m + 1];
}

SincLine sinclin(double xmax) {
  SincLine line;
  // The factor 1.0001 puts the last point just past xmax, so an argument of exactly xmax still
  // comes from the table.
  line.step = 1.0001 * xmax / (sinc_points - 1);
  line.inverse_step = 1 / line.step;
  line.last_x = (sinc_points - 1) * line.step;
  line.segments.resize(2 * sinc_points);
  for (int m = 0; m < sinc_points; ++m) {
    // The array first holds points (x, sin(x)/x); anglin then turns them in place into the slopes
    // and intercepts the look-up expects.
    line.segments[2 * m] = m * line.step;
    line.segments[2 * m + 1] = sinxx(m * line.step);
  }
  anglin(line.segments, sinc_points);
  return line;
}

void scatpot(int n, int total, std::span<const double> xyz, std::span<const double> radius,
             std::span<const int> types, const ScatteringTables& tables, ScatteringState& state) {
  state.pair_distance.assign(static_cast<std::size_t>(total) * (total - 1) / 2, 0.0);
  state.largest_distance = 0;
  state.intensity.assign(tables.ns, 0.0);
  state.energy.assign(n, 0.0);
  auto weight = [&](int i) { return i <= n ? 1.0 : radius[i - 1] * radius[i - 1]; };
  for (int i = 1; i <= total; ++i) {
    const double wi = weight(i);
    for (int k = 0; k < tables.ns; ++k) {
      const double f = wi * form_factor(tables, types[i - 1], k);
      // The term of a bead with itself, where sin(x)/x is 1: a water at r = 2 has weight 4 and
      // adds 16·F².
      state.intensity[k] += f * f;
    }
    for (int j = 1; j < i; ++j) {
      const double d = distance(&xyz[3 * (i - 1)], &xyz[3 * (j - 1)]);
      state.pair_distance[indxpr(i, j) - 1] = d;
      state.largest_distance = std::max(state.largest_distance, d);
      // Chain neighbours have no contact term. A pair is booked once, on its higher-numbered
      // residue, and i ≤ n keeps waters out at both ends since j < i.
      if (i <= n && i - j >= 2) state.energy[i - 1] += contact(tables, types[i - 1], types[j - 1], d);
      add_cross(tables, types[i - 1], types[j - 1], wi * weight(j), d, state.intensity);
    }
  }
  double sum = 0;
  for (double c : state.energy) sum += c;
  state.pot = sum / n;
}

void scatupd(int n, int total, std::span<const double> xyz, std::span<const double> radius,
             std::span<const int> types, const ScatteringTables& tables,
             const ScatteringState& current, std::span<const int> moved,
             std::span<const double> new_xyz, ChangedPairs& changed, ScatteringState& trial) {
  trial.intensity = current.intensity;
  trial.energy = current.energy;
  changed.index.clear();
  changed.distance.clear();
  // Where each bead stands in the moved list (−1: not moved).
  std::vector<int> slot(total + 1, -1);
  // moved must name each bead once; a repeated bead would have its changes applied twice.
  for (std::size_t q = 0; q < moved.size(); ++q) slot[moved[q]] = static_cast<int>(q);
  // radius already holds the new r of moved waters, so the old weight is recovered from the
  // coordinates before the move.
  auto old_weight = [&](int i) {
    if (i <= n) return 1.0;
    const double* p = &xyz[3 * (i - 1)];
    return p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  };
  auto new_weight = [&](int i) { return i <= n ? 1.0 : radius[i - 1] * radius[i - 1]; };
  for (std::size_t q = 0; q < moved.size(); ++q) {
    const int a = moved[q];
    const double* pa = &new_xyz[3 * q];
    if (a > n) {
      const double before = old_weight(a), after = new_weight(a);
      for (int k = 0; k < tables.ns; ++k) {
        const double f = form_factor(tables, 0, k);
        // A water going from r = 2 to r = 3 changes its weight from 4 to 9 and this term by (81 −
        // 16)·F². Residues keep weight 1 and need no such step.
        trial.intensity[k] += f * f * (after * after - before * before);
      }
    }
    for (int b = 1; b <= total; ++b) {
      // A pair of two moved beads is handled once, by the one earlier in the list: with beads 5
      // and 9 moved, pair 5–9 is done at q = 0 with both new positions and passed over at q = 1.
      if (b == a || (slot[b] >= 0 && slot[b] < static_cast<int>(q))) continue;
      const bool b_moves = slot[b] > static_cast<int>(q);
      const double* pb = b_moves ? &new_xyz[3 * slot[b]] : &xyz[3 * (b - 1)];
      const int p = a > b ? indxpr(a, b) : indxpr(b, a);
      const double d_new = distance(pa, pb), d_old = current.pair_distance[p - 1];
      changed.index.push_back(p);
      changed.distance.push_back(d_new);
      if (a <= n && b <= n && std::abs(a - b) >= 2) {
        trial.energy[a - 1] += contact(tables, types[a - 1], types[b - 1], d_new) -
                               contact(tables, types[a - 1], types[b - 1], d_old);
      }
      const double w_old = old_weight(a) * old_weight(b);
      const double w_new = new_weight(a) * (b_moves ? new_weight(b) : old_weight(b));
      const double* fa = &tables.form_factors[types[a - 1] * tables.ns];
      const double* fb = &tables.form_factors[types[b - 1] * tables.ns];
      for (int k = 0; k < tables.ns; ++k) {
        const double x = tables.s[k];
        trial.intensity[k] += 2 * fa[k] * fb[k] *
                              (w_new * (*tables.sinc)(x * d_new) - w_old * (*tables.sinc)(x * d_old));
      }
    }
  }
  double sum = 0;
  for (double c : trial.energy) sum += c;
  trial.pot = sum / n;
}

}  // namespace pelmo::loopfill
