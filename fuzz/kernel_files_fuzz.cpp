// pdis's kernel file (three unformatted records) and form-factor file (a text table) on
// arbitrary bytes; the first byte chooses the file, the second the job's number of data points.
// A kernel read holds exactly NU·rows matrix elements and a table of 2..2500 values that the
// interpolation can use at any argument, and writes and reads back to the same kernel; a form
// factor read likewise gives a usable table.
#include <cmath>
#include <cstring>

#include "fuzz_support.hpp"
#include "kernel_file.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using pelmo::pdis::KernelTable;
using pelmo::pdis::StoredKernel;

bool same_bytes(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The table serves the design matrix and the regularised curve at arguments from 0 upwards.
void interpolate_everywhere(const KernelTable& table) {
  PELMO_FUZZ_CHECK(table.length >= 2 && table.length <= pdis::kernel_table_capacity);
  PELMO_FUZZ_CHECK(table.values.size() >= static_cast<std::size_t>(table.length));
  for (double x : {0.0, 0.5, 1.0, 7.25, 100.0, 1e6, -3.0, table.step * table.length}) {
    (void)pdis::fp(table, x);
  }
}

void kernel_file(std::string_view bytes, int rows) {
  const std::string path = write_scratch("kern.bin", bytes);
  const std::optional<StoredKernel> kernel = pdis::read_kernel_file(path, rows);
  if (!kernel) return;
  const int unknowns = kernel->grid.unknowns();
  PELMO_FUZZ_CHECK(kernel->grid.nreal >= 4 && kernel->grid.nreal <= pdis::max_real_points);
  PELMO_FUZZ_CHECK(unknowns >= 1 && kernel->matrix.size() ==
                                        static_cast<std::size_t>(unknowns) * rows);
  interpolate_everywhere(kernel->table);
  pdis::report_stored_kernel(*kernel, console_output_unit);
  const std::string written = scratch_path("written.bin");
  pdis::write_kernel_file(written, *kernel);  // a file that cannot be written stops the run
  const std::optional<StoredKernel> back = pdis::read_kernel_file(written, rows);
  PELMO_FUZZ_CHECK(back && back->job_type == kernel->job_type &&
                   back->table.length == kernel->table.length);
  for (std::size_t k = 0; k < kernel->matrix.size(); ++k) {
    PELMO_FUZZ_CHECK(same_bytes(back->matrix[k], kernel->matrix[k]));
  }
  for (int k = 0; k < kernel->table.length; ++k) {
    PELMO_FUZZ_CHECK(same_bytes(back->table.values[k], kernel->table.values[k]));
  }
}

void form_factor_file(std::string_view bytes) {
  const std::string path = write_scratch("formfactor.dat", bytes);
  KernelTable table;
  if (!pdis::read_form_factor_file(path, table)) return;
  interpolate_everywhere(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  QuietConsole console;
  const std::string_view bytes = as_text(data + 2, size - 2);
  if (data[0] % 2 == 0) {
    kernel_file(bytes, 1 + data[1] % 64);
  } else {
    form_factor_file(bytes);
  }
  return 0;
}
