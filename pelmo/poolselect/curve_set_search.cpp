// The curve-set search: fitness of a set's average curve, the draw routines on the population
// table, the duplicate repair and the generation loop with elitist selection.
#include "curve_set_search.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "num/random.hpp"  // for ran1

namespace pelmo::poolselect {

std::span<const double> PoolCurves::curve(int c) const {
  if (c == dummy_curve) return zeros;
  assert(c >= 1 && c <= count);
  const std::size_t n = s.size();
  return {&values[static_cast<std::size_t>(c - 1) * n], n};
}

PoolCurves make_pool_curves(std::vector<double> s, const std::vector<std::vector<double>>& curves) {
  PoolCurves pool;
  pool.s = std::move(s);
  pool.count = static_cast<int>(curves.size());
  pool.zeros.assign(pool.s.size(), 0.0);
  pool.values.reserve(curves.size() * pool.s.size());
  for (const std::vector<double>& curve : curves) {
    assert(curve.size() == pool.s.size());
    pool.values.insert(pool.values.end(), curve.begin(), curve.end());
  }
  return pool;
}

GridBrackets find_brackets(std::span<const double> grid, std::span<const double> s) {
  GridBrackets brackets;
  const int n = static_cast<int>(grid.size());
  for (const double x : s) {
    if (n < 2) {
      brackets.lower.push_back(0);
      brackets.fraction.push_back(0.0);
      continue;
    }
    const int after = static_cast<int>(std::upper_bound(grid.begin(), grid.end(), x) - grid.begin());
    const int lower = std::clamp(after - 1, 0, n - 2);
    brackets.lower.push_back(lower);
    brackets.fraction.push_back((x - grid[lower]) / (grid[lower + 1] - grid[lower]));
  }
  return brackets;
}

void interpolate_on_brackets(const GridBrackets& brackets, std::span<const double> values,
                             std::span<double> result) {
  const std::size_t n = brackets.lower.size();
  if (values.size() < 2) {
    std::fill(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(n), values[0]);
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t j = static_cast<std::size_t>(brackets.lower[k]);
    result[k] = values[j] + brackets.fraction[k] * (values[j + 1] - values[j]);
  }
}

ScaleAndConstant solve_scale_and_constant(double sum_ff, double sum_f, double sum_if,
                                          double sum_1, double sum_i) {
  // linlsq's Cholesky factorisation of the packed normal matrix [[Σff, Σf], [Σf, Σ1]]: a pivot
  // that is not positive zeroes its row and column, so that coefficient comes out 0.
  ScaleAndConstant result;
  if (!(sum_ff > 0.0)) {
    result.constant = sum_1 > 0.0 ? sum_i / sum_1 : 0.0;
    return result;
  }
  const double second_pivot = sum_1 - sum_f * sum_f / sum_ff;
  if (!(second_pivot > 0.0)) {
    result.scale = sum_if / sum_ff;
    return result;
  }
  result.constant = (sum_i - sum_f * sum_if / sum_ff) / second_pivot;
  result.scale = (sum_if - sum_f * result.constant) / sum_ff;
  return result;
}

CurveFitter::CurveFitter(const PoolCurves& pool, const MeasuredCurve& data)
    : data_(data),
      brackets_(find_brackets(pool.s, data.s)),
      grid_points_(pool.s.size()),
      interpolated_(data.s.size()),
      lane_averages_(pool.s.size() * lanes),
      lane_interpolated_(data.s.size() * lanes) {
  for (std::size_t k = 0; k < data.s.size(); ++k) {
    inverse_variance_.push_back(1.0 / (data.sigma[k] * data.sigma[k]));
    sum_1_ += inverse_variance_.back();
    sum_i_ += inverse_variance_.back() * data.intensity[k];
  }
}

CurveFit CurveFitter::fit(std::span<const double> average, bool constant) {
  const std::size_t n = data_.s.size();
  interpolate_on_brackets(brackets_, average, interpolated_);
  CurveFit result;
  if (constant) {
    double sum_ff = 0.0, sum_f = 0.0, sum_if = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      const double wf = inverse_variance_[k] * interpolated_[k];
      sum_f += wf;
      sum_ff += wf * interpolated_[k];
      sum_if += wf * data_.intensity[k];
    }
    const ScaleAndConstant solved = solve_scale_and_constant(sum_ff, sum_f, sum_if, sum_1_, sum_i_);
    result.scale = solved.scale;
    result.constant = solved.constant;
  } else {
    double cross = 0.0, square = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      cross += data_.weight[k] * data_.intensity[k] * interpolated_[k];
      square += data_.weight[k] * interpolated_[k] * interpolated_[k];
    }
    result.scale = cross / std::max(square, 1e-20);
  }
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double residual = data_.intensity[k] - result.scale * interpolated_[k] - result.constant;
    sum += data_.weight[k] * residual * residual;
  }
  result.chi_square = sum / static_cast<double>(n - 1);
  return result;
}

