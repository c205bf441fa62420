// Ninety-nine processor-time timers on s_cputime, numbered 1 to 99, for the optimisation
// package and bodymix, which time their runs and commands separately.
#pragma once

namespace pelmo {

// The highest timer number.
inline constexpr int highest_cpu_timer = 99;

// Timer 0 or -k restarts timer 1 or k and returns 0; a positive number returns the processor
// seconds since that timer was started, or starts it and returns 0 when it was not running;
// a number above 99 in magnitude writes "Z02ECPU --E- Timer number exceeds 99." and returns 0.
double z02ecpu(int timer);

}  // namespace pelmo
