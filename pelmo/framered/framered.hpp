// framered: reduces raw KALEP detector frames under a dialogue or a control file. The run
// state is one struct that the start-up fills and the phases (reduction, background
// subtraction, Guinier series) work on; the run function reads the terminal from a stream and
// writes it to another.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "control_file.hpp"      // for ControlParameters, OutputFlags
#include "dialogue_routines.hpp"  // for FileSeries

namespace pelmo::framered {

inline constexpr std::string_view program_word = "framered";
// The most channels of a frame, mask or response.
inline constexpr int channel_limit = 1024;
// The most frames of a data set (the per-frame arrays of the calibration).
inline constexpr int frame_limit = 1024;
// The units of the run: the control file, the log, the set files.
inline constexpr int control_unit = 31;
inline constexpr int log_unit = 32;
inline constexpr int set_unit = 2;

inline constexpr std::string_view control_prompt = " Enter data reduction control file name: ";
inline constexpr std::string_view log_prompt = " Enter name of LOGfile or <return> ";
inline constexpr std::string_view title_prompt = " Enter title: ";
inline constexpr std::string_view same_names_error =
    " ERROR: log and control file must have different names ";
inline constexpr std::string_view file_error = " File error ";
inline constexpr std::string_view invalid_range_stop = " ERROR: Invalid range  ";
inline constexpr std::string_view open_warning = " WARNING: Error opening file: ";
inline constexpr std::string_view read_warning = " WARNING: Error reading file: ";
inline constexpr std::string_view press_enter = "Press Enter to continue";
inline constexpr std::string_view now_processing = " Now processing file: ";

// How a phase ended: on to the next, or a stop that goes to the end of run (exit status 1).
enum class PhaseEnd { next, stop };

// Everything a run holds between its phases.
struct RunState {
  frames::ControlParameters p;             // the run parameters (offset per millisecond once read)
  frames::OutputFlags flags{false, false, false};
  bool control = false;            // parameters from a control file
  std::string control_name;        // as typed after its directory (13 characters at most)
  bool log = false;                // a log file is open
  int report = 6;                  // the log unit when there is one, else the terminal
  std::string title;               // 80 characters
  bool time_correction = false;
  float offset_as_read = 0;        // per second
  std::string response_as_typed;   // line 3 before characters 4 to 6 became "000"
  std::string subdir;              // the working subdirectory, empty for none
  bool subdir_made = false;
  FileSeries series;               // the dialogue's data files
  // Response (values, errors), the mask values and the channel mask of 25.103.
  std::vector<float> response, response_errors;
  std::array<signed char, channel_limit> mask{};
  int channels = 0;
  int data_set_lines = 0;          // lines read by the reduction phase
  bool background_reduced = false;
  std::vector<float> axis;         // the Rg phase's axis
  bool rg_wanted() const { return p.rg_switch == 1; }
  bool skip_reduction() const { return p.skip_reduction_switch == 1; }
  bool skip_background() const { return p.skip_background_switch == 1; }
  bool errors_wanted() const { return p.errors_wanted(); }
  bool has_response() const { return !response.empty(); }
  // The path of a file of a data set: under the subdirectory in a KALEP run that names one.
  std::string set_path(std::string_view name) const;
  // True when the files of data sets live in the subdirectory.
  bool in_subdir() const;
};

// Writes a line to the report stream (the log, or the terminal without one).
void report(const RunState& run, std::string_view text);
// Writes a warning or an error to the report stream, and to the terminal too when that is the
// log, so that the user at the terminal sees why a run went otherwise.
void warn(const RunState& run, std::string_view text);
// Writes a line to the log only.
void log_only(const RunState& run, std::string_view text);
// Writes a line to the terminal.
void terminal(std::string_view text);
// A set name in its ten columns, as the messages show it.
std::string shown(std::string_view name);

// The response, the mask and the channel range (before the reduction phase).
PhaseEnd load_response(RunState& run, const std::string& name);
PhaseEnd load_mask(RunState& run, const std::string& name);
void settle_channel_range(RunState& run);
// The reduction phase over every data set of the control file or the dialogue.
PhaseEnd reduction_phase(RunState& run);
// The background subtraction phase (control file only).
PhaseEnd background_phase(RunState& run);
// The Guinier series phase (control file only).
PhaseEnd rg_phase(RunState& run);

// The whole program with the terminal on the streams; returns the exit status.
int run_framered(std::istream& in, std::ostream& out);
// The program body on the console units (main's): throws Failure for a stop.
int framered_body();

}  // namespace pelmo::framered
