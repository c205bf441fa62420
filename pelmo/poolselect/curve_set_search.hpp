// The genetic algorithm of poolselect: a population of curve sets (lists of pool curve
// numbers) evolved by mutation, crossing and elitist selection so that the average curve of a
// set, scaled (and shifted by a constant) to the measured curve, gives the smallest chi-square.
// The draws of the generator come in a fixed order, so a seed alone fixes a whole job.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pelmo::poolselect {

// The dummy curve: a pool slot past the largest pool whose intensities stay zero; a set of
// dummies stands for a duplicate set (its average curve is zero).
inline constexpr int dummy_curve = 15001;
// Most rows of the population table and most curves in a set.
inline constexpr int max_table_rows = 1001;
inline constexpr int max_set_curves = 1001;
// Rows that the selected-curve-set file shows per cycle, whatever the population holds.
inline constexpr int shown_sets = 10;
// A draw below this single-precision constant mutates from the pool, above it exchanges a gene
// with a parent (0.99900001287 as a double).
inline constexpr float pool_mutation_share = 0.999f;
// Draws a gene exchange tries before it leaves the position as it was (every donor curve can
// already stand in the row when repetitions are not allowed).
inline constexpr int max_exchange_draws = 10000;

// The settings of a search, with the defaults of a simple-mode run.
struct SearchSettings {
  int generations = 1000;
  int sets = 50;           // curve sets in the population
  int curves = 20;         // curves per set
  int mutations = 10;      // most mutations per set and generation
  int crossings = 20;      // crossing children per generation
  int cycles = 50;         // fresh starts of the whole search
  bool repetitions = true; // a pool curve may stand more than once in a set
  bool constant = true;    // the fit may subtract a constant
};

// The pool's curves on their common grid; curve c (1-based) of count, the dummy curve zero.
struct PoolCurves {
  std::vector<double> s;
  std::vector<double> values;  // curve c at [(c - 1) n, c n)
  int count = 0;
  // The intensities of curve c, zeros for the dummy curve.
  std::span<const double> curve(int c) const;
  std::vector<double> zeros;  // n zeros, the dummy's intensities
};

// Builds the pool from curves of equal length on the grid s.
PoolCurves make_pool_curves(std::vector<double> s, const std::vector<std::vector<double>>& curves);

// The measured curve within the pool's range: s, I, σ and the weights 1/max(σ², 1e-20).
struct MeasuredCurve {
  std::vector<double> s, intensity, sigma, weight;
};

// Each data point's place on the pool grid, found once: the lower grid point and the share of
// the step to the next, so that a value interpolates as regrid's linear interpolation does.
struct GridBrackets {
  std::vector<int> lower;        // 0-based grid index
  std::vector<double> fraction;  // (s - grid[lower]) / (grid[lower + 1] - grid[lower])
};

// The brackets of the points s on the ascending grid (ends clamped to the first and last step).
GridBrackets find_brackets(std::span<const double> grid, std::span<const double> s);
// Values on the grid interpolated at the bracketed points.
void interpolate_on_brackets(const GridBrackets& brackets, std::span<const double> values,
                             std::span<double> result);

// One fit of an average curve f to the data: chi-square Σ w (I - a f - b)² / (Nd - 1).
struct CurveFit {
  double chi_square = 0.0;
  double scale = 0.0;     // a
  double constant = 0.0;  // b, 0 without constant subtraction
};

// The weighted least-squares a, b of I ~ a f + b with standard deviations σ, solved as linlsq
// solves it (normal equations, a column whose pivot is not positive getting coefficient 0),
// from the sums Σ f²/σ², Σ f/σ², Σ I f/σ² and the curve's own Σ 1/σ², Σ I/σ².
struct ScaleAndConstant {
  double scale = 0.0, constant = 0.0;
};
ScaleAndConstant solve_scale_and_constant(double sum_ff, double sum_f, double sum_if,
                                          double sum_1, double sum_i);

// Fits average curves on the pool grid to the measured curve, with scratch kept for the calls.
class CurveFitter {
 public:
  CurveFitter(const PoolCurves& pool, const MeasuredCurve& data);
  // The fit of an average curve given on the pool grid; with constant, a and b of the weighted
  // least squares with the data's σ (linlsq's solution on the columns f and 1, from sums kept
  // per curve, which makes a generation's 120 fits several times faster), else
  // a = Σ w I f / max(Σ w f², 1e-20).
  CurveFit fit(std::span<const double> average, bool constant);
  // The fits of several average curves on the pool grid (curve i at [i n, (i + 1) n)), each
  // equal bit for bit to fit(): every curve's sums run in fit's order, several curves side by
  // side, so that their additions overlap instead of waiting on one another.
  void fit_several(std::span<const double> averages, bool constant, std::span<CurveFit> results);
  // The interpolated curve f of the last fit() at the data points.
  std::span<const double> fitted_average() const { return interpolated_; }

  // Curves fitted side by side in fit_several.
  static constexpr int lanes = 8;

 private:
  void fit_lanes(std::span<const double> averages, int count, bool constant,
                 std::span<CurveFit> results);

  const MeasuredCurve& data_;
  GridBrackets brackets_;
  std::size_t grid_points_;
  std::vector<double> interpolated_, inverse_variance_;
  double sum_1_ = 0.0, sum_i_ = 0.0;  // Σ 1/σ², Σ I/σ²
  // Scratch of fit_several: the averages and the interpolated curves, lane fastest.
  std::vector<double> lane_averages_, lane_interpolated_;
};

// A random integer in 1..m: int(u m + 1) with u from ran1.
int random_integer(int m, std::int32_t& seed);

