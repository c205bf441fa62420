// rigidfitqw: rigidfit in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio) with help panels before some
// questions, the curve, amplitude and conditions files are offered in the file dialog first,
// and the fits and the CA traces are drawn after every temperature step. An optional first
// argument names a command file of answers, as in the console build.
#include <string>
#include <vector>

#include "rigidfit.hpp"              // for run_rigidfit
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments
#include "sys/program_frame.hpp"     // for run_program

int main(int argc, char** argv) {
  return pelmo::window_main(argc, argv, [argc, argv] {
    pelmo::set_command_arguments(argc, argv);
    pelmo::rigidfit::Options options;
    options.arguments.assign(argv + 1, argv + argc);
    return pelmo::run_program("rigidfit", [&] { pelmo::rigidfit::run_rigidfit(options); });
  });
}
