// bodyfit: simple geometric bodies fitted to one scattering curve. main hands the command line
// to run_bodyfit inside the suite's program frame.
#include "bodyfit.hpp"            // for run_bodyfit, program_word
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program(pelmo::bodyfit::program_word,
                            [] { pelmo::bodyfit::run_bodyfit(pelmo::bodyfit::Build{}); });
}
