// Sorting a vector of integers in place by an order code: quicksort with median-of-three
// partitioning and a random partitioning element after a badly unbalanced split (Wichmann and
// Hill's generator, Applied Statistics AS 183), finished by one straight insertion pass.
#pragma once

#include <span>
#include <string_view>

namespace pelmo {

// Statuses of m01si1.
inline constexpr int m01si1_sorted = 0;
inline constexpr int m01si1_single = 1;          // one element: nothing to do
inline constexpr int m01si1_bad_dimension = -1;  // no element
inline constexpr int m01si1_bad_order = -2;      // order code blank or none of A, a, D, d

// Sorts iv ascending (order code "A" or "a") or descending ("D" or "d"); the first character
// of the code decides. Statuses as above, each failure with its message and iv untouched.
void m01si1(std::span<int> iv, std::string_view order, int& status);

}  // namespace pelmo
