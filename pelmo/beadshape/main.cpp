// beadshape: a single-phase dummy-atom model of a particle from a distance-distribution file.
// main hands the arguments to run_beadshape inside the suite's program frame.
#include <string>
#include <vector>

#include "beadshape.hpp"          // for run_beadshape
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("beadshape",
                            [&] { pelmo::beadshape::run_beadshape(arguments); });
}
