// bodymixqw: bodymix in the window build. The dialogue and the optimisation package run in
// the command window (or on standard input and output with PELMO_WINDOW_CONSOLE=stdio), and
// the fit with its phases is drawn in a graphics window with the curves' legends.
#include "bodymix_problem.hpp"       // for run_bodymix
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::window_main(argc, argv, [] { return pelmo::bodymix::run_bodymix(); });
}
