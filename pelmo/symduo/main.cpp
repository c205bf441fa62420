// symduo: searches the first subunit of a symmetric multimer around a start position;
// run_symduo does the work.
#include <string>
#include <vector>

#include "symduo.hpp"             // for run_symduo
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pelmo::run_program("symduo", [&] {
    pelmo::symduo::run_symduo(arguments, pelmo::amptools::ToolClocks::system());
  });
}
