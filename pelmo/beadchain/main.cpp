// beadchain: a dummy-residue chain model of a protein from a distance-distribution file.
// main hands the arguments to run_beadchain inside the suite's program frame.
#include <string>
#include <vector>

#include "beadchain.hpp"          // for run_beadchain, help_word
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program(pelmo::beadchain::help_word,
                            [&] { pelmo::beadchain::run_beadchain(arguments); });
}
