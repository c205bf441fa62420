// Runs a driver program of these tests as a subprocess with a text on its standard input
// (or a directory, whose read fails) and collects its standard output and exit status.
#pragma once

#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process

namespace pelmo {

struct DriverRun {
  int exit_status = -1;
  std::string output;
};

inline DriverRun run_driver(const std::string& driver, const std::vector<std::string>& arguments,
                            const std::string& input, bool directory_as_input = false) {
  const testing::ProcessRun run = testing::run_process(
      std::string(PELMO_DRIVER_DIR) + "/" + driver, arguments, {input, directory_as_input});
  return {run.exit_status, run.output};
}

}  // namespace pelmo
