// factorview: the number of independent components of a set of curves, in the window build.
#include "factorview.hpp"            // for run_factorview
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::window_main(argc, argv, [] { return pelmo::factorview::run_factorview(); });
}
