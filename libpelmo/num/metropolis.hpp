// The acceptance rule of the annealing programs: a change that lowers the goal is taken; an
// uphill change by Δ is taken when exp(−min(C8, Δ/T)) exceeds a fresh uniform deviate, C8 being
// the logarithm of the largest safe number (machine constant 8), so the exponential never
// underflows. Some programs divide by max(T, floor) so that a zero temperature stays defined.
#pragma once

#include <cstdint>

namespace pelmo {

// True when the change of the goal by delta is accepted at the temperature; an uphill change
// (delta ≥ 0) draws one deviate from ran1 with the caller's state, a downhill one draws none.
// The temperature is replaced by temperature_floor when it is smaller (pass 0 to divide by
// the temperature itself).
bool metropolis_accepts(double delta, double temperature, double temperature_floor,
                        std::int32_t& random_state);

}  // namespace pelmo
