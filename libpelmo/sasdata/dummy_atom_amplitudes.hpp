// Per-phase multipole amplitudes of a dummy-atom model and their incremental update after a
// phase move: A_p(l, m, s) = i^l·√(2/π)·scale·Σ_t j_l(s r_t)·Y*_lm(ω_t) over the atoms of phase p,
// with the pair intensities of the phases from intsum and cross.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "num/packed.hpp"                 // for indxij
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet
#include "sasdata/spherical_bessel.hpp"   // for BesselTable

namespace pelmo {

// The phase codes an atom may take (code 0 is solvent); at most five.
using PhaseList = std::array<int, 5>;

// Per-phase amplitudes and the intensity columns of every phase pair.
struct PhaseAmplitudes {
  std::vector<AmplitudeSet> amplitude;         // phase p = 1..P at index p − 1
  std::vector<std::vector<double>> intensity;  // column indxij(p, q) at index indxij(p, q) − 1
};

// Amplitudes of each phase 1..phases for orders 0..order at the npts points s (1/Å) from the
// atoms' polar coordinates polar(3, n) = (r, cos θ, φ), current phases D(B(i), i) and the
// caller's Bessel table; only m that are multiples of the main order are filled, halved for a
// dihedral symbol. Returns the main order; an invalid symbol becomes "P1".
int damalm(int n, int phases, std::span<const double> polar, std::span<const PhaseList> d,
           std::span<const int> b, double scale, int order, std::span<const double> s, int npts,
           const BesselTable& bessel, PhaseAmplitudes& result, std::string& symbol);

// Updates amplitudes and intensities after the first `moved` entries of a move list changed
// atom moved[i] from index old_b[i] to new_b[i]; each picked atom stands for its orbit with
// its symmetry weight w; entries past the end of the list are ignored.
void damupd(int phases, std::span<const double> polar, std::span<const PhaseList> d, int moved,
            std::span<const int> atoms, std::span<const int> old_b, std::span<const int> new_b,
            double scale, int order, std::span<const double> s, int npts, const BesselTable& bessel,
            PhaseAmplitudes& result, std::string_view symbol, int main_order,
            std::span<const int> w);

// The same update with current left as it is: result becomes what damupd makes of a copy of
// current, the sets and columns of the changed phases written straight from current's (so
// that a trial that may be rejected copies only what the move does not change).
void damupd_into(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                 std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                 std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                 std::span<const double> s, int npts, const BesselTable& bessel,
                 PhaseAmplitudes& result, std::string_view symbol, int main_order,
                 std::span<const int> w);

// The same update of the amplitude sets alone; the columns are left as they are (for a caller
// that holds the columns of the move already, from damupd_columns).
void damupd_sets(int phases, std::span<const double> polar, std::span<const PhaseList> d, int moved,
                 std::span<const int> atoms, std::span<const int> old_b, std::span<const int> new_b,
                 double scale, int order, std::span<const double> s, int npts,
                 const BesselTable& bessel, PhaseAmplitudes& result, std::string_view symbol,
                 int main_order, std::span<const int> w);
// The columns of the phase pairs the move changes, as damupd would leave them, summed point by
// point from current and the move without writing an amplitude set (so that a trial that may
// be rejected costs no copy); columns (of current's count and length) keeps its other columns.
void damupd_columns(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                    std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                    std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                    std::span<const double> s, int npts, const BesselTable& bessel,
                    std::vector<std::vector<double>>& columns, std::string_view symbol,
                    int main_order, std::span<const int> w);

// What a caller does with the columns of a move as soon as they are summed, on the threads
// that summed them: by_knots(first, last) on each block of knots first..last − 1 (from 1) once
// that block's columns are complete, then by_parts(part, parts) on each of `parts` parts once
// every block's are (part 0 of 1 when one thread sums them all). with_job() runs once, right
// after the job on the job's thread (where there is no job, before the columns), and every
// by_parts starts after the job and with_job have returned. Any may be empty; by_knots may not
// touch what the job or with_job touches, by_parts may read and change it.
struct ColumnFollowUp {
  std::function<void(int first, int last)> by_knots;
  std::function<void(int part, int parts)> by_parts;
  std::function<void()> with_job;
};
// The same columns with a job of the caller done once meanwhile, on a thread of its own when
// the knots are shared among threads, and the follow-up done before the call returns; the job
// must not touch current, columns or the other inputs of the move.
void damupd_columns(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                    std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                    std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                    std::span<const double> s, int npts, const BesselTable& bessel,
                    std::vector<std::vector<double>>& columns, std::string_view symbol,
                    int main_order, std::span<const int> w, const std::function<void()>& job,
                    const ColumnFollowUp& follow_up = {});

// The number of threads among which a one-atom move of the updates shares its knots: 0 (the
// start) lets the size of the sets and the timings of the moves choose, up to four; n ≥ 1
// fixes it at n, within what the OpenMP settings allow. The values do not depend on it.
void set_knot_team(int threads);

}  // namespace pelmo
