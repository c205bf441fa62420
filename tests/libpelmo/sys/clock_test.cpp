// Date and time texts against fixed clocks, the fixed-text copies with their length messages
// checked against the C library's own clock, the processor-time stopwatch, and the seeds taken
// from the clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sys/clock.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "scoped_variable.hpp"  // for ScopedVariable
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// The expected texts are written out by hand, so month names, zero padding and field order are
// checked without relying on the C library. 9 January 2026 at 9:05:03 pads each one-digit field:
// "09-Jan-2026", "09:05:03".
TEST(Clock, TextsOfFixedClocks) {
  struct Case {
    LocalClock clock;
    const char* date;
    const char* time;
  };
  const std::vector<Case> cases = {
      {{2009, 3, 5, 14, 7, 59, 0}, "05-Mar-2009", "14:07:59"},  // the documented stamp
      {{1999, 12, 31, 0, 0, 0, 0}, "31-Dec-1999", "00:00:00"},
      {{2026, 1, 9, 9, 5, 3, 0}, "09-Jan-2026", "09:05:03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_text(c.clock), c.date);
    EXPECT_EQ(time_text(c.clock), c.time);
    EXPECT_EQ(stamp_text(c.clock), std::string("  ") + c.date + "   " + c.time);
    // Two blanks, an 11-character date, three blanks and an 8-character time add up to 24.
    EXPECT_EQ(stamp_text(c.clock).size(), 24u);
  }
}

TEST(Clock, WeekdayStampAgreesWithTheCLibrary) {
  // Every day of 1999-2101 against strftime's "%a %b %e %H:%M:%S %Y" (the ctime layout).
  std::tm day{};
  day.tm_year = 99;
  day.tm_mon = 0;
  day.tm_mday = 1;
  day.tm_hour = 12;
  day.tm_min = 3;
  day.tm_sec = 9;
  // Only the day of the month is counted up, far past 31. mktime turns the copy into a real date
  // and fills in its weekday, so day 32 becomes 1 February 1999. Working on a copy leaves the
  // running count in day untouched.
  for (int i = 0; i < 37600; ++i, ++day.tm_mday) {
    std::tm normal = day;
    std::mktime(&normal);
    char expected[32];
    std::strftime(expected, sizeof expected, "%a %b %e %H:%M:%S %Y", &normal);
    LocalClock clock;
    // std::tm counts years from 1900 and months from 0, whereas the clock takes the calendar
    // numbers. No weekday is handed over, so the text has to get it from the date.
    clock.year = normal.tm_year + 1900;
    clock.month = normal.tm_mon + 1;
    clock.day = normal.tm_mday;
    clock.hour = 12;
    clock.minute = 3;
    clock.second = 9;
    // ASSERT stops at the first wrong day instead of reporting thousands of them.
    ASSERT_EQ(weekday_stamp_text(clock), expected);
  }
}

// The date of today as strftime writes it (%d-%b-%Y in the C locale), to compare with.
std::string c_library_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d-%b-%Y", &local);
  return text;
}

