// What factorview writes: the banner, the component-count log _Ncomp_.log, the stacked singular
// vectors _U_.dat and the singular values _S_.dat, each as its lines.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "component_count.hpp"  // for Decomposition, VectorTest

namespace pelmo::factorview {

inline constexpr const char* log_file = "_Ncomp_.log";
inline constexpr const char* vectors_file = "_U_.dat";
inline constexpr const char* values_file = "_S_.dat";

inline constexpr const char* count_line_start = " For Q=0.02 (P=0.98), Ncomp = ";
inline constexpr const char* no_count_line_1 = " Ncomp probably greater than Nmixt.";
inline constexpr const char* no_count_line_2 = " Unsufficient data set or the system is nonlinear.";

// The banner of an interactive run.
const std::vector<std::string>& banner_lines();
// The two result message lines of a count (the second blank when a count was found).
std::vector<std::string> result_message_lines(int component_count);
// The whole log: explanation, table header, one line per vector, the result.
std::vector<std::string> log_lines(std::span<const VectorTest> tests, int component_count,
                                   const EvenNoise& even_noise);
// The offset of vector j (from 0) of n in the stacked plot: 0.5 (n - 1 - j), so that the first
// is drawn highest and the last keeps its own values.
double stacking_offset(int j, int n);
// _U_.dat: the title and, per point, the abscissa and the stacked vectors.
std::vector<std::string> vector_file_lines(const std::string& data_name,
                                           std::span<const double> abscissa,
                                           const Decomposition& decomposition);
// _S_.dat: the title and one line per singular value.
std::vector<std::string> value_file_lines(const std::string& data_name,
                                          const Decomposition& decomposition);

}  // namespace pelmo::factorview
