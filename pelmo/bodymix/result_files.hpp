// bodymix's reports: the appended log "bodymix.log" with its set-up block and result lines,
// and, at the package's message levels 10 and 11, the fit, parameter and structure-factor
// files named after the data file ("test" for a test series), the plot and the screen summary.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::bodymix {

struct BodymixRun;

// The log, its unit and the lines of its set-up block.
inline constexpr std::string_view log_file = "bodymix.log";
inline constexpr int log_unit = 16;
inline constexpr std::string_view started_caption = " BODYMIX started:     ";
inline constexpr std::string_view concentration_caption = "Water  concentration";
inline constexpr std::string_view log_phase_header = " Name   Parameters of phase";

// Appends the set-up block to the log: dashes, title, comment, start stamp, concentration,
// the phase header, dashes.
void write_log_header(const BodymixRun& run);

}  // namespace pelmo::bodymix
