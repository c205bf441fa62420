// stackfit20: superimposes a moving structure onto a template by a search on rough grids and
// a refinement on the true structures; run_coarsefit does the work.
#include <string>
#include <vector>

#include "coarsefit.hpp"          // for parse_arguments, run_coarsefit
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("stackfit20", [&] {
    pelmo::coarsefit::run_coarsefit(pelmo::coarsefit::parse_arguments(arguments));
  });
}
