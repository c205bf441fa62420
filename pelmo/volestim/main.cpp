// volestim: the Porod volume and a molecular weight of the particle in one data file.
#include <string>
#include <vector>

#include "sys/program_frame.hpp"  // for run_program
#include "volume_series.hpp"      // for run_volestim

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  int status = 0;
  const int frame =
      pelmo::run_program("volestim", [&] { status = pelmo::volestim::run_volestim(arguments); });
  return frame != 0 ? frame : status;
}