TEST(Clock, FixedTextCopiesAndLengthMessages) {
  // The stars show which characters a call wrote. Here 11 characters of date and 9 blanks must
  // replace all 20.
  std::string date(20, '*');
  EXPECT_EQ(console_text_of([&] { s_datech(date); }), "");
  EXPECT_EQ(date, c_library_date() + std::string(9, ' '));
  // A text that is too short still receives the start of the date, such as "05-Ma", along with the
  // message.
  std::string short_date(5, '*');
  EXPECT_EQ(console_text_of([&] { s_datech(short_date); }),
            " S_DATECH -E- Unsufficient length of S_DATECH, must be at least 11.\n");
  EXPECT_EQ(short_date, c_library_date().substr(0, 5));
  std::string empty;
  console_text_of([&] { s_datech(empty); });
  EXPECT_EQ(empty, "");

  // Six characters hold "HH:MM:", so the colons stand at indexes 2 and 5. The digits are left
  // alone because the clock moves on between calls.
  std::string time(6, '*');
  EXPECT_EQ(console_text_of([&] { s_timech(time); }),
            " S_TIMECH -E- Unsufficient length of S_TIMECH, must be at least 8.\n");
  EXPECT_EQ(time.size(), 6u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');

  // Unlike s_datech, f_date cuts without a message: ten characters take the two leading blanks and
  // eight of the date.
  std::string stamp(10, '*');
  EXPECT_EQ(console_text_of([&] { f_date(stamp); }), "");
  EXPECT_EQ(stamp, "  " + c_library_date().substr(0, 8));
  // The date part ends at index 16, the time fills 16 to 23 and blanks follow from 24. The time
  // itself is not compared.
  std::string long_stamp(30, '*');
  f_date(long_stamp);
  EXPECT_EQ(long_stamp.substr(0, 16), "  " + c_library_date() + "   ");
  EXPECT_EQ(long_stamp.substr(24), std::string(6, ' '));

  std::string shown(4, '*');
  EXPECT_EQ(console_text_of([&] { datestr(shown); }), "");
  EXPECT_EQ(shown, c_library_date().substr(0, 4));
  std::string clock_time(9, '*');
  s_timestr(clock_time);
  EXPECT_EQ(clock_time[8], ' ');

  std::array<int, 8> record{};
  s_clock(record);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(record[0], local.tm_year + 1900);
  EXPECT_EQ(record[1], local.tm_mon + 1);
  EXPECT_GE(record[6], 0);
  EXPECT_LT(record[6], 1000);
  EXPECT_EQ(record[6] % 10, 0) << "ten times the hundredths";
  EXPECT_EQ(record[7], 0);
}

TEST(Clock, ProcessorTimeStopwatch) {
  // The stopwatch keeps its start between calls, so this line needs to be the first use of it in
  // the process.
  EXPECT_EQ(s_cpulap(1), 0.0) << "the first call starts the stopwatch";
  // The loop has to burn processor time, since sleeping would not advance it. volatile keeps the
  // compiler from dropping the additions.
  volatile double sink = 0;
  const double start = s_cputime();
  while (s_cputime() - start < 0.02) sink = sink + 1;
  const double lap = s_cpulap(1);
  EXPECT_GE(lap, 0.02);
  EXPECT_GE(s_cpulap(1), lap) << "later laps measure from the same start";
  // Mode 0 returns zero and sets a new start, so the lap read straight after it is shorter than
  // the one that held the busy loop.
  EXPECT_EQ(s_cpulap(0), 0.0);
  EXPECT_LT(s_cpulap(1), lap) << "mode 0 restarted it";
}

// Runs started in one second, or one millisecond, differ by their process or the clock's
// microseconds, and each of these changes the seed; one reading in one process gives one seed.
TEST(Clock, SeedsOfRunsStartedTogether) {
  // A number in PELMO_SEED takes the place of the computed seed, as the end of this test shows, so
  // it must be unset first.
  testing::ScopedVariable fixed("PELMO_SEED");
  fixed.unset();
  constexpr std::int64_t limit = 2147483647;
  LocalClock clock;
  clock.hour = 13;
  clock.minute = 45;
  clock.second = 7;
  EXPECT_EQ(process_clock_seed(134507, clock, limit), 134507) << "a clock made by hand";
  // The sign is dropped and the rest taken modulo the limit: 134507 modulo 1000 is 507.
  EXPECT_EQ(process_clock_seed(-134507, clock, 1000), 507) << "never negative";
  clock.microsecond = 250000;
  std::set<std::int32_t> seeds;
  for (std::int64_t process = 4000; process < 4100; ++process) {
    clock.process_id = process;
    const std::int32_t seed = process_clock_seed(134507, clock, limit);
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, limit);
    EXPECT_EQ(process_clock_seed(134507, clock, limit), seed) << "the same reading";
    seeds.insert(seed);
  }
  // The process number stays at 4099 from the loop above. Microseconds 0 to 99 never meet the
  // 250000 used there, so the 200 readings are all different.
  for (int microsecond = 0; microsecond < 100; ++microsecond) {
    clock.microsecond = microsecond;
    seeds.insert(process_clock_seed(134507, clock, limit));
  }
  EXPECT_EQ(seeds.size(), 200u) << "every process and every microsecond its own seed";
  const LocalClock now = local_clock_now();
  EXPECT_EQ(now.process_id, static_cast<std::int64_t>(::getpid()));
  EXPECT_GE(now.microsecond, 0);
  EXPECT_LT(now.microsecond, 1000000);
  // The milliseconds hold whole hundredths only: 123456 microseconds give 12 hundredths, hence
  // 120.
  EXPECT_EQ(now.microsecond / 10000 * 10, now.millisecond) << "the finer part of one reading";
  // A logged seed replays the run.
  fixed.set("905113");
  EXPECT_EQ(process_clock_seed(134507, now, limit), 905113);
  // Text that is no number must not bring back the plain base value.
  fixed.set("not a number");
  EXPECT_NE(process_clock_seed(134507, now, limit), 134507);
}

}  // namespace
}  // namespace pelmo
