// symgrid: the symmetric multimer grid search; run_symgrid does the work.
#include <string>
#include <vector>

#include "symgrid.hpp"            // for run_symgrid
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("symgrid", [&] {
    pelmo::symgrid::run_symgrid(arguments, pelmo::amptools::ToolClocks::system());
  });
}
