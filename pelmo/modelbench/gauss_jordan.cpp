// Full pivoting: the largest element among the rows and columns not yet used, the later one of
// equal size, as the published routine chooses it.
#include "gauss_jordan.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "sys/units.hpp"  // for say

namespace pelmo::modelbench {

namespace {

constexpr int most_equations = 50;

}  // namespace

void gaussj(std::span<float> a, int n, int np, std::span<float> b, int m, int mp) {
  // An n outside 1 to 50 leaves both matrices untouched, since the bookkeeping arrays are of fixed
  // size.
  if (n < 1 || n > most_equations) return;
  // Indices count from 1, column by column: with np = 4, A(2, 3) is element 9 of the span.
  auto A = [&](int i, int j) -> float& { return a[static_cast<std::size_t>(i - 1 + (j - 1) * np)]; };
  auto B = [&](int i, int j) -> float& { return b[static_cast<std::size_t>(i - 1 + (j - 1) * mp)]; };
  std::array<int, most_equations + 1> ipiv{}, indxr{}, indxc{};
  int irow = 1, icol = 1;
  for (int i = 1; i <= n; ++i) {
    float big = 0.0f;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          // Starting from big = 0, the equality also lets a remaining block of zeros name an
          // unused row and column.
          if (std::fabs(A(j, k)) >= big) {
            big = std::fabs(A(j, k));
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          say(singular_matrix_text);
        }
      }
    }
    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(A(irow, l), A(icol, l));
      for (int l = 1; l <= m; ++l) std::swap(B(irow, l), B(icol, l));
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (A(icol, icol) == 0.0f) say(singular_matrix_text);
    const float pivinv = 1.0f / A(icol, icol);
    // The inverse grows in place: a pivot of 4 becomes 1 and then 0.25, the entry of the inverse.
    // The zero set below in each other row serves the same purpose.
    A(icol, icol) = 1.0f;
    for (int l = 1; l <= n; ++l) A(icol, l) *= pivinv;
    for (int l = 1; l <= m; ++l) B(icol, l) *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const float dum = A(ll, icol);
      A(ll, icol) = 0.0f;
      for (int l = 1; l <= n; ++l) A(ll, l) -= A(icol, l) * dum;
      for (int l = 1; l <= m; ++l) B(ll, l) -= B(icol, l) * dum;
    }
  }
  // The row swaps left the inverse with its columns permuted; they are undone in reverse order,
  // last swap first.
  for (int l = n; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(A(k, indxr[l]), A(k, indxc[l]));
}

}  // namespace pelmo::modelbench
