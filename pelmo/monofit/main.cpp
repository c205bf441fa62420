// monofit: places a subunit so that the multimer built from it fits a symmetric template;
// run_monofit does the work.
#include <string>
#include <vector>

#include "monofit.hpp"            // for parse_arguments, run_monofit
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program(
      "monofit", [&] { pelmo::monofit::run_monofit(pelmo::monofit::parse_arguments(arguments)); });
}
