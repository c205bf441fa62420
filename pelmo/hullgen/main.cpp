// hullgen: the envelope of a set of shape coefficients as a body file. main hands the command
// line to run_hullgen inside the suite's program frame.
#include "hullgen.hpp"            // for run_hullgen, program_word
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program(pelmo::hullgen::program_word, [] { pelmo::hullgen::run_hullgen(); });
}
