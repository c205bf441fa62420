// duorefine2: searches a homodimer around a start placement; run_duorefine2 does the work.
#include <string>
#include <vector>

#include "duorefine2.hpp"         // for run_duorefine2
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("duorefine2", [&] {
    pelmo::duorefine2::run_duorefine2(arguments, pelmo::amptools::ToolClocks::system());
  });
}
