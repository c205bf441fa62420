// The uniform and normal random numbers of the stochastic minimisers: Marsaglia, Zaman and
// Tsang's universal generator (RANMAR, single precision), Forsythe, Malcolm and Moler's URAND
// congruential generator, and a normal deviate from twelve uniforms with a polynomial correction.
#pragma once

namespace pelmo::quarn {

// A uniform generator with its two seed integers, as e4gauss draws from.
using UniformGenerator = double (*)(int& first_seed, int& second_seed);

// The next uniform number in [0, 1) of the universal generator for the seeds (not modified);
// seeds other than those of the last initialisation start a new sequence.
float e4ranmar(int ij, int kl);
// e4ranmar as a UniformGenerator.
double ranmar_uniform(int& ij, int& kl);
// The next URAND number in [0, 1); iy is the state. The first call of a run takes |iy| and sets
// second to 0.
double e4rnint(int& iy, int& second);
// An approximately standard normal deviate from twelve numbers of g(s1, s2); both seeds 0 on the
// first use of a run start them from 1802 and 9373.
double e4gauss(UniformGenerator g, int& s1, int& s2);

}  // namespace pelmo::quarn
