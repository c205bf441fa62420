// What the package's analysis routines and minimisers share: the machine's limits as they use
// them, and the trace line with which a routine hands back to its caller.
#pragma once

#include <cstddef>
#include <string_view>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// A variable's or element's index (from 0) as a vector subscript.
inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The relative precision ε, the smallest positive normalised number and the largest finite
// number H (the overflow threshold the routines guard against), from x02mdc1.
struct MachineLimits {
  double eps = 0, smallest = 0, largest = 0;
  int digits = 0;
};

// The machine's limits (x02mdc1, probed once and cached there).
MachineLimits machine_limits();

// From message level 6 on writes " <routine> --- Return to <caller>" to dwUnit.
void write_return_line(const DataSet& data, std::string_view routine, std::string_view caller);

}  // namespace pelmo::quarn
