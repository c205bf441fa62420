// duoshape: a monomer envelope from the monomer's and the dimer's scattering curves.
#include "duoshape.hpp"           // for run_duoshape
#include "sys/program_frame.hpp"  // for run_program

int main() {
  return pelmo::run_program("duoshape", [] { pelmo::duoshape::run_duoshape({}); });
}
