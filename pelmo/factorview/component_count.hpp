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
// shortest text that reads back to each), so each may be off by half a unit of its last digit,
// and by Weyl's inequality no singular value of the exact curves moves by more than the
// Frobenius norm of those half units. Never below the decomposition's own precision, the
// largest singular value times the larger dimension times the machine precision.
double rounding_level(std::span<const double> curves, std::span<const double> singular_values,
                      int rows, int columns);
// The component count: j - 1 for the first vector j found random at the 0.02 level, or whose
// singular value does not exceed the rounding level (such a vector is the rounding of the
// values, whatever the order of its signs: four exact copies of one curve give 1); -1 when
// none is. Without singular values only the runs tests count.
int component_count(std::span<const VectorTest> tests,
                    std::span<const double> singular_values = {}, double rounding = 0.0);

}  // namespace pelmo::factorview
