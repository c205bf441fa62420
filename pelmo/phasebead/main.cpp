// phasebead: multiphase bead models against several curves; a dialogue only, replayed from
// an answer file on standard input. The clock's time of day seeds the random sequence.
#include "phasebead.hpp"          // for run_phasebead
#include "sys/clock.hpp"          // for local_clock_now
#include "sys/program_frame.hpp"  // for run_program

int main() {
  return pelmo::run_program("phasebead", [] {
    pelmo::phasebead::Options options;
    options.clock = pelmo::local_clock_now();
    pelmo::phasebead::run_phasebead(options);
  });
}
