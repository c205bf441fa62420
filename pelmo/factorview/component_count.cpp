// factorview's decomposition and runs tests over the library's f05svd, m01mnxr and g02wald1.
#include "component_count.hpp"

#include <cmath>
#include <cstddef>

#include "num/sorting.hpp"             // for m01mnxr
#include "num/statistical_tests.hpp"  // for g02wald1
#include "num/svd.hpp"                // for f05svd

namespace pelmo::factorview {

Decomposition decompose_curves(std::span<const double> curves, int rows, int columns) {
  Decomposition result;
  result.rows = rows;
  result.columns = columns;
  const auto m = static_cast<std::size_t>(rows);
  const auto n = static_cast<std::size_t>(columns);
  result.u.assign(curves.begin(), curves.begin() + static_cast<std::ptrdiff_t>(m * n));
  result.singular_values.assign(n, 0.0);
  result.v.assign(n * n, 0.0);
  if (rows < 1 || columns < 1) return result;
  std::vector<double> work(n);
  int ifail = 0;
  f05svd(result.u, result.singular_values, result.v, work, rows, columns, rows, columns, 1, 1,
         ifail);
  return result;
}

void orient_first_vector(Decomposition& decomposition) {
  double smallest = 0.0;
  double largest = 0.0;
  int smallest_at = 0;
  int largest_at = 0;
  // No curve column leaves nothing to orient; no row stops the run in m01mnxr.
  if (decomposition.columns < 1 && decomposition.rows > 0) return;
  m01mnxr(decomposition.u, decomposition.rows, smallest, largest, smallest_at, largest_at);
  if (std::abs(largest) >= std::abs(smallest)) return;
  for (int i = 0; i < decomposition.rows; ++i) decomposition.u[i] = -decomposition.u[i];
  for (int i = 0; i < decomposition.columns; ++i) decomposition.v[i] = -decomposition.v[i];
}

std::vector<VectorTest> test_vectors(const Decomposition& decomposition) {
  std::vector<VectorTest> tests(static_cast<std::size_t>(decomposition.columns));
  for (int j = 0; j < decomposition.columns; ++j) {
    VectorTest& test = tests[j];
    for (std::size_t level = 0; level < significance_levels.size(); ++level) {
      int status = 0;
      test.random[level] = g02wald1(decomposition.left_vector(j), significance_levels[level],
                                    test.statistic, test.lower[level], test.upper[level], status);
    }
  }
  return tests;
}

int component_count(std::span<const VectorTest> tests) {
  for (std::size_t j = 0; j < tests.size(); ++j)
    if (tests[j].random[counting_level]) return static_cast<int>(j);
  return -1;
}

}  // namespace pelmo::factorview
