// unitrecon: loops of dummy residues annealed into a known structure; the dialogue reads
// standard input and no command line.
#include "sys/program_frame.hpp"  // for run_program
#include "unitrecon.hpp"          // for unitrecon_program

int main() {
  return pelmo::run_program("unitrecon", [] {
    pelmo::reconstruction::run_reconstruction(pelmo::unitrecon::unitrecon_program());
  });
}
