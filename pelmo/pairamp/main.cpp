// pairamp: evaluates two-particle complexes from multipole amplitudes against a curve;
// run_pairamp does the work.
#include <string>
#include <vector>

#include "pairamp.hpp"            // for run_pairamp
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("pairamp", [&] { pelmo::pairamp::run_pairamp(arguments); });
}
