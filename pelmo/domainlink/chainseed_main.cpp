// chainseed: the Cα start model of a multidomain protein for domainlink. main runs the
// dialogue inside the suite's program frame.
#include "start_model.hpp"        // for run_chainseed
#include "sys/program_frame.hpp"  // for run_program

int main() {
  return pelmo::run_program("chainseed", [] { pelmo::domainlink::run_chainseed(); });
}
