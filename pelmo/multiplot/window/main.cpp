// multiplotqw: multiplot in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), the data files of the dialogue
// are chosen in the file dialog, the plot is drawn in a graphics window, and the run ends at
// the closing prompt.
#include "multiplot.hpp"             // for multiplot4, BuildTexts
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments
#include "sys/program_frame.hpp"     // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program("multiplot4", [] {
      pelmo::multiplot::multiplot4(pelmo::multiplot::BuildTexts{.window = true});
    });
  });
}
