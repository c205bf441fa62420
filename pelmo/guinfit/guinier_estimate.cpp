// Loading a curve file into the Guinier search and running it: the file form of the estimate
// that the guinfit program reports.
#include "guinier_estimate.hpp"

#include <memory>

#include "data_document.hpp"  // for docload, docblock

namespace pelmo::guinfit {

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
      if (point.s > 0 && point.intensity > 0) {
        estimator.points.push_back({point.s, point.intensity, point.sigma, row});
      }
    }
    status = 0;
  }
  docfree(document);
  return status;
}

}  // namespace pelmo::guinfit
