// multiplot: the control-file plotter; multiplot4 does the work.
#include "multiplot.hpp"          // for multiplot4
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program("multiplot4", [] { pelmo::multiplot::multiplot4(); });
}
