// symamp: the curve and the model of a symmetric multimer for one subunit position;
// run_symamp does the work.
#include <string>
#include <vector>

#include "symamp.hpp"             // for run_symamp
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("symamp", [&] {
    pelmo::symamp::run_symamp(arguments, pelmo::amptools::ToolClocks::system());
  });
}
