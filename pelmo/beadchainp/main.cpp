// beadchainp: a dummy-residue chain model of a protein fitted to the distance distribution of
// a distance-distribution file. main hands the arguments to run_beadchainp.
#include <string>
#include <vector>

#include "beadchainp.hpp"         // for run_beadchainp, help_word
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program(pelmo::beadchain::help_word,
                            [&] { pelmo::beadchain::run_beadchainp(arguments); });
}
