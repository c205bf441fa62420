// formgen: the form-factor file of fracfit from atomic models, curves and pdis result files.
// main hands the command line to run_formgen inside the suite's program frame.
#include "formgen.hpp"            // for run_formgen, help_word
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program(pelmo::formgen::help_word, [] { pelmo::formgen::run_formgen(); });
}
