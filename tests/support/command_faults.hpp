// One bad answer put in an amplitude tool's command file and the fatal stop it must cause.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "amplitude_fixtures.hpp"  // for write_lines, file_text, fatal_status
#include "subprocess.hpp"          // for run_process

namespace pelmo::testing {

struct CommandFault {
  std::size_t line;
  std::string answer;  // empty: the file ends before this line
  std::string message;
};

// The tool whose command file is faulted: its program, its name (the command file is
// <name>.cmd, the status file <name>.err), its word in the status file and whether its
// message stands at full width there.
struct FaultedTool {
  std::string program, name, word;
  bool full_width = false;
};

// Runs the tool on `lines` with the fault in them and expects the fatal stop: status 1 and
// the fault's message in the status file. The run is returned for the tool's own checks.
inline ProcessRun expect_command_fault(const FaultedTool& tool,
                                       const std::vector<std::string>& lines,
                                       const CommandFault& fault) {
  std::vector<std::string> file = lines;
  if (fault.answer.empty()) {
    file.resize(fault.line);
  } else {
    file[fault.line] = fault.answer;
  }
  write_lines(tool.name + ".cmd", file);
  ProcessRun run = run_process(tool.program, {tool.name + ".cmd"});
  EXPECT_EQ(run.exit_status, 1) << fault.message;
  EXPECT_EQ(file_text(tool.name + ".err"), fatal_status(tool.word, fault.message, tool.full_width))
      << fault.message;
  return run;
}

}  // namespace pelmo::testing
