// The atom pass of the scattering engine. No transcendental function is evaluated per term:
// Legendre values are read from the 1001-node table of agrid by linear interpolation, phases
// from its 2001-row table at the nearest azimuth, j_l(s r) from a 2001-knot segment table built
// per call, and terms with s·r ≤ 0.75 l − 2.7, where j_l is negligible, are skipped. The
// envelope keeps, per grid direction, the outermost atom surface seen along it (sphere of the
// type radius + 1.55 Å around each atom, tested only in the polar band it can reach).
#include "sasdata/atom_amplitudes.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "num/vector_clones.hpp"             // for PELMO_VECTOR_CLONES
#include "sasdata/curve_conditioning.hpp"    // for regrid
#include "sasdata/geometry.hpp"              // for angular_tables
#include "sasdata/multipole_tables.hpp"      // for factorial_tables, indxlm
#include "sasdata/pdb_io.hpp"                // for center
#include "sasdata/residue_form_factors.hpp"  // for ffstore
#include "sasdata/scattering_types.hpp"      // for scattering_type, type_volume
#include "sasdata/table_lookup.hpp"          // for anglin
#include "sys/core_watch.hpp"                // for openmp_team
#include "sys/failure.hpp"                   // for fail
#include "sys/format.hpp"                    // for write_formatted, format_text
#include "sys/units.hpp"                     // for write_line, close_unit

