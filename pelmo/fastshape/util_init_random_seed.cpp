// The run's one random generator, a function-local static seeded by init_random_seed; until
// then it runs from the seed words of seed 0. Reals are built from whole output words
// (genrand_res53 for doubles, the top 24 bits for floats), so they lie in [0, 1) exactly.
#include "util_init_random_seed.hpp"

#include <array>
#include <cstdint>
#include <random>

namespace pelmo::fastshape {
namespace {

std::seed_seq::result_type seed_word(int seed, int i) {
  const std::int64_t word = 37LL * (i - 1) + seed;
  return static_cast<std::seed_seq::result_type>(static_cast<std::uint32_t>(word));
}

std::mt19937 seeded_generator(int seed) {
  std::array<std::seed_seq::result_type, random_seed_size> words{};
  for (int i = 1; i <= random_seed_size; ++i) words[i - 1] = seed_word(seed, i);
  std::seed_seq sequence(words.begin(), words.end());
  return std::mt19937(sequence);
}

std::mt19937& generator() {
  static std::mt19937 engine = seeded_generator(0);
  return engine;
}

}  // namespace

void init_random_seed(int seed) { generator() = seeded_generator(seed); }

double random_real() {
  const std::uint32_t a = generator()() >> 5;
  const std::uint32_t b = generator()() >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

float random_real4() {
  const std::uint32_t a = generator()() >> 8;
  return static_cast<float>(a) * (1.0f / 16777216.0f);
}

}  // namespace pelmo::fastshape
