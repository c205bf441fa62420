// bodymix: fits a scattering curve by a mixture of phases of geometric bodies as the user
// problem of the optimisation package, which owns the run from its start-up on.
#include "bodymix_problem.hpp"
#include "quarn/startup.hpp"
#include "sys/command_line.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

int main(int argc, char** argv) {
  using namespace pelmo;
  set_command_arguments(argc, argv);
  bodymix::fill_bodymix_sysinf();
  bodymix::BodymixProblem problem;
  int package_status = 0;
  const int frame = exit_status_of([&] {
    int status = 0;
    const quarn::PackageStop stop = quarn::e4main(problem, status);
    write_line(console_output_unit, stop.text);
    package_status = stop.exit_status;
  });
  return frame != 0 ? frame : package_status;
}
