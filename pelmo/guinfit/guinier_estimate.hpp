// The Guinier estimate of a curve file: the file is loaded as the guinfit program reads its
// data (first block with id 1, points with s > 0 and I > 0) and handed to the interval search
// of libpelmo/guinier, which this program compiles in without linking libpelmo.
#pragma once

#include <cstdint>
#include <string>

#include "guinier_search.hpp"  // for GuinierEstimator, GuinierResult

namespace pelmo::guinfit {

// One estimate of a file together with the reason when it gave no result, and the count of
// rows left out for a not-a-number or infinite s or I.
struct FileEstimate {
  GuinierResult result;
  std::string failure;  // empty when an interval was found
  std::int32_t non_finite_rows = 0;
};

// Runs loadpoints and guiniersearch on a file and returns the result; on any failure the
// result keeps its initial values.
GuinierResult estimate(const std::string& file_name, std::int32_t min_interval, double sminrg,
                       double smaxrg);
// The same estimate, also telling why it failed: the file could not be read, held no data or
// no point with s > 0 and I > 0, or the search accepted no interval.
FileEstimate estimate_file(const std::string& file_name, std::int32_t min_interval, double sminrg,
                           double smaxrg);
// Loads the file and keeps the points of its first block with id 1 that have finite s > 0 and
// I > 0, counting the rows with a non-finite s or I in non_finite_rows; 0, or −1 when the file cannot be read, has no such block or no point in it, or its
// points do not ascend in s (read_error then says so, and no point is kept).
int loadpoints(GuinierEstimator& estimator, const std::string& file_name);

}  // namespace pelmo::guinfit
