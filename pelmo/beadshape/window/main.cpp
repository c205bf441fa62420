// beadshapeqw: beadshape in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), the input file is offered in the
// file dialog first, and the fit and the atoms are drawn after every temperature step; a
// window build takes no command line.
#include <string>
#include <vector>

#include "beadshape.hpp"             // for run_beadshape
#include "suite/window_program.hpp"  // for window_main
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program("beadshape", [] {
      pelmo::stapro();
      pelmo::beadshape::run_beadshape(std::vector<std::string>{});
    });
  });
}
