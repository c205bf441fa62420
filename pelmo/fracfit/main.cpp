// fracfit: volume fractions of a mixture from its scattering curves and the components' form
// factors. main hands the command line to run_fracfit inside the suite's program frame.
#include "fracfit.hpp"            // for run_fracfit, help_word
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program(pelmo::fracfit::help_word,
                            [] { pelmo::fracfit::run_fracfit(pelmo::fracfit::BuildTexts{}); });
}
