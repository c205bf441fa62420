// The wall-clock wait: Julian Day Numbers against published epochs and the standard library's
// day count, the stopwatch reading across midnight and days, and a real wait.
#include "sys/wall_wait.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace pelmo {
namespace {

// Checks each step of the clock arithmetic against a reference of its own: day numbers against a
// fixed table and then against sys_days, differences of two LocalClock readings against seconds
// worked out by hand, and a real wait against steady_clock. The tests hand nothing on to each
// other.
TEST(JulianDayNumber, PublishedDatesAndTheCalendarChange) {
  const struct {
    int year, month, day;
    long jdn;
    const char* source;
  } cases[] = {
      {2000, 1, 1, 2451545, "J2000.0 epoch, JD 2451545.0"},
      {1858, 11, 17, 2400001, "MJD 0 begins at JD 2400000.5"},
      {1970, 1, 1, 2440588, "Unix epoch, JD 2440587.5 at its midnight"},
      {1582, 10, 4, 2299160, "last Julian-calendar day"},
      {1582, 10, 15, 2299161, "first Gregorian day, the next day"},
      {1000, 1, 1, 2086308, "Julian 1000-01-01 = Gregorian 1000-01-06 (5 days apart then)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(julian_day_number(c.year, c.month, c.day), c.jdn) << c.source;
}

TEST(JulianDayNumber, EveryDayFrom1600To2400MatchesTheStandardCalendar) {
  using namespace std::chrono;
  // Starts after the change of 1582, because std::chrono extends the Gregorian calendar backwards
  // while julian_day_number counts earlier dates as Julian.
  for (sys_days day = sys_days{year{1600} / January / 1}; day < sys_days{year{2400} / January / 1};
       day += days{1}) {
    const year_month_day date{day};
    // sys_days counts from 1970-01-01, which is day 2440588, so 1970-01-02 has count 1 and must
    // give 2440589.
    const long expected = day.time_since_epoch().count() + 2440588L;
    // ASSERT stops at the first wrong day; a systematic error would otherwise report some 292,000
    // failures.
    ASSERT_EQ(julian_day_number(static_cast<int>(date.year()),
                                static_cast<int>(static_cast<unsigned>(date.month())),
                                static_cast<int>(static_cast<unsigned>(date.day()))),
              expected)
        << static_cast<int>(date.year());
  }
}

TEST(WallStopwatch, ReadingsAcrossMidnightAndDays) {
  LocalClock start{2026, 12, 31, 23, 59, 59, 500};
  LocalClock now{2027, 1, 1, 0, 0, 0, 200};
  // 0.5 s remain before midnight and 0.2 s follow it, with year, month and day all changing
  // between.
  EXPECT_NEAR(detail::seconds_between(start, now), 0.7, 1e-9);
  now = {2027, 1, 2, 23, 59, 59, 500};
  EXPECT_NEAR(detail::seconds_between(start, now), 2 * 86400.0, 1e-9);
  // A started slot reads from 0 upwards; slot 0 is slot 1.
  EXPECT_EQ(wall_stopwatch(0), 0.0);
  const double first = wall_stopwatch(1);
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 60.0);
}

TEST(Z02wait, WaitsAtLeastTheTime) {
  const auto before = std::chrono::steady_clock::now();
  z02wait(0.05);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_GE(waited, 0.04);  // the clock counts hundredths
  EXPECT_LT(waited, 2.0);
}

}  // namespace
}  // namespace pelmo
