// tailgrow: a chain of dummy residues grown onto a known structure; the dialogue reads
// standard input and no command line.
#include "sys/program_frame.hpp"  // for run_program
#include "tailgrow.hpp"           // for tailgrow_program

int main() {
  return pelmo::run_program("tailgrow", [] {
    pelmo::reconstruction::run_reconstruction(pelmo::tailgrow::tailgrow_program());
  });
}
