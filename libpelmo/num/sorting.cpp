// Heap sorts with companions, the quicksort index table, table searches, extremes and the
// inverse pair index. The sorts and searches follow Numerical Recipes (SORT2, INDEXX, HUNT,
// LOCATE) with 1-based positions inside the loops, as the published arrangement has them.
#include "num/sorting.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {

namespace {

// The extremes of a non-empty array and their first positions (from 0): an element is a new
// minimum when strictly smaller, otherwise a new maximum when strictly larger.
struct Extremes {
  double min = 0, max = 0;
  std::size_t min_at = 0, max_at = 0;
};

Extremes extremes_of(std::span<const double> x) {
  Extremes found{x[0], x[0], 0, 0};
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i] < found.min) {
      found.min = x[i];
      found.min_at = i;
    } else if (x[i] > found.max) {
      found.max = x[i];
      found.max_at = i;
    }
  }
  return found;
}

// Heap sort of ra(1..n) that applies every move of ra to each companion array as well.
template <class... Companions>
void heap_sort_with(std::span<double> ra, Companions... companions) {
  const int n = static_cast<int>(ra.size());
  if (n < 2) return;  // nothing to order
  assert(((companions.size() >= ra.size()) && ...));
  // 1-based views, as the published heap sort counts.
  auto key = [&](int i) -> double& { return ra[i - 1]; };
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    double saved_key;
    double saved[sizeof...(Companions) > 0 ? sizeof...(Companions) : 1];
    if (l > 1) {
      --l;
      saved_key = key(l);
      int c = 0;
      ((saved[c++] = companions[l - 1]), ...);
    } else {
      saved_key = key(ir);
      int c = 0;
      ((saved[c++] = companions[ir - 1]), ...);
      key(ir) = key(1);
      ((companions[ir - 1] = companions[0]), ...);
      if (--ir == 1) {
        key(1) = saved_key;
        c = 0;
        ((companions[0] = saved[c++]), ...);
        return;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && key(j) < key(j + 1)) ++j;
      if (saved_key < key(j)) {
        key(i) = key(j);
        ((companions[i - 1] = companions[j - 1]), ...);
        i = j;
        j = j + j;
      } else {
        j = ir + 1;
      }
    }
    key(i) = saved_key;
    int c = 0;
    ((companions[i - 1] = saved[c++]), ...);
  }
}

}  // namespace

void sort2(std::span<double> ra, std::span<double> rb) { heap_sort_with(ra, rb); }

void sort3(std::span<double> ra, std::span<double> rb, std::span<double> rc) {
  heap_sort_with(ra, rb, rc);
}

void indexx(std::span<const double> arr, std::span<int> indx) {
  constexpr int insertion_limit = 7;  // ranges with ir - l below this are finished by insertion
  constexpr int stack_size = 50;      // two entries per pending range
  const int n = static_cast<int>(arr.size());
  assert(indx.size() >= arr.size());
  if (n < 1) return;
  // 1-based positions: ix(j) is the table entry, a(p) the key at 1-based position p.
  auto ix = [&](int j) -> int& { return indx[j - 1]; };
  auto a = [&](int p) { return arr[p - 1]; };
  for (int j = 1; j <= n; ++j) ix(j) = j;
  int stack[stack_size];
  int jstack = 0;
  int l = 1;
  int ir = n;
  for (;;) {
    if (ir - l < insertion_limit) {
      for (int j = l + 1; j <= ir; ++j) {
        int indxt = ix(j);
        double value = a(indxt);
        int i = j - 1;
        for (; i >= l; --i) {
          if (a(ix(i)) <= value) break;
          ix(i + 1) = ix(i);
        }
        ix(i + 1) = indxt;
      }
      if (jstack == 0) break;
      ir = stack[--jstack];
      l = stack[--jstack];
    } else {
      // Median of the first, middle and last elements moves to position l + 1.
      int k = (l + ir) / 2;
      std::swap(ix(k), ix(l + 1));
      if (a(ix(l)) > a(ix(ir))) std::swap(ix(l), ix(ir));
      if (a(ix(l + 1)) > a(ix(ir))) std::swap(ix(l + 1), ix(ir));
      if (a(ix(l)) > a(ix(l + 1))) std::swap(ix(l), ix(l + 1));
      int i = l + 1;
      int j = ir;
      int indxt = ix(l + 1);
      double value = a(indxt);
      for (;;) {
        do ++i;
        while (a(ix(i)) < value);
        do --j;
        while (a(ix(j)) > value);
        if (j < i) break;
        std::swap(ix(i), ix(j));
      }
      ix(l + 1) = ix(j);
      ix(j) = indxt;
      if (jstack + 2 > stack_size) {
        write_line(console_output_unit, " INDEXX --E- NSTACK too small ");
        fail(" FATAL");
      }
      // The larger part waits on the stack; the smaller one is sorted first.
      if (ir - i + 1 >= j - l) {
        stack[jstack++] = i;
        stack[jstack++] = ir;
        ir = j - 1;
      } else {
        stack[jstack++] = l;
        stack[jstack++] = j - 1;
        l = i;
      }
    }
  }
  for (int j = 0; j < n; ++j) indx[j] -= 1;  // to 0-based positions
}

