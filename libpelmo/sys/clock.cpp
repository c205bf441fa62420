// Date, time and processor time of the process, read afresh on each call (only the stopwatch
// keeps its start). The texts are composed through the format layer.
#include "sys/clock.hpp"

#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "sys/environment.hpp"  // for envget
#include "sys/fixed_text.hpp"  // for assign_fixed
#include "sys/format.hpp"      // for format_text
#include "sys/messages.hpp"    // for i05mes

namespace pelmo {

namespace {

constexpr std::string_view month_letters = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Copies a text into the fixed text: cut to a shorter one, blank-padded in a longer one.
void copy_into(std::string& target, const std::string& value) { assign_fixed(target, value); }

std::uint64_t process_id() {
#ifdef _WIN32
  return static_cast<std::uint64_t>(_getpid());
#else
  return static_cast<std::uint64_t>(::getpid());
#endif
}

// The seed that PELMO_SEED fixes, when it holds a whole number (trailing blanks allowed).
std::optional<std::int64_t> fixed_seed() {
  const std::string text = envget("PELMO_SEED", 32);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The finalizer of the SplitMix64 generator: every input bit reaches every output bit, so
// neighbouring process ids and clock readings give unrelated values.
std::uint64_t mixed_bits(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

LocalClock local_clock_now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  LocalClock clock;
  clock.year = local.tm_year + 1900;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  clock.second = local.tm_sec;
  // The suite's clock gives hundredths of a second; milliseconds are ten times those.
  const auto since_second = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  clock.millisecond = static_cast<int>(since_second / 10 * 10);
  clock.microsecond =
      static_cast<int>(duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000);
  clock.process_id = static_cast<std::int64_t>(process_id());
  return clock;
}

std::int32_t process_clock_seed(std::int64_t clock_number, const LocalClock& clock,
                                std::int64_t limit) {
  const auto reduced = [limit](std::uint64_t value) {
    return static_cast<std::int32_t>(value % static_cast<std::uint64_t>(limit));
  };
  const auto magnitude = [](std::int64_t value) {
    return static_cast<std::uint64_t>(value < 0 ? -value : value);
  };
  if (const std::optional<std::int64_t> fixed = fixed_seed()) return reduced(magnitude(*fixed));
  if (clock.microsecond == 0 && clock.process_id == 0) return reduced(magnitude(clock_number));
  std::uint64_t h = mixed_bits(static_cast<std::uint64_t>(clock_number));
  h = mixed_bits(h ^ static_cast<std::uint64_t>(clock.process_id));
  return reduced(mixed_bits(h ^ static_cast<std::uint64_t>(clock.microsecond)));
}

std::string time_text(const LocalClock& clock) {
  return format_text("(I2.2,':',I2.2,':',I2.2)", {clock.hour, clock.minute, clock.second});
}

std::string date_text(const LocalClock& clock) {
  const std::string_view month = month_letters.substr(3 * (clock.month - 1), 3);
  return format_text("(I2.2,'-',A,'-',I4.4)", {clock.day, month, clock.year});
}

std::string weekday_stamp_text(const LocalClock& clock) {
  // Day of the week by Sakamoto's rule (0 Sunday), valid for the Gregorian calendar.
  static constexpr int month_offset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  static constexpr std::string_view weekday_letters = "SunMonTueWedThuFriSat";
  const int year = clock.month < 3 ? clock.year - 1 : clock.year;
  const int weekday =
      (year + year / 4 - year / 100 + year / 400 + month_offset[clock.month - 1] + clock.day) % 7;
  return format_text("(A,1X,A,1X,I2,1X,A,1X,I4.4)", {weekday_letters.substr(3 * weekday, 3),
                                                     month_letters.substr(3 * (clock.month - 1), 3),
                                                     clock.day, time_text(clock), clock.year});
}

std::string stamp_text(const LocalClock& clock) {
  return format_text("(2X,A,3X,A)", {date_text(clock), time_text(clock)});
}

void s_timech(std::string& text) {
  if (text.size() < 8) i05mes("S_TIMECH -E- Unsufficient length of S_TIMECH, must be at least 8.");
  copy_into(text, time_text(local_clock_now()));
}

void s_datech(std::string& text) {
  if (text.size() < 11)
    i05mes("S_DATECH -E- Unsufficient length of S_DATECH, must be at least 11.");
  copy_into(text, date_text(local_clock_now()));
}

void fdate(std::string& text) { copy_into(text, weekday_stamp_text(local_clock_now())); }

void f_date(std::string& text) {
  std::string time(8, ' '), date(11, ' ');
  s_timech(time);
  s_datech(date);
  copy_into(text, format_text("(2X,A,3X,A)", {date, time}));
}

void datestr(std::string& text) { copy_into(text, date_text(local_clock_now())); }

void s_timestr(std::string& text) { copy_into(text, time_text(local_clock_now())); }

void s_clock(std::array<int, 8>& record) {
  const LocalClock clock = local_clock_now();
  record = {clock.year, clock.month,  clock.day,         clock.hour,
            clock.minute, clock.second, clock.millisecond, 0};
}

double s_cputime() {
#ifdef _WIN32
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) * 1e-7;
  };
  return seconds(user) + seconds(kernel);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

double s_cpulap(int mode) {
  // The stopwatch's start: the one piece of state of this file, kept for the process.
  static std::optional<double> start;
  if (mode != 0 && start) return s_cputime() - *start;
  start = s_cputime();
  return 0.0;
}

std::string s_stampch() {
  const LocalClock clock = local_clock_now();
  return format_text("(2X,A,3X,A)", {time_text(clock), date_text(clock)});
}

double cpusec(int mode) {
  // The stopwatch's start, kept for the process like that of s_cpulap.
  static std::optional<std::chrono::steady_clock::time_point> start;
  const auto now = std::chrono::steady_clock::now();
  if (mode != 0 && start) return std::chrono::duration<double>(now - *start).count();
  start = now;
  return 0.0;
}

}  // namespace pelmo
