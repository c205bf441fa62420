// duorefine: refines a heterodimer on a grid around a start; run_duorefine does the work.
#include <string>
#include <vector>

#include "duorefine.hpp"          // for run_duorefine
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("duorefine", [&] {
    pelmo::duorefine::run_duorefine(arguments, pelmo::amptools::ToolClocks::system());
  });
}
