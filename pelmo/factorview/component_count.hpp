// The decomposition of a set of curves on one abscissa into singular vectors, and the count of
// its components: the number of leading left singular vectors whose order of positive and
// negative elements is not random by the runs test and whose singular value stands above the
// rounding of the values.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace pelmo::factorview {

// Significance levels of the four runs tests of each vector (confidence 0.95 ... 0.998).
inline constexpr std::array<double, 4> significance_levels{0.05, 0.02, 0.01, 0.002};
// The level whose verdict sets the component count (0.02).
inline constexpr int counting_level = 1;

// U W V^T of an m by n curve matrix, stored column by column; column j of u and v belongs to
// singular value j, in decreasing order.
struct Decomposition {
  int rows = 0;
  int columns = 0;
  std::vector<double> u;                // rows x columns
  std::vector<double> singular_values;  // columns
  std::vector<double> v;                // columns x columns
  std::span<const double> left_vector(int j) const {
    return std::span<const double>(u).subspan(static_cast<std::size_t>(j) * rows, rows);
  }
};

// Decomposes the m by n matrix of curves (column by column) with f05svd, asking for U and V;
// its status is not examined (an empty matrix comes back with zero columns).
Decomposition decompose_curves(std::span<const double> curves, int rows, int columns);
// Negates the first left vector and its right vector when its element of largest magnitude is
// negative (found with m01mnxr, which stops the program on an empty vector).
void orient_first_vector(Decomposition& decomposition);

// The four runs tests of one left vector about its mean.
struct VectorTest {
  double statistic = 0.0;
  std::array<double, 4> lower{};
  std::array<double, 4> upper{};
  std::array<bool, 4> random{};
};

// Runs every left vector through the four runs tests (g02wald1; fewer than 20 points print
// its message and count as random).
std::vector<VectorTest> test_vectors(const Decomposition& decomposition);
// The largest singular value that the rounding of the curves' values alone can give: the
// values stand in the table with as many significant digits as the longest of them (the
// shortest text that reads back to each), so each may be off by up to half a unit of its last
// digit; by Weyl's inequality no singular value of the exact curves moves by more than the
// spectral norm of those errors, taken as 1.5 (sqrt(m) + sqrt(n)) times their rms size (each
// row times its factor in scales, when given). Never below the decomposition's own precision,
// the largest singular value times the larger dimension times the machine precision.
double rounding_level(std::span<const double> curves, std::span<const double> singular_values,
                      int rows, int columns, std::span<const double> scales = {});
// The factors that bring every point of the curves to an even noise. The noise of a row is
// taken to go as a power of the mean magnitude of its values (0 for an even noise, 1/2 for
// counted photons, 1 for a relative error or the rounding of the values); the power is the
// slope of the log of the rms noise of the rows, read in the vectors past the first half
// (which hold no shape while the components are at most half the curves), on the log of their
// mean magnitudes, kept within 0 and 1. Each row is divided by its mean magnitude to that
// power; a row of zeros keeps the factor 1.
struct EvenNoise {
  std::vector<double> scales;
  double power = 0.0;
  int noise_from = 0;  // the first vector read for the noise, from 1
};
EvenNoise even_noise_scales(std::span<const double> curves, const Decomposition& as_read);
// The curves with each row multiplied by its factor.
std::vector<double> scaled_rows(std::span<const double> curves, std::span<const double> scales,
                                int rows, int columns);
// The component count: j - 1 for the first vector j found random at the 0.02 level, or whose
// singular value does not exceed the rounding level (such a vector is the rounding of the
// values, whatever the order of its signs: four exact copies of one curve give 1); -1 when
// none is. Without singular values only the runs tests count.
int component_count(std::span<const VectorTest> tests, std::span<const double> singular_values = {},
                    double rounding = 0.0);

// The runs tests that count, and the count: vector 1 is tested as read (its shape is the
// curves' common shape, which the even scaling flattens), the others on the curves brought to
// even noise, whose decomposition also gives the singular values held against the rounding.
// On the curves as read the noise of every vector falls with the curves along the abscissa,
// and the near-zero tail of a noise vector lies on one side of its mean as one long run.
struct ComponentVerdict {
  EvenNoise even_noise;
  std::vector<VectorTest> tests;
  int count = -1;
};
ComponentVerdict count_components(std::span<const double> curves, int rows, int columns,
                                  const Decomposition& as_read);

}  // namespace pelmo::factorview
