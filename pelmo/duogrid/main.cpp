// duogrid: the heterodimer contact search; run_duogrid does the work.
#include <string>
#include <vector>

#include "duogrid.hpp"            // for run_duogrid
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("duogrid", [&] {
    pelmo::duogrid::run_duogrid(arguments, pelmo::amptools::ToolClocks::system());
  });
}
