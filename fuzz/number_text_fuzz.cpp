// The text-to-number routines on arbitrary texts: r02c2r1 agrees with strtod on every text in
// C's decimal syntax (the same double when it converts, a conversion whenever strtod gives a
// normal double), fails with 0 beyond the doubles, and r02c2i1 agrees with strtol on plain
// integers.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "sys/number_text.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?, nothing else.
bool is_c_decimal(std::string_view t) {
  std::size_t k = 0, digits = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  while (k < t.size() && is_digit(t[k])) ++k, ++digits;
  if (k < t.size() && t[k] == '.') {
    ++k;
    while (k < t.size() && is_digit(t[k])) ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t exponent_digits = 0;
    while (k < t.size() && is_digit(t[k])) ++k, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return k == t.size();
}

void compare_with_strtod(const std::string& text) {
  int status = 0;
  const double ours = r02c2r1(text, status);
  if (status != c2r_converted && status != c2r_empty) {
    PELMO_FUZZ_CHECK(status == c2r_not_a_number || status == c2r_lone_sign);
  }
  if (text.size() > 256 || !is_c_decimal(text)) return;
  errno = 0;
  const double c = std::strtod(text.c_str(), nullptr);
  const bool c_normal = errno == 0 && std::isfinite(c) && (c == 0 || std::fabs(c) >= DBL_MIN);
  if (status == c2r_converted) PELMO_FUZZ_CHECK(ours == c);
  if (c_normal) PELMO_FUZZ_CHECK(status == c2r_converted);
  if (std::isinf(c)) PELMO_FUZZ_CHECK(status == c2r_not_a_number && ours == 0);
}

void compare_with_strtol(const std::string& text) {
  int status = 0;
  const int ours = r02c2i1(text, status);
  std::size_t k = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (k == text.size() || text.size() > 10) return;
  for (std::size_t i = k; i < text.size(); ++i) {
    if (!is_digit(text[i])) return;
  }
  const long long c = std::strtoll(text.c_str(), nullptr, 10);
  if (c >= -2147483647LL && c <= 2147483647LL) {
    PELMO_FUZZ_CHECK(status == 0 && ours == c);
  } else {
    PELMO_FUZZ_CHECK(status < 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string text(as_text(data, size));
  compare_with_strtod(text);
  compare_with_strtol(text);
  // The list reader: the count never passes what was asked for.
  std::vector<double> values(8, 0.0);
  int count = -1, status = 0;
  r02c2ra1(text, values, 8, count, status);
  PELMO_FUZZ_CHECK(count >= 0 && count <= 8);
  // With the message request the reasons are printed; they must not fail either.
  int verbose = c2x_message_request - 1;
  r02c2r1(text, verbose);
  verbose = c2x_message_request - 1;
  r02c2i1(text, verbose);
  return 0;
}