namespace {

constexpr std::size_t fit_lanes = CurveFitter::lanes;

// What the side-by-side fit reads: the averages on the pool grid with the lane fastest, and the
// data's brackets, weights and intensities.
struct LaneProblem {
  const double* averages;  // grid point j of lane l at j fit_lanes + l
  const int* lower;
  const double* fraction;
  const double* inverse_variance;  // 1/σ²
  const double* weight;            // 1/max(σ², 1e-20)
  const double* intensity;
  std::size_t points;
  double sum_1, sum_i;
  bool constant;
};

// Four lanes in one value: the element-wise operations round each lane as the scalar ones do.
using FourLanes = double __attribute__((vector_size(32)));
constexpr std::size_t lane_vectors = fit_lanes / 4;
static_assert(fit_lanes % 4 == 0);

// Four consecutive doubles in memory seen as one vector (at any 8-byte boundary). The helpers
// hand out references, so that no vector passes by value through a call, whose ABI differs
// with and without AVX.
using FourLanesInMemory = double __attribute__((vector_size(32), aligned(8), may_alias));
const FourLanesInMemory& lanes_at(const double* p) {
  return *reinterpret_cast<const FourLanesInMemory*>(p);
}
FourLanesInMemory& lanes_at(double* p) { return *reinterpret_cast<FourLanesInMemory*>(p); }

// The lanes' a, b and Σ w (I - a f - b)², with fit()'s expressions once per lane. Cloned for
// AVX2, where one instruction takes four lanes; neither clone contracts a product and a sum into
// one rounding, so both give fit()'s values.
[[gnu::target_clones("avx2", "default")]] void fit_side_by_side(const LaneProblem& problem,
                                                                double* interpolated, double* scale,
                                                                double* shift, double* sum) {
  constexpr std::size_t L = fit_lanes, V = lane_vectors;
  const std::size_t points = problem.points;
  const double* avg = problem.averages;
  for (std::size_t k = 0; k < points; ++k) {
    const std::size_t j = static_cast<std::size_t>(problem.lower[k]);
    const double t = problem.fraction[k];
    for (std::size_t v = 0; v < V; ++v) {
      const FourLanes low = lanes_at(avg + j * L + 4 * v);
      const FourLanes high = lanes_at(avg + (j + 1) * L + 4 * v);
      lanes_at(interpolated + k * L + 4 * v) = low + t * (high - low);
    }
  }
  const double* f = interpolated;
  FourLanes a[V], b[V];
  if (problem.constant) {
    FourLanes sum_ff[V] = {}, sum_f[V] = {}, sum_if[V] = {};
    for (std::size_t k = 0; k < points; ++k) {
      const double w = problem.inverse_variance[k], i = problem.intensity[k];
      for (std::size_t v = 0; v < V; ++v) {
        const FourLanes fk = lanes_at(f + k * L + 4 * v);
        const FourLanes wf = w * fk;
        sum_f[v] += wf;
        sum_ff[v] += wf * fk;
        sum_if[v] += wf * i;
      }
    }
    for (std::size_t v = 0; v < V; ++v) {
      for (int e = 0; e < 4; ++e) {
        const ScaleAndConstant solved = solve_scale_and_constant(
            sum_ff[v][e], sum_f[v][e], sum_if[v][e], problem.sum_1, problem.sum_i);
        a[v][e] = solved.scale;
        b[v][e] = solved.constant;
      }
    }
  } else {
    FourLanes cross[V] = {}, square[V] = {};
    for (std::size_t k = 0; k < points; ++k) {
      const double w = problem.weight[k], wi = problem.weight[k] * problem.intensity[k];
      for (std::size_t v = 0; v < V; ++v) {
        const FourLanes fk = lanes_at(f + k * L + 4 * v);
        cross[v] += wi * fk;
        square[v] += w * fk * fk;
      }
    }
    for (std::size_t v = 0; v < V; ++v) {
      for (int e = 0; e < 4; ++e) {
        a[v][e] = cross[v][e] / std::max(square[v][e], 1e-20);
        b[v][e] = 0.0;
      }
    }
  }
  FourLanes total[V] = {};
  for (std::size_t k = 0; k < points; ++k) {
    const double w = problem.weight[k], i = problem.intensity[k];
    for (std::size_t v = 0; v < V; ++v) {
      const FourLanes residual = i - a[v] * lanes_at(f + k * L + 4 * v) - b[v];
      total[v] += w * residual * residual;
    }
  }
  for (std::size_t v = 0; v < V; ++v) {
    for (int e = 0; e < 4; ++e) {
      scale[4 * v + e] = a[v][e];
      shift[4 * v + e] = b[v][e];
      sum[4 * v + e] = total[v][e];
    }
  }
}

}  // namespace

