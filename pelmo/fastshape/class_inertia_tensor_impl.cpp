// The inertia accumulator. The centred tensor is the parallel-axis shift of the stored one.
#include "class_inertia_tensor_impl.hpp"

#include <algorithm>
#include <cmath>

#include "util_numerics.hpp"  // for eigenvalues

namespace pelmo::fastshape {
namespace {

// Adds sign times (delta_ij |x|^2 - x_i x_j) to the tensor.
void add_outer(std::array<double, 9>& tensor, const vector3& x, double sign) {
  const double v[3] = {x.x, x.y, x.z};
  const double length2 = x.x * x.x + x.y * x.y + x.z * x.z;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      tensor[j * 3 + i] += sign * ((i == j ? length2 : 0.0) - v[i] * v[j]);
    }
  }
}

std::array<double, 9> centred_tensor(const inertia_tensor& t) {
  std::array<double, 9> centred = t.tensor;
  add_outer(centred, inertia_tensor_center(t), -static_cast<double>(t.count));
  return centred;
}

// Eigenvalues this small are rounding noise of the sums: 2^-23, the single-precision epsilon.
constexpr double moment_noise = 1.1920928955078125e-07;

}  // namespace

void inertia_tensor_init(inertia_tensor& t) { t = {}; }

inertia_tensor inertia_tensor_add(const inertia_tensor& t, const vector3& x) {
  inertia_tensor result = t;
  add_outer(result.tensor, x, 1.0);
  result.sum = result.sum + x;
  ++result.count;
  return result;
}

inertia_tensor inertia_tensor_remove(const inertia_tensor& t, const vector3& x) {
  inertia_tensor result = t;
  add_outer(result.tensor, x, -1.0);
  result.sum = result.sum - x;
  --result.count;
  return result;
}

void inertia_tensor_assign(inertia_tensor& t, const inertia_tensor& other) { t = other; }

vector3 inertia_tensor_center(const inertia_tensor& t) { return vector3_divide_int(t.sum, t.count); }

double inertia_tensor_rg(const inertia_tensor& t) {
  if (t.count == 0) return 0.0;
  const auto c = centred_tensor(t);
  // Rounding can leave the trace of a single atom a hair below zero.
  return std::sqrt(std::max(0.0, c[0] + c[4] + c[8]) / (2.0 * t.count));
}

principal_moments inertia_tensor_principal_moments(const inertia_tensor& t) {
  if (t.count == 0) return {};
  const auto c = centred_tensor(t);
  std::array<double, 3> values{};
  eigenvalues(c, values);
  for (double& v : values) {
    if (std::fabs(v) < moment_noise) v = 0.0;
  }
  return {values[0], values[1], values[2]};
}

}  // namespace pelmo::fastshape
