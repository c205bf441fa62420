// The Debye sums of the reconstruction, accumulated as 0.5·(self sum) + (cross sum) with the
// doubled form-factor products, one table read per pair and knot.
#include "debye_sums.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pelmo::reconstruction {
namespace {

double squared_norm(const double* a) { return a[0] * a[0] + a[1] * a[1] + a[2] * a[2]; }

double distance(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

int DebyeTables::bin_of(double d) const {
  const double c = std::trunc(d * bin_scale + 0.5);
  return c >= max_bin ? max_bin : static_cast<int>(c);
}

DebyeTables debyetab(double x_max, std::span<const double> grid_s,
                     std::span<const double> water_ff, std::span<const double> residue_ff) {
  const int knots = static_cast<int>(grid_s.size());
  assert(knots >= 2);
  DebyeTables t;
  t.knots = knots;
  t.knot_step = (grid_s[knots - 1] - grid_s[0]) / (knots - 1);
  t.max_bin = (sinc_points - 1) / (knots - 1);
  t.sinc = sinc_table(x_max);
  t.bin_scale = t.knot_step / t.sinc.step;
  t.product = type_pair_products(knots, water_ff, residue_ff);
  t.by_bin.resize(static_cast<std::size_t>(t.max_bin + 1) * knots);
  for (int c = 0; c <= t.max_bin; ++c) {
    for (int i = 0; i < knots; ++i) t.by_bin[static_cast<std::size_t>(c) * knots + i] = t.sinc.value[i * c];
  }
  return t;
}

double debyehist(const BeadSet& beads, const DebyeTables& t, std::vector<double>& distances,
                 std::span<double> intensity) {
  const int n = beads.count(), nk = t.knots;
  distances.assign(pair_slot(n, 0), 0.0);
  std::vector<double> self(nk, 0.0), cross(nk, 0.0);
  std::vector<double> weight(n);
  for (int e = 0; e < n; ++e) {
    weight[e] = beads.type[e] == water_type ? beads.radius[e] * beads.radius[e] : 1.0;
  }
  double largest = 0.0;
  for (int e = 0; e < n; ++e) {
    const double we = weight[e];
    const std::vector<double>& pee = t.pair_product(beads.type[e], beads.type[e]);
    for (int i = 0; i < nk; ++i) self[i] += we * we * pee[i];
    for (int l = 0; l < e; ++l) {
      const double d = distance(&beads.xyz[3 * e], &beads.xyz[3 * l]);
      distances[pair_slot(e, l)] = d;
      largest = std::max(largest, d);
      const int c = t.bin_of(d);
      const double w = we * weight[l];
      const std::vector<double>& p = t.pair_product(beads.type[e], beads.type[l]);
      const double* row = t.row(c);
      for (int i = 0; i < nk; ++i) cross[i] += w * p[i] * row[i];
    }
  }
  for (int i = 0; i < nk; ++i) intensity[i] = 0.5 * self[i] + cross[i];
  return largest;
}

namespace {

// One pair of a moved bead whose term changes: its rows and weights; the type-pair row of its
// form-factor product is applied once per moved bead to the sum of its pairs of that row.
struct PairTerm {
  int product_row;
  const double* row_new;
  const double* row_old;
  double w_new, w_old;
};

// Fetches the rows of a pair ahead of their use; the rows lie at random places of the table, so
// the sums of a moved bead wait on memory unless the next pairs' rows are on their way.
void prefetch_rows(const PairTerm& p, int knots) {
#if defined(__GNUC__)
  for (int i = 0; i < knots; i += 8) {
    __builtin_prefetch(p.row_new + i);
    __builtin_prefetch(p.row_old + i);
  }
#else
  (void)p;
  (void)knots;
#endif
}

}  // namespace

void debyeupd(const BeadSet& beads, const DebyeTables& t, std::span<const double> distances,
              std::span<const double> intensity, std::span<const int> moved,
              std::span<const double> new_xyz, std::vector<ChangedDistance>& changed,
              std::span<double> trial) {
  const int n = beads.count(), nk = t.knots;
  std::copy(intensity.begin(), intensity.begin() + nk, trial.begin());
  changed.clear();
  // Position of each bead in the moved list, −1 when it stays.
  std::vector<int> position;
  if (moved.size() > 1) {
    position.assign(n, -1);
    for (std::size_t q = 0; q < moved.size(); ++q) position[moved[q]] = static_cast<int>(q);
  }
  auto old_weight = [&](int b) {
    return beads.type[b] == water_type ? squared_norm(&beads.xyz[3 * b]) : 1.0;
  };
  auto new_weight = [&](int b) {
    return beads.type[b] == water_type ? beads.radius[b] * beads.radius[b] : 1.0;
  };
  std::vector<PairTerm> terms;
  terms.reserve(n);
  std::array<std::vector<double>, 3> sums;
  for (auto& row : sums) row.assign(nk, 0.0);
  constexpr std::size_t ahead = 4;
  for (std::size_t q = 0; q < moved.size(); ++q) {
    const int o = moved[q];
    const double* x_new = &new_xyz[3 * q];
    const bool o_water = beads.type[o] == water_type;
    const double wo_old = old_weight(o), wo_new = new_weight(o);
    if (o_water) {
      const double& r_new = beads.radius[o];
      const double r4_new = r_new * r_new * r_new * r_new, r4_old = wo_old * wo_old;
      const std::vector<double>& p00 = t.pair_product(water_type, water_type);
      for (int i = 0; i < nk; ++i) trial[i] += 0.5 * (r4_new - r4_old) * p00[i];
    }
    terms.clear();
    for (int a = 0; a < n; ++a) {
      if (a == o) continue;
      const int at = position.empty() ? -1 : position[a];
      if (at >= 0 && at < static_cast<int>(q)) continue;
      const double* x_a = at >= 0 ? &new_xyz[3 * at] : &beads.xyz[3 * a];
      const double d_new = distance(x_new, x_a);
      const std::size_t index = pair_slot(std::max(o, a), std::min(o, a));
      changed.push_back({index, d_new});
      const double w_old = wo_old * old_weight(a);
      const double w_new = wo_new * (at >= 0 ? new_weight(a) : old_weight(a));
      const int c_old = t.bin_of(distances[index]), c_new = t.bin_of(d_new);
      // A pair that keeps its bin and weight adds exactly nothing.
      if (c_old == c_new && w_old == w_new) continue;
      terms.push_back({beads.type[o] + beads.type[a], t.row(c_new), t.row(c_old), w_new, w_old});
    }
    for (auto& row : sums) std::fill(row.begin(), row.begin() + nk, 0.0);
    for (std::size_t k = 0; k < std::min(ahead, terms.size()); ++k) prefetch_rows(terms[k], nk);
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (k + ahead < terms.size()) prefetch_rows(terms[k + ahead], nk);
      const PairTerm& p = terms[k];
      double* sum = sums[p.product_row].data();
      for (int i = 0; i < nk; ++i) sum[i] += p.w_new * p.row_new[i] - p.w_old * p.row_old[i];
    }
    for (int row = 0; row < 3; ++row) {
      const std::vector<double>& product = t.product[row];
      for (int i = 0; i < nk; ++i) trial[i] += product[i] * sums[row][i];
    }
  }
}

}  // namespace pelmo::reconstruction
