// CPU time, date stamp and system command of the package, on the library's clock and shell.
#include "quarn/services.hpp"

#include <string>

#include "sys/clock.hpp"       // for s_datech, s_timech
#include "sys/cpu_timers.hpp"  // for z02ecpu
#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/format.hpp"      // for write_formatted
#include "sys/line_input.hpp"  // for writer_unit
#include "sys/shell.hpp"       // for s_system
#include "sys/units.hpp"       // for write_line

namespace pelmo::quarn {

void split_minutes(double cpu_seconds, int& minutes, double& seconds) {
  minutes = static_cast<int>(cpu_seconds / 60.0);
  seconds = cpu_seconds - 60.0 * minutes;
}

void e4cputime(int timer, int& minutes, double& seconds, int unit) {
  split_minutes(z02ecpu(timer), minutes, seconds);
  if (timer > 0)
    write_formatted(writer_unit(unit), "(' CPU time used:',I8,' min ',F5.2,' sec')",
                    {minutes, seconds});
}

std::string stamp_text() {
  std::string date(11, ' '), time(8, ' ');
  s_datech(date);
  s_timech(time);
  return format_text("(1X,A,' time ',A)", {date, time});
}

void e4stamp(int unit) { write_line(writer_unit(unit), stamp_text()); }

int e4system(std::string_view command) { return s_system(significant_part(command)); }

}  // namespace pelmo::quarn
