// A small host of the optimisation package, standing in for bodymix: its main passes the
// command line on, runs e4main with a user problem of its own (a two-variable quadratic that
// sets its data on the first call), prints the stop text and exits with the package's status.
#include <span>

#include "quarn/startup.hpp"
#include "sys/command_line.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::quarn;

// f(x) = (x1 - 1)² + 10 (x2 + 2)², started at (0, 0).
class QuadraticProblem : public UserProblem {
 public:
  double userf(DataSet& data, std::span<double> x) override {
    if (data.stat(st::evaluations) == 0) {
      set_variable_count(data, 2);
      data.iFixer[0] = data.iFixer[1] = 1;
      count_free_variables(data);
      x[0] = x[1] = 0;
      data.stat(st::x_start_defined) = 1;
    }
    return (x[0] - 1) * (x[0] - 1) + 10 * (x[1] + 2) * (x[1] + 2);
  }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& error_flag) override {
    error_flag = 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  set_command_arguments(argc, argv);
  QuadraticProblem problem;
  int package_status = 0;
  const int frame = exit_status_of([&] {
    int status = 0;
    const PackageStop stop = e4main(problem, status);
    write_line(console_output_unit, stop.text);
    package_status = stop.exit_status;
  });
  return frame != 0 ? frame : package_status;
}
