// pdisqw: pdis in the window build. The dialogue runs in the command window (or on standard
// input and output with PELMO_WINDOW_CONSOLE=stdio), the first data file is offered in the file
// dialog, and the five plots are drawn in the graphics window.
#include "pdis.hpp"                  // for run_pdis
#include "suite/window_program.hpp"  // for window_main
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program("pdis", [] {
      pelmo::stapro();
      pelmo::pdis::run_pdis();
    });
  });
}