void CurveFitter::fit_several(std::span<const double> averages, bool constant,
                              std::span<CurveFit> results) {
  const std::size_t n = grid_points_;
  const std::size_t count = n == 0 ? 0 : averages.size() / n;
  assert(results.size() >= count);
  if (n < 2) {
    // A one-point grid has nothing to interpolate: the plain fit is as fast.
    for (std::size_t i = 0; i < count; ++i) results[i] = fit(averages.subspan(i * n, n), constant);
    return;
  }
  for (std::size_t first = 0; first < count; first += lanes) {
    const int in_group = static_cast<int>(std::min<std::size_t>(lanes, count - first));
    fit_lanes(averages.subspan(first * n, static_cast<std::size_t>(in_group) * n), in_group,
              constant, results.subspan(first, static_cast<std::size_t>(in_group)));
  }
}

void CurveFitter::fit_lanes(std::span<const double> averages, int count, bool constant,
                            std::span<CurveFit> results) {
  // Lanes past count repeat the last curve and are not reported.
  constexpr std::size_t L = lanes;
  const std::size_t n = grid_points_, points = data_.s.size();
  for (std::size_t l = 0; l < L; ++l) {
    const std::size_t source = std::min<std::size_t>(l, static_cast<std::size_t>(count - 1)) * n;
    for (std::size_t j = 0; j < n; ++j) lane_averages_[j * L + l] = averages[source + j];
  }
  const LaneProblem problem{lane_averages_.data(),
                            brackets_.lower.data(),
                            brackets_.fraction.data(),
                            inverse_variance_.data(),
                            data_.weight.data(),
                            data_.intensity.data(),
                            points,
                            sum_1_,
                            sum_i_,
                            constant};
  double scale[L], shift[L], sum[L];
  fit_side_by_side(problem, lane_interpolated_.data(), scale, shift, sum);
  for (int l = 0; l < count; ++l) {
    const std::size_t u = static_cast<std::size_t>(l);
    results[u] = {sum[u] / static_cast<double>(points - 1), scale[u], shift[u]};
  }
}

int random_integer(int m, std::int32_t& seed) {
  return static_cast<int>(ran1(seed) * m + 1.0);
}

int check_pres(bool repetitions, int curve, std::span<const int> row) {
  if (repetitions) return 1;
  return std::find(row.begin(), row.end(), curve) == row.end() ? 1 : 0;
}

void pool_mutation(int position, std::span<int> row, std::int32_t& seed, int pool_count,
                   bool repetitions) {
  int curve = random_integer(pool_count, seed);
  while (check_pres(repetitions, curve, row) != 1) curve = random_integer(pool_count, seed);
  row[static_cast<std::size_t>(position)] = curve;
}

