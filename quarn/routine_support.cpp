// The shared limits and the return trace line of the package's routines.
#include "quarn/routine_support.hpp"

#include <string>

#include "num/machine_constants.hpp"  // for x02mdc1
#include "sys/units.hpp"              // for write_line

namespace pelmo::quarn {

MachineLimits machine_limits() {
  MachineLimits limits;
  double safe = 0;
  x02mdc1(limits.eps, limits.smallest, limits.largest, safe, limits.digits);
  return limits;
}

void write_return_line(const DataSet& data, std::string_view routine, std::string_view caller) {
  if (data.stat(st::message_level) < 6) return;
  std::string line = " ";
  line += routine;
  line += " --- Return to ";
  line += caller;
  write_line(data.dwUnit, line);
}

}  // namespace pelmo::quarn
