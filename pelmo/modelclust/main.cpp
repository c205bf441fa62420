// modelclust: clusters a set of shape or atomic models by their pairwise distances.
#include "modelclust.hpp"  // for run_modelclust
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program("modelclust", [&] { pelmo::modelclust::run_modelclust(); });
}