namespace {

// Adds the curves to the sums at the n points, curve after curve at each point. Blocks of
// points stay in registers over all the curves; the order of the additions at a point is
// that of a plain loop over the curves, so the sums do not depend on the blocking.
[[gnu::target_clones("avx2", "default")]] void add_curves(const double* const* curves,
                                                          std::size_t count, std::size_t n,
                                                          double* sums) {
  constexpr std::size_t block = 16;
  std::size_t first = 0;
  for (; first + block <= n; first += block) {
    double sum[block];
    for (std::size_t k = 0; k < block; ++k) sum[k] = sums[first + k];
    for (std::size_t i = 0; i < count; ++i) {
      const double* curve = curves[i] + first;
      for (std::size_t k = 0; k < block; ++k) sum[k] += curve[k];
    }
    for (std::size_t k = 0; k < block; ++k) sums[first + k] = sum[k];
  }
  for (std::size_t k = first; k < n; ++k) {
    double sum = sums[k];
    for (std::size_t i = 0; i < count; ++i) sum += curves[i][k];
    sums[k] = sum;
  }
}

}  // namespace

void ave_scat(std::span<const int> row, const PoolCurves& pool, std::span<double> average) {
  // The row's curves are added in groups whose intensities are looked up once.
  constexpr std::size_t group = 32;
  const std::size_t n = pool.s.size();
  std::fill(average.begin(), average.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
  const double* curves[group];
  for (std::size_t start = 0; start < row.size(); start += group) {
    const std::size_t count = std::min(group, row.size() - start);
    for (std::size_t i = 0; i < count; ++i) curves[i] = pool.curve(row[start + i]).data();
    add_curves(curves, count, n, average.data());
  }
  const double share = 1.0 / static_cast<double>(row.size());
  for (std::size_t k = 0; k < n; ++k) average[k] *= share;
}

CurveSetTable::CurveSetTable(int rows, int curves)
    : rows_(rows), curves_(curves), entries_(static_cast<std::size_t>(rows) * curves, 0) {}

void gene_exchange(int position, std::span<int> row, const CurveSetTable& table, int sets,
                   std::int32_t& seed, bool repetitions) {
  const int curves = table.curves();
  for (int draw = 0; draw < max_exchange_draws; ++draw) {
    const int donor = random_integer(sets, seed);
    const int donor_position = random_integer(curves, seed);
    const int curve = table.row(donor)[static_cast<std::size_t>(donor_position - 1)];
    if (check_pres(repetitions, curve, row) == 1) {
      row[static_cast<std::size_t>(position)] = curve;
      return;
    }
  }
}

namespace {

// Makes the row the dummy set.
void make_dummy(std::span<int> row) { std::fill(row.begin(), row.end(), dummy_curve); }

}  // namespace

void replace_duplicates_pairwise(CurveSetTable& table, int rows) {
  // As the search was first written: every entry of row r1 looked up in row r2, the found ones
  // counted, M² comparisons per pair (2.9 million a generation at the defaults).
  const int m = table.curves();
  for (int r1 = 1; r1 < rows; ++r1) {
    for (int r2 = r1 + 1; r2 <= rows; ++r2) {
      int found = 0;
      for (const int curve : table.row(r1)) {
        if (check_pres(false, curve, table.row(r2)) == 0) ++found;
      }
      if (found == m) make_dummy(table.row(r2));
    }
  }
}

namespace {

// The bit of a curve in a signature: the top eight bits of a multiplicative hash.
std::uint32_t signature_bit(int c) { return (static_cast<std::uint32_t>(c) * 0x9E3779B1u) >> 24; }

// True when every bit of a is also set in b.
bool bits_within(const CurveSignature& a, const CurveSignature& b) {
  std::uint64_t outside = 0;
  for (int w = 0; w < 4; ++w) outside |= a.words[w] & ~b.words[w];
  return outside == 0;
}

// A curve's share of a set's hash (the finaliser of splitmix64): the hash of a set is the sum
// of its curves' shares, whatever their order.
std::uint64_t hash_share(int c) {
  std::uint64_t z = static_cast<std::uint64_t>(static_cast<std::uint32_t>(c)) + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

bool holds(std::span<const int> curves, int c) {
  return std::find(curves.begin(), curves.end(), c) != curves.end();
}

// Rows longer than this fill a signature's bits, so that it rules nothing out: their distinct
// curves are found by sorting and compared as sorted lists.
constexpr std::size_t longest_unsorted_row = 64;

// True when every curve of part occurs in whole; sorted lists are merged, others searched.
bool all_within(std::span<const int> part, std::span<const int> whole, bool sorted) {
  if (sorted) return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
  return std::ranges::all_of(part, [&](int c) { return holds(whole, c); });
}

// Writes the row's distinct curves to distinct and returns their count, with their signature
// and order-free hash.
std::size_t distinct_curves(std::span<const int> row, bool sorted, int* distinct,
                            CurveSignature& signature, std::uint64_t& hash) {
  std::size_t length = 0;
  if (sorted) {
    std::copy(row.begin(), row.end(), distinct);
    std::sort(distinct, distinct + row.size());
    length = static_cast<std::size_t>(std::unique(distinct, distinct + row.size()) - distinct);
  }
  // Unsorted, a curve whose bit is already set is looked for among the curves before it.
  for (const int c : sorted ? std::span<const int>(distinct, length) : row) {
    const std::uint32_t bit = signature_bit(c);
    std::uint64_t& word = signature.words[bit >> 6];
    const std::uint64_t flag = std::uint64_t{1} << (bit & 63);
    if (!sorted) {
      if ((word & flag) != 0 && holds({distinct, length}, c)) continue;
      distinct[length++] = c;
    }
    word |= flag;
    hash += hash_share(c);
  }
  return length;
}

}  // namespace

void replace_duplicate_sets(CurveSetTable& table, int rows, RepairScratch& scratch) {
  // Row r2 ends as the dummy set exactly when some row r1 < r2, as it stands after its own
  // repair, holds only curves of r2: a later comparison can only make a dummy row a dummy
  // again. So each row is decided once against the kept rows before it.
  const std::size_t m = static_cast<std::size_t>(table.curves());
  const std::size_t count = static_cast<std::size_t>(std::max(rows, 0));
  if (m == 0) return;  // rows of no curves have nothing to replace
  scratch.curves.resize(count * m);
  scratch.lengths.resize(count);
  scratch.hashes.resize(count);
  scratch.signatures.resize(count);
  std::size_t slot_count = 16;
  while (slot_count < 2 * count) slot_count *= 2;
  scratch.slots.assign(slot_count, 0);
  scratch.short_rows.clear();
  const std::size_t mask = slot_count - 1;
  auto list = [&](int r) {
    const std::size_t i = static_cast<std::size_t>(r - 1);
    return std::span<const int>(&scratch.curves[i * m],
                                static_cast<std::size_t>(scratch.lengths[i]));
  };
  const bool sorted = m > longest_unsorted_row;
  bool dummy_kept = false;
  for (int r = 1; r <= rows; ++r) {
    const std::size_t i = static_cast<std::size_t>(r - 1);
    int* const distinct = &scratch.curves[i * m];
    CurveSignature signature;
    std::uint64_t hash = 0;
    const std::span<int> row = table.row(r);
    const std::size_t length = distinct_curves(row, sorted, distinct, signature, hash);
    scratch.lengths[i] = static_cast<int>(length);
    const std::span<const int> own(distinct, length);
    bool covered = dummy_kept && holds(own, dummy_curve);
    std::size_t slot = hash & mask;
    for (; !covered && scratch.slots[slot] != 0; slot = (slot + 1) & mask) {
      const int q = scratch.slots[slot];
      covered = scratch.hashes[static_cast<std::size_t>(q - 1)] == hash &&
                list(q).size() == length && all_within(list(q), own, sorted);
    }
    for (std::size_t k = 0; !covered && k < scratch.short_rows.size(); ++k) {
      const int q = scratch.short_rows[k];
      covered = list(q).size() < length &&
                bits_within(scratch.signatures[static_cast<std::size_t>(q - 1)], signature) &&
                all_within(list(q), own, sorted);
    }
    if (covered) {
      make_dummy(row);
      dummy_kept = true;
    } else if (length == 1 && own.front() == dummy_curve) {
      dummy_kept = true;
    } else {
      // slot is the free slot that ended the probe.
      scratch.hashes[i] = hash;
      scratch.signatures[i] = signature;
      scratch.slots[slot] = r;
      if (length < m) scratch.short_rows.push_back(r);
    }
  }
}

void replace_duplicate_sets(CurveSetTable& table, int rows) {
  RepairScratch scratch;
  replace_duplicate_sets(table, rows, scratch);
}

namespace {

// Asks the processor to fetch a curve that the averages of this generation will read: a pool
// mutation's curve is a random one of a pool of megabytes, seldom in the cache.
void prefetch_curve(const PoolCurves& pool, int c) {
  const std::span<const double> curve = pool.curve(c);
  if (curve.empty()) return;
  constexpr std::size_t per_line = 64 / sizeof(double);
  for (std::size_t k = 0; k < curve.size(); k += per_line) __builtin_prefetch(&curve[k]);
  __builtin_prefetch(&curve.back());
}

}  // namespace

CurveSetSearch::CurveSetSearch(const PoolCurves& pool, const MeasuredCurve& data,
                               const SearchSettings& settings, std::int32_t seed)
    : pool_(pool),
      data_(data),
      settings_(settings),
      seed_(seed),
      total_rows_(2 * settings.sets + settings.crossings),
      table_(std::max(total_rows_, shown_sets), settings.curves),
      copy_(std::max(total_rows_, shown_sets), settings.curves),
      fitter_(pool, data),
      average_(pool.s.size()),
      chi_(static_cast<std::size_t>(total_rows_) + 1),
      sorted_chi_(static_cast<std::size_t>(total_rows_)),
      generation_best_(static_cast<std::size_t>(std::max(settings.generations, 0))),
      counts_(static_cast<std::size_t>(pool.count) + 1, 0),
      parent_source_(static_cast<std::size_t>(std::max(settings.sets, 0)) + 1, 0),
      parent_chi_(parent_source_.size(), 0.0) {}

void CurveSetSearch::create_population() {
  for (int e = 1; e <= settings_.sets; ++e) {
    const std::span<int> row = table_.row(e);
    for (int& entry : row) {
      int curve = random_integer(pool_.count, seed_);
      while (check_pres(settings_.repetitions, curve, row) != 1) {
        curve = random_integer(pool_.count, seed_);
      }
      entry = curve;
    }
  }
}

void CurveSetSearch::mutate_copies() {
  const int n = settings_.sets, m = settings_.curves;
  const double threshold = static_cast<double>(pool_mutation_share);
  for (int e = 1; e <= n; ++e) {
    const std::span<int> child = table_.row(n + e);
    std::ranges::copy(table_.row(e), child.begin());
    const int count = random_integer(settings_.mutations, seed_);
    for (int i = 0; i < count; ++i) {
      const double u = ran1(seed_);
      if (u < threshold) {
        const int p = random_integer(m, seed_);
        pool_mutation(p - 1, child, seed_, pool_.count, settings_.repetitions);
        prefetch_curve(pool_, child[static_cast<std::size_t>(p - 1)]);
      } else if (u > threshold && u <= 1.0) {
        const int p = random_integer(m, seed_);
        gene_exchange(p - 1, child, table_, n, seed_, settings_.repetitions);
      }
    }
  }
}

void CurveSetSearch::cross_parents() {
  const int n = settings_.sets, m = settings_.curves;
  for (int j = 1; j <= settings_.crossings; ++j) {
    const int first = random_integer(n, seed_);
    int second = random_integer(n, seed_);
    while (second == first) second = random_integer(n, seed_);
    const int cut = random_integer(m, seed_);
    const std::span<int> child = table_.row(2 * n + j);
    const std::span<const int> a = table_.row(first), b = table_.row(second);
    std::copy(a.begin(), a.begin() + cut, child.begin());
    std::copy(b.begin() + cut, b.end(), child.begin() + cut);
    if (settings_.repetitions) continue;
    for (int f = 0; f < m; ++f) {
      for (int j2 = f + 1; j2 < m; ++j2) {
        if (child[static_cast<std::size_t>(j2)] == child[static_cast<std::size_t>(f)]) {
          pool_mutation(j2, child, seed_, pool_.count, false);
          break;
        }
      }
    }
  }
}

CurveFit CurveSetSearch::fit_row(int r) {
  ave_scat(table_.row(r), pool_, average_);
  return fitter_.fit(average_, settings_.constant);
}

void CurveSetSearch::fit_all_rows() {
  // Unchanged parents and dummy sets take their known chi-square; the other rows are fitted
  // side by side. A fit that overflows ranks last: NaN would break the sort and match no row.
  auto ranked = [](double chi_square) {
    return std::isnan(chi_square) ? std::numeric_limits<double>::infinity() : chi_square;
  };
  const int n = settings_.sets;
  pending_rows_.clear();
  for (int r = 1; r <= total_rows_; ++r) {
    const std::span<const int> row = table_.row(r);
    const std::size_t u = static_cast<std::size_t>(r);
    if (r <= n && parent_source_[u] != 0 && std::ranges::equal(row, copy_.row(parent_source_[u]))) {
      chi_[u] = parent_chi_[u];
    } else if (std::ranges::all_of(row, [](int c) { return c == dummy_curve; })) {
      if (!dummy_chi_known_) {
        dummy_chi_ = ranked(fit_row(r).chi_square);
        dummy_chi_known_ = true;
      }
      chi_[u] = dummy_chi_;
    } else {
      pending_rows_.push_back(r);
    }
  }
  const std::size_t points = pool_.s.size();
  pending_averages_.resize(pending_rows_.size() * points);
  pending_fits_.resize(pending_rows_.size());
  for (std::size_t i = 0; i < pending_rows_.size(); ++i) {
    ave_scat(table_.row(pending_rows_[i]), pool_,
             std::span<double>(pending_averages_).subspan(i * points, points));
  }
  fitter_.fit_several(pending_averages_, settings_.constant, pending_fits_);
  for (std::size_t i = 0; i < pending_rows_.size(); ++i) {
    chi_[static_cast<std::size_t>(pending_rows_[i])] = ranked(pending_fits_[i].chi_square);
  }
}

void CurveSetSearch::select_best_rows() {
  // The rows in ascending chi-square, equal values by row number: the b-th smallest value is
  // then sorted_chi_[b - 1], and the last row of its run of equal values is the one that a
  // scan of rows 1..T for that value ends on.
  const std::size_t t = static_cast<std::size_t>(total_rows_);
  rank_order_.resize(t);
  for (std::size_t i = 0; i < t; ++i) rank_order_[i] = static_cast<int>(i) + 1;
  std::ranges::sort(rank_order_, [&](int a, int b) {
    const double chi_a = chi_[static_cast<std::size_t>(a)],
                 chi_b = chi_[static_cast<std::size_t>(b)];
    return chi_a < chi_b || (chi_a == chi_b && a < b);
  });
  rank_source_.resize(t);
  for (std::size_t i = t; i-- > 0;) {
    const double chi = chi_[static_cast<std::size_t>(rank_order_[i])];
    sorted_chi_[i] = chi;
    rank_source_[i] = i + 1 < t && sorted_chi_[i + 1] == chi ? rank_source_[i + 1] : rank_order_[i];
  }
  for (int b = 1; b <= settings_.sets; ++b) {
    const std::size_t u = static_cast<std::size_t>(b);
    const int source = rank_source_[u - 1];
    std::ranges::copy(copy_.row(source), table_.row(b).begin());
    parent_source_[u] = source;
    parent_chi_[u] = chi_[static_cast<std::size_t>(source)];
  }
}

void CurveSetSearch::run_generation(int g) {
  mutate_copies();
  cross_parents();
  replace_duplicate_sets(table_, total_rows_, repair_scratch_);
  // The fit compares the parents with the copies of the previous generation: before the copy.
  fit_all_rows();
  for (int r = 1; r <= total_rows_; ++r) std::ranges::copy(table_.row(r), copy_.row(r).begin());
  select_best_rows();
  generation_best_[static_cast<std::size_t>(g - 1)] = sorted_chi_.front();
}

double CurveSetSearch::finish_cycle(int cycle) {
  for (int e = 1; e <= settings_.sets; ++e) std::ranges::sort(table_.row(e));
  for (const int c : table_.row(1)) {
    if (c >= 1 && c <= pool_.count) ++counts_[static_cast<std::size_t>(c)];
  }
  const CurveFit best = fit_row(1);
  const double chi = std::sqrt(best.chi_square);
  // The first cycle is the best so far even when its chi is not below the starting 1e20 (an
  // overflowing fit), so that a job always has a best cycle to report.
  if (chi < best_chi_ || best_cycle_ == 0) {
    best_chi_ = chi;
    best_cycle_ = cycle;
    const std::span<const double> f = fitter_.fitted_average();
    best_experimental_.resize(f.size());
    best_fit_.resize(f.size());
    for (std::size_t k = 0; k < f.size(); ++k) {
      best_experimental_[k] = data_.intensity[k] - best.constant;
      best_fit_[k] = best.scale * f[k];
    }
  }
  return chi;
}

}  // namespace pelmo::poolselect
