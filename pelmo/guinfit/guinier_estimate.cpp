// Loading a curve file into the Guinier search and running it: the file form of the estimate
// that the guinfit program reports.
#include "guinier_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "data_document.hpp"  // for docload, docblock

namespace pelmo::guinfit {

namespace {
constexpr const char* not_ascending = "s values do not ascend";
constexpr const char* holds_no_data = "the file holds no data";
constexpr const char* no_usable_point = "no point with s > 0 and I > 0";
constexpr const char* no_interval_found = "no Guinier interval found";

// Why a file that was read gave no result, or empty when it gave one: a search that accepted
// no interval has no Rg to report, and its table of not-a-number values is not a result.
std::string missing_result(int load_status, const GuinierEstimator& estimator) {
  if (load_status != 0) return holds_no_data;
  if (estimator.points.empty()) return no_usable_point;
  if (estimator.current.interval_count == 0) return no_interval_found;
  return {};
}
}  // namespace

GuinierResult estimate(const std::string& file_name, std::int32_t min_interval, double sminrg,
                       double smaxrg) {
  return estimate_file(file_name, min_interval, sminrg, smaxrg).result;
}

FileEstimate estimate_file(const std::string& file_name, std::int32_t min_interval, double sminrg,
                           double smaxrg) {
  GuinierEstimator estimator;
  const int loaded = loadpoints(estimator, file_name);  // a failed load leaves no point
  guiniersearch(estimator, min_interval, sminrg, smaxrg);
  FileEstimate outcome{result(estimator), estimator.read_error, estimator.non_finite_rows};
  if (outcome.failure.empty()) outcome.failure = missing_result(loaded, estimator);
  return outcome;
}

int loadpoints(GuinierEstimator& estimator, const std::string& file_name) {
  estimator.file_name = file_name;
  std::unique_ptr<DataDoc> document = doccreate();
  if (docload(*document, file_name) != 0) {
    estimator.read_error = document->load_error;
    docfree(document);
    return -1;
  }
  DataBlock* block = docblock(*document, 1);
  int status = -1;
  if (block != nullptr && !block->points.empty()) {
    std::int32_t row = 0;
    for (const DocPoint& point : block->points) {
      ++row;
      // A non-finite row is left out like a non-positive one, and counted so that the run can
      // say so; its row number stays used.
      if (!std::isfinite(point.s) || !std::isfinite(point.intensity)) {
        ++estimator.non_finite_rows;
      } else if (point.s > 0 && point.intensity > 0) {
        estimator.points.push_back({point.s, point.intensity, point.sigma, row});
      }
    }
    status = 0;
  }
  docfree(document);
  // The search walks the curve from low to high s: on another order its Rg would mean
  // nothing, so the file is an error rather than a result.
  const auto descending = std::adjacent_find(
      estimator.points.begin(), estimator.points.end(),
      [](const SelPoint& a, const SelPoint& b) { return b.s < a.s; });
  if (descending != estimator.points.end()) {
    estimator.read_error = not_ascending;
    estimator.points.clear();
    return -1;
  }
  return status;
}

}  // namespace pelmo::guinfit
