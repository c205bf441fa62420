// The curve loaders and the intensity reader on arbitrary bytes: counts stay inside the
// capacity, nothing is written past it, every stored value is finite (and, unless a point is
// refused with its line, one to compute with), and a curve written in the e15.7 layout and
// read back writes the same bytes again.
#include <cmath>
#include <span>
#include <vector>

#include "fuzz_support.hpp"
#include "sasdata/curve_files.hpp"
#include "sasdata/intensity_files.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 31;
constexpr int capacity = 64;
constexpr double untouched = -12345.0;

struct Curve {
  std::string title = std::string(80, ' ');
  std::vector<double> s = std::vector<double>(capacity + 1, untouched), i = s, sigma = s;
  int count = 0, columns = 0, status = 0;
};

Curve read_curve(const std::string& path, bool line_by_line, const char* action, int sort_mode) {
  Curve c;
  const auto s = std::span(c.s).first(capacity), i = std::span(c.i).first(capacity),
             sigma = std::span(c.sigma).first(capacity);
  if (line_by_line) {
    loadats(action, unit, path, c.title, s, i, sigma, capacity, c.count, c.columns, sort_mode,
            c.status);
  } else {
    loadatf(action, unit, path, c.title, s, i, sigma, capacity, c.count, c.columns, sort_mode,
            c.status);
  }
  PELMO_FUZZ_CHECK(c.s[capacity] == untouched && c.i[capacity] == untouched &&
                   c.sigma[capacity] == untouched);
  if (c.status == curve_loaded || c.status == curve_capacity_reached) {
    PELMO_FUZZ_CHECK(c.count >= 0 && c.count <= capacity);
    for (int k = 0; k < c.count; ++k) {
      PELMO_FUZZ_CHECK(std::isfinite(c.s[k]) && std::isfinite(c.i[k]));
      if (c.columns > 2) PELMO_FUZZ_CHECK(std::isfinite(c.sigma[k]));
    }
  }
  if (sort_mode >= 1 && c.status == curve_loaded) {
    for (int k = 1; k < c.count; ++k) PELMO_FUZZ_CHECK(c.s[k - 1] <= c.s[k]);
  }
  return c;
}

std::string write_curve(Curve& c, const std::string& name) {
  const std::string path = scratch_path(name);
  std::string title = "fuzz";
  int status = 0;
  loadatf("WRITE", unit, path, title, c.s, c.i, c.sigma, capacity, c.count, c.columns, 0, status);
  PELMO_FUZZ_CHECK(status == curve_loaded);
  return path;
}

void round_trip(Curve& first) {
  if (first.status != curve_loaded || first.count < 3) return;
  const std::string written = file_bytes(write_curve(first, "written.dat"));
  Curve again = read_curve(scratch_path("written.dat"), false, "READ", 0);
  PELMO_FUZZ_CHECK(again.status == curve_loaded);
  PELMO_FUZZ_CHECK(again.count == first.count);
  PELMO_FUZZ_CHECK(file_bytes(write_curve(again, "again.dat")) == written);
}

void read_intensities(const std::string& path) {
  std::string title(80, ' ');
  std::vector<double> s(capacity + 1, untouched), i = s, sigma = s;
  int count = -1, status = 0;
  double relative_error = 0;
  loaint("READ", unit, path, title, std::span(s).first(capacity), std::span(i).first(capacity),
         std::span(sigma).first(capacity), capacity, count, relative_error, status);
  PELMO_FUZZ_CHECK(s[capacity] == untouched && i[capacity] == untouched &&
                   sigma[capacity] == untouched);
  if (status == intensity_file_done) {
    PELMO_FUZZ_CHECK(count >= 1 && count <= capacity);
    for (int k = 0; k < count; ++k) PELMO_FUZZ_CHECK(std::isfinite(s[k]) && std::isfinite(i[k]));
  }
}

// The refusal of a point that is not finite or too large: it names the file, and without one
// every point loadatf stored is one to compute with.
void check_points(const std::string& path, const Curve& plain) {
  const std::string refusal = unusable_curve_point(unit, path);
  PELMO_FUZZ_CHECK(!unit_is_open(unit));
  if (!refusal.empty()) {
    PELMO_FUZZ_CHECK(refusal.rfind(" Error: " + path + ": line ", 0) == 0);
    return;
  }
  if (plain.status != curve_loaded && plain.status != curve_capacity_reached) return;
  for (int k = 0; k < plain.count; ++k) {
    PELMO_FUZZ_CHECK(std::fabs(plain.s[k]) <= 1e150 && std::fabs(plain.i[k]) <= 1e150);
    if (plain.columns > 2) PELMO_FUZZ_CHECK(std::fabs(plain.sigma[k]) <= 1e150);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("curve.dat", as_text(data, size));
  Curve plain = read_curve(path, false, "READ", 0);
  check_points(path, plain);
  round_trip(plain);
  read_curve(path, false, "READ SAS", 2);
  Curve lines = read_curve(path, true, "READ", 1);
  round_trip(lines);
  read_intensities(path);
  return 0;
}
