// fastshape: a dummy-atom model of a particle from a distance-distribution file, by simulated
// annealing on a close packing that grows with the particle. main hands the words of the
// command line to run_fastshape inside the suite's program frame.
#include <string>
#include <vector>

#include "class_fastshape_impl.hpp"  // for run_fastshape
#include "sys/command_line.hpp"      // for set_command_arguments
#include "sys/program_frame.hpp"     // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> words(argv, argv + argc);
  int status = 0;
  const int frame = pelmo::run_program(
      "fastshape", [&] { status = pelmo::fastshape::run_fastshape(words); });
  return frame != 0 ? frame : status;
}
