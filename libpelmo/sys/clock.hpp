// Date, time and processor time: the time as hh:mm:ss, the date as dd-Mmm-yyyy, the
// 24-character stamp of logs and plots, the clock as eight integers and a processor-time
// stopwatch.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pelmo {

// The local date and time as the routines below read it.
struct LocalClock {
  int year = 0;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  // The finer part of the reading and the process that read it; both stay 0 in a clock made
  // by hand, whose seeds are then its time alone.
  int microsecond = 0;  // 0..999999 within the second
  std::int64_t process_id = 0;
};

// The local date and time now.
LocalClock local_clock_now();
// "hh:mm:ss", two digits each.
std::string time_text(const LocalClock& clock);
// "dd-Mmm-yyyy", the month as three letters from "JanFebMar...".
std::string date_text(const LocalClock& clock);
// "Www Mmm dd hh:mm:ss yyyy" (the C library's ctime layout, the day blank-padded): 24 characters.
std::string weekday_stamp_text(const LocalClock& clock);
// Two blanks, the date, three blanks, the time: 24 characters.
std::string stamp_text(const LocalClock& clock);

// The time into the fixed text (cut or blank-padded); a text shorter than 8 characters gets a
// message and the first characters.
void s_timech(std::string& text);
// The date into the fixed text; a text shorter than 11 characters gets a message and the
// first characters.
void s_datech(std::string& text);
// The 24-character stamp into the fixed text, cut or blank-padded.
void f_date(std::string& text);
// The current date and time as "Www Mmm dd hh:mm:ss yyyy" into the fixed text (cut or padded).
void fdate(std::string& text);
// The date into the fixed text, cut or blank-padded, without messages.
void datestr(std::string& text);
// The time into the fixed text, cut or blank-padded, without messages.
void s_timestr(std::string& text);
// Year, month, day, hour, minute, second, milliseconds and 0.
void s_clock(std::array<int, 8>& record);
// User plus system processor time of the process so far, in seconds.
double s_cputime();
// Processor-time stopwatch: mode 0 (or the first call) starts it and returns 0; any other
// mode returns the processor seconds since the start.
double s_cpulap(int mode);
// Elapsed-time stopwatch: mode 0 (or the first call) stores the clock and returns 0; any other
// mode returns the seconds elapsed since the stored time.
double cpusec(int mode);
// A seed taken from the clock for a run that others may start beside it (from a script, on a
// cluster): `clock_number`, the program's own number of the time (such as hhmmss), mixed with
// the clock's microseconds and process id, in 0 .. limit − 1 (limit > 0), so that runs started
// in the same second, or millisecond, draw different sequences. A clock made by hand (both
// fields 0) gives clock_number mod limit. The environment variable PELMO_SEED, when it holds a
// whole number, gives the seed instead (mod limit): a run replayed with its logged seed.
std::int32_t process_clock_seed(std::int64_t clock_number, const LocalClock& clock,
                                std::int64_t limit);
// The 24-character stamp of the modelling programs' logs: two blanks, the time hh:mm:ss, three
// blanks, the date dd-Mmm-yyyy.
std::string s_stampch();

}  // namespace pelmo
