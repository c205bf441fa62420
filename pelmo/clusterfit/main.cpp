// clusterfit: refines the position of a moving group of subunits against a fixed group;
// run_clusterfit does the work.
#include <string>
#include <vector>

#include "clusterfit.hpp"         // for run_clusterfit
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("clusterfit", [&] {
    pelmo::clusterfit::run_clusterfit(arguments, pelmo::amptools::ToolClocks::system());
  });
}
