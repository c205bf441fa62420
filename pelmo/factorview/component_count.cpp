// factorview's decomposition and runs tests over the library's f05svd, m01mnxr and g02wald1.
#include "component_count.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "num/sorting.hpp"            // for m01mnxr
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

std::vector<double> row_magnitudes(std::span<const double> curves, int rows, int columns) {
  std::vector<double> means(static_cast<std::size_t>(std::max(rows, 0)), 0.0);
  if (columns < 1 || curves.size() < means.size() * static_cast<std::size_t>(columns)) return means;
  for (int i = 0; i < rows; ++i) {
    double sum = 0.0;
    for (int k = 0; k < columns; ++k)
      sum += std::abs(curves[static_cast<std::size_t>(k) * rows + i]);
    means[i] = sum / columns;
  }
  return means;
}

int first_noise_vector(int columns) { return columns - std::max(1, columns / 2); }

double noise_power(const Decomposition& as_read, std::span<const double> magnitudes) {
  const int first = first_noise_vector(as_read.columns);
  if (first < 1 || as_read.rows < 2) return 0.0;
  // The rms noise of each row: the part of the row in the vectors past the first half, which
  // hold no shape while the components are at most half the curves.
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  int points = 0;
  for (int i = 0; i < as_read.rows; ++i) {
    double square = 0.0;
    for (int j = first; j < as_read.columns; ++j) {
      const double part = as_read.singular_values[j] * as_read.left_vector(j)[i];
      square += part * part;
    }
    if (!(magnitudes[i] > 0.0) || !(square > 0.0) || !std::isfinite(square)) continue;
    const double x = std::log(magnitudes[i]);
    const double y = 0.5 * std::log(square);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    ++points;
  }
  if (points < 2) return 0.0;
  const double spread = sxx - sx * sx / points;
  if (!(spread > 0.0)) return 0.0;
  const double power = (sxy - sx * sy / points) / spread;
  return std::isfinite(power) ? std::clamp(power, 0.0, 1.0) : 0.0;
}

EvenNoise even_noise_scales(std::span<const double> curves, const Decomposition& as_read) {
  EvenNoise even;
  const std::vector<double> magnitudes = row_magnitudes(curves, as_read.rows, as_read.columns);
  even.power = noise_power(as_read, magnitudes);
  even.noise_from = first_noise_vector(as_read.columns) + 1;
  even.scales.assign(magnitudes.size(), 1.0);
  for (std::size_t i = 0; i < magnitudes.size(); ++i)
    if (magnitudes[i] > 0.0 && std::isfinite(magnitudes[i]))
      even.scales[i] = std::pow(magnitudes[i], -even.power);
  return even;
}

std::vector<double> scaled_rows(std::span<const double> curves, std::span<const double> scales,
                                int rows, int columns) {
  std::vector<double> result(curves.begin(), curves.end());
  for (int k = 0; k < columns; ++k)
    for (int i = 0; i < rows; ++i) result[static_cast<std::size_t>(k) * rows + i] *= scales[i];
  return result;
}

double rounding_level(std::span<const double> curves, std::span<const double> singular_values,
                      int rows, int columns, std::span<const double> scales) {
  const std::size_t count =
      static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(columns, 0));
  const std::span<const double> values = curves.first(std::min(count, curves.size()));
  int digits = 1;
  for (const double value : values)
    if (std::isfinite(value) && value != 0.0) digits = std::max(digits, decimal_form(value).digits);
  double sum = 0.0;
  for (std::size_t at = 0; at < values.size(); ++at) {
    const double value = values[at];
    if (!std::isfinite(value) || value == 0.0) continue;
    const double scale = scales.empty() ? 1.0 : scales[at % static_cast<std::size_t>(rows)];
    const double half_unit =
        scale * 0.5 * std::pow(10.0, decimal_form(value).exponent - digits + 1);
    sum += half_unit * half_unit;
  }
  // The errors of rounding lie evenly within their half units (variance h^2/3) and apart from
  // each other; the largest singular value of such an m by n matrix of errors of rms size e
  // lies near e (sqrt(m) + sqrt(n)), and 1.5 times that keeps it above the rounding's own
  // spectral norm of any list measured, where the Frobenius norm of the half units (Weyl's
  // bound for the worst rounding) stood 4 times above it and hid real components.
  const double points = std::max<double>(static_cast<double>(values.size()), 1.0);
  const double rms = std::sqrt(sum / (3.0 * points));
  const double spectral =
      1.5 * rms * (std::sqrt(std::max(rows, 0)) + std::sqrt(std::max(columns, 0)));
  const double largest = singular_values.empty() ? 0.0 : singular_values.front();
  const double precision =
      largest * std::max(rows, columns) * std::numeric_limits<double>::epsilon();
  return std::max(spectral, precision);
}

int component_count(std::span<const VectorTest> tests, std::span<const double> singular_values,
                    double rounding) {
  for (std::size_t j = 0; j < tests.size(); ++j) {
    if (tests[j].random[counting_level]) return static_cast<int>(j);
    if (j < singular_values.size() && singular_values[j] <= rounding) return static_cast<int>(j);
  }
  return -1;
}

ComponentVerdict count_components(std::span<const double> curves, int rows, int columns,
                                  const Decomposition& as_read) {
  ComponentVerdict verdict;
  verdict.even_noise = even_noise_scales(curves, as_read);
  const std::vector<double>& scales = verdict.even_noise.scales;
  const std::vector<double> even_curves = scaled_rows(curves, scales, rows, columns);
  Decomposition even = decompose_curves(even_curves, rows, columns);
  orient_first_vector(even);
  verdict.tests = test_vectors(even);
  if (!verdict.tests.empty()) verdict.tests.front() = test_vectors(as_read).front();
  verdict.count =
      component_count(verdict.tests, even.singular_values,
                      rounding_level(curves, even.singular_values, rows, columns, scales));
  return verdict;
}

}  // namespace pelmo::factorview
