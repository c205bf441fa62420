// The run's own scratch folder: the working and exchange files that a run writes and reads
// back, or hands to a program it starts, live there under their fixed names, so that two runs
// in one working directory never meet in them. The folder is made at first use under the
// temporary directory (TMPDIR, else /tmp) with a name no other run can take and mode 0700, and
// goes with everything in it at the end of the run, normal or fatal, and when a signal ends the
// run (SIGHUP, SIGINT, SIGQUIT, SIGTERM).
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// The caption of the fatal stop for a scratch folder that cannot be made; the folder pattern,
// ": " and the system's reason follow.
inline constexpr const char* cannot_make_scratch_caption = " --F- Cannot make the scratch folder ";

// The run's scratch folder (an absolute path without a final separator), made at first use; a
// folder that cannot be made stops the run.
std::string run_scratch_folder();

// The path of a scratch file of the run under its fixed name (a plain file name), inside the
// run's scratch folder; the file itself is not made.
std::string run_scratch_file(std::string_view name);

// Gives the bytes of a scratch file (one that a program the run started wrote, such as a
// picture) to the result of that name through the output service, and removes the scratch
// file: the result takes its name only once it is whole, and a result that cannot be written
// stops the run. A scratch file that does not exist gives no result; false then.
bool publish_scratch_file(const std::string& scratch_path, const std::string& result_path);

// Removes the run's scratch folder with everything in it; the next use makes a new one. Runs
// at the end of every run (the program frame calls it) and does nothing when there is none.
void remove_run_scratch() noexcept;

}  // namespace pelmo
