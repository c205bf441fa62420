// Dummy-atom amplitudes: one atom's contribution is an angular row Y*_lm (associated Legendre
// functions by recurrence, cos mφ and sin mφ by the angle-addition recurrence) times a radial
// row j_l(s r) from the Bessel segment table, added to the phase's amplitude set.
#include "sasdata/dummy_atom_amplitudes.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "num/vector_clones.hpp"            // for PELMO_WIDE_VECTOR_CLONES
#include "sasdata/legendre_rows.hpp"        // for legendre_all_orders
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for factorial_tables
#include "sasdata/symmetry.hpp"             // for symind, decode_symmetry
#include "sys/core_watch.hpp"               // for CoreWatch, threads_free_for
#include "sys/thread_crew.hpp"              // for ThreadCrew, spin_until

namespace pelmo {

namespace {

constexpr double inverse_four_pi = 0.07957747154594767;
constexpr double root_two_over_pi = 0.7978845608028653;

// The normalisation factors of Y_lm for every order up to 50, taken once: √((2l + 1)/4π) per
// order and √((l − m)!/(l + m)!) per packed index (the factorials are the same numbers whichever
// maximum order the tables were filled for).
struct HarmonicNorms {
  std::array<double, 51> order;
  std::array<double, packed_count(50)> index;
  HarmonicNorms() {
    const FactorialTables& t = factorial_tables();
    for (int l = 0; l <= 50; ++l) {
      order[l] = std::sqrt((2 * l + 1) * inverse_four_pi);
      for (int m = 0; m <= l; ++m)
        index[indxlm(l, m) - 1] = std::sqrt(t.fact[l - m] / t.fact[l + m]);
    }
  }
};

const HarmonicNorms& harmonic_norms() {
  static const HarmonicNorms norms;
  return norms;
}

// The angular rows of one atom at (r, cos θ, φ) for each of its weights (at most two):
// Y*_lm·i^l·√(2/π)·weight for the allowed m, zero elsewhere; the harmonics are taken once for
// all the rows.
void angular_rows(std::span<const double> weights, const double* polar, int order,
                  const SymmetryOrders& symmetry, Complex* const* rows) {
  const FactorialTables& t = factorial_tables();
  const HarmonicNorms& norms = harmonic_norms();
  double legendre[packed_count(50)];
  detail::legendre_all_orders(order, polar[1], legendre);
  double cos_m[51], sin_m[51];
  const double c1 = std::cos(polar[2]), s1 = std::sin(polar[2]);
  cos_m[0] = 1.0, sin_m[0] = 0.0;
  for (int m = 1; m <= order; ++m) {
    cos_m[m] = cos_m[m - 1] * c1 - sin_m[m - 1] * s1;
    sin_m[m] = sin_m[m - 1] * c1 + cos_m[m - 1] * s1;
  }
  const bool dihedral = symmetry.dihedral == 2, every_m = symmetry.main_order == 1;
  const std::size_t count = std::min<std::size_t>(weights.size(), 2);
  for (int l = 0; l <= order; ++l) {
    Complex phase[2];
    for (std::size_t r = 0; r < count; ++r) {
      phase[r] = t.ph[l % 4] * (root_two_over_pi * weights[r]);
    }
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      if (!every_m && m % symmetry.main_order != 0) {
        for (std::size_t r = 0; r < count; ++r) rows[r][j] = Complex(0.0, 0.0);
        continue;
      }
      const double f = legendre[j] * norms.order[l];
      Complex y;
      if (m == 0) {
        y = Complex(f, 0.0);
      } else {
        const double norm = norms.index[j];
        y = Complex(norm * f * cos_m[m], -norm * f * sin_m[m]);
      }
      if (dihedral) {
        if (l % 2 == 1) {
          y = Complex(0.0, m == 0 ? 0.0 : y.imag());
        } else {
          y = Complex(y.real(), 0.0);
        }
      }
      for (std::size_t r = 0; r < count; ++r) rows[r][j] = y * phase[r];
    }
  }
}

// The amplitudes of one point an atom's rows go to: target = source + j_l(s r)·angular
// (source may be the target itself).
struct RowTarget {
  Complex* target = nullptr;
  const Complex* source = nullptr;
  const Complex* angular = nullptr;
};

// j_l(s r) for l = 0..order at each of the npts points, order + 1 values per point. Taken for
// every point before any row is made, so that the table's segments of all points are fetched
// side by side rather than one point's at a time between the rows.
void radial_values(double r, int order, std::span<const double> s, int npts,
                   const BesselTable& bessel, std::vector<double>& jl) {
  const std::size_t per_point = static_cast<std::size_t>(order) + 1;
  jl.resize(per_point * npts);
  for (int k = 0; k < npts; ++k) bessel.values(s[k] * r, order, jl.data() + per_point * k);
}

// Four doubles side by side: the kernels take their eights as two of them, which every width of
// the clones keeps in registers, so that each clone does the same operations on the same lanes.
using Four = double __attribute__((vector_size(32)));
inline void load(const double* p, Four& v) { std::memcpy(&v, p, sizeof v); }
inline void store(double* p, const Four& v) { std::memcpy(p, &v, sizeof v); }

// The order of every pair of values of a flat row (the real and imaginary parts of one packed
// index; order l holds the pairs l(l + 1)/2 .. (l + 1)(l + 2)/2 − 1) for all orders up to 50, so
// that the radial values of a row are read from the point's j_l with no radial row written
// out (a row written just before it is read waits for its stores).
const int* pair_orders() {
  static const std::vector<int> orders = [] {
    std::vector<int> made;
    for (int l = 0; l <= 50; ++l) made.insert(made.end(), l + 1, l);
    return made;
  }();
  return orders.data();
}

// The radial values of the four of a row that starts at value i (a multiple of four): two
// pairs, each of one order.
inline void radial_four(const double* jl, const int* pair_order, int i, Four& r) {
  const double low = jl[pair_order[i / 2]], high = jl[pair_order[i / 2 + 1]];
  r = Four{low, low, high, high};
}

// Adds the rows of one atom to one or two targets at one point from its j_l. The products
// j_l·angular are taken as real and imaginary parts side by side (the same products as the
// complex ones), so that one plain loop runs over every packed index; each four is read
// before it is written, so that a target may be its own source.
PELMO_VECTOR_CLONES void add_rows_at(std::span<const RowTarget> targets, const double* jl,
                                     int order) {
  const int values = 2 * packed_count(order);
  const int* const pair_order = pair_orders();
  for (const RowTarget& row : targets) {
    double* p = reinterpret_cast<double*>(row.target);
    const double* from = reinterpret_cast<const double*>(row.source);
    const double* angular = reinterpret_cast<const double*>(row.angular);
    int j = 0;
    for (; j + 4 <= values; j += 4) {
      Four r, x, y;
      radial_four(jl, pair_order, j, r);
      load(from + j, x);
      load(angular + j, y);
      store(p + j, x + r * y);
    }
    for (; j < values; ++j) p[j] = from[j] + jl[pair_order[j / 2]] * angular[j];
  }
}

// The kernel of a move is compiled for AVX-512 as well; no multiply-add is contracted in this
// file (see its build options).
// One atom's move at one point with the order sums of its phases taken in the same pass: row t
// becomes source[t] + radial·angular[t], the radial row read from the point's j_l (each
// order's value over both parts of its packed indices) (written to target[t] when Write), and
// sums holds order_sum of (row 0, row 0), (row 1, row 0), (row 1, row 1), (row 0, other),
// (row 1, other) after the move, as far as there are a row 1 and an other phase (left as it
// is). The products go into eight running sums and a tail as order_sum's do, and the m = 0
// terms are taken from the same values, so that every sum has the bits of order_sum's. Each
// four is read before it is written (a target may be its own source).
template <int Rows, bool Other, bool Write>
PELMO_WIDE_VECTOR_CLONES void move_row_sums(const double* const* source,
                                            const double* const* angular, double* const* target,
                                            const double* other, const double* jl, int order,
                                            double* sums) {
  const int values = 2 * packed_count(order), blocked = values / 8 * 8;
  const double* s0 = source[0];
  const double* a0 = angular[0];
  const double* s1 = Rows == 2 ? source[1] : source[0];
  const double* a1 = Rows == 2 ? angular[1] : angular[0];
  const double* o = Other ? other : source[0];
  double* t0 = target[0];
  double* t1 = Rows == 2 ? target[1] : target[0];
  const int* const pair_order = pair_orders();
  // Lane u of each running sum (lane u % 4 of its four u / 4) is order_sum's sum u.
  Four p00[2] = {}, p10[2] = {}, p11[2] = {}, p0o[2] = {}, p1o[2] = {};
  for (int j = 0; j < blocked; j += 8) {
    for (int h = 0; h < 2; ++h) {
      const int i = j + 4 * h;
      Four r, x0, y0, x1, y1, w;
      radial_four(jl, pair_order, i, r);
      load(s0 + i, x0);
      load(a0 + i, y0);
      const Four v0 = x0 + r * y0;
      Four v1 = v0;
      if constexpr (Rows == 2) {
        load(s1 + i, x1);
        load(a1 + i, y1);
        v1 = x1 + r * y1;
      }
      if constexpr (Other) load(o + i, w);
      p00[h] += v0 * v0;
      if constexpr (Other) p0o[h] += v0 * w;
      if constexpr (Rows == 2) {
        p10[h] += v1 * v0;
        p11[h] += v1 * v1;
        if constexpr (Other) p1o[h] += v1 * w;
      }
      if constexpr (Write) {
        store(t0 + i, v0);
        if constexpr (Rows == 2) store(t1 + i, v1);
      }
    }
  }
  // The tail: the last order's run ends the row.
  double sum[5] = {};
  for (int j = blocked; j < values; ++j) {
    const double radial = jl[pair_order[j / 2]];
    const double v0 = s0[j] + radial * a0[j];
    double v1 = 0.0;
    if constexpr (Rows == 2) v1 = s1[j] + radial * a1[j];
    sum[0] += v0 * v0;
    if constexpr (Other) sum[3] += v0 * o[j];
    if constexpr (Rows == 2) {
      sum[1] += v1 * v0;
      sum[2] += v1 * v1;
      if constexpr (Other) sum[4] += v1 * o[j];
    }
    if constexpr (Write) {
      t0[j] = v0;
      if constexpr (Rows == 2) t1[j] = v1;
    }
  }
  for (int u = 0; u < 8; ++u) {
    sum[0] += p00[u / 4][u % 4];
    sum[1] += p10[u / 4][u % 4];
    sum[2] += p11[u / 4][u % 4];
    sum[3] += p0o[u / 4][u % 4];
    sum[4] += p1o[u / 4][u % 4];
  }
  // The m = 0 terms from the values after the move once more (a target written may be its
  // own source).
  double zero_m[5] = {};
  for (int l = 0; l <= order; ++l) {
    const int j = 2 * (indxlm(l, 0) - 1);
    const double r = jl[l];  // both parts of index (l, 0)
    const double re0 = Write ? t0[j] : s0[j] + r * a0[j];
    const double im0 = Write ? t0[j + 1] : s0[j + 1] + r * a0[j + 1];
    const double re1 = Write ? t1[j] : s1[j] + r * a1[j];
    const double im1 = Write ? t1[j + 1] : s1[j + 1] + r * a1[j + 1];
    zero_m[0] += re0 * re0 + im0 * im0;
    if constexpr (Rows == 2) {
      zero_m[1] += re1 * re0 + im1 * im0;
      zero_m[2] += re1 * re1 + im1 * im1;
    }
    if constexpr (Other) zero_m[3] += re0 * o[j] + im0 * o[j + 1];
    if constexpr (Rows == 2 && Other) zero_m[4] += re1 * o[j] + im1 * o[j + 1];
  }
  for (int c = 0; c < 5; ++c) sums[c] = 2.0 * sum[c] - zero_m[c];
}

// The kernel for the rows and phases of a move.
using MoveRowSums = void (*)(const double* const*, const double* const*, double* const*,
                             const double*, const double*, int, double*);
MoveRowSums move_row_kernel(int rows, bool other, bool write) {
  static constexpr MoveRowSums kernels[2][2][2] = {
      {{move_row_sums<1, false, false>, move_row_sums<1, false, true>},
       {move_row_sums<1, true, false>, move_row_sums<1, true, true>}},
      {{move_row_sums<2, false, false>, move_row_sums<2, false, true>},
       {move_row_sums<2, true, false>, move_row_sums<2, true, true>}}};
  return kernels[rows - 1][other][write];
}

// Adds weight times the contribution of one atom at (r, cos θ, φ) to the amplitude set.
void add_atom(AmplitudeSet& a, double weight, const double* polar, int order,
              std::span<const double> s, int npts, const BesselTable& bessel,
              const SymmetryOrders& symmetry, std::vector<double>& jl) {
  Complex angular[packed_count(50)];
  Complex* const row[1] = {angular};
  angular_rows(std::span<const double>(&weight, 1), polar, order, symmetry, row);
  radial_values(polar[0], order, s, npts, bessel, jl);
  for (int k = 1; k <= npts; ++k) {
    const RowTarget row{a.point(k), a.point(k), angular};
    add_rows_at(std::span<const RowTarget>(&row, 1),
                jl.data() + static_cast<std::size_t>(order + 1) * (k - 1), order);
  }
}

void pair_intensities(PhaseAmplitudes& result, int phases, int order, int npts,
                      const std::vector<bool>& changed) {
  for (int p = 1; p <= phases; ++p) {
    for (int q = 1; q <= p; ++q) {
      if (!changed[p] && !changed[q]) continue;
      std::vector<double>& column = result.intensity[indxij(p, q) - 1];
      if (p == q) {
        intsum(result.amplitude[p - 1], 0, order, npts, column);
      } else {
        cross(result.amplitude[p - 1], result.amplitude[q - 1], 0, order, npts, column);
      }
    }
  }
}

}  // namespace

