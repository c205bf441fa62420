// inertia_tensor: running sums of a set of unit-weight atoms (the tensor sum of
// delta_ij |x|^2 - x_i x_j, the sum of positions and the count), from which centre, radius of
// gyration and principal moments follow without visiting the atoms.
#pragma once

#include <array>

#include "class_vector3_impl.hpp"  // for vector3

namespace pelmo::fastshape {

struct inertia_tensor {
  std::array<double, 9> tensor{};  // column by column
  vector3 sum;
  int count = 0;
};

// The principal moments, in the order of the eigenvalue solver.
struct principal_moments {
  double m1 = 0, m2 = 0, m3 = 0;
};

// Tensor, sum and count zero.
void inertia_tensor_init(inertia_tensor& t);
// The accumulator with the position added.
inertia_tensor inertia_tensor_add(const inertia_tensor& t, const vector3& x);
// The accumulator with the position taken out.
inertia_tensor inertia_tensor_remove(const inertia_tensor& t, const vector3& x);
// Copies all three fields.
void inertia_tensor_assign(inertia_tensor& t, const inertia_tensor& other);
// sum / count (undefined for count 0).
vector3 inertia_tensor_center(const inertia_tensor& t);
// sqrt(trace of the centred tensor / 2N), in ångström; 0 for an empty accumulator.
double inertia_tensor_rg(const inertia_tensor& t);
// The eigenvalues of the tensor about the centre (not divided by N), each below 2^-23 in
// magnitude set to 0; all 0 for an empty accumulator.
principal_moments inertia_tensor_principal_moments(const inertia_tensor& t);

}  // namespace pelmo::fastshape
