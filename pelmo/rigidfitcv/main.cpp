// rigidfitcv: rigid-body refinement of a complex against X-ray and neutron curves of several
// contrasts at once. An optional first argument names a command file of answers.
#include <string>
#include <vector>

#include "rigidfitcv.hpp"         // for run_rigidfitcv
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  pelmo::rigidfit::Options options;
  options.arguments.assign(argv + 1, argv + argc);
  return pelmo::run_program("rigidfitcv", [&] { pelmo::rigidfitcv::run_rigidfitcv(options); });
}
