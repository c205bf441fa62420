// The result file of pdis (the .out file): its header, the final results with the criteria
// table, the data table with the regularised curves, and the distribution with Rg and I(0) in
// both spaces. The modelling programs and guinfit's reader find its parts by marker lines, so
// every text and column width here is part of the file format.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "criteria.hpp"       // for Criteria
#include "design_matrix.hpp"  // for RealSpaceGrid
#include "sys/clock.hpp"      // for LocalClock

namespace pelmo::pdis {

inline constexpr std::string_view version_text = " Version 4.6";

// H1-H4: empty line, the program line, empty line, the date stamp.
void write_result_header(int unit, const LocalClock& clock);

// The criteria table (names, weights, sigmas, ideals, current values, separator, estimates)
// as the result file and the dialogue show it.
void write_criteria_table(int unit, const Criteria& criteria);

struct FinalResults {
  Criteria criteria;
  double s_first = 0, s_last = 0;
  double rmin = 0, rmax = 0;
  double highest_alpha = 0;  // 1000·AMAX when the grid ran, AMAX otherwise
  int job_type = 0;
  double alpha = 0;
  double rg_reciprocal = 0, i0_reciprocal = 0;
  // The data table: extrapolated rows below the first point, then every point.
  std::vector<double> small_s, small_intensity;  // F18 (empty when s(1) ≤ 1e-4)
  std::vector<double> s, j_exp, error, j_reg, i_reg;
};
// F1-F19.
void write_final_results(int unit, const FinalResults& results);

struct DistributionResults {
  int job_type = 0;
  int power = 0;     // the power code of job type 2
  double rad56 = 0;
  std::vector<double> r, p, p_error;
  double rg_reciprocal = 0, i0_reciprocal = 0;
  double rg_real = 0, rg_error = 0, i0_real = 0, i0_error = 0;
};
// G1-G5.
void write_distribution(int unit, const DistributionResults& results);

}  // namespace pelmo::pdis
