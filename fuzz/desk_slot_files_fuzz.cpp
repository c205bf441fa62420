// The curve desk's readers of the files a user chooses on arbitrary bytes: a curve loaded into
// a slot row (load_row_curve, with a small or the row's own limit) and its concentration
// (readconc), and the frames of up to three KALEP sets summed by the detector tool (the input
// as "header, NUL, frame bytes", the frame files F1 to F3 of the seeds). The first byte
// chooses. A row holds at most its limit, in s order; a concentration lies in (0, 1000); the
// sums stay within the work's positions.
#include <algorithm>
#include <string>

#include "desk_state.hpp"
#include "detector_response.hpp"
#include "fuzz_support.hpp"
#include "slot_files.hpp"
#include "sys/failure.hpp"  // for InputEnded

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
namespace cd = pelmo::curvedesk;

void load_row(std::string_view text, int limit) {
  const std::string path = write_scratch("row.dat", text);
  const cd::RowCurve row = cd::load_row_curve(path, limit);
  PELMO_FUZZ_CHECK(row.count >= 0 && row.count <= limit);
  PELMO_FUZZ_CHECK(row.s.size() >= static_cast<std::size_t>(row.count));
  PELMO_FUZZ_CHECK(row.intensity.size() >= static_cast<std::size_t>(row.count));
  PELMO_FUZZ_CHECK(row.sigma.size() >= static_cast<std::size_t>(row.count));
  for (int k = 1; k < row.count; ++k) {
    const auto at = static_cast<std::size_t>(k);
    PELMO_FUZZ_CHECK(!(row.s[at] < row.s[at - 1]));
  }
  const double c = cd::readconc(path);
  PELMO_FUZZ_CHECK(c == 1.0 || (c > 0.0 && c < 1000.0));
  std::remove(path.c_str());
}

void sum_frames(std::string_view input, unsigned choice) {
  const std::string header = write_kalep_set(input);
  cd::DetectorSettings settings;
  settings.input_files = {header, (choice & 1) ? header : "", (choice & 2) ? header : ""};
  settings.nstart = {1 + static_cast<int>(choice % 3), 1, 2};
  settings.nend = {static_cast<int>(choice % 17), 3, 40};
  settings.nfirst = 1 + static_cast<int>(choice % 7);
  settings.nlast = static_cast<int>(choice % 64) * 50;
  cd::DetectorWork work;
  // A frame file that cannot be read makes the reader ask for another name on standard input,
  // where the fuzzer has none: the end of the input ends the run, as it ends the desk's.
  try {
    cd::sum_detector_frames(settings, work);
  } catch (const pelmo::InputEnded&) {
    work = cd::DetectorWork{};
  }
  PELMO_FUZZ_CHECK(work.x.size() <= static_cast<std::size_t>(cd::detector_positions) + 1);
  PELMO_FUZZ_CHECK(work.y.size() == work.x.size() && work.e.size() == work.x.size());
  for (const char* name : {"F1", "F2", "F3"}) std::remove(name);
  std::remove(header.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view text = as_text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: load_row(text, 1 + data[0] % 16); break;
    case 1: load_row(text, cd::row_point_limit); break;
    default: sum_frames(text, data[0]); break;
  }
  return 0;
}
