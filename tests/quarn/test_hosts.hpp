// Hosts of the optimisation package's tests: one without a problem of its own (the tests use
// the built-in problems) and one whose user problem is a given function from a given start.
#pragma once

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "quarn/data_set.hpp"
#include "quarn/user_problem.hpp"

namespace pelmo::quarn::testing_hosts {

// A host whose user problem is never asked for.
class NoUserProblem : public UserProblem {
 public:
  double userf(DataSet&, std::span<double>) override { return 0; }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    flag = 1;
  }
};

// The user problem f from the start point, every variable free, no analytic gradient.
class FunctionProblem : public UserProblem {
 public:
  using Function = std::function<double(std::span<const double>)>;
  FunctionProblem(Function f, std::vector<double> start)
      : f_(std::move(f)), start_(std::move(start)) {}
  double userf(DataSet& data, std::span<double> x) override {
    if (data.stat(st::evaluations) == 0) {
      set_variable_count(data, static_cast<int>(start_.size()));
      for (std::size_t i = 0; i < start_.size(); ++i) {
        data.iFixer[i] = 1;
        x[i] = start_[i];
      }
      count_free_variables(data);
      data.stat(st::x_start_defined) = 1;
    }
    return f_(x);
  }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    flag = 1;
  }

 private:
  Function f_;
  std::vector<double> start_;
};

}  // namespace pelmo::quarn::testing_hosts
