// bodymix: fits a scattering curve by a mixture of phases of geometric bodies as the user
// problem of the optimisation package, which owns the run from its start-up on.
#include "bodymix_problem.hpp"   // for run_bodymix
#include "sys/command_line.hpp"  // for set_command_arguments

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::bodymix::run_bodymix();
}
