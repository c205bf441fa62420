// The run's random generator: the 32-bit Mersenne twister (std::mt19937, fixed by the C++
// standard, so one seed gives one sequence in every build), seeded through std::seed_seq with
// the eight words 37·(i − 1) + seed, i = 1..8.
#pragma once

namespace pelmo::fastshape {

// The number of seed words the generator takes.
inline constexpr int random_seed_size = 8;

// Seeds the generator with the words 37·(i − 1) + seed, i = 1..8 (modulo 2^32).
void init_random_seed(int seed);
// A uniform real in [0, 1) with 53 random bits; never 1.
double random_real();
// A uniform single-precision real in [0, 1) with 24 random bits; never 1.
float random_real4();

}  // namespace pelmo::fastshape
