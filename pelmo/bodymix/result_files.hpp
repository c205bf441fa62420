// bodymix's reports: the appended log "bodymix.log" with its set-up block and result lines,
// and, at the package's message levels 10 and 11, the fit, parameter and structure-factor
// files named after the data file ("test" for a test series), the plot and the screen summary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/units.hpp"  // for OpenSpec

namespace pelmo::bodymix {

struct BodymixRun;
struct Phase;
class MixtureModel;

// The log, its unit and the lines of its set-up block.
inline constexpr std::string_view log_file = "bodymix.log";
inline constexpr int log_unit = 16;
inline constexpr std::string_view started_caption = " BODYMIX started:     ";
inline constexpr std::string_view concentration_caption = "Water  concentration";
inline constexpr std::string_view log_phase_header = " Name   Parameters of phase";
// Units of the result files.
inline constexpr int result_unit = 11;
inline constexpr int fit_unit = 15;
// The header of the screen summary.
inline constexpr std::string_view summary_header =
    " Comp     Vf       Rin     roin     Rout     roout     dR";
// Columns of the summary's phase lines.
inline constexpr std::size_t summary_width = 72;
// Message levels from which an evaluation writes the fit file, and everything else.
inline constexpr int fit_file_level = 10;
inline constexpr int full_report_level = 11;

// Appends the set-up block to the log: dashes, title, comment, start stamp, concentration,
// the phase header, dashes.
void write_log_header(const BodymixRun& run);

// Stops the run before its first file when a name it writes leads to an input the command line
// or the answers named: the log, the test series' curve, and the fit, parameter and
// structure files named after the data.
void refuse_outputs_over_inputs(const BodymixRun& run);

// Opens a file that the run writes, noting what stood under its name before; a file that cannot
// be opened stops the run, naming the file and the reason.
void open_output(int unit, const std::string& path, const OpenSpec& spec);

// Takes back what this run wrote, for a run that failed: the result files it made are removed
// and the log goes back to what it held before the run (removed when the run made it).
void take_back_outputs() noexcept;

// The line of phase `number` (from 1) of its type, followed by chi in F12.4 when with_chi.
std::string phase_line(int number, const Phase& phase, bool with_chi, double chi);
// The lines of every phase that has a type.
std::vector<std::string> phase_lines(const MixtureModel& model, bool with_chi, double chi);
// chi = √(Σ((I − c_fit·Y)/σ)²/(m − 1)) of the last evaluation.
double reduced_deviation(const BodymixRun& run);
// name + ".pam": the phase lines, then s and every phase's intensity per point.
void write_parameter_file(const BodymixRun& run);
// name + ".str": η, Rhs and τ of the last sphere phase, then s and phase 1's structure factor.
void write_structure_file(const BodymixRun& run);
// name + ".fit": the phase lines with chi, then s, I and c_fit·Y per point.
void write_fit_file(const BodymixRun& run, double chi);
// The result block of the log, the plot of the fit and its phases, the screen summary (the
// phase lines of the fit file) and the end prompt.
void report_results(const BodymixRun& run, double chi);

}  // namespace pelmo::bodymix
