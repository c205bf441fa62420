// The questions of pdis that fix a new kernel: the job type, the zero conditions, the range in
// real space and the number of knots, with the job type's lines and the warnings they raise;
// and the kernel table of each run, built over the s range the run needs.
#pragma once

#include <span>
#include <string_view>

#include "design_matrix.hpp"    // for RealSpaceGrid
#include "kernel_table.hpp"     // for KernelTable
#include "parameter_table.hpp"  // for ParameterTable

namespace pelmo::pdis {

struct KernelSettings {
  int job_type = 0;
  double rad56 = 0;
  RealSpaceGrid grid;
  KernelTable table;  // read from the form-factor file for job type 2
};

inline constexpr std::string_view positive_size_text = " Maximum size must be a positive number!";
inline constexpr std::string_view rmax_too_large_text =
    " Maximum size too large: Rmax*Smax must not exceed ";

inline constexpr std::string_view negative_size_text = " Minimum size must not be negative!";
inline constexpr std::string_view shell_thickness_text =
    " Relative thickness of the shell must lie in 0 .. 1!";

// The largest Rmax·s_max the kernel table of a job type (with RAD56 for shells) resolves (see
// the .cpp for why); 0 for JOBTYP 2, whose table comes with its own range from the form-factor
// file.
double largest_kernel_argument(int job_type, double rad56);

// The default number of knots for n data points: 10·(trunc(8√n) div 10) + 1 within 41..101,
// and not more than n.
int default_nreal(int n);
// Asks JOBTYP, the zero conditions, the job type's sizes and NREAL for the data s(1..n) (all
// runs); the condition, range and NREAL lines go to the screen and to result_unit.
KernelSettings ask_new_kernel(ParameterTable& table, std::span<const double> s, int result_unit);
// Writes the Dmax·Smin warning (screen and result unit) when RMAX·s(1) exceeds 3.1416.
void warn_dmax_smin(double rmax, double s_first, int result_unit);
// Writes the line of a fixed end (1 start, 2 end) on the screen and the result unit.
void report_zero_condition(int end, int result_unit);
// Writes the lines of the grid's fixed ends.
void report_zero_conditions(const RealSpaceGrid& grid, int result_unit);

// The table argument range of a run: a·RMAX, or the larger range an earlier run of the job
// already gave (previous_xmax, 0 for the first run).
double kernel_range(double a, double rmax, double previous_xmax);

}  // namespace pelmo::pdis
