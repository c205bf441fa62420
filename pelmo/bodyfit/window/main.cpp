// bodyfitqw: bodyfit in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), the data file is asked through
// the file dialog first, and the fitted bodies are drawn in a graphics window that stays until
// the closing Enter.
#include "bodyfit.hpp"               // for run_bodyfit, program_word
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program(pelmo::bodyfit::program_word, [] {
      pelmo::stapro();
      pelmo::bodyfit::run_bodyfit(pelmo::bodyfit::Build{.window = true});
    });
  });
}
