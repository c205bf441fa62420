// Associated Legendre rows: P_m^m = (−1)^m (2m − 1)!! (1 − x²)^(m/2), P_(m+1)^m = x (2m + 1) P_m^m
// and (l − m) P_l^m = x (2l − 1) P_(l−1)^m − (l + m − 1) P_(l−2)^m, run once for every m.
#include "sasdata/legendre_rows.hpp"

#include <cmath>

#include "sasdata/multipole_tables.hpp"  // for indxlm

namespace pelmo::detail {

void legendre_all_orders(int lmax, double x, double* p) {
  const double root = std::sqrt(std::fmax(0.0, (1.0 - x) * (1.0 + x)));
  double pmm = 1.0;
  for (int m = 0; m <= lmax; ++m) {
    if (m > 0) pmm *= -(2.0 * m - 1) * root;
    p[indxlm(m, m) - 1] = pmm;
    if (m == lmax) break;
    double before = pmm;
    double current = x * (2 * m + 1) * pmm;
    p[indxlm(m + 1, m) - 1] = current;
    for (int l = m + 2; l <= lmax; ++l) {
      const double next = (x * (2 * l - 1) * current - (l + m - 1) * before) / (l - m);
      before = current;
      current = next;
      p[indxlm(l, m) - 1] = next;
    }
  }
}

}  // namespace pelmo::detail
