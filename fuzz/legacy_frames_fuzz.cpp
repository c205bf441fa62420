// kalread on an arbitrary header and frame file: the input is the header text, a NUL byte,
// then the bytes of the frame file, which is also the normalisation and the error file (the
// seeds name the files "F1", "F2" and "F3"). The first two bytes choose the channel range.
// Only the channels asked for are written, nothing on a refusal; a missing file asks on the
// console, whose input has ended.
#include <algorithm>
#include <vector>

#include "fuzz_support.hpp"
#include "sasdata/legacy_frames.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 35;
constexpr double untouched = -12345.0;
constexpr std::size_t room = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int n1 = data[0] % 24 - 2, n2 = data[1] % 40 - 2;
  QuietConsole console;
  // The header names its files as they stand: they lie in the working directory.
  std::string header_name = write_kalep_set(as_text(data + 2, size - 2));
  std::vector<double> intensity(room, untouched), sigma(room, untouched);
  const std::size_t span_size = 32;
  std::string title(12, ' ');
  int frame = data[0] % 4, count = data[1] % 2 == 0 ? -1 : 0;
  double normalisation = 0;
  int status = kalread_bad_channels;
  try {
    status = kalread(unit, header_name, n1, n2, std::span(intensity).first(span_size),
                     std::span(sigma).first(span_size), title, frame, count, normalisation);
  } catch (const InputEnded&) {
  } catch (const Failure&) {
  }
  const std::size_t wanted = status >= 0 ? static_cast<std::size_t>(n2 - n1 + 1) : 0;
  if (status >= 0) PELMO_FUZZ_CHECK(n1 >= 1 && n2 >= n1 && wanted <= span_size);
  for (std::size_t k = wanted; k < room; ++k) {
    PELMO_FUZZ_CHECK(intensity[k] == untouched && sigma[k] == untouched);
  }
  return 0;
}
