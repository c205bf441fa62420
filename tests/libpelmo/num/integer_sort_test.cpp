// m01si1: argument checks with their messages, the order codes, the boundary between the
// insertion pass alone (15 elements) and the quicksort phase (16), and long sorted, reversed,
// equal and random vectors, all against std::sort.
#include "num/integer_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of

namespace pelmo {
namespace {

// What one call leaves behind: the vector, the status and the captured console text. The 99 stands
// until m01si1 overwrites it.
struct Sorted {
  std::vector<int> values;
  int status = 99;
  std::string screen;
};

// Taking the vector by value lets m01si1 sort it in place while the caller keeps its input for the
// comparison. The move has to follow the call, since the lambda works on the parameter itself.
Sorted sorted(std::vector<int> values, std::string_view order) {
  Sorted result;
  result.screen = testing::console_text_of([&] { m01si1(values, order, result.status); });
  result.values = std::move(values);
  return result;
}

TEST(IntegerSort, ChecksAndCodes) {
  // The empty vector with order "x" has two errors and expects the dimension message, which fixes
  // the order of the checks. A refused order code must leave the elements as they were.
  struct Case {
    std::vector<int> in;
    const char* order;
    std::vector<int> expected;
    int status;
    const char* screen;
  } cases[] = {
      {{}, "A", {}, m01si1_bad_dimension, " M01SI1 ---E- Wrong array dimension.\n"},
      {{}, "x", {}, m01si1_bad_dimension, " M01SI1 ---E- Wrong array dimension.\n"},
      {{7}, "A", {7}, m01si1_single, ""},
      {{3, 1, 2}, "a", {1, 2, 3}, m01si1_sorted, ""},
      {{3, 1, 2}, "d", {3, 2, 1}, m01si1_sorted, ""},
      {{3, 1, 2}, "D", {3, 2, 1}, m01si1_sorted, ""},
      {{3, 1, 2},
       "x",
       {3, 1, 2},
       m01si1_bad_order,
       " M01SI1 ---E- Wrong order code: \"x\", must be \"A\" or \"D\".\n"},
      {{3, 1, 2}, " ", {3, 1, 2}, m01si1_bad_order, " M01SI1 ---E- Order code not specified.\n"},
      {{3, 1, 2}, "", {3, 1, 2}, m01si1_bad_order, " M01SI1 ---E- Order code not specified.\n"},
  };
  for (const Case& c : cases) {
    const Sorted r = sorted(c.in, c.order);
    EXPECT_EQ(r.values, c.expected) << c.order;
    EXPECT_EQ(r.status, c.status) << c.order;
    EXPECT_EQ(r.screen, c.screen) << c.order;
  }
}

TEST(IntegerSort, AgreesWithStdSort) {
  std::mt19937 generator(1108);
  // Only 101 different values are possible, so the vector of 1000 is certain to hold duplicates.
  std::uniform_int_distribution<int> value(-50, 50);
  std::vector<std::vector<int>> inputs;
  for (int n : {2, 15, 16, 17, 40, 1000}) {
    std::vector<int> v(n);
    for (int& x : v) x = value(generator);
    inputs.push_back(v);
  }
  std::vector<int> ascending(5000);
  std::iota(ascending.begin(), ascending.end(), -2500);
  inputs.push_back(ascending);
  inputs.emplace_back(ascending.rbegin(), ascending.rend());
  inputs.emplace_back(5000, 4);
  // Organ pipe: a shape that unbalances median-of-three splits.
  std::vector<int> pipe(5000);
  // The values climb from 0 to 2499 at i = 2499, repeat 2499 at i = 2500 and fall back to 0, so
  // each one occurs exactly twice.
  for (int i = 0; i < 5000; ++i) pipe[i] = std::min(i, 4999 - i);
  inputs.push_back(pipe);
  for (const std::vector<int>& in : inputs) {
    std::vector<int> expected = in;
    std::sort(expected.begin(), expected.end());
    const Sorted up = sorted(in, "A");
    EXPECT_EQ(up.values, expected) << in.size();
    EXPECT_EQ(up.status, m01si1_sorted);
    // Equal integers cannot be told apart, so the ascending answer read backwards is the one
    // correct descending answer.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(sorted(in, "d").values, expected) << in.size();
  }
}

}  // namespace
}  // namespace pelmo
