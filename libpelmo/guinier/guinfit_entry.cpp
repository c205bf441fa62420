// The array entry of the Guinier search: selects the points of the arrays as the file form
// does, runs the search with the default settings and hands back the result by address.
#include "guinfit_entry.hpp"

#include <cassert>

#include "guinier_search.hpp"  // for GuinierEstimator, guiniersearch, guinier_quality

namespace pelmo::guinfit {

std::int32_t guinfit(std::int32_t n, const double* s, const double* intensity, const double* sigma,
                     double* rg, double* rg_sigma, double* i0, std::int32_t* first,
                     std::int32_t* last, double* quality, char* aggregated, char* found) {
  assert(rg && rg_sigma && i0 && first && last && quality);
  GuinierEstimator estimator;
  for (std::int32_t k = 0; k < n; ++k) {
    // Only points with s > 0 and I > 0 can be placed on the Guinier plot (as in the file form).
    if (s[k] > 0 && intensity[k] > 0) {
      estimator.points.push_back({s[k], intensity[k], sigma ? sigma[k] : 0.0, k + 1});
    }
  }
  guiniersearch(estimator, default_min_interval, default_sminrg, default_smaxrg);
  const GuinierResult& outcome = estimator.current;
  const bool success = outcome.interval_count > 0;
  if (aggregated) *aggregated = outcome.aggregated ? guinfit_flag_yes : guinfit_flag_no;
  if (found) *found = success ? guinfit_flag_yes : guinfit_flag_no;
  if (!success) {
    *rg = *rg_sigma = *i0 = *quality = 0;
    *first = 0;
    *last = -1;
    return guinfit_not_found;
  }
  *rg = outcome.rg;
  *rg_sigma = outcome.rg_sigma;
  *i0 = outcome.i0;
  *first = outcome.first;
  *last = outcome.last;
  *quality = guinier_quality(outcome);
  return guinfit_found;
}

}  // namespace pelmo::guinfit