namespace pelmo {

namespace {

constexpr double pi = 3.141592653589793;
// sqrt(2/π), the factor of the amplitude normalisation.
constexpr double sqrt_two_over_pi = 0.7978845608028654;
// Distance added to the type radius for the envelope test, Å.
constexpr double envelope_margin = 1.55;
// Points a run takes together (the accumulators of a run stay in registers).
constexpr int points_per_run = 4;
// Runs a thread takes at a time.
constexpr int runs_per_group = 2;
// Atoms whose factors a run prepares at a time.
constexpr int atoms_per_slice = 64;
// Fewer terms than this in a block are summed without starting threads.
constexpr double parallel_terms = 2e5;
// Fewer envelope tests than this in an envelope-only block are made without starting threads.
constexpr double parallel_tests = 1e5;

// Directions a thread takes at a time in the envelope pass.
constexpr int directions_per_chunk = 64;
// Atoms whose harmonics, and knots of the Bessel table, a thread takes at a time.
constexpr int harmonics_per_chunk = 16, knots_per_chunk = 128;
// Whether the sums go eight values to a vector (else four).
bool eight_lanes();

double azimuth(double x, double y) {
  if (x == 0.0) return y > 0 ? pi / 2 : (y < 0 ? 1.5 * pi : 0.0);
  const double phi = std::atan2(y, x);
  return phi < 0 ? phi + 2 * pi : phi;
}

}  // namespace

AtomAmplitudeAccumulator::AtomAmplitudeAccumulator(const AccumulationSetup& setup, AmplitudeSet* a,
                                                   AmplitudeSet* c)
    : setup_(setup), a_(a), c_(c), g_step_(setup.point_volume_weight.empty() ? 0 : 1) {
  const int directions = angular_tables().count;
  env_.assign(directions, 0.0);
  previous_env_.assign(directions, 0.0);
  d2_.assign(directions, 0.0);
  previous_d2_.assign(directions, 0.0);
  atom_.assign(directions, 0);
  previous_atom_.assign(directions, 0);
  if (setup.envelope_only) return;
  assert(a && c && angular_tables().max_order >= setup.lmax);
  const int count = packed_count(setup.lmax);
  const FactorialTables& f = factorial_tables();
  norm_.assign(count, 0.0);
  for (int l = 0; l <= setup.lmax; ++l) {
    for (int m = 0; m <= l; ++m) {
      double v = std::sqrt((2 * l + 1) / (4 * pi));
      if (m > 0) v *= std::sqrt(f.fact[l - m] / f.fact[l + m]);
      norm_[indxlm(l, m) - 1] = v;
    }
  }
  lanes_ = setup.widest_vectors && eight_lanes() ? 8 : 4;
  order_start_.assign(setup.lmax + 2, 0);
  for (int l = 0; l <= setup.lmax; ++l) {
    order_start_[l + 1] = order_start_[l] + lanes_ * ((2 * (l + 1) + lanes_ - 1) / lanes_);
  }
  padded_row_ = order_start_[setup.lmax + 1];
  const int n = static_cast<int>(setup.s.size());
  for (int k = 1; k <= n; ++k) {
    std::fill(a->point(k), a->point(k) + count, Complex(0, 0));
    std::fill(c->point(k), c->point(k) + count, Complex(0, 0));
  }
}

void AtomAmplitudeAccumulator::add_block(std::span<const TypedAtom> atoms) {
  take_block(atoms);
  sum_taken_block();
}

void AtomAmplitudeAccumulator::take_block(std::span<const TypedAtom> atoms) {
  assert(static_cast<int>(atoms.size()) <= atom_block_size);
  incoming_kept_.clear();
  incoming_envelope_.clear();
  for (const TypedAtom& atom : atoms) add_atom(atom);
}

namespace {

// Runs the work given beside the sums and keeps what it throws for after them.
void run_alongside(const std::function<void()>& alongside, std::exception_ptr& thrown) {
  if (!alongside) return;
  try {
    alongside();
  } catch (...) {
    thrown = std::current_exception();
  }
}

}  // namespace

void AtomAmplitudeAccumulator::sum_taken_block(const std::function<void()>& alongside) {
  std::swap(kept_, incoming_kept_);
  std::swap(envelope_atoms_, incoming_envelope_);
  incoming_kept_.clear();
  incoming_envelope_.clear();
  std::exception_ptr thrown;
  if (!setup_.envelope_only) {
    add_kept_atoms(alongside, thrown);
  } else {
    const double tests = envelope_tests();
#pragma omp parallel if (tests >= parallel_tests) num_threads(openmp_team())
    {
      update_envelope();
#pragma omp master
      run_alongside(alongside, thrown);
    }
  }
  if (thrown) std::rethrow_exception(thrown);
}

void AtomAmplitudeAccumulator::add_atom(const TypedAtom& atom) {
  ++n_;
  const int q = setup_.atom_count / 40;
  if (setup_.show_progress && (q < 1 || n_ % q == 0)) write_line(console_output_unit, ">", false);
  const ScatteringType& type = scattering_type(atom.type);
  mass_ += atom.dummy_residue ? dummy_residue_mass : type.mass;
  volume_ += type_volume(atom.type);
  // X-ray moments weigh the atoms by electrons, neutron moments by their forward length.
  const double weight = setup_.radiation == Radiation::xray
                            ? static_cast<double>(type.electrons)
                            : form_factors_of(atom)(1, atom.type);
  electrons_ += weight;
  const double g = setup_.volume_weight.empty() ? 0.0 : setup_.volume_weight[atom.type - 1];
  const double r2 = atom.x * atom.x + atom.y * atom.y + atom.z * atom.z;
  // Sums of the electron and excess-density moments; an atom at the centre adds its weights.
  z_r2_ += weight * r2;
  z_moment_[0] += weight * atom.x;
  z_moment_[1] += weight * atom.y;
  z_moment_[2] += weight * atom.z;
  g_sum_ += g;
  g_moment_[0] += g * atom.x;
  g_moment_[1] += g * atom.y;
  g_moment_[2] += g * atom.z;
  r2_sum_ += r2;
  if (r2 == 0.0) {
    keep_centre_atom(atom);
    return;
  }
  const double r = std::sqrt(r2);
  const double cos_theta = atom.z / r;
  const double theta = std::acos(cos_theta);
  keep_for_envelope(atom, r2, r, theta);
  if (!setup_.envelope_only) keep_for_amplitudes(atom, r, cos_theta, azimuth(atom.x, atom.y));
}

// An atom at the geometric centre has no direction: only its l = 0 term, j_0 = 1 and
// Y_00 = 1/sqrt(4π), adds to the amplitudes (left out, its scattering would be lost).
void AtomAmplitudeAccumulator::keep_centre_atom(const TypedAtom& atom) {
  if (setup_.envelope_only) return;
  KeptAtom kept;
  kept.centre = true;
  kept.form_factor = atom.dummy_residue ? setup_.residue_form_factor.data()
                                        : form_factors_of(atom).points_of(atom.type);
  if (!atom.dummy_residue) kept.volume_weight = volume_weights_of(atom.type);
  incoming_kept_.push_back(kept);
}

void AtomAmplitudeAccumulator::keep_for_envelope(const TypedAtom& atom, double r2, double r,
                                                 double theta) {
  const int directions = angular_tables().count;
  EnvelopeAtom kept;
  kept.x = atom.x;
  kept.y = atom.y;
  kept.z = atom.z;
  kept.r2 = r2;
  kept.radius = scattering_type(atom.type).radius;
  kept.number = n_;
  const double rc = kept.radius + envelope_margin;
  const double alpha = std::asin(std::min(rc, r) / r);
  const double half = (directions - 1) / 2.0;
  kept.k_lo =
      std::max(1, static_cast<int>((1 - std::cos(std::max(0.0, theta - alpha))) * half + 1));
  kept.k_hi = std::min(
      directions, static_cast<int>((1 - std::cos(std::min(pi, theta + alpha))) * half + 1) + 1);
  incoming_envelope_.push_back(kept);
}

double AtomAmplitudeAccumulator::envelope_tests() const {
  double tests = 0;
  for (const EnvelopeAtom& atom : envelope_atoms_) tests += atom.k_hi - atom.k_lo + 1;
  return tests;
}

void AtomAmplitudeAccumulator::update_envelope() {
  const AngularTables& grid = angular_tables();
  const int chunks = (grid.count + directions_per_chunk - 1) / directions_per_chunk;
#pragma omp for schedule(dynamic, 1) nowait
  for (int chunk = 0; chunk < chunks; ++chunk) {
    const int first = 1 + chunk * directions_per_chunk;
    const int last = std::min(grid.count, first + directions_per_chunk - 1);
    for (const EnvelopeAtom& atom : envelope_atoms_) {
      const double rt = atom.radius, rc = rt + envelope_margin;
      for (int k = std::max(atom.k_lo, first); k <= std::min(atom.k_hi, last); ++k) {
        const int i = k - 1;
        const double ux = grid.sin_theta[i] * grid.cos_phi[i];
        const double uy = grid.sin_theta[i] * grid.sin_phi[i];
        const double big_r = ux * atom.x + uy * atom.y + grid.cos_theta[i] * atom.z;
        if (big_r <= 0) continue;
        const double d2 = atom.r2 - big_r * big_r;
        if (d2 > rc * rc || env_[i] > big_r + rt / 2) continue;
        previous_env_[i] = env_[i];
        env_[i] = big_r + rt / 2;
        previous_atom_[i] = atom_[i];
        atom_[i] = atom.number;
        previous_d2_[i] = d2_[i];
        d2_[i] = d2;
      }
    }
  }
}

void AtomAmplitudeAccumulator::keep_for_amplitudes(const TypedAtom& atom, double r,
                                                   double cos_theta, double phi) {
  KeptAtom kept;
  kept.r = r;
  kept.cos_theta = cos_theta;
  kept.phi = phi;
  kept.form_factor = atom.dummy_residue ? setup_.residue_form_factor.data()
                                        : form_factors_of(atom).points_of(atom.type);
  if (!atom.dummy_residue) kept.volume_weight = volume_weights_of(atom.type);
  incoming_kept_.push_back(kept);
}

void AtomAmplitudeAccumulator::fill_harmonics(std::size_t i) {
  const KeptAtom& atom = kept_[i];
  const int lmax = setup_.lmax;
  const std::size_t kept = kept_.size();
  // The row of order l, its padding set to 0 (its sums are never stored, but must stay fast).
  auto order_row = [&](int l) {
    const std::size_t width = order_start_[l + 1] - order_start_[l];
    double* row = harmonics_.data() + kept * order_start_[l] + i * width;
    std::fill(row + 2 * (l + 1), row + width, 0.0);
    return row;
  };
  if (atom.centre) {  // Y_00 alone (the only order read); its factor is the bare form factor
    double* row = order_row(0);
    row[0] = 1.0 / std::sqrt(4 * pi);
    row[1] = 0.0;
    return;
  }
  const AngularTables& grid = angular_tables();
  const double u = (atom.cos_theta + 1) * 500.0000025;
  const int node = std::min(static_cast<int>(u + 1.0001), 1000);
  const double w = u + 1 - node;
  const int row = static_cast<int>(atom.phi * 1000 / pi + 1.5) - 1;
  for (int l = 0; l <= lmax; ++l) {
    double* harmonics = order_row(l);
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m);
      const double p0 = grid.legendre_at(j, node), p1 = grid.legendre_at(j, node + 1);
      const double y = (p0 + w * (p1 - p0)) * norm_[j - 1];
      harmonics[2 * m] = m == 0 ? y : y * grid.cos_m(row, m);
      harmonics[2 * m + 1] = m == 0 ? 0.0 : -y * grid.sin_m(row, m);
    }
  }
}

