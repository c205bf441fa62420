// The format layer on arbitrary formats and records: the input is a format text, a newline,
// then a record. A malformed format fails with its message (a Failure); output of any format
// stays within the layer's bound; formatted and list-directed input fill their targets or give
// a status; a double written with E25.17E3 reads back as the same double.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "fuzz_support.hpp"
#include "sys/failure.hpp"
#include "sys/format.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

// Formats longer than this hold more items than the bound makes worth fuzzing.
constexpr std::size_t longest_format = 48;

// A crude upper bound of the characters one pass of a format writes: the product of the
// numbers in it times its length.
double pass_bound(std::string_view format) {
  double bound = static_cast<double>(format.size());
  for (std::size_t i = 0; i < format.size();) {
    if (!std::isdigit(static_cast<unsigned char>(format[i]))) {
      ++i;
      continue;
    }
    double number = 0;
    for (; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i) {
      number = 10 * number + (format[i] - '0');
    }
    bound *= std::max(number, 1.0);
  }
  return bound;
}

void output(std::string_view format) {
  // Each value left at the end of the format starts one more pass (reversion): formats that
  // may write millions of characters a pass get one value, so that a run stays within the
  // fuzzer's time limit under the sanitizers.
  const bool large = pass_bound(format) > 1.0e6;
  try {
    const std::string text =
        large ? format_text(format, {7})
              : format_text(format, {7, -2.5, "text", true, 123456789012LL, 1.0e300, 0.1f});
    // Every item runs at most a million times in a pass, a format holds at most 48 items.
    PELMO_FUZZ_CHECK(text.size() <= (large ? 1u : 7u) * (48u * 1000000u + 1000u));
  } catch (const Failure&) {
  }
}

void input(std::string_view format, std::string_view record) {
  int i = 0;
  long long wide = 0;
  double d = 0;
  float f = 0;
  bool flag = false;
  std::string fixed(8, ' '), free_text;
  try {
    const int status =
        read_formatted(record, format, {&i, &d, &fixed, &flag, &wide, &f, &free_text});
    PELMO_FUZZ_CHECK(status == 0 || status == io_end_of_file || status == io_bad_record);
    PELMO_FUZZ_CHECK(fixed.size() == 8);
  } catch (const Failure&) {
  }
  const int status = read_list_directed(record, {&i, &d, &fixed, &flag, &wide, &f});
  PELMO_FUZZ_CHECK(status == 0 || status == io_end_of_file || status == io_bad_record);
}

void exact_round_trip(std::string_view record) {
  if (record.size() < sizeof(double)) return;
  double x = 0;
  std::memcpy(&x, record.data(), sizeof x);
  if (!std::isfinite(x)) return;
  const std::string text = format_text("(E25.17E3)", {x});
  double back = 0;
  PELMO_FUZZ_CHECK(read_formatted(text, "(E25.17E3)", {&back}) == 0);
  PELMO_FUZZ_CHECK(back == x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string_view text = as_text(data, size);
  const std::size_t cut = text.find('\n');
  const std::string_view format = text.substr(0, cut);
  const std::string_view record = cut == std::string_view::npos ? "" : text.substr(cut + 1);
  if (format.size() <= longest_format) {
    output(format);
    input(format, record);
  }
  exact_round_trip(record);
  return 0;
}
