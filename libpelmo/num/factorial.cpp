// The factorial table and its reader.
#include "num/factorial.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "num/gamma.hpp"              // for s14lgcf
#include "num/machine_constants.hpp"  // for x02imdc, x02rmdc, safe_large_code
#include "sys/messages.hpp"           // for i05mes

namespace pelmo {

namespace {

constexpr std::string_view negative_factorial_warning =
    "S03FACT --W- Factorial of negative integer: [ ";
constexpr std::string_view overflow_error = "S03FACT --E- Factorial overflows for [ ";
constexpr std::string_view message_end = "! ]";
// The machine-constant code of the largest argument whose factorial is formed.
constexpr int largest_factorial_code = 16;
constexpr double log_root_two_pi = 0.9189385332046728;

// The table of 0! .. T! and its limits, made on the first call.
struct FactorialTable {
  int largest = 0;  // L: the largest argument whose factorial is formed
  int tabulated = 0;  // T = min(L, factorial_table_limit)
  double overflow = 0;  // the value beyond L
  std::array<double, factorial_table_limit + 1> values{};
};

const FactorialTable& factorial_table() {
  static const FactorialTable table = [] {
    FactorialTable t;
    t.largest = x02imdc(largest_factorial_code);
    t.tabulated = std::clamp(t.largest, 0, factorial_table_limit);
    t.overflow = x02rmdc(safe_large_code);
    t.values[0] = 1.0;
    for (int k = 1; k <= t.tabulated; ++k) t.values[k] = t.values[k - 1] * k;
    return t;
  }();
  return table;
}

std::string with_argument(std::string_view text, int n) {
  return std::string(text) + std::to_string(n) + std::string(message_end);
}

}  // namespace

double s03fact(int n, int& status) {
  status = 0;
  if (n < 0) {
    i05mes(with_argument(negative_factorial_warning, n));
    status = 1;
    n = n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -n;
  }
  const FactorialTable& table = factorial_table();
  if (n <= table.tabulated) return table.values[n];
  if (n > table.largest) {
    i05mes(with_argument(overflow_error, n));
    status = -1;
    return table.overflow;
  }
  // Between the table and the limit: exp of the Stirling series of ln Γ(n + 1).
  const double x = n + 1.0;
  return std::exp(s14lgcf(x, status) + log_root_two_pi + (x - 0.5) * std::log(x) - x);
}

}  // namespace pelmo
