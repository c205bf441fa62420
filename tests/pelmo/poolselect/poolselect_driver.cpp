// poolselect with a fixed clock, so that a job's seed and stamps repeat from run to run: the
// program itself otherwise, started by the tests as a subprocess (also from a copy of this
// file placed beside a stand-in chainpool).
#include "poolselect.hpp"         // for run_poolselect
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program
#include "sys/shell.hpp"          // for own_executable

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  pelmo::poolselect::PoolselectOptions options;
  options.program_file = pelmo::own_executable(argv[0]);
  options.clock = [] {
    pelmo::LocalClock clock;
    clock.year = 2026;
    clock.month = 12;
    clock.day = 19;
    clock.hour = 10;
    clock.minute = 20;
    clock.second = 30;
    clock.millisecond = 400;
    return clock;
  };
  return pelmo::run_program("poolselect", [&] { pelmo::poolselect::run_poolselect(options); });
}
