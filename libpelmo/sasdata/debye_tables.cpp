// The sinc and form-factor product tables of the dummy-residue Debye sums.
#include "sasdata/debye_tables.hpp"

#include "num/bessel.hpp"  // for sinxx

namespace pelmo {

SincTable sinc_table(double x_max) {
  SincTable t;
  t.step = x_max / (sinc_points - 1);
  t.value.resize(sinc_points);
  for (int j = 0; j < sinc_points; ++j) t.value[j] = sinxx(j * t.step);
  return t;
}

TypePairProducts type_pair_products(int knots, std::span<const double> water_ff,
                                    std::span<const double> residue_ff) {
  TypePairProducts p;
  for (auto& row : p) row.assign(knots, 0.0);
  for (int k = 0; k < knots; ++k) {
    p[0][k] = 2 * water_ff[k] * water_ff[k];
    p[1][k] = 2 * residue_ff[k] * water_ff[k];
    p[2][k] = 2 * residue_ff[k] * residue_ff[k];
  }
  return p;
}

}  // namespace pelmo
