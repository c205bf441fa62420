// load_sld on arbitrary bytes (the first byte chooses a small or the full point capacity): the
// file it was given opens, the points stay within the capacity, and a body read whole, written
// and read back gives the same name text, carried bytes and points.
#include <cmath>

#include "fuzz_support.hpp"
#include "sasdata/body_files.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void round_trip(const BodyFile& body) {
  const std::string written = scratch_path("written.sld");
  PELMO_FUZZ_CHECK(write_sld(written, body.name_text, body.carried, body.points));
  BodyFile back;
  PELMO_FUZZ_CHECK(load_sld(written, back) == body_read);
  PELMO_FUZZ_CHECK(back.name_text == body.name_text && back.carried == body.carried);
  PELMO_FUZZ_CHECK(back.points.size() == body.points.size());
  for (std::size_t i = 0; i < body.points.size(); ++i) {
    for (int k = 0; k < 3; ++k) PELMO_FUZZ_CHECK(same_value(back.points[i][k], body.points[i][k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const int capacity = data[0] % 2 == 0 ? 8 : body_point_capacity;
  const std::string path = write_scratch("body.sld", as_text(data + 1, size - 1));
  BodyFile body;
  const int status = load_sld(path, body, capacity);
  PELMO_FUZZ_CHECK(status != body_cannot_open);
  PELMO_FUZZ_CHECK(body.points.size() <= static_cast<std::size_t>(capacity));
  if (status != body_read) return 0;
  PELMO_FUZZ_CHECK(!body.points.empty());
  round_trip(body);
  return 0;
}