// For every order l and atom of the slice, j_l(s r)·f and j_l(s r)·g at the points of the run
// (0 at a point past the end and where s·r ≤ 0.75 l − 2.7, where j_l is negligible and so for
// every higher order), and per order the atoms with a term at some point of the run.
struct AtomAmplitudeAccumulator::RunFactors {
  std::vector<double> f;      // [l][atom][f at the points, then g at the points]
  std::vector<int> members;   // [l][slot]: atoms (in file order) with a term of order l
  std::vector<int> counts;    // per order: the members
  double* factors_of(int l, int atom) {
    return &f[(static_cast<std::size_t>(l) * atoms_per_slice + atom) * 2 * points_per_run];
  }
  const double* factors_of(int l, int atom) const {
    return &f[(static_cast<std::size_t>(l) * atoms_per_slice + atom) * 2 * points_per_run];
  }
};

namespace {

// The orders l ≤ lmax with s·r > 0.75 l − 2.7 at x = s·r (those below the first that fails),
// found from an estimate by the same comparisons as order by order.
int orders_with_terms(double x, int lmax) {
  const double estimate = (x + 2.7) * (4.0 / 3.0) + 1;
  int l = estimate < 0 ? 0 : estimate > lmax + 1 ? lmax + 1 : static_cast<int>(estimate);
  while (l > 0 && !(x > 0.75 * (l - 1) - 2.7)) --l;
  while (l <= lmax && x > 0.75 * l - 2.7) ++l;
  return l;
}

}  // namespace

