// factorview's decomposition and runs tests over the library's f05svd, m01mnxr and g02wald1.
#include "component_count.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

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

namespace {

// A value as the shortest decimal text that reads back to it: its significant digits and the
// decimal exponent of the first.
struct DecimalForm {
  int digits = 0;
  int exponent = 0;
};

DecimalForm decimal_form(double value) {
  char text[64];
  const std::to_chars_result end =
      std::to_chars(std::begin(text), std::end(text), value, std::chars_format::scientific);
  const std::string_view written(text, static_cast<std::size_t>(end.ptr - text));
  const std::size_t mark = written.find('e');
  DecimalForm form;
  for (const char c : written.substr(0, mark))
    if (c >= '0' && c <= '9') ++form.digits;
  std::from_chars(written.data() + mark + 1 + (written[mark + 1] == '+' ? 1 : 0),
                  written.data() + written.size(), form.exponent);
  return form;
}

}  // namespace

double rounding_level(std::span<const double> curves, std::span<const double> singular_values,
                      int rows, int columns) {
  const std::size_t count = static_cast<std::size_t>(std::max(rows, 0)) *
                            static_cast<std::size_t>(std::max(columns, 0));
  const std::span<const double> values = curves.first(std::min(count, curves.size()));
  int digits = 1;
  for (const double value : values)
    if (std::isfinite(value) && value != 0.0) digits = std::max(digits, decimal_form(value).digits);
  double sum = 0.0;
  for (const double value : values) {
    if (!std::isfinite(value) || value == 0.0) continue;
    const double half_unit = 0.5 * std::pow(10.0, decimal_form(value).exponent - digits + 1);
    sum += half_unit * half_unit;
  }
  const double largest = singular_values.empty() ? 0.0 : singular_values.front();
  const double precision =
      largest * std::max(rows, columns) * std::numeric_limits<double>::epsilon();
  return std::max(std::sqrt(sum), precision);
}

int component_count(std::span<const VectorTest> tests, std::span<const double> singular_values,
                    double rounding) {
  for (std::size_t j = 0; j < tests.size(); ++j) {
    if (tests[j].random[counting_level]) return static_cast<int>(j);
    if (j < singular_values.size() && singular_values[j] <= rounding) return static_cast<int>(j);
  }
  return -1;
}

}  // namespace pelmo::factorview
