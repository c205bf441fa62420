// The suite's one uniform random generator: the minimal-standard congruential generator of Park
// and Miller (multiplier 16807 modulo 2^31 - 1, Schrage's factorisation) behind a 32-entry
// Bays-Durham shuffle table, as RAN1 of Numerical Recipes, in double precision.
#pragma once

#include <cstdint>

#include "sys/clock.hpp"  // for LocalClock

namespace pelmo {

// Uniform deviate in the open interval (0, 1); the caller owns the state idum and passes it on
// every call; a value <= 0 (re)starts the generator from -idum (or from 1).
double ran1(std::int32_t& idum);

// The label modelling programs print with the seed they start the generator from.
inline constexpr const char* random_seed_label = "Random sequence initialized from";

// The seed a program uses: the user's answer, or for 0 the clock time hh:mm:ss read as the
// integer hhmmss (13:45:07 gives 134507) mixed with the clock's finer part and process id
// (process_clock_seed, below 2^31 − 1), so that runs started in one second differ; a clock made
// by hand gives hhmmss itself.
std::int32_t random_seed_from(std::int32_t answer, const LocalClock& clock);

// Starts the generator as the modelling programs do: stores -seed in idum and calls ran1 once.
void start_random_sequence(std::int32_t seed, std::int32_t& idum);

}  // namespace pelmo
