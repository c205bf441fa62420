// axisalign: aligns the principal inertia axes of a structure with the coordinate axes;
// run_axisalign does the work.
#include <string>
#include <vector>

#include "axisalign.hpp"          // for parse_arguments, run_axisalign
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("axisalign", [&] {
    pelmo::axisalign::run_axisalign(pelmo::axisalign::parse_arguments(arguments));
  });
}
