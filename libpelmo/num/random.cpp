// RAN1 of Numerical Recipes in double precision: Park-Miller minimal standard steps computed
// with Schrage's factorisation in 32-bit integers, shuffled through a table of 32 states.
// The shuffle table and the last output are process-wide, as the suite's generator keeps them.
#include "num/random.hpp"

#include <algorithm>
#include <limits>

namespace pelmo {

namespace {

constexpr std::int32_t multiplier = 16807;                              // IA
constexpr std::int32_t modulus = 2147483647;                            // IM = 2^31 - 1
constexpr std::int32_t schrage_quotient = 127773;                       // IQ = IM / IA
constexpr std::int32_t schrage_remainder = 2836;                        // IR = IM mod IA
constexpr int table_size = 32;                                          // NTAB
constexpr std::int32_t table_divisor = 1 + (modulus - 1) / table_size;  // NDIV = 67108864
constexpr double inverse_modulus = 1.0 / modulus;                       // AM
constexpr double largest_result = 1.0 - 3e-16;  // RNMX, the double 0.9999999999999997

static_assert(multiplier * schrage_quotient + schrage_remainder == modulus);
static_assert(table_divisor == 67108864);

// The shuffle table and the last output; iy = 0 marks a generator not yet started.
struct ShuffleState {
  std::int32_t iv[table_size] = {};
  std::int32_t iy = 0;
};

ShuffleState& shuffle_state() {
  static ShuffleState state;
  return state;
}

// One congruential step z <- 16807 z mod (2^31 - 1) without overflow of 32-bit integers.
void congruential_step(std::int32_t& idum) {
  std::int32_t k = idum / schrage_quotient;
  idum = multiplier * (idum - k * schrage_quotient) - schrage_remainder * k;
  if (idum < 0) idum += modulus;
}

}  // namespace

double ran1(std::int32_t& idum) {
  ShuffleState& s = shuffle_state();
  if (idum <= 0 || s.iy == 0) {
    // A positive seed on the very first call and -2^31 (whose negation overflows) become 1.
    if (idum < 0 && idum != std::numeric_limits<std::int32_t>::min()) {
      idum = -idum;
    } else {
      idum = 1;
    }
    for (int j = table_size + 8; j >= 1; --j) {
      congruential_step(idum);
      if (j <= table_size) s.iv[j - 1] = idum;
    }
    s.iy = s.iv[0];
  }
  congruential_step(idum);
  int j = s.iy / table_divisor;  // 0..31
  s.iy = s.iv[j];
  s.iv[j] = idum;
  return std::min(inverse_modulus * s.iy, largest_result);
}

std::int32_t random_seed_from(std::int32_t answer, const LocalClock& clock) {
  if (answer != 0) return answer;
  return process_clock_seed(clock.hour * 10000 + clock.minute * 100 + clock.second, clock,
                            modulus);
}

void start_random_sequence(std::int32_t seed, std::int32_t& idum) {
  idum = -seed;
  ran1(idum);
}

}  // namespace pelmo
