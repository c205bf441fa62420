// framestack: the desk's frame series to ASCII curves in the command window (or on standard
// input and output with PELMO_WINDOW_CONSOLE=stdio).
#include "framestack.hpp"            // for run_framestack
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments
#include "sys/program_frame.hpp"     // for run_program, stapro

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::window_main(argc, argv, [] {
    return pelmo::run_program(pelmo::framestack::program_word, [] {
      pelmo::stapro();
      pelmo::framestack::run_framestack();
    });
  });
}
