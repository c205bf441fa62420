// The tables of the Debye sums of dummy-residue models (beadchain and the reconstruction
// programs): sin(x)/x on 500000 equally spaced arguments, read at whole-number strides instead
// of evaluating a sine per pair, and the form-factor products of the two bead types.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace pelmo {

// Arguments of the sinc table.
inline constexpr int sinc_points = 500000;
// Bead types of the dummy-residue models: a dummy water and a dummy residue.
inline constexpr int water_type = 0;
inline constexpr int residue_type = 1;

// sin(x)/x at x = j·step, j = 0..499999, step = x_max/499999.
struct SincTable {
  double step = 0.0;
  std::vector<double> value;
};
// The sinc table up to x_max.
SincTable sinc_table(double x_max);

// 2·f_a·f_b per knot for the type pairs (water, water), (residue, water), (residue, residue);
// the row of types a and b is a + b.
using TypePairProducts = std::array<std::vector<double>, 3>;
// The products of the water and residue form factors at the first `knots` knots.
TypePairProducts type_pair_products(int knots, std::span<const double> water_ff,
                                    std::span<const double> residue_ff);

}  // namespace pelmo
