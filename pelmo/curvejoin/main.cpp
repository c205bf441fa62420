// curvejoin: joins the numbered intensity files of atomscat into one pool file; run_curvejoin
// does the work.
#include "curvejoin.hpp"          // for run_curvejoin
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program("curvejoin", [] { pelmo::curvejoin::run_curvejoin(); });
}
