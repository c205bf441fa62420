// fracfit's data reader on arbitrary bytes: the file type from the first four lines, then an
// ASCII curve through loadatf and through the intensity reader, a KALEP header's channel
// count. Counts stay inside the capacity, nothing is written past it, every value is finite.
#include <cmath>
#include <vector>

#include "fuzz_support.hpp"
#include "kalep_files.hpp"
#include "sasdata/curve_files.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using namespace pelmo::fracfit;

constexpr int unit = 34;
constexpr int capacity = 128;
constexpr double untouched = -12345.0;

struct Columns {
  std::vector<double> s = std::vector<double>(capacity + 1, untouched), i = s, sigma = s;
  void check_untouched_past(int count) const {
    PELMO_FUZZ_CHECK(s[capacity] == untouched && i[capacity] == untouched &&
                     sigma[capacity] == untouched);
    for (int k = 0; k < count; ++k) PELMO_FUZZ_CHECK(std::isfinite(s[k]) && std::isfinite(i[k]));
  }
};

void read_ascii(const std::string& path) {
  Columns c;
  std::string title(80, ' ');
  int n = 0, columns = 0, status = 0;
  loadatf("READ SAS", unit, path, title, std::span(c.s).first(capacity),
          std::span(c.i).first(capacity), std::span(c.sigma).first(capacity), capacity, n,
          columns, 1, status);
  if (status >= 0) {
    PELMO_FUZZ_CHECK(n >= 0 && n <= capacity);
    c.check_untouched_past(n);
  }
  Columns again;
  int frame = 0;
  n = 0;
  status = 0;
  kalascrd(unit, path, type_ascii, title, 1, capacity, n, std::span(again.s).first(capacity),
           std::span(again.i).first(capacity), std::span(again.sigma).first(capacity), frame,
           status);
  if (status >= 0) {
    PELMO_FUZZ_CHECK(n >= 0 && n <= capacity);
    again.check_untouched_past(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("data.dat", as_text(data, size));
  try {
    std::string type(5, ' ');
    int status = 0;
    kalaschk(path, unit, type, status);
    PELMO_FUZZ_CHECK(type == type_ascii || type == type_kalep || type == type_unknown ||
                     type == type_error);
    if (type == type_ascii) {
      read_ascii(path);
    } else if (type == type_kalep) {
      int nchan = capacity;
      kalnchan(unit, path, nchan, status);
    }
  } catch (const Failure&) {
    // A stop with its message is a fine answer to bad input.
  }
  discard_open_units();
  return 0;
}
