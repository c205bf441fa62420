// The wall-clock stopwatch and z02wait. The day numbers follow Fliegel and Van Flandern's
// integer formulas (Gregorian) and the matching Julian-calendar form (Explanatory Supplement
// to the Astronomical Almanac, 1992, 12.92), each with integer division that truncates.
#include "sys/wall_wait.hpp"

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace pelmo {

namespace {

// The last Julian-calendar date, 4 October 1582, as one comparable number.
constexpr long last_julian_date = 1582L * 10000 + 10 * 100 + 4;

double seconds_of_day(const LocalClock& clock) {
  return clock.hour * 3600.0 + clock.minute * 60.0 + clock.second + clock.millisecond / 1000.0;
}

std::array<LocalClock, stopwatch_slots + 1>& slot_starts() {
  static std::array<LocalClock, stopwatch_slots + 1> starts{};
  static bool filled = false;
  if (!filled) {
    starts.fill(local_clock_now());
    filled = true;
  }
  return starts;
}

}  // namespace

long julian_day_number(int year, int month, int day) {
  const long y = year, m = month, d = day;
  if (y * 10000 + m * 100 + d <= last_julian_date)
    return 367 * y - (7 * (y + 5001 + (m - 9) / 7)) / 4 + (275 * m) / 9 + d + 1729777;
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

namespace detail {

double seconds_between(const LocalClock& start, const LocalClock& now) {
  const long days = julian_day_number(now.year, now.month, now.day) -
                    julian_day_number(start.year, start.month, start.day);
  return seconds_of_day(now) - seconds_of_day(start) + 86400.0 * static_cast<double>(days);
}

}  // namespace detail

double wall_stopwatch(int slot) {
  const int number = slot == 0 ? 1 : std::abs(slot);
  if (number > stopwatch_slots) return 0.0;
  auto& starts = slot_starts();
  if (slot <= 0) {
    starts[number] = local_clock_now();
    return 0.0;
  }
  return detail::seconds_between(starts[number], local_clock_now());
}

void z02wait(double seconds) {
  wall_stopwatch(-stopwatch_slots);
  // The clock counts hundredths: reading it each millisecond loses nothing and spares the
  // processor the spin.
  while (wall_stopwatch(stopwatch_slots) <= seconds)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace pelmo
