// atomscatqw: atomscat in the window build. The dialogue runs in the command window (or on
// standard input and output with PELMO_WINDOW_CONSOLE=stdio), every file is offered in the
// file dialog first; a window build takes no command line and has no batch mode.
#include <string>
#include <vector>

#include "atomscat.hpp"              // for run_atomscat
#include "suite/window_program.hpp"  // for window_main
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  const std::string program_path = argv[0];
  return pelmo::window_main(argc, argv, [&] {
    int status = 0;
    const int frame = pelmo::run_program("ATOMSCAT", [&] {
      pelmo::stapro();
      status = pelmo::atomscat::run_atomscat(std::vector<std::string>{}, program_path);
    });
    return frame != 0 ? frame : status;
  });
}
