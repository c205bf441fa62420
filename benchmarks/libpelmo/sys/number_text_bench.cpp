// Reading one million data-file fields ("0.1234567E-01" and its kin, as the curve files hold
// them) with the suite's real converter and with std::from_chars on the same strings.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sys/number_text.hpp"

namespace {

constexpr std::size_t field_count = 1000000;

// Fields in the forms the suite's files carry: E15.7-style mantissas 0.ddddddd with a signed
// two-digit exponent, fixed decimals and plain integers, with varied signs and exponents.
const std::vector<std::string>& data_fields() {
  static const std::vector<std::string> fields = [] {
    std::vector<std::string> result;
    result.reserve(field_count);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> mantissa(1000000, 9999999);
    std::uniform_int_distribution<int> exponent(-12, 6);
    std::uniform_int_distribution<int> form(0, 9);
    char buffer[64];
    for (std::size_t k = 0; k < field_count; ++k) {
      const int m = mantissa(random);
      const int e = exponent(random);
      const char* sign = (m % 3 == 0) ? "-" : "";
      const int f = form(random);
      if (f < 7) {
        std::snprintf(buffer, sizeof buffer, "%s0.%07dE%c%02d", sign, m, e < 0 ? '-' : '+',
                      e < 0 ? -e : e);
      } else if (f < 9) {
        std::snprintf(buffer, sizeof buffer, "%s%d.%04d", sign, m / 10000, m % 10000);
      } else {
        std::snprintf(buffer, sizeof buffer, "%d", m / 100);
      }
      result.emplace_back(buffer);
    }
    return result;
  }();
  return fields;
}

void BM_SuiteConverter(benchmark::State& state) {
  const std::vector<std::string>& fields = data_fields();
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& field : fields) {
      int status = 0;
      sum += pelmo::r02c2r1(field, status);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_SuiteConverter)->Unit(benchmark::kMillisecond);

void BM_StandardFromChars(benchmark::State& state) {
  const std::vector<std::string>& fields = data_fields();
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& field : fields) {
      double value = 0;
      std::from_chars(field.data(), field.data() + field.size(), value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_StandardFromChars)->Unit(benchmark::kMillisecond);

}  // namespace
