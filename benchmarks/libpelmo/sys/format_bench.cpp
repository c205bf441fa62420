// Speed of the format layer on the suite's commonest data-file field: one million reals written
// with E15.7 (and read back from such fields), beside std::to_chars / std::from_chars on the same
// values, the floor any formatter or reader can reach.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/format.hpp"

namespace {

constexpr std::size_t value_count = 1000000;

// Reals spread over twelve decades with both signs, from a fixed linear congruential sequence so
// that every run sees the same values.
const std::vector<double>& sample_values() {
  static const std::vector<double> values = [] {
    std::vector<double> v(value_count);
    std::uint64_t state = 12345;
    for (double& x : v) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
      x = (unit - 0.5) * std::pow(10.0, static_cast<int>(state % 12) - 6);
    }
    return v;
  }();
  return values;
}

// The same values as E15.7 fields.
const std::vector<std::string>& sample_fields() {
  static const std::vector<std::string> fields = [] {
    std::vector<std::string> f;
    f.reserve(value_count);
    for (double x : sample_values()) f.push_back(pelmo::format_text("(E15.7)", {x}));
    return f;
  }();
  return fields;
}

void BM_WriteE15_7_FormatLayer(benchmark::State& state) {
  const auto& values = sample_values();
  std::string out;
  out.reserve(32);
  for (auto _ : state) {
    for (double x : values) {
      out.clear();
      const pelmo::FormatValue item(x);
      pelmo::append_format_text(out, "(E15.7)", std::span(&item, 1));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_WriteE15_7_FormatLayer)->Unit(benchmark::kMillisecond);

void BM_WriteE15_7_FormatText(benchmark::State& state) {
  const auto& values = sample_values();
  for (auto _ : state) {
    for (double x : values) {
      std::string text = pelmo::format_text("(E15.7)", {x});
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_WriteE15_7_FormatText)->Unit(benchmark::kMillisecond);

// Seven significant digits in scientific form: the same digits E15.7 needs.
void BM_WriteSevenDigits_ToChars(benchmark::State& state) {
  const auto& values = sample_values();
  char buffer[32];
  for (auto _ : state) {
    for (double x : values) {
      auto result = std::to_chars(buffer, buffer + sizeof buffer, x,
                                  std::chars_format::scientific, 6);
      benchmark::DoNotOptimize(result.ptr);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_WriteSevenDigits_ToChars)->Unit(benchmark::kMillisecond);

void BM_ReadE15_7_FormatLayer(benchmark::State& state) {
  const auto& fields = sample_fields();
  for (auto _ : state) {
    for (const std::string& field : fields) {
      double x = 0;
      pelmo::read_formatted(field, "(E15.7)", {&x});
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_ReadE15_7_FormatLayer)->Unit(benchmark::kMillisecond);

void BM_ReadE15_7_FromChars(benchmark::State& state) {
  const auto& fields = sample_fields();
  for (auto _ : state) {
    for (const std::string& field : fields) {
      double x = 0;
      const char* first = field.data();
      while (*first == ' ') ++first;
      std::from_chars(first, field.data() + field.size(), x);
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_ReadE15_7_FromChars)->Unit(benchmark::kMillisecond);

}  // namespace
