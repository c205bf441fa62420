// Waiting on the wall clock: z02wait, the numbered slots of the wall-clock stopwatch it runs
// on, and the Julian Day Numbers (Fliegel and Van Flandern, Comm. ACM 11 (1968) 657) that carry
// a reading across midnight.
#pragma once

#include "sys/clock.hpp"  // for LocalClock

namespace pelmo {

// Slots of the wall-clock stopwatch (1..99; slot 99 is z02wait's).
inline constexpr int stopwatch_slots = 99;

// The Julian Day Number of a calendar date: the Julian calendar up to 4 October 1582, the
// Gregorian calendar from 15 October 1582 on.
long julian_day_number(int year, int month, int day);

// Wall-clock stopwatch: a negative slot (0 meaning slot 1) starts slot |slot| and returns 0; a
// positive one returns the seconds since that slot's start (86400 more for each day between
// the dates). The time of day counts whole hundredths of a second.
double wall_stopwatch(int slot);

// Waits t seconds on the wall clock, reading stopwatch slot 99 until more than t have passed.
void z02wait(double seconds);

namespace detail {

// Seconds from one clock reading to a later one, across any number of days.
double seconds_between(const LocalClock& start, const LocalClock& now);

}  // namespace detail

}  // namespace pelmo
