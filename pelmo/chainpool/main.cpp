// chainpool: grows a pool of random Cα models of one protein with its rigid domains, and the
// pool of their curves; run_chainpool does the work.
#include "chainpool_run.hpp"      // for run_chainpool
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program("chainpool", [] { pelmo::chainpool::run_chainpool(); });
}
