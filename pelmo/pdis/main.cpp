// pdis: the indirect transform of a scattering curve into a distance distribution. The engine
// is in pdis_core; the program's dialogue runs on it.
#include "sys/program_frame.hpp"  // for run_program

int main() {
  return pelmo::run_program("pdis", [] {});
}