int damalm(int n, int phases, std::span<const double> polar, std::span<const PhaseList> d,
           std::span<const int> b, double scale, int order, std::span<const double> s, int npts,
           const BesselTable& bessel, PhaseAmplitudes& result, std::string& symbol) {
  SymmetryOrders symmetry;
  symind(symbol, symmetry.main_order, symmetry.dihedral, symmetry.group_order);
  result.amplitude.assign(phases, AmplitudeSet(order, npts));
  result.intensity.assign(indxij(phases, phases), std::vector<double>(npts, 0.0));
  std::vector<double> jl;
  for (int i = 0; i < n; ++i) {
    const int code = d[i][b[i] - 1];
    if (code == 0) continue;
    add_atom(result.amplitude[code - 1], scale, &polar[3 * i], order, s, npts, bessel, symmetry,
             jl);
  }
  pair_intensities(result, phases, order, npts, std::vector<bool>(phases + 1, true));
  return symmetry.main_order;
}

namespace {

// Each moved atom's angular rows for the phase it leaves and the one it joins; a phase's
// amplitudes are read from the source until a first atom has been added to them.
struct Row {
  int phase = 0;
  bool first = false;
  std::size_t angular = 0;
};
struct AtomRows {
  double r = 0.0;
  int count = 0;
  std::array<Row, 2> rows;
};
// A pair of phases whose column a move changes, and the factor of its sum.
struct Pair {
  int p, q;
  double factor;
};

// The lists an update works with, kept per thread from one move to the next so that a move
// allocates nothing once they have grown to its size.
struct UpdateLists {
  std::vector<bool> changed;
  std::vector<Complex> angular;
  std::vector<AtomRows> moves;
  std::vector<Complex> buffer;
  std::vector<Pair> pairs;
  std::vector<std::vector<double>> radial;
};

UpdateLists& update_lists() {
  thread_local UpdateLists lists;
  return lists;
}

// Asks the memory for the table lines that values(x, order) reads, so that the lines of all
// points come in side by side while the first points' rows are made.
void ask_for_segment(const BesselTable& bessel, double x, int order) {
  if (bessel.by_segment.size() != bessel.pairs.size()) return;
  int segment = static_cast<int>(x * bessel.inverse_h);
  if (segment > bessel_table_points - 1) segment = bessel_table_points - 1;
  const double* first =
      bessel.by_segment.data() + 2 * static_cast<std::size_t>(bessel.lmax + 1) * segment;
  const char* begin = reinterpret_cast<const char*>(first);
  const char* end = reinterpret_cast<const char*>(first + 2 * (order + 1));
  for (const char* line = begin; line < end; line += 64) __builtin_prefetch(line);
  __builtin_prefetch(end - 1);
}

// Runs visit(k, jl) for the knots first..last-1 with the j_l(s_k r) of each, all their table
// lines asked for first, each knot's values taken just before its visit.
template <class Visit>
void with_radial_values(const BesselTable& bessel, std::span<const double> s, double r,
                        int order, int first, int last, const Visit& visit) {
  double jl[51];
  for (int k = first; k < last; ++k) ask_for_segment(bessel, s[k - 1] * r, order);
  for (int k = first; k < last; ++k) {
    bessel.values(s[k - 1] * r, order, jl);
    visit(k, jl);
  }
}

// A one-atom move reads the sets of its phases and the Bessel table: a team pays only when
// they outgrow one core's cache (knot_cache_bytes), and then takes a thread for every
// knot_share_bytes of them, so that each thread's share stays in its own cache.
constexpr std::size_t knot_cache_bytes = 1024 * 1024, knot_share_bytes = 384 * 1024;
constexpr int knot_team_limit = 4;

// A team size fixed by set_knot_team (0: chosen by the work and the timings).
std::atomic<int> fixed_knot_team{0};

// The number of threads that share the knots of a one-atom move, by the bytes of the sets and
// of the Bessel table it reads, at most knot_team_limit and what the OpenMP settings allow.
int knot_team(int phases, int order, int npts, const BesselTable& bessel) {
  const std::size_t bytes =
      static_cast<std::size_t>(phases) * packed_count(order) * sizeof(Complex) * std::max(npts, 0) +
      bessel.by_segment.size() * sizeof(double);
  int team = bytes < knot_cache_bytes
                 ? 1
                 : static_cast<int>(std::min<std::size_t>(
                       (bytes + knot_share_bytes - 1) / knot_share_bytes, knot_team_limit));
  if (const int fixed = fixed_knot_team.load(std::memory_order_relaxed); fixed > 0) team = fixed;
#ifdef _OPENMP
  team = std::min(team, omp_get_max_threads());
#endif
  return std::max(team, 1);
}

// The job of a move and the follow-up's part that goes with it, either of them possibly absent.
void job_and_its_follow_up(const std::function<void()>* job, const ColumnFollowUp* follow) {
  if (job != nullptr) (*job)();
  if (follow != nullptr && follow->with_job) follow->with_job();
}

// One line per thread of a team: the time of its block, and whether its block's columns and
// by_knots are done (each thread writes its own line, so that the arrivals do not queue on one).
struct alignas(64) BlockSlot {
  double seconds = 0.0;
  std::atomic<bool> arrived{false};
};

// The follow-up of the knot blocks of one thread: by_knots on its block, then, once all
// `shares` blocks have arrived and the job on a thread of its own (when job_done is given, as
// only a team of several blocks has one) has returned, by_parts on its part.
void follow_block(const ColumnFollowUp* follow, int first, int last, int part, int shares,
                  std::span<BlockSlot> slots, const std::atomic<bool>* job_done = nullptr) {
  if (follow == nullptr) return;
  if (follow->by_knots) follow->by_knots(first, last);
  if (!follow->by_parts) return;
  if (shares > 1) {
    slots[part].arrived.store(true, std::memory_order_release);
    spin_until([&] {
      bool all = job_done == nullptr || job_done->load(std::memory_order_acquire);
      for (int t = 0; t < shares; ++t) all &= slots[t].arrived.load(std::memory_order_acquire);
      return all;
    });
  }
  follow->by_parts(part, shares);
}

// The first knot (from 1) of each of `blocks` blocks of equal count, and npts + 1 after the last.
std::vector<int> equal_knot_bounds(int blocks, int npts) {
  std::vector<int> bounds(blocks + 1);
  for (int t = 0; t <= blocks; ++t) {
    bounds[t] = 1 + static_cast<int>(static_cast<long long>(npts) * t / blocks);
  }
  return bounds;
}

// Where the knot blocks of a team begin, moved now and then towards equal times: a knot's
// cost depends on where it lies (a higher knot reads a wider stretch of the Bessel table), and
// the cores of a shared machine run at different speeds, so that equal counts leave threads
// waiting for the slowest. The blocks move a little at a time, so that a thread keeps most of
// its part of the sets in its cache; which thread sums a knot changes nothing in its values.
class KnotSplit {
 public:
  // The first knot (from 1) of each block 0..blocks − 1 and npts + 1 after the last; equal
  // counts for a new number of blocks or knots.
  const std::vector<int>& bounds(int blocks, int npts) {
    if (blocks != blocks_ || npts != npts_) {
      blocks_ = blocks;
      npts_ = npts;
      bounds_ = equal_knot_bounds(blocks, npts);
      rate_.assign(blocks, 0.0);
      calls_ = 0;
    }
    return bounds_;
  }
  // The seconds the work of each block took on the last call with these bounds.
  void took(const double* seconds) {
    for (int t = 0; t < blocks_; ++t) {
      const int knots = bounds_[t + 1] - bounds_[t];
      if (knots <= 0) continue;
      double per_knot = seconds[t] / knots;
      // A call whose thread lost its core for a while moves the average only a little.
      if (rate_[t] > 0.0) per_knot = std::min(per_knot, 2.0 * rate_[t]);
      rate_[t] = rate_[t] > 0.0 ? rate_[t] + smoothing * (per_knot - rate_[t]) : per_knot;
    }
    if (++calls_ % calls_per_move == 0) move_bounds();
  }

