// loancur on arbitrary bytes, as fracfit reads a form-factor file and with a table narrower
// than the file's curves: the counts handed back stay inside the caller's table, nothing is
// written past it, the status says whether the file was read whole, and no value read is NaN
// or infinite.
#include <cmath>
#include <vector>

#include "fraction_fit.hpp"  // for max_points, max_components
#include "fuzz_support.hpp"
#include "sasdata/form_factor_file.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 33;
constexpr double untouched = -12345.0;

// Reads the file into a table of `rows` points by `columns` curves, `wanted` curves asked for.
void read_into_table(const std::string& path, int rows, int columns, int wanted) {
  std::vector<double> s(rows + 1, untouched);
  std::vector<double> table(static_cast<std::size_t>(rows) * columns + 1, untouched);
  int ncur = wanted, npts = rows, status = 0;
  loancur(unit, path, ncur, npts, std::span(s).first(rows),
          std::span(table).first(static_cast<std::size_t>(rows) * columns), status);
  PELMO_FUZZ_CHECK(s[rows] == untouched && table.back() == untouched);
  PELMO_FUZZ_CHECK(status >= loancur_not_finite && status <= loancur_counted);
  if (status < 0) {
    PELMO_FUZZ_CHECK(status == loancur_cannot_open || npts == 0);
    return;
  }
  for (int k = 0; k < npts; ++k) {
    PELMO_FUZZ_CHECK(std::isfinite(s[k]));
    for (int c = 0; c < ncur; ++c) {
      PELMO_FUZZ_CHECK(std::isfinite(table[k + static_cast<std::size_t>(c) * rows]));
    }
  }
  PELMO_FUZZ_CHECK(npts >= 1 && npts <= rows);
  PELMO_FUZZ_CHECK(ncur >= 0 && ncur <= columns);
  if (wanted > 0) PELMO_FUZZ_CHECK(ncur <= wanted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("ff.dat", as_text(data, size));
  // fracfit's own table and count.
  read_into_table(path, fracfit::max_points, fracfit::max_components, fracfit::max_components);
  read_into_table(path, 8, 3, 0);      // as many curves as line 2 holds, in a small table
  read_into_table(path, 8, 2, 5);      // more curves wanted than the table has room for
  return 0;
}
