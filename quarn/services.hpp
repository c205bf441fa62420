// The package's small services: processor time of a timer in minutes and seconds, the date and
// time stamp, and the operating-system command.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::quarn {

// Processor time of the timer (z02ecpu; timer 0 restarts timer 1 and gives 0) as whole minutes
// and the seconds beyond them; a timer above 0 also writes " CPU time used:", the minutes (I8),
// " min ", the seconds (F5.2) and " sec" to the unit.
void e4cputime(int timer, int& minutes, double& seconds, int unit);

// Minutes and seconds of a processor time in seconds.
void split_minutes(double cpu_seconds, int& minutes, double& seconds);

// The line " dd-Mmm-yyyy time hh:mm:ss" of the current date and time.
std::string stamp_text();
// Writes " dd-Mmm-yyyy time hh:mm:ss" to the unit.
void e4stamp(int unit);

// Runs the command text through the system's command interpreter (s_system: 0, its error
// code, or -1 for a text beyond 1024 characters).
int e4system(std::string_view command);

}  // namespace pelmo::quarn
