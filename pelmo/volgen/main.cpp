// volgen: the ellipsoidal search-volume generator; a dialogue only, replayed from an answer
// file on standard input.
#include "sys/program_frame.hpp"  // for run_program
#include "volgen.hpp"             // for run_volgen

int main() { return pelmo::run_program("volgen", [] { pelmo::volgen::run_volgen(); }); }