 private:
  static constexpr double smoothing = 1.0 / 16.0;
  static constexpr int calls_per_move = 16;
  // Each inner bound moves half way towards where the smoothed rates would give every block
  // the same time, keeping a knot at least in every block.
  void move_bounds() {
    double total = 0.0;
    for (int t = 0; t < blocks_; ++t) total += rate_[t] * (bounds_[t + 1] - bounds_[t]);
    if (!(total > 0.0)) return;
    std::vector<int> moved = bounds_;
    int t = 0;
    double before = 0.0;  // the time of the blocks before block t
    for (int b = 1; b < blocks_; ++b) {
      const double goal = total * b / blocks_;
      while (t < blocks_ - 1 && before + rate_[t] * (bounds_[t + 1] - bounds_[t]) < goal) {
        before += rate_[t] * (bounds_[t + 1] - bounds_[t]);
        ++t;
      }
      const double into = rate_[t] > 0.0 ? (goal - before) / rate_[t] : 0.0;
      const double target = bounds_[t] + std::clamp(into, 0.0, 1.0 * (bounds_[t + 1] - bounds_[t]));
      const int step = static_cast<int>(std::lround(0.5 * (target - bounds_[b])));
      moved[b] = std::clamp(bounds_[b] + step, moved[b - 1] + 1, npts_ + 1 - (blocks_ - b));
    }
    bounds_ = moved;
  }
  int blocks_ = 0, npts_ = 0, calls_ = 0;
  std::vector<int> bounds_;
  std::vector<double> rate_;  // smoothed seconds per knot of each block
};

// The splits of the calling thread's one-atom moves, by number of blocks (the moves with and
// without columns share them, so that each thread finds in its cache the part it summed).
constexpr int max_split_blocks = 8;
thread_local std::array<KnotSplit, max_split_blocks + 1> knot_splits;

// Runs work(first, last) over the knots 1..npts in `blocks` contiguous blocks on the calling
// thread's crew, thread t always the t-th block, so that a thread finds its part of the sets
// in its cache from one move to the next, and the follow-up of each block on its thread; a job
// of the caller, when there is one, runs meanwhile on one more thread when the knots are
// shared and one more thread may be had, first on the calling thread otherwise. Each knot's
// values are those of one thread.
template <class Work>
void by_knot_blocks(int blocks, int npts, const Work& work, const std::function<void()>* job,
                    const ColumnFollowUp* follow = nullptr, bool timed = false) {
#ifdef _OPENMP
  // Within a parallel region of the caller the move keeps to its thread, as a nested team
  // would, and a team takes no more threads than there are free cores; the job's thread comes
  // with a team of blocks when the settings and the cores allow one more.
  if (omp_in_parallel()) blocks = 1;
  if (blocks > 1) blocks = threads_free_for(blocks);
  const bool extra = job != nullptr && blocks > 1 && blocks < omp_get_max_threads() &&
                     threads_free_for(blocks + 1) > blocks;
  if (!extra && blocks > 1) {
    job_and_its_follow_up(job, follow);
    job = nullptr;
  }
  const int team = blocks + (extra ? 1 : 0);
  if (team > 1) {
    ThreadCrew& crew = ThreadCrew::of_this_thread();
    const int threads = crew.prepare(team);
    // A crew short of threads splits the knots equally among those it has.
    const int shares = threads == team ? blocks : threads;
    KnotSplit* split =
        shares == blocks && blocks <= max_split_blocks ? &knot_splits[blocks] : nullptr;
    const std::vector<int> equal =
        split == nullptr ? equal_knot_bounds(shares, npts) : std::vector<int>{};
    const std::vector<int>& bounds = split != nullptr ? split->bounds(blocks, npts) : equal;
    thread_local std::vector<BlockSlot> team_slots;
    if (team_slots.size() < static_cast<std::size_t>(shares)) {
      team_slots = std::vector<BlockSlot>(shares);
    }
    for (int t = 0; t < shares; ++t) team_slots[t].arrived.store(false, std::memory_order_relaxed);
    const std::span<BlockSlot> slots(team_slots.data(), shares);
    // The job on a thread of its own tells when it is through (run first on thread 0, it is
    // through when that thread's block arrives).
    std::atomic<bool> job_done{false};
    const std::atomic<bool>* job_on_its_own =
        threads == team && job != nullptr ? &job_done : nullptr;
    crew.run(threads, [&](int t) {
      if (threads != team && t == 0 && job != nullptr) job_and_its_follow_up(job, follow);
      if (t < shares) {
        const auto start = std::chrono::steady_clock::now();
        work(bounds[t], bounds[t + 1]);
        if (split != nullptr) {
          slots[t].seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        follow_block(follow, bounds[t], bounds[t + 1], t, shares, slots, job_on_its_own);
      } else if (job != nullptr) {
        job_and_its_follow_up(job, follow);
        job_done.store(true, std::memory_order_release);
      }
    });
    if (timed && split != nullptr) {
      double seconds[max_split_blocks];
      for (int t = 0; t < blocks; ++t) seconds[t] = slots[t].seconds;
      split->took(seconds);
    }
    return;
  }
#endif
  job_and_its_follow_up(job, follow);
  work(1, npts + 1);
  follow_block(follow, 1, npts + 1, 0, 1, {});
}

// The number of knot blocks (threads) a kind of move runs on, chosen by the time its moves
// take: a team pays on idle cores but costs far more than it saves when its threads wait for
// cores that other work holds, so every number up to the one the work allows is timed over a
// few moves now and then, and the fastest runs until the next round, the rounds further apart
// while the choice stands. Which number runs changes nothing in the values.
class KnotTeams {
 public:
  // The blocks of the next move for work that allows up to `largest` of them.
  int next(int largest) {
    if (largest != largest_) {
      largest_ = largest;
      options_ = 0;
      for (int team = 1; team <= largest && options_ < max_options; ++team) {
        size_[options_++] = team;
      }
      best_ = 0;
      interval_ = first_interval;
      start_round();
    }
    return size_[timing_ >= 0 ? timing_ : best_];
  }
  // The time the move took on the blocks next gave.
  void took(double seconds) {
    if (options_ <= 1) return;
    ++calls_;
    if (timing_ < 0) {
      if (calls_ >= interval_) start_round();
      return;
    }
    // The first moves of a team warm its caches; the later ones are timed. A team whose move
    // takes far longer than one thread's waits for cores: it is dropped from the round at once.
    // (A team's first move may start its threads.)
    const bool stalled =
        timing_ > 0 && seconds > (calls_ > warm_moves ? 1 : warm_slack) * stall_ratio * mean_[0];
    if (calls_ > warm_moves) total_ += seconds;
    if (calls_ < round_moves && !stalled) return;
    mean_[timing_] =
        stalled ? std::numeric_limits<double>::infinity() : total_ / (round_moves - warm_moves);
    total_ = 0.0;
    calls_ = 0;
    if (++timing_ < probed_) return;
    int fastest = 0;
    for (int o = 1; o < probed_; ++o) {
      if (mean_[o] < mean_[fastest]) fastest = o;
    }
    interval_ = fastest == best_ ? std::min(2 * interval_, last_interval) : first_interval;
    best_ = fastest;
    timing_ = -1;
  }

 private:
  static constexpr int max_options = knot_team_limit, warm_moves = 2, round_moves = 8;
  static constexpr double stall_ratio = 3.0, warm_slack = 5.0;
  static constexpr long first_interval = 256, last_interval = 16384;
  // A round times only the teams that the cores of the thread's affinity mask left idle or
  // to this process since the last round have room for (a job then runs on a thread of its
  // own only when there is a core for it as well); with no room for two, the moves run on one
  // thread until the next round, as a team's threads would wait for cores. The first round
  // waits for a first measure of the cores.
  void start_round() {
    calls_ = 0;
    total_ = 0.0;
    const double free = watch_.free_cores();
    if (free < 0.0) {
      timing_ = -1;
      return;
    }
    probed_ = 1;
    while (probed_ < options_ && size_[probed_] <= free + 0.25) ++probed_;
    timing_ = probed_ > 1 ? 0 : -1;
    if (timing_ < 0) best_ = 0;
  }
  CoreWatch watch_;
  int probed_ = 1;
  int largest_ = 0, options_ = 0, best_ = 0, timing_ = -1;
  std::array<int, max_options> size_{};
  std::array<double, max_options> mean_{};
  long calls_ = 0, interval_ = first_interval;
  double total_ = 0.0;
};

// The knot blocks of the one-atom moves of the calling thread: chosen by the timings of the
// moves with columns, and the same for the updates of the sets that follow them, so that each
// thread finds in its cache the part of the sets it summed.
thread_local KnotTeams knot_teams;

// by_knot_blocks on the number of blocks the timings choose; only timed moves feed them, and
// the others keep the team of the last timed one.
template <class Work>
void by_timed_knot_blocks(int largest, int npts, const Work& work, bool timed,
                          const std::function<void()>* job = nullptr,
                          const ColumnFollowUp* follow = nullptr) {
  const bool chosen = fixed_knot_team.load(std::memory_order_relaxed) == 0 && largest > 1;
  const int blocks = chosen ? knot_teams.next(largest) : largest;
  const auto start = std::chrono::steady_clock::now();
  by_knot_blocks(blocks, npts, work, job, follow, timed);
  if (timed && chosen) {
    knot_teams.took(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// damupd with the sets of the changed phases started from source's: written into sets (the
// source itself) or, when sets is null, only into one point's buffer per changed
// phase; the columns are summed into columns unless it is null. The work runs point by point: at
// each s point every moved atom's rows are added and the columns of the changed phases summed while
// that point's amplitudes are at hand; each set and column gets the same terms in the same order as
// atom by atom over all points.
void update_phases(int phases, std::span<const double> polar, std::span<const PhaseList> d,
                   int moved, std::span<const int> atoms, std::span<const int> old_b,
                   std::span<const int> new_b, double scale, int order, std::span<const double> s,
                   int npts, const BesselTable& bessel, const PhaseAmplitudes& source,
                   PhaseAmplitudes* sets, std::vector<std::vector<double>>* columns,
                   std::string_view symbol, int main_order, std::span<const int> w,
                   const std::function<void()>* job = nullptr,
                   const ColumnFollowUp* follow = nullptr) {
  SymmetryOrders symmetry;
  if (!decode_symmetry(symbol, symmetry)) symmetry = SymmetryOrders{};
  symmetry.main_order = main_order;
  UpdateLists& lists = update_lists();
  std::vector<bool>& changed = lists.changed;
  changed.assign(phases + 1, false);
  // An empty list (no move was possible) changes nothing.
  const int picked = std::min(moved, static_cast<int>(atoms.size()));
  const std::size_t row_length = packed_count(order);
  std::vector<Complex>& angular = lists.angular;
  std::vector<AtomRows>& moves = lists.moves;
  angular.clear();
  moves.clear();
  for (int i = 0; i < picked; ++i) {
    const int atom = atoms[i] - 1;
    const int from = d[atom][old_b[i] - 1], to = d[atom][new_b[i] - 1];
    if (from == to) continue;
    const double weight = scale * w[atom];
    AtomRows m;
    m.r = polar[3 * atom];
    double weights[2];
    for (const auto& [phase, signed_weight] : {std::pair{from, -weight}, std::pair{to, weight}}) {
      if (phase == 0) continue;
      weights[m.count] = signed_weight;
      m.rows[m.count++] = {phase, !changed[phase], angular.size()};
      angular.resize(angular.size() + row_length);
    }
    Complex* rows[2] = {};
    for (int t = 0; t < m.count; ++t) rows[t] = angular.data() + m.rows[t].angular;
    angular_rows(std::span<const double>(weights, m.count), &polar[3 * atom], order, symmetry,
                 rows);
    changed[from] = changed[to] = true;
    moves.push_back(m);
  }
  changed[0] = false;
  // Sets written apart from their source take the source's sets and columns the move leaves.
  if (sets != nullptr && sets != &source) {
    for (int p = 1; p <= phases; ++p) {
      if (!changed[p]) sets->amplitude[p - 1] = source.amplitude[p - 1];
      for (int q = 1; q <= p && columns != nullptr; ++q) {
        if (!changed[p] && !changed[q]) {
          (*columns)[indxij(p, q) - 1] = source.intensity[indxij(p, q) - 1];
        }
      }
    }
  }
  // The amplitudes of phase p at point k after the move: the written set or the buffer for a
  // changed phase, the source's otherwise.
  // (A changed phase's buffer is written from the source before it is read.)
  std::vector<Complex>& buffer = lists.buffer;
  if (sets == nullptr) buffer.resize(row_length * (phases + 1));
  auto moved_point = [&](int p, int k) -> Complex* {
    return sets != nullptr ? sets->amplitude[p - 1].point(k) : buffer.data() + row_length * p;
  };
  auto point_after = [&](int p, int k) -> const Complex* {
    if (changed[p]) return moved_point(p, k);
    return sets != nullptr ? sets->amplitude[p - 1].point(k) : source.amplitude[p - 1].point(k);
  };
  std::vector<Pair>& pairs = lists.pairs;
  pairs.clear();
  for (int p = 1; p <= phases && columns != nullptr; ++p) {
    for (int q = 1; q <= p; ++q) {
      if (changed[p] || changed[q]) pairs.push_back({p, q, p == q ? intsum_factor : cross_factor});
    }
  }
  // One atom moved, with at most one phase besides its own two: its rows and the sums of
  // every pair they change in one pass per point.
  int other_phase = 0, others = 0;
  for (int p = 1; p <= phases; ++p) {
    if (!changed[p]) other_phase = p, ++others;
  }
  // The targets of one moved atom's rows at point k.
  auto row_targets = [&](const AtomRows& m, int k, std::array<RowTarget, 2>& targets) {
    for (int t = 0; t < m.count; ++t) {
      const Row& row = m.rows[t];
      Complex* target = moved_point(row.phase, k);
      const Complex* start = row.first ? source.amplitude[row.phase - 1].point(k) : target;
      targets[t] = {target, start, angular.data() + row.angular};
    }
  };
  // One atom moved and only its sets wanted: its rows point by point, each point's j_l taken
  // just before them.
  if (moves.size() == 1 && columns == nullptr && sets != nullptr) {
    const AtomRows& m = moves.front();
    by_timed_knot_blocks(
        knot_team(phases, order, npts, bessel), npts,
        [&](int first, int last) {
          with_radial_values(bessel, s, m.r, order, first, last, [&](int k, const double* jl) {
            std::array<RowTarget, 2> targets;
            row_targets(m, k, targets);
            add_rows_at(std::span<const RowTarget>(targets.data(), m.count), jl, order);
          });
        },
        false, job);
    return;
  }
  if (moves.size() == 1 && columns != nullptr && moves.front().count >= 1 && others <= 1) {
    const AtomRows& m = moves.front();
    const int rows = m.count;
    // The sum of each pair: its roles (row 0, row 1 or the other phase) give its place.
    auto role = [&](int p) {
      return p == m.rows[0].phase ? 0 : (rows == 2 && p == m.rows[1].phase ? 1 : 2);
    };
    static constexpr int place[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, -1}};
    // Each point's j_l are taken just before its rows (a few lines of the table per point),
    // with no list of every point's values kept between them.
    const MoveRowSums kernel = move_row_kernel(rows, others == 1, sets != nullptr);
    by_timed_knot_blocks(
        knot_team(phases, order, npts, bessel), npts,
        [&](int first, int last) {
          with_radial_values(bessel, s, m.r, order, first, last, [&](int k, const double* jl) {
            const double* from[2] = {};
            const double* angle[2] = {};
            double* to[2] = {};
            for (int t = 0; t < rows; ++t) {
              const Row& row = m.rows[t];
              Complex* target = moved_point(row.phase, k);
              const Complex* start = row.first ? source.amplitude[row.phase - 1].point(k) : target;
              from[t] = reinterpret_cast<const double*>(start);
              angle[t] = reinterpret_cast<const double*>(angular.data() + row.angular);
              to[t] = reinterpret_cast<double*>(target);
            }
            const double* other = others == 1
                                      ? reinterpret_cast<const double*>(point_after(other_phase, k))
                                      : nullptr;
            double sums[5];
            kernel(from, angle, to, other, jl, order, sums);
            for (const Pair& c : pairs) {
              (*columns)[indxij(c.p, c.q) - 1][k - 1] =
                  c.factor * sums[place[role(c.p)][role(c.q)]];
            }
          });
        },
        true, job, follow);
    return;
  }
  job_and_its_follow_up(job, follow);
  // Every moved atom's radial values at every point, then point by point.
  std::vector<std::vector<double>>& jl = lists.radial;
  if (jl.size() < moves.size()) jl.resize(moves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    radial_values(moves[i].r, order, s, npts, bessel, jl[i]);
  }
  for (int k = 1; k <= npts; ++k) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const AtomRows& m = moves[i];
      std::array<RowTarget, 2> targets;
      row_targets(m, k, targets);
      add_rows_at(std::span<const RowTarget>(targets.data(), m.count),
                  jl[i].data() + static_cast<std::size_t>(order + 1) * (k - 1), order);
    }
    for (const Pair& c : pairs) {
      (*columns)[indxij(c.p, c.q) - 1][k - 1] =
          c.factor * order_sum(point_after(c.p, k), point_after(c.q, k), 0, order);
    }
  }
  follow_block(follow, 1, npts + 1, 0, 1, {});
}

}  // namespace

void set_knot_team(int threads) {
  fixed_knot_team.store(std::max(threads, 0), std::memory_order_relaxed);
}

void damupd(int phases, std::span<const double> polar, std::span<const PhaseList> d, int moved,
            std::span<const int> atoms, std::span<const int> old_b, std::span<const int> new_b,
            double scale, int order, std::span<const double> s, int npts, const BesselTable& bessel,
            PhaseAmplitudes& result, std::string_view symbol, int main_order,
            std::span<const int> w) {
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel, result,
                &result, &result.intensity, symbol, main_order, w);
}

