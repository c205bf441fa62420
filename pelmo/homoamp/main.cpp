// homoamp: searches the position of a homodimer from its monomer amplitudes; run_homoamp does
// the work.
#include <string>
#include <vector>

#include "homoamp.hpp"            // for run_homoamp
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("homoamp", [&] {
    pelmo::homoamp::run_homoamp(arguments, pelmo::amptools::ToolClocks::system());
  });
}
