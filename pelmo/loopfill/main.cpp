// loopfill: a missing loop or tail of known sequence rebuilt against the curve; the dialogue
// reads standard input and no command line.
#include "loopfill.hpp"           // for run_loopfill
#include "sys/program_frame.hpp"  // for run_program

int main() {
  return pelmo::run_program("loopfill", [] { pelmo::loopfill::run_loopfill(); });
}
