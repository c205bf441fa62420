// The package's entry e4main: system block and configuration, command line, title or
// switches, the dialogue mode (and the passive mode's command file), the monitor, the final
// report. It does not end the process: it returns the stop text and exit status to the host.
#pragma once

#include <string>

#include "quarn/user_problem.hpp"

namespace pelmo::quarn {

// The stop texts of the package.
inline constexpr std::string_view normal_termination = " E4MAIN --- Normal termination";
inline constexpr std::string_view failure_termination = " E4MAIN -E- FAILURE TERMINATION";

// The package's 16-character revision stamp, printed by the title, RUN's banner and REPORT.
inline constexpr std::string_view package_revision = "09 May 02 03:30 ";

// How a run of the package ended: the text to print and the process's exit status.
struct PackageStop {
  std::string text;
  int exit_status = 0;
};

// Runs the package once for the host's user problem; status is set to 0 on entry.
PackageStop e4main(UserProblem& problem, int& status);

}  // namespace pelmo::quarn