void damupd_into(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                 std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                 std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                 std::span<const double> s, int npts, const BesselTable& bessel,
                 PhaseAmplitudes& result, std::string_view symbol, int main_order,
                 std::span<const int> w) {
  // A result of another shape (the first trial) starts as a copy.
  bool same_shape = result.amplitude.size() == current.amplitude.size() &&
                    result.intensity.size() == current.intensity.size();
  for (std::size_t p = 0; same_shape && p < current.amplitude.size(); ++p) {
    same_shape = result.amplitude[p].stride() == current.amplitude[p].stride() &&
                 result.amplitude[p].points() == current.amplitude[p].points();
  }
  for (std::size_t c = 0; same_shape && c < current.intensity.size(); ++c) {
    same_shape = result.intensity[c].size() == current.intensity[c].size();
  }
  if (!same_shape) result = current;
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel,
                current, &result, &result.intensity, symbol, main_order, w);
}

void damupd_sets(int phases, std::span<const double> polar, std::span<const PhaseList> d, int moved,
                 std::span<const int> atoms, std::span<const int> old_b, std::span<const int> new_b,
                 double scale, int order, std::span<const double> s, int npts,
                 const BesselTable& bessel, PhaseAmplitudes& result, std::string_view symbol,
                 int main_order, std::span<const int> w) {
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel, result,
                &result, nullptr, symbol, main_order, w);
}

void damupd_columns(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                    std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                    std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                    std::span<const double> s, int npts, const BesselTable& bessel,
                    std::vector<std::vector<double>>& columns, std::string_view symbol,
                    int main_order, std::span<const int> w) {
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel,
                current, nullptr, &columns, symbol, main_order, w);
}

void damupd_columns(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                    std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                    std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                    std::span<const double> s, int npts, const BesselTable& bessel,
                    std::vector<std::vector<double>>& columns, std::string_view symbol,
                    int main_order, std::span<const int> w, const std::function<void()>& job,
                    const ColumnFollowUp& follow_up) {
  const bool follows = follow_up.by_knots || follow_up.by_parts || follow_up.with_job;
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel,
                current, nullptr, &columns, symbol, main_order, w, job ? &job : nullptr,
                follows ? &follow_up : nullptr);
}

}  // namespace pelmo
