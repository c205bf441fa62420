// curvejoin's reader of a numbered intensity file on arbitrary bytes: the count of data lines
// stays within the pool's points, the columns read hold that many finite values, and a file
// the run cannot use ends in a stop with its message, never in a crash.
#include <cmath>

#include "curvejoin.hpp"
#include "fuzz_support.hpp"
#include "pool_file.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 35;

bool open_for_reading(const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(unit, path, spec) == io_success;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("1.int", as_text(data, size));
  try {
    PELMO_FUZZ_CHECK(open_for_reading(path));
    const int count = curvejoin::count_data_lines(unit);
    close_unit(unit);
    PELMO_FUZZ_CHECK(count >= 0 && count <= pool::max_pool_points);
    PELMO_FUZZ_CHECK(open_for_reading(path));
    const curvejoin::CurveColumns columns = curvejoin::read_curve_columns(unit, count);
    PELMO_FUZZ_CHECK(static_cast<int>(columns.s.size()) == count &&
                     columns.intensity.size() == columns.s.size());
    for (int k = 0; k < count; ++k)
      PELMO_FUZZ_CHECK(std::isfinite(columns.s[k]) && std::isfinite(columns.intensity[k]));
  } catch (const Failure&) {
    // A stop with its message is curvejoin's answer to a file it cannot use.
  }
  discard_open_units();
  return 0;
}
