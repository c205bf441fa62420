// The amplitude (.alm) and shape-coefficient (.flm) readers on arbitrary bytes (the first byte
// chooses): the order and point count stay inside the tables, whatever is read writes without
// refusal, and the file written reads back to what was read (.alm) or writes the same bytes
// again (.flm, whose F15.6 fields round).
#include <vector>

#include "fuzz_support.hpp"
#include "sasdata/amplitude_files.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 34;

void amplitudes(std::string_view bytes) {
  const std::string path = write_scratch("model.alm", bytes);
  std::string title(80, ' ');
  int order = 0, n = 0, status = 0;
  std::vector<double> s(max_amplitude_points, 0.0);
  AmplitudeSet a(max_order(), max_amplitude_points);
  loalms("READ", unit, path, title, order, n, s, a, status);
  if (status != alm_ok) {
    PELMO_FUZZ_CHECK(status == alm_bad_record);
    return;
  }
  PELMO_FUZZ_CHECK(order >= 0 && order <= max_order());
  PELMO_FUZZ_CHECK(n >= 0 && n <= max_amplitude_points);
  const std::string written = scratch_path("written.alm");
  loalms("WRITE", unit, written, title, order, n, s, a, status);
  PELMO_FUZZ_CHECK(status == alm_ok);
  std::string title2(80, ' ');
  int order2 = 0, n2 = 0;
  std::vector<double> s2(max_amplitude_points, 0.0);
  AmplitudeSet b(max_order(), max_amplitude_points);
  loalms("READ", unit, written, title2, order2, n2, s2, b, status);
  PELMO_FUZZ_CHECK(status == alm_ok && order2 == order && n2 == n);
  for (int k = 1; k <= n; ++k) {
    // Values came from single precision, so they go back unchanged (NaN aside).
    PELMO_FUZZ_CHECK(s2[k - 1] == s[k - 1] || s[k - 1] != s[k - 1]);
    for (int j = 1; j <= packed_count(order); ++j) {
      PELMO_FUZZ_CHECK(b(j, k) == a(j, k) || a(j, k) != a(j, k));
    }
  }
}

void shape_coefficients(std::string_view bytes) {
  std::string path = write_scratch("body.flm", bytes);
  ShapeCoefficients c;
  const FileNameQuestion no_other_name = [](const std::string&) -> std::string {
    throw Failure("no other name");
  };
  try {
    loflms("READ", unit, path, c, no_other_name);
  } catch (const Failure&) {
    return;
  }
  PELMO_FUZZ_CHECK(c.order >= 0 && c.order <= max_order());
  PELMO_FUZZ_CHECK(c.count >= 0 && c.count <= packed_count(c.order));
  // What the reader takes, the writer must put back: no refusal here.
  std::string written = scratch_path("written.flm");
  loflms("WRITE", unit, written, c);
  const std::string first = file_bytes(written);
  ShapeCoefficients back;
  loflms("READ", unit, written, back, no_other_name);
  PELMO_FUZZ_CHECK(back.order == c.order && back.count == c.count &&
                   back.series_count == c.series_count && back.active == c.active &&
                   back.switches == c.switches);
  std::string again = scratch_path("again.flm");
  loflms("WRITE", unit, again, back);
  PELMO_FUZZ_CHECK(file_bytes(again) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view bytes = as_text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    amplitudes(bytes);
  } else {
    shape_coefficients(bytes);
  }
  return 0;
}
