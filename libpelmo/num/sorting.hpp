// Ordering arrays of doubles and finding positions in ordered tables: the heap sorts that carry
// companion arrays along, the index table by quicksort, bisection and hunting searches (after
// Numerical Recipes SORT2, INDEXX, HUNT and LOCATE), the extremes of an array (with their positions) and the inverse of
// the pair-index numbering.
#pragma once

#include <span>

namespace pelmo {

// Sorts ra into ascending order in place by heap sort; rb is permuted alongside (equal keys may
// exchange their companions). Spans of at least ra.size() elements; fewer than 2 does nothing.
void sort2(std::span<double> ra, std::span<double> rb);
// The same heap sort with two companion arrays rb and rc.
void sort3(std::span<double> ra, std::span<double> rb, std::span<double> rc);
// Fills indx (0-based positions) so that arr[indx[0]] <= arr[indx[1]] <= ...; arr is unchanged.
// A quicksort stack beyond 50 entries prints " INDEXX --E- NSTACK too small " and stops with
// " FATAL".
void indexx(std::span<const double> arr, std::span<int> indx);
// Bracketing search from a guess jlo (a count of entries, as returned): on return jlo in 0..n
// brackets x between xx[jlo-1] and xx[jlo] (1-based: xx(jlo) and xx(jlo+1)); 0 and n mean x
// lies outside the table. A guess outside 1..n falls back to plain bisection.
void hunt(std::span<const double> xx, double x, int& jlo);
// Bisection: j in 0..n with xx[j-1] < x <= xx[j] in an ascending table (xx[j-1] > x >= xx[j] in
// a descending one); 0 when x is at or before the first element, n when beyond the last.
void locate(std::span<const double> xx, double x, int& j);
// The last point at or below x in an ascending table, counted from 1 (0 below the first; ties
// count as below, unlike locate).
int last_at_or_below(std::span<const double> xx, double x);
// Smallest and largest of x (both x[0] for one element).
void minmax(std::span<const double> x, double& xmin, double& xmax);
// Smallest and largest of x(1..n) with their positions (from 1): x(i) is a new minimum when
// strictly smaller, else a new maximum when strictly larger, so ties keep the first position;
// n = 0 stops the program with " M01MNXR --E- Zero array length specified.".
void m01mnxr(std::span<const double> x, int n, double& xmin, double& xmax, int& imin,
             int& imax);
// The pair (i, j), i > j >= 1, whose pair index (i-1)(i-2)/2 + j is k; k <= 0 stops the program
// with " ind2num --E-: index must be positive ".
void ind2num(int k, int& i, int& j);

}  // namespace pelmo
