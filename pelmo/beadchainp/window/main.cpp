// beadchainpqw: beadchainp in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), the distance-distribution fit
// and the residues are drawn after every temperature; a window build takes no command line.
#include <string>
#include <vector>

#include "beadchainp.hpp"            // for run_beadchainp, help_word
#include "suite/window_program.hpp"  // for window_main
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program(pelmo::beadchain::help_word, [] {
      pelmo::stapro();
      pelmo::beadchain::run_beadchainp(std::vector<std::string>{});
    });
  });
}
