// The quicksort of m01si1 leaves segments of at most 15 elements to the final insertion pass;
// the pushed part of a split is always the larger, so 50 stack entries are never reached.
#include "num/integer_sort.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "sys/messages.hpp"  // for i05mes

namespace pelmo {

namespace {

// Sorts integers in place. m01si1 checks its arguments, runs the quicksort only on more than 15
// elements, finishes with the insertion pass and reverses the result for descending order. The
// quicksort keeps its pending segments on an explicit stack, where a negative start index marks a
// segment that gets randomly chosen end elements before its next split.
constexpr const char* wrong_dimension = "M01SI1 ---E- Wrong array dimension.";
constexpr const char* order_missing = "M01SI1 ---E- Order code not specified.";
constexpr int short_segment = 15;

// Wichmann and Hill's generator; the state is the routine's own and lasts the process (it
// changes only the running time, never the result).
class WichmannHill {
 public:
  double next() {
    s1_ = step(s1_, 171, 177, 2, 30269);
    s2_ = step(s2_, 172, 176, 35, 30307);
    s3_ = step(s3_, 170, 178, 63, 30323);
    const double sum = s1_ / 30269.0 + s2_ / 30307.0 + s3_ / 30323.0;
    return sum - std::floor(sum);
  }

 private:
  // Gives a * s mod modulus without forming the full product, which needs modulus = a * q + r (171
  // * 177 + 2 = 30269). From s = 15223 it takes 171 * 1 - 2 * 86 = -1, which wraps to 30268.
  static int step(int s, int a, int q, int r, int modulus) {
    const int next = a * (s % q) - r * (s / q);
    return next < 0 ? next + modulus : next;
  }
  int s1_ = 15223, s2_ = 17795, s3_ = 28707;
};

WichmannHill& pivot_generator() {
  static WichmannHill generator;
  return generator;
}

// The quicksort phase over a(1..n), 1-based; leaves short segments unsorted.
void quicksort_phase(std::span<int> iv) {
  auto a = [&](int i) -> int& { return iv[i - 1]; };
  auto swap_at = [&](int i, int j) { std::swap(a(i), a(j)); };
  std::array<std::pair<int, int>, 50> stack{};
  int depth = 0;
  int l = 1, r = static_cast<int>(iv.size());
  bool marked = false;
  while (true) {
    if (marked) {
      // next() is below 1, so k stays in l..r-1 and its mirror l + r - k in l+1..r.
      const int k = l + static_cast<int>((r - l) * pivot_generator().next());
      swap_at(l, k);
      swap_at(l + r - k, r);
    }
    // These exchanges leave a(l) <= a(m) <= a(r), so 9, 5, 1 becomes 1, 5, 9; the ends then
    // already lie on their proper sides and the scans start inside them.
    if (a(r) < a(l)) swap_at(l, r);
    const int m = (l + r) / 2;
    if (a(m) < a(l)) {
      swap_at(m, l);
    } else if (a(r) < a(m)) {
      swap_at(m, r);
    }
    const int v = a(m);
    int i = l, j = r;
    while (true) {
      ++i;
      // Both scans stop at elements equal to v, which keeps the split balanced when there are many
      // duplicates and keeps the unchecked indices within the segment.
      if (a(i) < v) continue;
      do --j;
      while (a(j) > v);
      if (j <= i) break;
      swap_at(i, j);
    }
    // The scans end with j = i - 1, or with j = i on an element equal to v that is already in
    // place and belongs to neither part.
    const int left = i - l, right = r - j;
    const int left_l = l, left_r = i - 1, right_l = j + 1, right_r = r;
    bool pop = false;
    if (left < right) {
      if (right <= short_segment) {
        pop = true;
      } else {
        // A split counts as unbalanced from, for example, 16 against 106 elements, since 5 * 16 +
        // 25 = 105.
        const bool mark_right = 5 * left + 25 < right;
        if (left > short_segment) {
          // The sign can carry the mark because 1-based starts are never 0.
          stack[depth++] = {mark_right ? -right_l : right_l, right_r};
          l = left_l, r = left_r, marked = false;
        } else {
          l = right_l, r = right_r, marked = mark_right;
        }
      }
    } else {
      if (left <= short_segment) {
        pop = true;
      } else {
        const bool mark_left = 5 * right + 25 < left;
        if (right <= short_segment) {
          l = left_l, r = left_r, marked = mark_left;
        } else {
          stack[depth++] = {mark_left ? -left_l : left_l, left_r};
          l = right_l, r = right_r, marked = false;
        }
      }
    }
    if (pop) {
      if (depth == 0) return;
      --depth;
      marked = stack[depth].first < 0;
      l = std::abs(stack[depth].first);
      r = stack[depth].second;
    }
  }
}

// After the quicksort phase no element has to leave its segment of at most 15, so each insertion
// moves only a short way.
void insertion_pass(std::span<int> iv) {
  for (std::size_t i = 1; i < iv.size(); ++i) {
    const int value = iv[i];
    std::size_t k = i;
    for (; k > 0 && iv[k - 1] > value; --k) iv[k] = iv[k - 1];
    iv[k] = value;
  }
}

}  // namespace

void m01si1(std::span<int> iv, std::string_view order, int& status) {
  if (iv.empty()) {
    i05mes(wrong_dimension);
    status = m01si1_bad_dimension;
    return;
  }
  // An empty code counts as blank, so order[0] is read only when it exists.
  const char code = order.empty() ? ' ' : order[0];
  if (code == ' ') {
    i05mes(order_missing);
    status = m01si1_bad_order;
    return;
  }
  if (code != 'A' && code != 'a' && code != 'D' && code != 'd') {
    i05mes(std::string("M01SI1 ---E- Wrong order code: \"") + code + "\", must be \"A\" or \"D\".");
    status = m01si1_bad_order;
    return;
  }
  // The order code is checked first, so even a single element with a bad code gives
  // m01si1_bad_order.
  if (iv.size() == 1) {
    status = m01si1_single;
    return;
  }
  status = m01si1_sorted;
  if (iv.size() > short_segment) quicksort_phase(iv);
  insertion_pass(iv);
  if (code == 'D' || code == 'd') std::reverse(iv.begin(), iv.end());
}

}  // namespace pelmo
