// Factorial, double-factorial, log-factorial and phase tables filled once per run by cfact and
// read by the multipole routines; the table sizes follow the build's maximum order.
#include "sasdata/multipole_tables.hpp"

#include <cmath>

namespace pelmo {

namespace {

FactorialTables& table_storage() {
  static FactorialTables tables;
  return tables;
}

bool& tables_filled() {
  static bool filled = false;
  return filled;
}

void fill_tables(FactorialTables& t, MaxOrder order) {
  t.max_order = static_cast<int>(order);
  // NF bounds the largest factorial the 3j and Wigner sums reach: l + m ≤ 2Lmax plus margin.
  t.factorial_limit = order == MaxOrder::order50 ? 135 : 105;
  t.phase_count = 2 * t.max_order + 1;
  const int nf = t.factorial_limit;
  t.fact.assign(nf + 1, 1.0);
  t.dfact.assign(nf + 1, 1.0);
  t.lnfact.assign(nf + 1, 0.0);
  for (int n = 1; n <= nf; ++n) {
    t.fact[n] = n * t.fact[n - 1];
    t.lnfact[n] = std::log(t.fact[n]);
    t.dfact[n] = (2 * n + 1) * t.dfact[n - 1];
  }
  t.ph.assign(t.phase_count, Complex(1.0, 0.0));
  if (t.phase_count > 1) t.ph[1] = Complex(0.0, 1.0);
  for (int k = 1; k + 1 < t.phase_count; ++k) {
    t.ph[k + 1] = Complex(-t.ph[k].imag(), t.ph[k].real());
  }
}

}  // namespace

void cfact(MaxOrder order) {
  fill_tables(table_storage(), order);
  tables_filled() = true;
}

const FactorialTables& factorial_tables() {
  if (!tables_filled()) cfact(MaxOrder::order50);
  return table_storage();
}

int max_order() { return factorial_tables().max_order; }

int packed_capacity() { return packed_count(max_order()); }

}  // namespace pelmo
