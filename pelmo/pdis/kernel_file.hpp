// The kernel file of pdis (default "kern.bin"), which lets a later run reuse a design matrix:
// three unformatted records (4-byte counts around each) holding the grid and the matrix, the
// kernel table, and for job types 5 and 6 the shape parameter RAD56. Also the form-factor file
// of job type 2, which gives the kernel table itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design_matrix.hpp"  // for RealSpaceGrid
#include "kernel_table.hpp"   // for KernelTable

namespace pelmo::pdis {

struct StoredKernel {
  int job_type = 0;
  RealSpaceGrid grid;
  std::vector<double> matrix;  // NU·N elements, column by column
  KernelTable table;
  double rad56 = 0;
};

inline constexpr std::string_view kernel_read_error_text = " Error reading the kernel file !";

// Writes the three records as a result file, which takes its name only when it is whole; a
// file that cannot be made or written stops the run with the name and the reason.
void write_kernel_file(const std::string& path, const StoredKernel& kernel);
// Reads a kernel file for a job with `rows` data points: the stored element count must equal
// NU·rows (NU from the stored grid) and NU at most 101 unknowns, the stored table length 2..2500.
// Nothing is returned for a file that cannot be opened or read, or breaks these limits.
std::optional<StoredKernel> read_kernel_file(const std::string& path, int rows);

// The lines that report a stored kernel (screen and result unit).
void report_stored_kernel(const StoredKernel& kernel, int result_unit);

// Reads a form-factor file into the table: NT, n and h in free format, then NT values eight to a
// line ("(8E10.3)"); false when it cannot be opened or read or NT lies outside 2..2500.
bool read_form_factor_file(const std::string& path, KernelTable& table);

}  // namespace pelmo::pdis

namespace pelmo::pdis {

// Reuses the kernel file named for a job of `rows` points whose first s is s_first: on success
// the kernel's report, the Dmax·Smin warning and the zero-condition lines follow; otherwise
// " Error reading the kernel file !" is written and nothing is returned (the caller asks LKERN
// again without default).
std::optional<StoredKernel> reuse_kernel_file(const std::string& path, int rows, double s_first,
                                              int result_unit);

}  // namespace pelmo::pdis
