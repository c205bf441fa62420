// neutscat: fills the system block, hands the arguments to run_neutscat and turns a stop into
// its message and exit status 1.
#include <string>
#include <vector>

#include "neutscat.hpp"            // for run_neutscat
#include "sys/command_line.hpp"    // for set_command_arguments
#include "sys/program_frame.hpp"   // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 0;
  const int frame =
      pelmo::run_program("NEUTSCAT", [&] { status = pelmo::neutscat::run_neutscat(arguments); });
  return frame != 0 ? frame : status;
}
