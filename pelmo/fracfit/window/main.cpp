// fracfitqw: fracfit in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), the file questions open the file
// dialog first, the fits are drawn in graphics windows, and a constant component can take up a
// flat background.
#include "fracfit.hpp"               // for run_fracfit, help_word
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program(pelmo::fracfit::help_word, [] {
      pelmo::stapro();
      pelmo::fracfit::run_fracfit(pelmo::fracfit::BuildTexts{.window = true});
    });
  });
}
