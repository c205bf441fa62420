// The search for ALPHA: the highest ALPHA and the job's one full transformation, the measure
// of inconsistency, a geometric grid of 31 values down from 1000·AMAX, the bracket of its best
// total, and a golden-section search on lg ALPHA that maximises the total rule it is given.
#pragma once

#include <string_view>
#include <utility>

#include "parameter_table.hpp"  // for ParameterTable
#include "weighted_system.hpp"  // for WeightedSystem, Evaluation, TotalRule

namespace pelmo::pdis {

// Where the search reports: texts by title row and the points it evaluates. The screen form
// writes the texts as lines and draws nothing; the ALPHA plot shows both.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  // A progress text for title row 1, 2 or 3.
  virtual void text(int row, std::string_view text);
  // A point (lg ALPHA, TOTAL) with its symbol ('D' or 'S').
  virtual void point(double lg_alpha, double total, char symbol);
  // The search is over (the plot is finished).
  virtual void finish();
  // True when texts go to the plot rather than to the screen.
  virtual bool plotting() const { return false; }
};

struct SearchResult {
  double alpha = 0;
  int evaluations = 0;  // evaluations of the grid and the search
  bool bracketed = false;
};

// The answer to ALPHA: negative takes |ALPHA| without search; 0 searches after PLOALPH (the
// ALPHA plot when it begins with "Y" or "y"); positive searches without asking PLOALPH.
struct AlphaChoice {
  double alpha = 0;
  bool search = true;
  bool plot = false;
};
AlphaChoice ask_alpha(ParameterTable& table);

// Steps before the question: AMAX (clamped, its line on the result unit), the transformation
// at 1000·AMAX (mode 0), and AN1 with its warning.
void prepare_search(WeightedSystem& system, int result_unit);

// The grid, the bracket and the golden-section search; the result-file lines (heads, rows) go
// to result_unit. Returns the chosen ALPHA.
SearchResult search_alpha(WeightedSystem& system, const Criteria& controls, const TotalRule& rule,
                          SearchProgress& progress, int result_unit);

// The golden-section search on lg ALPHA over (lower, best, upper); each new evaluation writes its
// row to result_unit. Menu choice 7 calls it around the current ALPHA.
double golden_section_search(WeightedSystem& system, const Criteria& controls,
                             const TotalRule& rule, double lower, double best, double upper,
                             SearchProgress& progress, int result_unit, int& evaluations);

// The bounds of the search around the current ALPHA (menu choice 7): max(1e-4·ALPHA, 1e-35)
// and min(1e4·ALPHA, 1e35).
std::pair<double, double> search_bounds_around(double alpha);

// The solution at the chosen ALPHA: head and row on the screen, row and two empty lines on the
// result unit.
Evaluation solution_at(WeightedSystem& system, double alpha, const Criteria& controls,
                       const TotalRule& rule, int result_unit);

}  // namespace pelmo::pdis
