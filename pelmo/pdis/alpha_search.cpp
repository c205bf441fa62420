// Search for ALPHA. The grid steps by 0.2 and the golden section uses R = 0.61803399 and
// C = 0.38196602, as the suite always has; 0.2 is taken at single precision (0.2000000030).
#include "alpha_search.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sys/format.hpp"   // for write_formatted
#include "sys/units.hpp"    // for console_output_unit

namespace pelmo::pdis {

namespace {

// The 31 grid values thus reach down to about 1.07e-21 of the first one (0.2 to the power 30),
// unless a zero total ends the grid earlier.
const double grid_step = static_cast<double>(0.2f);
constexpr int grid_points = 31;
constexpr double golden_r = 0.61803399;
constexpr double golden_c = 0.38196602;

constexpr std::string_view grid_text = "          Evaluating grid of estimates. Please wait ...";
constexpr std::string_view golden_title = "***  Golden section search to maximize estimate ***";
constexpr std::string_view golden_text = " ***  Golden section search to maximize estimate  ***";
constexpr std::string_view monotonous_text =
    "Warning: total estimate is monotonous in the ALPHA range";

struct GridPair {
  double alpha, total;
};

// Lower, best and upper ALPHA around the highest total (0 where nothing was found).
struct Bracket {
  // Zero marks a side as not found, which works because log10 later needs positive ALPHA values
  // anyway.
  double lower = 0, best = 0, upper = 0;
  bool complete() const { return lower != 0 && best != 0 && upper != 0; }
};

// The pairs are ranked by total, so the order in which the grid produced them does not matter.
// With no pairs all three fields stay 0, and with one only best is set; both leave the bracket
// incomplete.
Bracket bracket_of(const std::vector<GridPair>& pairs) {
  Bracket bracket;
  const int n = static_cast<int>(pairs.size());
  if (n == 0) return bracket;
  // By increasing total; of equal totals the larger ALPHA counts as the higher.
  std::vector<GridPair> sorted = pairs;
  std::stable_sort(sorted.begin(), sorted.end(), [](const GridPair& x, const GridPair& y) {
    return x.total < y.total || (x.total == y.total && x.alpha < y.alpha);
  });
  bracket.best = sorted[n - 1].alpha;
  if (n == 1) return bracket;
  // The runner-up fixes one side of the bracket, and the loop below looks for the other.
  const double a2 = sorted[n - 2].alpha;
  const double b = bracket.best;
  (a2 > b ? bracket.upper : bracket.lower) = a2;
  for (int j = n - 3; j >= 0; --j) {
    const double alpha = sorted[j].alpha;
    // The product is negative only when alpha and a2 lie on opposite sides of b. Going down the
    // ranking, the first such value has the highest total on its side. For ALPHA 100, 20, 4 with
    // totals 0.3, 0.6, 0.5, best is 20, a2 = 4 becomes lower, and (20 - 100) * (20 - 4) < 0 makes
    // 100 the upper. If best is at an end of the grid, no value qualifies.
    if ((b - alpha) * (b - a2) < 0) {
      (bracket.lower == 0 ? bracket.lower : bracket.upper) = alpha;
      break;
    }
  }
  return bracket;
}

void report_no_maximum(double lo, double hi) {
  write_formatted(console_output_unit,
                  "(/10X,'Total estimate shows no maximum within the expected range'/"
                  "10X,E20.4,'   <  ALPHA  < ',E20.4/"
                  "10X,'You can try to find better solution outside this range.'/)",
                  {lo, hi});
}

}  // namespace

void SearchProgress::text(int, std::string_view text) {
  write_formatted(console_output_unit, "(A)", {text});
}
void SearchProgress::point(double, double, char) {}
void SearchProgress::finish() {}

// Must run before search_alpha, whose grid starts from the system.amax set here. The solution p
// and rho are local and dropped; mu goes into the inconsistency report.
void prepare_search(WeightedSystem& system, int result_unit) {
  const int n = system.points(), nu = system.grid.unknowns();
  system.amax = highest_alpha(system.aw, n, nu, system.grid.dr, system.c, result_unit);
  write_formatted(console_output_unit, "(A)", {evaluating_stabilizer_text});
  std::vector<double> p(nu);
  double rho = 0, mu = 0;
  ptimr(system.aw, system.u, system.grid.knot(system.grid.fmin), system.grid.rmax,
        system.s.front(), system.s.front() + system.span, nu, n, system.grid.fmin,
        system.grid.fmax, p, rho, 1000 * system.amax, system.work, ptimr_full, system.c, mu);
  report_inconsistency(mu, system.span, result_unit);
}

// Needs positive bounds with lower < best < upper, since it works on their logarithms. The count
// in evaluations is added to, not reset, so the caller's grid evaluations stay included.
double golden_section_search(WeightedSystem& system, const Criteria& controls,
                             const TotalRule& rule, double lower, double best, double upper,
                             SearchProgress& progress, int result_unit, int& evaluations) {
  progress.text(2, golden_text);
  write_criteria_head(result_unit);
  auto f = [&](double x, bool write, char symbol) {
    const Evaluation e = evaluate(system, std::pow(10.0, x), controls, rule);
    ++evaluations;
    if (write) {
      write_criteria_row(result_unit, e);
      progress.point(x, e.criteria.total, symbol);
    }
    // The section search minimises, so the total is turned round: the highest total gives the
    // smallest value.
    return 1 - e.criteria.total;
  };
  const double a = std::log10(lower), b = std::log10(best), c = std::log10(upper);
  double x0 = a, x3 = c, x1 = 0, x2 = 0;
  // The second inner point goes into the wider of the two intervals, which keeps x0 < x1 < x2 <
  // x3. For bounds 1, 10, 1000 the logarithms are 0, 1, 3, so x1 = 1 and x2 = 1 + 0.38196602 * 2,
  // about 1.764.
  if (std::fabs(c - b) <= std::fabs(b - a)) {
    x2 = b;
    x1 = b - golden_c * (b - a);
  } else {
    x1 = b;
    x2 = b + golden_c * (c - b);
  }
  // These two starting values are counted but get neither a row nor a plotted point.
  double f1 = f(x1, false, 'S'), f2 = f(x2, false, 'D');
  // The tolerance is relative to lg ALPHA: with x1 and x2 near 2 the loop ends once the interval
  // is no wider than about 0.008.
  while (std::fabs(x3 - x0) > 0.002 * (std::fabs(x1) + std::fabs(x2))) {
    // The minimum lies above x1, so x0 moves up. The old x2 and its value f2 are reused as x1 and
    // f1, so each step costs one new evaluation; the assignments must keep this order, or values
    // still needed are overwritten.
    if (f2 < f1) {
      x0 = x1;
      x1 = x2;
      x2 = golden_r * x2 + golden_c * x3;
      f1 = f2;
      f2 = f(x2, true, 'D');
    } else {
      x3 = x2;
      x2 = x1;
      x1 = golden_r * x1 + golden_c * x0;
      f2 = f1;
      f1 = f(x1, true, 'S');
    }
  }
  // On equal values the larger ALPHA wins, as in bracket_of.
  const double alpha = std::pow(10.0, f1 >= f2 ? x2 : x1);
  const std::string found =
      format_text("(' ***  The ALPHA value is found to be ',1PE11.3,'  *** ')", {alpha});
  progress.text(3, found);
  return alpha;
}

SearchResult search_alpha(WeightedSystem& system, const Criteria& controls, const TotalRule& rule,
                          SearchProgress& progress, int result_unit) {
  SearchResult result;
  std::vector<GridPair> pairs;
  double alpha = 1000 * system.amax;
  const double hi = alpha;
  for (int k = 1; k <= grid_points; ++k, alpha *= grid_step) {
    if (k == 1) {
      progress.text(1, grid_text);
      write_criteria_head(result_unit);
    }
    const Evaluation e = evaluate(system, alpha, controls, rule);
    ++result.evaluations;
    write_criteria_row(result_unit, e);
    // A zero total ends the grid at once: its row is written and counted, but it is not kept as a
    // pair, and no smaller ALPHA is tried.
    if (e.criteria.total == 0) break;
    pairs.push_back({alpha, e.criteria.total});
    progress.point(std::log10(alpha), e.criteria.total, 'D');
  }
  const Bracket bracket = bracket_of(pairs);
  if (bracket.complete()) {
    write_formatted(result_unit, "(/10X,A)", {golden_title});
    result.alpha = golden_section_search(system, controls, rule, bracket.lower, bracket.best,
                                         bracket.upper, progress, result_unit,
                                         result.evaluations);
    result.bracketed = true;
  } else {
    // The grid descends, so the last kept pair holds the lowest ALPHA; if none was kept, both
    // reported bounds are the first value.
    const double lo = pairs.empty() ? hi : pairs.back().alpha;
    if (progress.plotting()) progress.text(2, monotonous_text);
    report_no_maximum(lo, hi);
    // golden_section_search writes its own head; this one gives the row that solution_at adds to
    // the result unit a head on this path too.
    write_criteria_head(result_unit);
    // Without a kept pair the grid's first value stands.
    result.alpha = bracket.best != 0 ? bracket.best : hi;
  }
  progress.finish();
  return result;
}

AlphaChoice ask_alpha(ParameterTable& table) {
  AlphaChoice choice;
  int invalid = 0;
  const double alpha = table.rtable("ALPHA", invalid);
  if (alpha < 0) {
    choice.alpha = -alpha;
    choice.search = false;
  } else if (alpha == 0) {
    // PLOALPH is read only for a zero answer. The table from subroutine_table has no such row, and
    // its ALPHA of 1.0 takes the branch below.
    const std::string plot = table.ctable("PLOALPH", invalid);
    choice.plot = !plot.empty() && (plot.front() == 'Y' || plot.front() == 'y');
  } else {
    choice.alpha = alpha;
  }
  return choice;
}

// Four decades each way, so ALPHA = 1 gives 1e-4 and 1e4, while 1e-33 gives the floor 1e-35
// instead of 1e-37.
std::pair<double, double> search_bounds_around(double alpha) {
  return {std::max(1e-4 * alpha, 1e-35), std::min(1e4 * alpha, 1e35)};
}

// The search returns only ALPHA, and its last trial need not be the chosen value, so the solution
// is evaluated once more here.
Evaluation solution_at(WeightedSystem& system, double alpha, const Criteria& controls,
                       const TotalRule& rule, int result_unit) {
  const Evaluation e = evaluate(system, alpha, controls, rule);
  write_criteria_head(console_output_unit);
  write_criteria_row(console_output_unit, e);
  write_criteria_row(result_unit, e);
  write_formatted(result_unit, "(/)");
  return e;
}

}  // namespace pelmo::pdis
