// Fibonacci grid and angular tables (R. Swinbank and R. J. Purser, Q. J. R. Meteorol. Soc. 132,
// 1769 (2006), with the poles moved half a step inwards), Euler and axis rotation matrices,
// coordinates, chain angles and distances.
#include "sasdata/geometry.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "num/special_functions.hpp"     // for plgndr
#include "sasdata/multipole_tables.hpp"  // for indxlm, packed_count
#include "sys/failure.hpp"               // for fail
#include "sys/format.hpp"                // for write_list_directed
#include "sys/units.hpp"                 // for console_output_unit

namespace pelmo {

namespace {

// Supplies the direction grids, the lookup tables and the rotation, coordinate and chain geometry.
// One static table set is shared: agrid fills it through this accessor, and angular_tables and
// water_directions read it, so agrid has to run before them. A later agrid call changes the tables
// behind references already handed out. fibgrd underlies both agrid and chain_directions, but the
// latter keeps its grid to itself. The remaining functions work on their arguments alone.
AngularTables& angular_storage() {
  static AngularTables tables;
  return tables;
}

constexpr double degrees_per_radian = 57.29577951308232;

}  // namespace

// Writes N + 1 directions, indices 0 to N, with N = Fib(order + 1), so both spans need room for
// that many. Order 18 gives N = 4181 and 4182 directions.
void fibgrd(int order, int& count, std::span<double> theta, std::span<double> phi, int capacity) {
  long long previous = 0, current = 1;  // Fib(0), Fib(1)
  // Generation stops once N reaches the capacity (the order is refused then), so that a high
  // order never overflows the integers.
  for (int k = 1; k <= order && current < capacity; ++k) {
    const long long next = current + previous;
    previous = current;
    current = next;
  }
  // current = Fib(order + 1) and previous = Fib(order); below order 1, N = 1 and F = 0.
  const long long big_n = order < 1 ? 1 : current;
  const long long f = order < 1 ? 0 : previous;
  if (big_n >= capacity) fail(fibgrd_too_high);
  const int n = static_cast<int>(big_n);
  long long c = 0;
  for (int i = 1; i <= n; ++i) {
    // Equal steps in the cosine give bands of equal area. The clamp keeps rounding from taking
    // acos outside its domain.
    const double t = std::fmin(1.0, std::fmax(-1.0, 1.0 - 2.0 * i / n));
    theta[i] = std::acos(t);
    // Stepping by F modulo N keeps the numbers small. Neighbouring Fibonacci numbers share no
    // factor, so each of the N longitudes occurs once: N = 5 and F = 3 give 3, 1, 4, 2, 0.
    c = (c + f) % n;
    phi[i] = c * 6.2831853072 / n;
  }
  theta[0] = theta[1] / 2;
  phi[0] = 0.0;
  // The last point moves from the pole to halfway towards its neighbour. For N = 1 that neighbour
  // is theta[0], so theta[0] must be set before this.
  theta[n] = (theta[n] + theta[n - 1]) / 2;
  count = n + 1;
}

void agrid(int max_order, int grid_order) {
  AngularTables& t = angular_storage();
  std::vector<double> theta(angular_table_capacity), phi(angular_table_capacity);
  fibgrd(grid_order, t.count, theta, phi, angular_table_capacity);
  t.max_order = max_order;
  t.cos_theta.resize(t.count);
  t.sin_theta.resize(t.count);
  t.cos_phi.resize(t.count);
  t.sin_phi.resize(t.count);
  t.phi.resize(t.count);
  for (int k = 0; k < t.count; ++k) {
    t.cos_theta[k] = std::cos(theta[k]);
    t.sin_theta[k] = std::sin(theta[k]);
    t.cos_phi[k] = std::cos(phi[k]);
    t.sin_phi[k] = std::sin(phi[k]);
    t.phi[k] = phi[k];
  }
  const int columns = packed_count(max_order);
  t.legendre.assign(static_cast<std::size_t>(columns) * legendre_nodes, 0.0);
  for (int l = 0; l <= max_order; ++l) {
    for (int m = 0; m <= l; ++m) {
      // indxlm counts from 1, hence the shift. Each (l, m) owns one contiguous run of
      // legendre_nodes values, with the argument rising from −1.
      double* column = &t.legendre[(indxlm(l, m) - 1) * legendre_nodes];
      for (int k = 1; k <= legendre_nodes; ++k) {
        column[k - 1] = plgndr(l, m, -1.0 + legendre_node_step * (k - 1));
      }
    }
  }
  t.harmonic.assign(2 * harmonic_rows * (max_order + 1), 0.0);
  for (int i = 0; i < harmonic_rows; ++i) {
    const double psi = i * 3.141592653589793 / 1000;
    for (int m = 0; m <= max_order; ++m) {
      // Sine and cosine lie side by side, with m running fastest: for max_order 2, row 1 and m = 2
      // use elements 10 and 11.
      t.harmonic[2 * (i * (max_order + 1) + m)] = std::sin(m * psi);
      t.harmonic[2 * (i * (max_order + 1) + m) + 1] = std::cos(m * psi);
    }
  }
}

const AngularTables& angular_tables() { return angular_storage(); }

// The matrix is the product of turns by alpha about z, beta about y and gamma about z, each
// turning the axes rather than the vector. With alpha = 90° alone, (1, 0, 0) becomes (0, −1, 0),
// the opposite sense to axisrot about +z.
void eulrot(double alpha, double beta, double gamma, Matrix3& r) {
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double cb = std::cos(beta), sb = std::sin(beta);
  const double cg = std::cos(gamma), sg = std::sin(gamma);
  // Column-stored: r[0..2] is column 1 = R(1,1), R(2,1), R(3,1).
  r[0] = ca * cb * cg - sa * sg;
  r[1] = -sa * cb * cg - ca * sg;
  r[2] = sb * cg;
  r[3] = ca * cb * sg + sa * cg;
  r[4] = ca * cg - sa * cb * sg;
  r[5] = sb * sg;
  r[6] = -ca * sb;
  r[7] = sa * sb;
  r[8] = cb;
}

// The input is copied before the first write, so y may be the same array as x; rotvec inherits
// this.
void apply_matrix(const Matrix3& r, const double* x, double* y) {
  const double x0 = x[0], x1 = x[1], x2 = x[2];
  y[0] = r[0] * x0 + r[3] * x1 + r[6] * x2;
  y[1] = r[1] * x0 + r[4] * x1 + r[7] * x2;
  y[2] = r[2] * x0 + r[5] * x1 + r[8] * x2;
}

// Recovers the angles that eulrot takes, with beta between 0 and π. The threshold must not exceed
// 1, or the general branch could divide by a zero sine.
void eulget(const Matrix3& r, double& alpha, double& beta, double& gamma, double threshold,
            double full_turn) {
  // Column-stored: R(i, j) at r[3(j − 1) + i − 1].
  const double r12 = r[3], r22 = r[4], r31 = r[2], r32 = r[5], r13 = r[6], r23 = r[7], r33 = r[8];
  constexpr double pi = std::numbers::pi;
  beta = r33 >= 1 ? 0.0 : (r33 <= -1 ? pi : std::acos(r33));
  alpha = gamma = 0;
  if (std::abs(r33) >= threshold) {
    // Near the poles only a combination of the two z turns is fixed: alpha + gamma at beta = 0,
    // alpha − gamma at beta = π. All of it goes to alpha, and gamma stays 0.
    if (r12 != 0 || r22 != 0) alpha = std::atan2(r12, r22);
  } else {
    const double s = std::sin(beta);
    if (r23 != 0 || r13 != 0) alpha = std::atan2(r23 / s, -r13 / s);
    if (r32 != 0 || r31 != 0) gamma = std::atan2(r32 / s, r31 / s);
  }
  // A negative angle, or one that is not a number, is brought up by a full turn.
  if (!(alpha >= 0)) alpha += full_turn;
  if (!(gamma >= 0)) gamma += full_turn;
}

void rotvec(const double* x, double alpha, double beta, double gamma, double* y) {
  Matrix3 r;
  eulrot(alpha, beta, gamma, r);
  apply_matrix(r, x, y);
}

// Theta and phi are the polar angles of the axis, which makes it a unit vector without
// normalising. A positive omega turns a vector counterclockwise seen from the tip of the axis.
void axisrot(double theta, double phi, double omega, Matrix3& r) {
  const double ux = std::sin(theta) * std::cos(phi), uy = std::sin(theta) * std::sin(phi);
  const double uz = std::cos(theta);
  const double c = std::cos(omega), s = std::sin(omega), v = 1.0 - c;
  r[0] = c + v * ux * ux;
  r[1] = v * ux * uy + s * uz;
  r[2] = v * ux * uz - s * uy;
  r[3] = v * ux * uy - s * uz;
  r[4] = c + v * uy * uy;
  r[5] = v * uy * uz + s * ux;
  r[6] = v * ux * uz + s * uy;
  r[7] = v * uy * uz - s * ux;
  r[8] = c + v * uz * uz;
}

void poldec(double r, double theta, double phi, double* xyz) {
  xyz[0] = r * std::sin(theta) * std::cos(phi);
  xyz[1] = r * std::sin(theta) * std::sin(phi);
  xyz[2] = r * std::cos(theta);
}

// Reverses poldec. Angles left undefined by the point are set to 0: both at the origin, phi alone
// on the z axis. The point (0, −1, 0) gives phi = 3π/2, not −π/2.
void car2sph(const double* xyz, double& r, double& theta, double& phi) {
  const double x = xyz[0], y = xyz[1], z = xyz[2];
  r = std::sqrt(x * x + y * y + z * z);
  if (r == 0.0) {
    theta = 0.0;
  } else {
    const double c = z / r;
    theta = std::atan2(std::sqrt(std::fmax(0.0, 1.0 - c * c)), c);
  }
  if (x == 0.0 && y == 0.0) {
    phi = 0.0;
  } else {
    phi = std::atan2(y, x);
    if (phi < 0.0) phi += 2.0 * 3.141592653589793;
  }
}

// Sets the angle in degrees at each inner point, between the directions to its two neighbours, so
// a straight chain gives 180. The end elements are left untouched, and fewer than three points
// write nothing.
void getang2(int n, std::span<const double> xyz, std::span<double> angle) {
  for (int k = 1; k + 1 < n; ++k) {
    const double* p = xyz.data() + 3 * k;
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = p[i - 3] - p[i];
      v[i] = p[i + 3] - p[i];
    }
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    double c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / std::sqrt(uu * vv);
    if (std::fabs(c) > 1.0) {
      write_list_directed(console_output_unit, {"- W --- getang1: absolute COS value exeeds 1", c});
      // Rounding brings a cosine such as 1.0000000002 back to 1; otherwise the root below would be
      // taken of a negative number.
      c = std::round(c);
    }
    angle[k] = std::atan2(std::sqrt(1.0 - c * c), c) * degrees_per_radian;
  }
}

