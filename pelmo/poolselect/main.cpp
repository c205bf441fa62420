// poolselect: selects from a pool of theoretical curves the sets that fit a measured curve, and
// analyses the sizes of the selected models; run_poolselect does the work.
#include "poolselect.hpp"         // for run_poolselect
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program
#include "sys/shell.hpp"          // for own_executable

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  pelmo::poolselect::PoolselectOptions options;
  options.program_file = pelmo::own_executable(argc > 0 ? argv[0] : "poolselect");
  return pelmo::run_program("poolselect",
                            [&] { pelmo::poolselect::run_poolselect(options); });
}
