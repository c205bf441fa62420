// The Debye sums of the dummy-residue model: full, and updated after a move with the sum over
// the model split into one contiguous chunk per thread, each thread summing into its own
// accumulator and adding it to the trial intensity inside one critical section.
#include "residue_scattering.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "sys/format.hpp"  // for write_formatted
#include "sys/units.hpp"   // for the console unit

#ifdef _OPENMP
#include <omp.h>
#endif

namespace pelmo::beadchain {
namespace {

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double squared_norm(const std::array<double, 3>& a) {
  return a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
}

// Weight of a point: 1 for a residue, its polar radius squared for a water.
double weight(const ResiduePoints& points, int i) {
  return points.type[i] == water_type ? points.radius[i] * points.radius[i] : 1.0;
}

// Weight of a water at its accepted position (the squared distance from the origin).
double accepted_weight(const ResiduePoints& points, int i) {
  return points.type[i] == water_type ? squared_norm(points.xyz[i]) : 1.0;
}

}  // namespace

int DebyeTables::bin_of(double d) {
  const int bin = static_cast<int>(d / bin_width + 1.5) - 1;
  if (bin < distance_bins) return bin;
  if (!clamp_warned) {
    write_formatted(6, "(A)", {bins_clamped_text});
    clamp_warned = true;
  }
  return distance_bins - 1;
}

DebyeTables sinctab(double x_max, int knots, std::span<const double> knot_s,
                    std::span<const double> water_ff, std::span<const double> residue_ff) {
  assert(knots >= 2 && knots <= max_knots);
  DebyeTables t;
  t.knots = knots;
  SincTable sinc = sinc_table(x_max);
  t.sinc_step = sinc.step;
  t.sinc = std::move(sinc.value);
  t.knot_step = (knot_s[knots - 1] - knot_s[0]) / (knots - 1);
  t.max_stride = (sinc_points - 1) / (knots - 1);
  t.product = type_pair_products(knots, water_ff, residue_ff);
  t.bin_width = x_max / (1023.0 * knot_s[knots - 1]);
  t.stride.resize(distance_bins);
  for (int b = 0; b < distance_bins; ++b) {
    t.stride[b] = std::min(t.max_stride,
                           static_cast<int>(t.bin_distance(b) * t.knot_step / t.sinc_step + 0.5));
  }
  return t;
}

void drmint(const ResiduePoints& points, DebyeTables& tables, PairBins& bins,
            std::span<double> intensity) {
  const int n = points.count(), nk = tables.knots;
  bins.assign(pair_index(n, 0), 0);
  std::vector<double> self(nk, 0.0), cross(nk, 0.0);
  for (int i = 0; i < n; ++i) {
    const double wi = weight(points, i);
    const std::vector<double>& pii = tables.pair_product(points.type[i], points.type[i]);
    for (int k = 0; k < nk; ++k) self[k] += wi * wi * pii[k];
    for (int j = 0; j < i; ++j) {
      const int bin = tables.bin_of(distance(points.xyz[i], points.xyz[j]));
      bins[pair_index(i, j)] = static_cast<std::uint16_t>(bin);
      const int stride = tables.stride[bin];
      const double w = wi * weight(points, j);
      const std::vector<double>& p = tables.pair_product(points.type[i], points.type[j]);
      for (int k = 0; k < nk; ++k) cross[k] += w * p[k] * tables.sinc[k * stride];
    }
  }
  std::fill(intensity.begin(), intensity.end(), 0.0);
  for (int k = 0; k < nk; ++k) intensity[k] = 0.5 * self[k] + cross[k];
}

namespace {

// What the threads share while they sum the pair changes of one moved point.
struct UpdateRecord {
  const ResiduePoints* points;
  const DebyeTables* tables;
  const PairBins* bins;
  const std::vector<int>* new_bin;  // per point: its new bin with the moved point, −1 skipped
  int moved_point;
  double new_weight, old_weight;
  std::span<double> trial_intensity;
};

// Sums the change of the pair terms of points first..last−1 with the moved point.
void sum_pair_changes(const UpdateRecord& r, int first, int last, double* change) {
  const ResiduePoints& points = *r.points;
  const DebyeTables& t = *r.tables;
  const int p = r.moved_point, nk = t.knots;
  for (int l = first; l < last; ++l) {
    const int new_bin = (*r.new_bin)[l];
    if (new_bin < 0) continue;
    const int old_bin = (*r.bins)[pair_index(std::max(p, l), std::min(p, l))];
    const int old_stride = t.stride[old_bin], new_stride = t.stride[new_bin];
    const double w_new = r.new_weight * weight(points, l);
    const double w_old = r.old_weight * accepted_weight(points, l);
    const std::vector<double>& product = t.pair_product(points.type[p], points.type[l]);
    const double* sinc = t.sinc.data();
    for (int k = 0; k < nk; ++k) {
      change[k] += product[k] * (w_new * sinc[k * new_stride] - w_old * sinc[k * old_stride]);
    }
  }
}

// Below this many pair-knot terms per moved point the region runs on one thread: starting the
// team costs microseconds on an idle machine and milliseconds on a loaded one, while a model of
// 200 points at 30 knots sums its changes in about 5 µs. At 1000 points and 50 knots (50 000
// terms) two threads already save 40 %.
int parallel_floor = 16384;

// The parallel body: the points split into one contiguous chunk per thread.
void drmupdpar(const UpdateRecord& r) {
  const int n = r.points->count(), nk = r.tables->knots;
#ifdef _OPENMP
#pragma omp parallel if (static_cast<long long>(n) * nk >= parallel_floor)
#endif
  {
    int threads = 1, thread = 0;
#ifdef _OPENMP
    threads = omp_get_num_threads();
    thread = omp_get_thread_num();
#endif
    const int chunk = (n + threads - 1) / threads;
    const int first = std::min(n, thread * chunk), last = std::min(n, (thread + 1) * chunk);
    std::array<double, max_knots> change{};
    sum_pair_changes(r, first, last, change.data());
#ifdef _OPENMP
#pragma omp critical(beadchain_trial_intensity)
#endif
    for (int k = 0; k < nk; ++k) r.trial_intensity[k] += change[k];
  }
}

}  // namespace

void drmupdate(const ResiduePoints& points, DebyeTables& tables, const PairBins& bins,
               std::span<const double> intensity, std::span<const int> moved,
               std::span<const std::array<double, 3>> trial_xyz, std::vector<ChangedPair>& changed,
               std::span<double> trial_intensity) {
  const int n = points.count(), nk = tables.knots;
  std::copy(intensity.begin(), intensity.end(), trial_intensity.begin());
  changed.clear();
  std::vector<int> list_position(n, -1);
  for (std::size_t q = 0; q < moved.size(); ++q) list_position[moved[q]] = static_cast<int>(q);
  std::vector<int> new_bin(n, -1);
  for (std::size_t q = 0; q < moved.size(); ++q) {
    const int p = moved[q];
    if (points.type[p] == water_type) {
      const double r2 = points.radius[p] * points.radius[p], x2 = squared_norm(points.xyz[p]);
      for (int k = 0; k < nk; ++k) {
        trial_intensity[k] += 0.5 * (r2 * r2 - x2 * x2) * tables.product[0][k];
      }
    }
    // Serial pass: the new bins and the changed pairs.
    detail::pairs_of_moved_point(points, tables, list_position, static_cast<int>(q), p,
                                 trial_xyz, new_bin, changed);
    const UpdateRecord record{&points, &tables, &bins, &new_bin, p,
                              weight(points, p), accepted_weight(points, p), trial_intensity};
    drmupdpar(record);
  }
}

namespace detail {

void pairs_of_moved_point(const ResiduePoints& points, DebyeTables& tables,
                          std::span<const int> list_position, int q, int moved_point,
                          std::span<const std::array<double, 3>> trial_xyz,
                          std::vector<int>& new_bin, std::vector<ChangedPair>& changed) {
  const int n = points.count();
  new_bin.resize(n);
  for (int l = 0; l < n; ++l) {
    const int position = list_position[l];
    if (position >= 0 && position <= q) {
      new_bin[l] = -1;
      continue;
    }
    const std::array<double, 3>& other = position >= 0 ? trial_xyz[position] : points.xyz[l];
    new_bin[l] = tables.bin_of(distance(trial_xyz[q], other));
    changed.push_back({pair_index(std::max(moved_point, l), std::min(moved_point, l)),
                       static_cast<std::uint16_t>(new_bin[l])});
  }
}

}  // namespace detail

void drmput(ResiduePoints& points, PairBins& bins, std::span<const int> moved,
            std::span<const std::array<double, 3>> trial_xyz,
            std::span<const ChangedPair> changed) {
  for (std::size_t q = 0; q < moved.size(); ++q) points.xyz[moved[q]] = trial_xyz[q];
  for (const ChangedPair& pair : changed) bins[pair.index] = pair.bin;
}

void set_update_parallel_floor(int terms) { parallel_floor = terms; }

void set_update_threads(int threads) {
#ifdef _OPENMP
  if (threads > 0) omp_set_num_threads(threads);
#else
  (void)threads;
#endif
}

}  // namespace pelmo::beadchain
