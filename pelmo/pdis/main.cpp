// pdis: the indirect transform of a scattering curve into a distance distribution, in a
// dialogue or from the keyword file pdis.cfg.
#include "pdis.hpp"               // for run_pdis
#include "sys/program_frame.hpp"  // for run_program

int main() { return pelmo::run_program("pdis", [] { pelmo::pdis::run_pdis(); }); }
