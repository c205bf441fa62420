// stackfit13: superimposes a moving structure onto a template, in batch mode from the command
// line or in a dialogue; run_stackfit does the work.
#include <string>
#include <vector>

#include "stackfit.hpp"           // for parse_arguments, run_stackfit
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("stackfit13", [&] {
    pelmo::stackfit::run_stackfit(pelmo::stackfit::parse_arguments(arguments));
  });
}
