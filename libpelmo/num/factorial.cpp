// The factorial table and its reader.
#include "num/factorial.hpp"

#include <array>
#include <cstdlib>
#include <limits>
#include <string>

#include "sys/messages.hpp"  // for i05mes

namespace pelmo {

namespace {

constexpr std::string_view negative_factorial_warning =
    "S03FACT --W- Factorial of negative integer: [ ";

const std::array<double, largest_finite_factorial + 1>& factorial_table() {
  static const auto table = [] {
    std::array<double, largest_finite_factorial + 1> values{};
    values[0] = 1.0;
    for (int k = 1; k <= largest_finite_factorial; ++k) values[k] = values[k - 1] * k;
    return values;
  }();
  return table;
}

}  // namespace

double s03fact(int n, int& status) {
  status = 0;
  if (n < 0) {
    i05mes(std::string(negative_factorial_warning) + std::to_string(n) + " ]");
    status = 1;
    n = n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -n;
  }
  if (n > largest_finite_factorial) return std::numeric_limits<double>::infinity();
  return factorial_table()[n];
}

}  // namespace pelmo
