// fitrefine: refines the position of a moving structure against a template; run_fitrefine
// does the work.
#include <string>
#include <vector>

#include "fitrefine.hpp"          // for parse_arguments, run_fitrefine
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("fitrefine", [&] {
    pelmo::fitrefine::run_fitrefine(pelmo::fitrefine::parse_arguments(arguments));
  });
}