void hunt(std::span<const double> xx, double x, int& jlo) {
  const int n = static_cast<int>(xx.size());
  if (n < 1) {
    jlo = 0;
    return;
  }
  auto t = [&](int p) { return xx[p - 1]; };
  const bool ascending = t(n) > t(1);
  int jhi;
  if (jlo <= 0 || jlo > n) {
    jlo = 0;
    jhi = n + 1;
  } else {
    int inc = 1;
    if ((x >= t(jlo)) == ascending) {
      // Hunt upwards.
      for (;;) {
        jhi = jlo + inc;
        if (jhi > n) {
          jhi = n + 1;
          break;
        }
        if ((x >= t(jhi)) != ascending) break;
        jlo = jhi;
        inc += inc;
      }
    } else {
      // Hunt downwards.
      jhi = jlo;
      for (;;) {
        jlo = jhi - inc;
        if (jlo < 1) {
          jlo = 0;
          break;
        }
        if ((x < t(jlo)) != ascending) break;
        jhi = jlo;
        inc += inc;
      }
    }
  }
  while (jhi - jlo != 1) {
    int jm = (jhi + jlo) / 2;
    if ((x > t(jm)) == ascending) {
      jlo = jm;
    } else {
      jhi = jm;
    }
  }
}

void locate(std::span<const double> xx, double x, int& j) {
  const int n = static_cast<int>(xx.size());
  int jl = 0;
  int ju = n + 1;
  if (n < 1) {
    j = 0;
    return;
  }
  const double first = xx[0];
  const double last = xx[n - 1];
  while (ju - jl > 1) {
    int jm = (ju + jl) / 2;
    double v = xx[jm - 1];
    bool lower = (first < last) ? (x > v) : (first > last) ? (x < v) : false;
    if (lower) {
      jl = jm;
    } else {
      ju = jm;
    }
  }
  j = jl;
}

int last_at_or_below(std::span<const double> xx, double x) {
  return static_cast<int>(std::upper_bound(xx.begin(), xx.end(), x) - xx.begin());
}

void minmax(std::span<const double> x, double& xmin, double& xmax) {
  assert(!x.empty());
  const Extremes found = extremes_of(x);
  xmin = found.min;
  xmax = found.max;
}

void m01mnxr(std::span<const double> x, int n, double& xmin, double& xmax, int& imin,
             int& imax) {
  if (n <= 0) fail(" M01MNXR --E- Zero array length specified.");
  const Extremes found = extremes_of(x.first(n));
  xmin = found.min;
  xmax = found.max;
  imin = static_cast<int>(found.min_at) + 1;
  imax = static_cast<int>(found.max_at) + 1;
}

void ind2num(int k, int& i, int& j) {
  if (k <= 0) fail(" ind2num --E-: index must be positive ");
  i = static_cast<int>((std::sqrt(8.0 * k + 1.0) + 3.0) / 2.0);
  j = k - (i - 1) * (i - 2) / 2;
  if (j <= 0) {
    // k was the last pair of the row before.
    i = i - 1;
    j = i - 1;
  }
}

}  // namespace pelmo