PELMO_VECTOR_CLONES void AtomAmplitudeAccumulator::fill_run_factors(
    int k0, std::size_t first, std::size_t last, RunFactors& factors) const {
  const int lmax = setup_.lmax, n = static_cast<int>(setup_.s.size());
  const int points = std::min(points_per_run, n - k0);
  std::fill(factors.counts.begin(), factors.counts.end(), 0);
  // j_l(s r) per order at the points of the run, 0 past an atom's last order with a term at
  // the point (y·0 adds nothing); an atom at the centre has its bare weights at l = 0.
  double radial[51][points_per_run];
  double values[51];
  double ff[points_per_run] = {}, gg[points_per_run] = {};
  int kept_orders[points_per_run] = {};
  for (std::size_t a = first; a < last; ++a) {
    const KeptAtom& atom = kept_[a];
    const int i = static_cast<int>(a - first);
    int orders = 0;  // orders with a term at some point of the run
    for (int p = 0; p < points; ++p) {
      const int k = k0 + p;
      ff[p] = atom.form_factor[k];
      gg[p] = atom.volume_weight != nullptr ? atom.volume_weight[g_step_ * k] : 0.0;
      int kept = 0;
      if (atom.centre) {
        radial[0][p] = 1.0;
        kept = 1;
      } else if (ff[p] != 0.0 || gg[p] != 0.0) {
        const double x = atom.r * setup_.s[k];
        kept = orders_with_terms(x, lmax);
        if (kept > 0) setup_.bessel.values(x, kept - 1, values);
        for (int l = 0; l < kept; ++l) radial[l][p] = values[l];
      }
      kept_orders[p] = kept;
      orders = std::max(orders, kept);
    }
    if (orders == 0) continue;
    for (int p = 0; p < points_per_run; ++p) {
      for (int l = p < points ? kept_orders[p] : 0; l < orders; ++l) radial[l][p] = 0.0;
    }
    for (int l = 0; l < orders; ++l) {
      double* f = factors.factors_of(l, i);
      for (int p = 0; p < points_per_run; ++p) {
        f[p] = radial[l][p] * ff[p];
        f[points_per_run + p] = radial[l][p] * gg[p];
      }
      factors.members[l * atoms_per_slice + factors.counts[l]++] = i;
    }
  }
}

