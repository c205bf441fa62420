// The frame programs' KALEP readers on an arbitrary header and frame file: the input is the
// header text, a NUL byte, then the bytes of the frame file, which is also the calibration and
// the error file (the seeds name the files "F1", "F2" and "F3"). The first two bytes choose
// the channel range and the entries getrec reads. reakaln writes only the channels asked for,
// and nothing at all outside its spans; getrec's values stay untouched on a failure; the
// conversion scan keeps at most the points it was given.
#include <algorithm>
#include <vector>

#include "ascii_frames.hpp"
#include "fuzz_support.hpp"
#include "kalep_sets.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 36;
constexpr double untouched = -12345.0;
constexpr std::size_t room = 64;
constexpr std::size_t span_size = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int first = data[0] % 24 - 2, last = data[1] % 48 - 2;
  QuietConsole console;
  // The header names its files as they stand: they lie in the working directory.
  std::string header_name = write_kalep_set(as_text(data + 2, size - 2));
  std::vector<double> values(room, untouched), errors(room, untouched);
  std::string title, trailing;
  int frame = data[0] % 5, count = -1;
  double monitor = 0;
  int status = frames::reakaln_failed;
  try {
    status = frames::reakaln(unit, header_name, first, last, std::span(values).first(span_size),
                             std::span(errors).first(span_size), title, trailing, frame, count,
                             monitor);
  } catch (const Failure&) {
  }
  const std::size_t wanted =
      status == frames::reakaln_done ? static_cast<std::size_t>(last - first + 1) : 0;
  if (status == frames::reakaln_done) PELMO_FUZZ_CHECK(first >= 1 && wanted <= span_size);
  for (std::size_t k = span_size; k < room; ++k) {
    PELMO_FUZZ_CHECK(values[k] == untouched && errors[k] == untouched);
  }
  if (status == frames::reakaln_done) {
    const std::vector<double> k(wanted, 1.0);
    const frames::FrameScan scan =
        frames::scan_frame(k, std::span(values).first(wanted), std::span(errors).first(wanted),
                           first - 1, first, last);
    PELMO_FUZZ_CHECK(scan.points.size() <= wanted);
  }
  std::vector<float> record = {1.5f};
  int value_count = 0;
  if (frames::getrec(unit, header_name, data[1] % 4, data[0] % 6, value_count, record) != 0) {
    PELMO_FUZZ_CHECK(record.size() == 1 && record[0] == 1.5f);
  }
  return 0;
}
