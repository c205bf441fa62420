// The optimisation package's data-source reader of LOAD,FILE on arbitrary bytes: the first byte
// chooses how many values an item asks for (1..128), the rest is the file; the block readers
// find the item's token and read exactly that many values into the item, or fail with a status.
#include <array>

#include "fuzz_support.hpp"
#include "quarn/array_io.hpp"
#include "quarn/data_set.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using namespace pelmo::quarn;

constexpr int unit = 39;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const int rows = 1 + data[0] % max_variables;
  const std::string path = write_scratch("points.dat", as_text(data + 1, size - 1));
  OpenSpec existing;
  existing.status = FileStatus::existing;
  PELMO_FUZZ_CHECK(open_unit(unit, path, existing) == io_success);
  Vector reals{};
  IntVector integers{};
  int changed = 0, status = 0;
  i5lra1("argument values?", "xStart", "", "SEQUENTIAL", path, unit, reals, rows, rows, 1, changed,
         status);
  PELMO_FUZZ_CHECK(status >= -1);
  i5lia1("fixative vector?", "iFixer", "", "SEQUENTIAL", path, unit, integers, rows, rows, 1,
         changed, status);
  PELMO_FUZZ_CHECK(status >= -1);
  close_unit(unit);
  std::remove(path.c_str());
  return 0;
}
