// The objective of the host program: bodymix supplies userf and userg, called with the data
// set; test hosts supply problems of their own.
#pragma once

#include <span>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// The user problem (problem 20) as the host program defines it.
class UserProblem {
 public:
  virtual ~UserProblem() = default;
  // The objective at x. On its first call of a run (status element 30 equal to 0) it may run
  // the host's own dialogue, set nVar, iFixer, the bounds and their flags, and write the
  // starting point into x; later calls only evaluate.
  virtual double userf(DataSet& data, std::span<double> x) = 0;
  // The analytic gradient into g; error_flag 1 when there is none (g left unchanged).
  virtual void userg(DataSet& data, std::span<const double> x, double f, std::span<double> g,
                     int& error_flag) = 0;
};

}  // namespace pelmo::quarn
