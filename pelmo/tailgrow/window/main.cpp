// tailgrowqw: tailgrow in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), the input file is offered in the
// file dialog first, and the curves and the model are drawn after the set-up and after every
// temperature step.
#include "suite/window_program.hpp"  // for window_main
#include "sys/program_frame.hpp"     // for run_program, stapro
#include "tailgrow.hpp"              // for tailgrow_program

int main(int argc, char** argv) {
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program("tailgrow", [] {
      pelmo::stapro();
      pelmo::reconstruction::run_reconstruction(pelmo::tailgrow::tailgrow_program());
    });
  });
}
