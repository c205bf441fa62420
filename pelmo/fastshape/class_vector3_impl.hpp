// vector3: a point or displacement in space (x, y, z in ångström where they are positions),
// a plain value with the arithmetic of positions, centres and sums.
#pragma once

#include <cmath>

namespace pelmo::fastshape {

struct vector3 {
  double x = 0, y = 0, z = 0;
};

// Sets the vector to (0, 0, 0).
inline void vector3_zero(vector3& v) { v = {}; }
// The vector (x, y, z).
inline vector3 vector3_set(double x, double y, double z) { return {x, y, z}; }
// a + b, component by component.
inline vector3 vector3_add(const vector3& a, const vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
// a - b.
inline vector3 vector3_subtract(const vector3& a, const vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// (s x, s y, s z).
inline vector3 vector3_scale(const vector3& a, double s) { return {s * a.x, s * a.y, s * a.z}; }
// (n x, n y, n z), n as a real.
inline vector3 vector3_scale_int(const vector3& a, int n) { return vector3_scale(a, n); }
// Each component times 1/s (the reciprocal is taken once; s = 0 gives infinities).
inline vector3 vector3_divide(const vector3& a, double s) { return vector3_scale(a, 1.0 / s); }
// Each component times 1/n.
inline vector3 vector3_divide_int(const vector3& a, int n) {
  return vector3_scale(a, 1.0 / static_cast<double>(n));
}
// The Euclidean distance of two points.
inline double vector3_distance(const vector3& a, const vector3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline vector3 operator+(const vector3& a, const vector3& b) { return vector3_add(a, b); }
inline vector3 operator-(const vector3& a, const vector3& b) { return vector3_subtract(a, b); }
inline vector3 operator*(const vector3& a, double s) { return vector3_scale(a, s); }
inline vector3 operator/(const vector3& a, double s) { return vector3_divide(a, s); }

}  // namespace pelmo::fastshape