// 1 when repetitions are allowed or the curve is not among the row's entries, else 0.
int check_pres(bool repetitions, int curve, std::span<const int> row);
// Puts a random pool curve at the position (0-based); without repetitions one that no entry
// of the row holds, the replaced one included.
void pool_mutation(int position, std::span<int> row, std::int32_t& seed, int pool_count,
                   bool repetitions);
// Average of the row's curves on the pool grid: (1/M) Σ I_c.
void ave_scat(std::span<const int> row, const PoolCurves& pool, std::span<double> average);

// The population table: rows of M curve numbers, 1-based rows as the algorithm counts them.
class CurveSetTable {
 public:
  CurveSetTable(int rows, int curves);
  std::span<int> row(int r) { return {&entries_[index(r)], static_cast<std::size_t>(curves_)}; }
  std::span<const int> row(int r) const {
    return {&entries_[index(r)], static_cast<std::size_t>(curves_)};
  }
  int rows() const { return rows_; }
  int curves() const { return curves_; }

 private:
  std::size_t index(int r) const { return static_cast<std::size_t>(r - 1) * curves_; }
  int rows_, curves_;
  std::vector<int> entries_;
};

// Puts at the position (0-based) of the row the curve at a random position of a random parent
// row 1..sets of the table that the row may take (check_pres); after max_exchange_draws refused
// draws the position keeps its curve. The row is a mutated copy, never one of the parents.
void gene_exchange(int position, std::span<int> row, const CurveSetTable& table, int sets,
                   std::int32_t& seed, bool repetitions);

// The duplicate repair of rows 1..rows in the algorithm's scan order: for r1 < r2, when every
// curve of row r1 occurs in row r2, row r2 becomes the dummy set; rows replaced earlier take
// part with their new contents. This form compares entry by entry (M² per pair).
void replace_duplicates_pairwise(CurveSetTable& table, int rows);

// A 256-bit summary of a set of curves, one bit per curve by a hash: a set whose bits are not
// all among another's bits cannot lie within it.
struct CurveSignature {
  std::uint64_t words[4] = {};
};

// The distinct curves of the rows and the look-up tables of the repair, kept between calls so
// that a generation allocates nothing.
struct RepairScratch {
  // Row r's distinct curves from (r - 1) M, in order of first occurrence (ascending in rows of
  // more than 64 curves).
  std::vector<int> curves;
  std::vector<int> lengths;  // their count per row (index r - 1)
  std::vector<std::uint64_t> hashes;       // of each row's set of curves, independent of order
  std::vector<CurveSignature> signatures;  // of each row's curves
  std::vector<int> slots;                  // open-addressed kept rows by hash, 0 for a free slot
  std::vector<int> short_rows;             // kept rows with fewer than M distinct curves
};
// The same repair with identical results, row by row: a row is replaced when the curves of a
// row kept before it (or the dummy set, once one exists) all occur in it. An earlier set with
// as many distinct curves can only be an equal one, found by a hash of the set; only the few
// kept rows with fewer distinct curves need an inclusion test, most of them ruled out by the
// signatures. Rows of up to 64 curves are not sorted, so such a row costs some M steps.
void replace_duplicate_sets(CurveSetTable& table, int rows, RepairScratch& scratch);
// The same with scratch of its own.
void replace_duplicate_sets(CurveSetTable& table, int rows);

// The search of one job: the population, the generator state and the results kept over cycles.
class CurveSetSearch {
 public:
  CurveSetSearch(const PoolCurves& pool, const MeasuredCurve& data, const SearchSettings& settings,
                 std::int32_t seed);
  // Draws the initial population of a cycle.
  void create_population();
  // One generation: mutation, crossing, duplicate repair, fit and selection; the generation's
  // best chi-square is kept at index g - 1.
  void run_generation(int g);
  // Sorts the entries of every parent row, counts row 1's curves and fits row 1 again; a chi
  // below the best so far makes this cycle the best. Returns the cycle's chi.
  double finish_cycle(int cycle);

  const CurveSetTable& table() const { return table_; }
  CurveSetTable& table() { return table_; }
  std::span<const double> generation_best() const { return generation_best_; }
  const std::vector<int>& selection_counts() const { return counts_; }  // index = curve number
  double best_chi() const { return best_chi_; }
  int best_cycle() const { return best_cycle_; }
  // The best cycle's experimental column (I - b) and fit column (a f).
  const std::vector<double>& best_experimental() const { return best_experimental_; }
  const std::vector<double>& best_fit() const { return best_fit_; }
  // The fit of one row (1-based) of the table.
  CurveFit fit_row(int r);
  std::int32_t seed() const { return seed_; }

 private:
  void mutate_copies();
  void cross_parents();
  void fit_all_rows();
  void select_best_rows();

  const PoolCurves& pool_;
  const MeasuredCurve& data_;
  SearchSettings settings_;
  std::int32_t seed_;
  int total_rows_;
  CurveSetTable table_, copy_;
  CurveFitter fitter_;
  std::vector<double> average_, chi_, sorted_chi_, generation_best_;
  std::vector<int> counts_;
  RepairScratch repair_scratch_;
  // A parent keeps the chi-square of the copied row it came from (index b, source 0 when
  // none) while it still holds that row's curves in that order: its fit would repeat it bit
  // for bit. The dummy set's chi-square is found once.
  std::vector<int> parent_source_;
  std::vector<double> parent_chi_;
  double dummy_chi_ = 0.0;
  bool dummy_chi_known_ = false;
  // Rows still to fit in a generation, their averages and fits, and the rows in rank order.
  std::vector<int> pending_rows_, rank_order_, rank_source_;
  std::vector<double> pending_averages_;
  std::vector<CurveFit> pending_fits_;
  double best_chi_ = 1.0e20;
  int best_cycle_ = 0;
  std::vector<double> best_experimental_, best_fit_;
};

}  // namespace pelmo::poolselect