double dist2(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

int default_water_order(int residues) {
  if (residues <= 1) return 0;
  int previous = 1, current = 2;  // F_1, F_2
  for (int n = 1; n < max_water_order; ++n) {
    // The order found is the one whose fibgrd N is the largest Fibonacci number below the residue
    // count, up to the cap. For 100 residues the pair is 89 and 144, which is order 10.
    if (previous < residues && residues <= current) return n;
    const int next = previous + current;
    previous = current;
    current = next;
  }
  return max_water_order;
}

std::vector<std::array<double, 3>> water_directions() {
  const AngularTables& t = angular_tables();
  std::vector<std::array<double, 3>> u(t.count);
  for (int k = 0; k < t.count; ++k) {
    u[k] = {t.sin_theta[k] * t.cos_phi[k], t.sin_theta[k] * t.sin_phi[k], t.cos_theta[k]};
  }
  return u;
}

DirectionGrid chain_directions() {
  // This is the smallest capacity that works: fibgrd refuses N >= capacity, and order 18 has N =
  // 4181.
  constexpr int capacity = 4182;
  DirectionGrid grid;
  grid.theta.resize(capacity);
  grid.phi.resize(capacity);
  int count = 0;
  fibgrd(18, count, grid.theta, grid.phi, capacity);
  grid.theta.resize(count);
  grid.phi.resize(count);
  return grid;
}

}  // namespace pelmo
