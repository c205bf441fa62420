// autopdis: the maximum size of the particle in one data file, chosen automatically.
#include <string>
#include <vector>

#include "autopdis.hpp"           // for run_autopdis
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  int status = 0;
  const int frame = pelmo::run_program("autopdis", [&] { status = pelmo::autopdis::run_autopdis(arguments); });
  return frame != 0 ? frame : status;
}
