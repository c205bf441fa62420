// autopdis runs the automatic choice of Dmax of pdis_core and reports it.
#include "autopdis.hpp"

#include "automatic_runs.hpp"  // for run_automatic

namespace pelmo::autopdis {

int run_autopdis(const std::vector<std::string>& arguments) {
  pdis::AutomaticResult result;
  return pdis::run_automatic(arguments, false, result);
}

}  // namespace pelmo::autopdis