namespace {

typedef double Lanes4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Lanes8 __attribute__((vector_size(8 * sizeof(double))));

// What the terms of one order at a run of points need: the harmonics of the slice's atoms
// (atom i at y + i·width), the members and their factors, and the points' rows of A and C.
struct OrderTerms {
  const double* y = nullptr;
  int width = 0;
  const int* members = nullptr;
  int count = 0;
  const double* factors = nullptr;  // atom i at factors + i·2·points_per_run
  double* a[points_per_run] = {};   // the order's values at each point (null past the end)
  double* c[points_per_run] = {};
  int values = 0;                   // 2(l + 1)
};

// Every entry gets A + y₁·f₁ + y₂·f₂ + … with the members in file order (an atom without a
// term at a point adds y·0, which leaves the sum as it is), a vector of values at a time for
// all points of the run, the sums in registers. Plain multiplications and additions only (the
// file is compiled without contraction), so that every width gives the same bits.
template <class Lanes>
[[gnu::always_inline]] inline void add_order_terms(const OrderTerms& t) {
  constexpr int lanes = sizeof(Lanes) / sizeof(double);
  for (int v = 0; v < t.values; v += lanes) {
    const int used = std::min(lanes, t.values - v);
    Lanes sa[points_per_run] = {}, sc[points_per_run] = {};
    for (int p = 0; p < points_per_run && t.a[p] != nullptr; ++p) {
      if (used == lanes) {
        std::memcpy(&sa[p], t.a[p] + v, sizeof(Lanes));
        std::memcpy(&sc[p], t.c[p] + v, sizeof(Lanes));
      } else {
        for (int q = 0; q < used; ++q) {
          sa[p][q] = t.a[p][v + q];
          sc[p][q] = t.c[p][v + q];
        }
      }
    }
    for (int j = 0; j < t.count; ++j) {
      const int i = t.members[j];
      Lanes y;
      std::memcpy(&y, t.y + static_cast<std::size_t>(i) * t.width + v, sizeof y);
      const double* f = t.factors + i * 2 * points_per_run;
      for (int p = 0; p < points_per_run; ++p) {
        sa[p] = sa[p] + y * f[p];
        sc[p] = sc[p] + y * f[points_per_run + p];
      }
    }
    for (int p = 0; p < points_per_run && t.a[p] != nullptr; ++p) {
      if (used == lanes) {
        std::memcpy(t.a[p] + v, &sa[p], sizeof(Lanes));
        std::memcpy(t.c[p] + v, &sc[p], sizeof(Lanes));
      } else {
        for (int q = 0; q < used; ++q) {
          t.a[p][v + q] = sa[p][q];
          t.c[p][v + q] = sc[p][q];
        }
      }
    }
  }
}

PELMO_VECTOR_CLONES void add_order_terms_by_four(const OrderTerms& t) {
  add_order_terms<Lanes4>(t);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    !defined(__SANITIZE_ADDRESS__)
#define PELMO_EIGHT_LANES 1
// Eight values to a vector where the processor has them (the harmonics padded to match).
__attribute__((target("avx512f"))) void add_order_terms_by_eight(const OrderTerms& t) {
  add_order_terms<Lanes8>(t);
}
bool eight_lanes() {
  static const bool supported = __builtin_cpu_supports("avx512f");
  return supported;
}
#else
bool eight_lanes() { return false; }
#endif

}  // namespace

void AtomAmplitudeAccumulator::add_run_terms(int k0, std::size_t first,
                                             const RunFactors& factors) {
  const int n = static_cast<int>(setup_.s.size());
  const std::size_t kept = kept_.size();
  OrderTerms t;
  for (int l = 0; l <= setup_.lmax; ++l) {
    t.count = factors.counts[l];
    if (t.count == 0) break;  // and so for every higher order
    t.members = &factors.members[l * atoms_per_slice];
    t.width = order_start_[l + 1] - order_start_[l];
    t.y = harmonics_.data() + kept * order_start_[l] + first * t.width;
    t.factors = factors.factors_of(l, 0);
    t.values = 2 * (l + 1);
    for (int p = 0; p < points_per_run; ++p) {
      const bool inside = k0 + p < n;
      t.a[p] = inside ? reinterpret_cast<double*>(a_->point(k0 + p + 1)) + l * (l + 1) : nullptr;
      t.c[p] = inside ? reinterpret_cast<double*>(c_->point(k0 + p + 1)) + l * (l + 1) : nullptr;
    }
#ifdef PELMO_EIGHT_LANES
    if (lanes_ == 8) {
      add_order_terms_by_eight(t);
      continue;
    }
#endif
    add_order_terms_by_four(t);
  }
}

void AtomAmplitudeAccumulator::add_runs(int first_run, int last_run, RunFactors& factors) {
  // Slice by slice, so that a slice's harmonics serve every run from the cache.
  for (std::size_t first = 0; first < kept_.size(); first += atoms_per_slice) {
    const std::size_t last = std::min(kept_.size(), first + atoms_per_slice);
    for (int run = first_run; run < last_run; ++run) {
      fill_run_factors(run * points_per_run, first, last, factors);
      add_run_terms(run * points_per_run, first, factors);
    }
  }
}

void AtomAmplitudeAccumulator::add_kept_atoms(const std::function<void()>& alongside,
                                              std::exception_ptr& thrown) {
  const int n = static_cast<int>(setup_.s.size());
  const double terms = static_cast<double>(n) * kept_.size() * packed_count(setup_.lmax);
  const int kept = static_cast<int>(kept_.size());
  harmonics_.resize(kept_.size() * padded_row_);  // every value read is set by fill_harmonics
  // The points go in runs to whichever thread is free, the runs of the largest s (the most
  // orders) first; each run goes through every atom of the block, so every entry takes its
  // atoms in file order whatever the threads.
  const int runs = (n + points_per_run - 1) / points_per_run;
#pragma omp parallel if (terms >= parallel_terms) num_threads(openmp_team())
  {
    update_envelope();
    // In small chunks to whichever thread is free, so that a thread without a core holds
    // up no more than its chunk.
#pragma omp for schedule(dynamic, harmonics_per_chunk)
    for (int i = 0; i < kept; ++i) fill_harmonics(i);
    // The calling thread does the work beside the sums first, then takes runs as the others.
#pragma omp master
    run_alongside(alongside, thrown);
    RunFactors factors;
    factors.f.resize(static_cast<std::size_t>(setup_.lmax + 1) * atoms_per_slice * 2 *
                     points_per_run);
    factors.members.resize(static_cast<std::size_t>(setup_.lmax + 1) * atoms_per_slice);
    factors.counts.resize(setup_.lmax + 1);
    const int groups = (runs + runs_per_group - 1) / runs_per_group;
#pragma omp for schedule(dynamic, 1)
    for (int group = groups - 1; group >= 0; --group) {
      add_runs(group * runs_per_group, std::min(runs, (group + 1) * runs_per_group), factors);
    }
  }
}

AtomModelSummary AtomAmplitudeAccumulator::finish(std::vector<double>& envelope) {
  AtomModelSummary summary;
  summary.atom_count = setup_.atom_count;
  summary.mass = mass_;
  summary.displaced_volume = volume_;
  summary.rms_radius = setup_.atom_count > 0 ? std::sqrt(r2_sum_ / setup_.atom_count) : 0.0;
  const bool xray = setup_.radiation == Radiation::xray;
  if (xray) {
    summary.electron_rg = electrons_ > 0 ? std::sqrt(z_r2_ / electrons_) : 0.0;
    const double solvent = excess_centre_solvent_density;
    for (int i = 0; i < 3; ++i) {
      summary.excess_centre[i] =
          (z_moment_[i] - solvent * g_moment_[i]) / (electrons_ - solvent * g_sum_);
    }
  } else if (electrons_ != 0) {
    // About the centre of the scattering-length distribution.
    const double b = electrons_;
    const double shift =
        (z_moment_[0] * z_moment_[0] + z_moment_[1] * z_moment_[1] + z_moment_[2] * z_moment_[2]) /
        (b * b);
    summary.electron_rg = std::sqrt(std::fabs(z_r2_ / b - shift));
  }
  if (!setup_.envelope_only) {
    const FactorialTables& f = factorial_tables();
    for (int k = 1; k <= static_cast<int>(setup_.s.size()); ++k) {
      for (int l = 0; l <= setup_.lmax; ++l) {
        const Complex factor = f.ph[l] * sqrt_two_over_pi;
        for (int m = 0; m <= l; ++m) {
          a_->lm(l, m, k) *= factor;
          c_->lm(l, m, k) *= factor;
        }
      }
    }
  }
  // A direction takes back its previous maximum when the atom that set it before is still the
  // outermost atom of some direction and lay closer to this one's ray.
  std::vector<char> is_current(n_ + 1, 0);
  for (int a : atom_) is_current[a] = 1;
  envelope = env_;
  for (std::size_t k = 0; k < env_.size(); ++k) {
    if (is_current[previous_atom_[k]] && previous_d2_[k] <= d2_[k] && previous_env_[k] > 0) {
      envelope[k] = previous_env_[k];
    }
  }
  summary.envelope_radius =
      envelope.empty() ? 0.0 : *std::max_element(envelope.begin(), envelope.end());
  const double empty_radius =
      xray || setup_.empty_directions == EmptyDirectionRule::tenth_of_rg
          ? 0.1 * summary.electron_rg
          : std::min(0.05 * summary.envelope_radius, 0.1 * summary.electron_rg);
  for (double& e : envelope) {
    if (e == 0.0) {
      e = empty_radius;
      ++summary.zero_directions;
    }
  }
  summary.empty_radius = empty_radius;
  return summary;
}

void fill_bessel_table(int lmax, double rmax, double s_last, BesselTable& table) {
  const double t = 5.0005e-4 * rmax * s_last;
  table.lmax = lmax;
  table.h = t;
  table.inverse_h = t > 0 ? 1.0 / t : 0.0;
  table.pairs.assign(2 * bessel_table_points * (lmax + 1), 0.0);
  // Every knot on its own: the threads share them, in small chunks to whichever is free.
#pragma omp parallel num_threads(openmp_team())
  {
    std::vector<double> values(lmax + 1);
#pragma omp for schedule(dynamic, knots_per_chunk)
    for (int i = 0; i < bessel_table_points; ++i) {
      spherical_bessel_orders(lmax, i * t, values.data());
      for (int l = 0; l <= lmax; ++l) {
        double* p = table.pairs.data() + 2 * (l * bessel_table_points + i);
        p[0] = i * t;
        p[1] = values[l];
      }
    }
  }
  for (int l = 0; l <= lmax; ++l) {
    anglin(std::span<double>(table.pairs.data() + 2 * l * bessel_table_points,
                             2 * bessel_table_points),
           bessel_table_points);
  }
  table.order_by_segment();
}

void fill_point_volume_weights(int types, std::span<const double> s, AccumulationSetup& t) {
  const std::size_t n = s.size();
  t.point_volume_weight.resize(static_cast<std::size_t>(types) * n);
  for (int type = 1; type <= types; ++type) {
    const double v = type_volume(type);
    for (std::size_t j = 0; j < n; ++j) {
      t.point_volume_weight[(type - 1) * n + j] =
          v * std::exp(-std::pow(v, 2.0 / 3.0) * s[j] * s[j] / (4 * pi));
    }
  }
}

void prepare_xray_tables(int lmax, std::span<const double> s, double rmax, AccumulationSetup& t) {
  const int n = static_cast<int>(s.size());
  t.lmax = lmax;
  t.s = s;
  // Residue curve 21 and the correction curve of kind "A", regridded onto the caller's s.
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char kind = 'A';
  ffstore(grid, curves, correction, kind);
  std::vector<double> average(n), factor(n);
  regrid(residue_grid_points, grid, curves.column(22), n, s, average);
  regrid(residue_grid_points, grid, correction, n, s, factor);
  t.residue_form_factor.resize(n);
  for (int j = 0; j < n; ++j) t.residue_form_factor[j] = average[j] * std::sqrt(factor[j]);
  t.form_factors.assign(1, TypeFormFactors(xray_type_count));
  ffactxr(s, n, t.form_factors[0]);
  fill_bessel_table(lmax, rmax, s[n - 1], t.bessel);
  t.volume_weight.resize(xray_type_count);
  for (int type = 1; type <= xray_type_count; ++type) {
    const double v = type_volume(type);
    t.volume_weight[type - 1] = v * std::exp(-std::pow(v, 2.0 / 3.0) * s[0] * s[0] / (4 * pi));
  }
}

namespace detail {

PdbCentre centre_of_request(int model_unit, int log_unit, const AtomAmplitudeRequest& request,
                            const HydrogenMode& mode) {
  CentreOptions options;
  options.keep_hydrogens = mode.explicit_hydrogens;
  options.all_alternate_locations = request.reading.all_alternate_locations;
  options.quiet = request.quiet;
  const PdbCentre centre = center(model_unit, log_unit, options);
  // The Bessel table has its knots at steps of 5.0005e-4·extent·s_max and is read between
  // them as straight segments; beyond a step of half a radian (about a twelfth of the period
  // of j_l) the segments no longer follow the functions, so a model reaching farther than
  // 1000/s_max from its centre is not one the tables hold (a lone atom far away, say).
  constexpr double largest_extent_times_s = 1000.0;
  if (!request.s.empty() && centre.extent * request.s.back() > largest_extent_times_s) {
    fail(format_text("(' Error: ',A,': the model reaches ',F0.1,' Angstrom from its centre;"
                     " up to s = ',F0.4,' the scattering tables hold ',F0.1,' Angstrom')",
                     {unit_file_name(model_unit), centre.extent, request.s.back(),
                      largest_extent_times_s / request.s.back()}));
  }
  return centre;
}

AtomReadingSetup reading_of_request(Radiation radiation, const AtomAmplitudeRequest& request,
                                    const HydrogenMode& mode, const PdbCentre& centre,
                                    int log_unit) {
  AtomReadingSetup reading = request.reading;
  reading.radiation = radiation;
  reading.explicit_hydrogens = mode.explicit_hydrogens;
  reading.nucleic = centre.nucleic;
  reading.centre = {centre.xc, centre.yc, centre.zc};
  reading.log_unit = log_unit;
  return reading;
}

void apply_request_options(const AtomAmplitudeRequest& request, AccumulationSetup& setup) {
  setup.show_progress = !request.quiet;
  setup.empty_directions = request.empty_directions;
}

AtomModelSummary run_atom_pass(int model_unit, int log_unit, const AtomReadingSetup& reading,
                               const AccumulationSetup& setup, AmplitudeSet& a, AmplitudeSet& c) {
  AtomRecordReader reader(model_unit, reading);
  AtomAmplitudeAccumulator accumulator(setup, &a, &c);
  if (setup.show_progress) {
    write_line(console_output_unit, atom_progress_header);
    write_line(console_output_unit, " Processing atoms   : ", false);
  }
  // While a block is summed, the calling thread reads and takes the next one.
  std::vector<TypedAtom> block;
  block.reserve(atom_block_size);
  TypedAtom atom;
  auto take_next_block = [&] {
    block.clear();
    while (static_cast<int>(block.size()) < atom_block_size && reader.next(atom)) {
      block.push_back(atom);
    }
    if (!block.empty()) accumulator.take_block(block);
    return !block.empty();
  };
  for (bool taken = take_next_block(); taken;) {
    accumulator.sum_taken_block([&] { taken = take_next_block(); });
  }
  close_unit(model_unit);
  if (setup.show_progress) write_line(console_output_unit, "");
  std::vector<double> envelope;
  AtomModelSummary summary = accumulator.finish(envelope);
  summary.envelope = std::move(envelope);
  summary.unknown_atoms = reader.unknown_atoms();
  summary.residues = reader.residues();
  if (setup.show_progress && summary.zero_directions > 0) {
    for (int u : {console_output_unit, log_unit}) {
      write_formatted(u, "(' For',I5,'  zero directions radius ',F7.2,' assumed')",
                      {summary.zero_directions, summary.empty_radius});
    }
  }
  return summary;
}

}  // namespace detail

AtomModelSummary atfalmx(int model_unit, int log_unit, const AtomAmplitudeRequest& request,
                         HydrogenMode& mode, std::vector<double>& envelope, AmplitudeSet& a,
                         AmplitudeSet& c) {
  if (request.request_explicit_hydrogens) mode.explicit_hydrogens = true;
  const PdbCentre centre = detail::centre_of_request(model_unit, log_unit, request, mode);
  AccumulationSetup setup;
  setup.lmax = request.lmax;
  setup.s = request.s;
  setup.envelope_only = request.envelope_only;
  setup.atom_count = centre.count;
  if (!request.envelope_only) {
    prepare_xray_tables(request.lmax, request.s, centre.extent, setup);
    if (request.volume_weight_per_point) {
      fill_point_volume_weights(xray_type_count, request.s, setup);
    }
  }
  detail::apply_request_options(request, setup);
  const AtomReadingSetup reading =
      detail::reading_of_request(Radiation::xray, request, mode, centre, log_unit);
  AtomModelSummary summary = detail::run_atom_pass(model_unit, log_unit, reading, setup, a, c);
  envelope = std::move(summary.envelope);
  summary.envelope.clear();
  if (request.quiet) return summary;
  for (int u : {console_output_unit, log_unit}) {
    write_formatted(u, "(' Center of the excess electron density:',3F7.3)",
                    {summary.excess_centre[0], summary.excess_centre[1], summary.excess_centre[2]});
  }
  return summary;
}

}  // namespace pelmo
