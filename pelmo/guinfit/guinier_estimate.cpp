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
}  // namespace

GuinierResult estimate(const std::string& file_name, std::int32_t min_interval, double sminrg,
                       double smaxrg) {
  return estimate_file(file_name, min_interval, sminrg, smaxrg).result;
}

FileEstimate estimate_file(const std::string& file_name, std::int32_t min_interval, double sminrg,
                           double smaxrg) {
  GuinierEstimator estimator;
  loadpoints(estimator, file_name);  // a failed load leaves no point; the search then fails
  guiniersearch(estimator, min_interval, sminrg, smaxrg);
  return {result(estimator), estimator.read_error};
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
      // A non-finite row is left out like a non-positive one; its row number stays used.
      if (point.s > 0 && point.intensity > 0 && std::isfinite(point.s) &&
          std::isfinite(point.intensity)) {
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
