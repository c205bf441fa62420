// Body intensities by Gauss-Legendre orientational averages over tabulated amplitudes. The
// rules come from the library's stored Legendre nodes mapped to [0, 1] (cos θ) and [0, π/2]
// (φ), each normalised to sum 1 so that a double sum is the orientational average; the
// ellipsoid's rule is rounded to seven significant digits, as its constant table always was.
#include "body_intensities.hpp"

#include <algorithm>
#include <cmath>

#include "num/bessel.hpp"            // for s17j1y1, sinxx
#include "num/gauss_quadrature.hpp"  // for gaussleg
#include "sasdata/table_lookup.hpp"  // for anglin, arbff2

namespace pelmo::bodyfit {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double four_pi_over_3 = 4.0 * pi / 3.0;

// A rule of n points on [0, 1] or [0, π/2], with the sines and cosines of its angles.
struct Rule {
  std::vector<double> node, weight, sine, cosine;
};

// Scales v so that seven digits stand before the point, rounds, and scales back: 0.0130467357 has
// the decimal exponent -2, the scale is 10^8, and 1304673.57 becomes 1304674, giving 0.01304674.
// Zero returns early because its logarithm is not finite.
double seven_digits(double v) {
  if (v == 0) return 0;
  const double scale = std::pow(10.0, 6 - std::floor(std::log10(std::fabs(v))));
  return std::round(v * scale) / scale;
}

// Dividing by upper turns weights that add up to the interval's length into weights that add up to
// 1. Sines and cosines are taken after the rounding, so they belong to the rounded nodes. They are
// used for the φ rules only: a node of a [0, 1] rule is already cos θ, and the routines get sin θ
// from √(1 - u²).
Rule make_rule(int n, double upper, bool seven) {
  Rule rule;
  rule.node.resize(n);
  rule.weight.resize(n);
  int error = 0;
  gaussleg(0.0, upper, adjusted_weights, n, rule.weight, rule.node, error);
  for (int k = 0; k < n; ++k) {
    rule.weight[k] /= upper;
    if (seven) {
      rule.node[k] = seven_digits(rule.node[k]);
      rule.weight[k] = seven_digits(rule.weight[k]);
    }
    rule.sine.push_back(std::sin(rule.node[k]));
    rule.cosine.push_back(std::cos(rule.node[k]));
  }
  return rule;
}

// The rules of the routines, made once (constants of the program).
struct Rules {
  Rule u10 = make_rule(10, 1.0, true), phi10 = make_rule(10, pi / 2, true);
  Rule u20 = make_rule(20, 1.0, false);
  Rule phi32 = make_rule(32, pi / 2, false), phi64 = make_rule(64, pi / 2, false);
};

// The static object is built at the first call and is constant afterwards, so every body routine
// shares the same nodes and weights.
const Rules& rules() {
  static const Rules r;
  return r;
}

// The squares are tabulated where a body has a single amplitude, which saves squaring after each
// look-up. The hollow cylinder subtracts two amplitudes before it squares, so it tabulates the
// signed disc_amplitude instead.
double sphere_amplitude_squared(double x) {
  const double f = sphere_amplitude(x);
  return f * f;
}
double disc_amplitude_squared(double x) {
  const double f = disc_amplitude(x);
  return f * f;
}
double sinc_squared(double x) {
  const double f = sinxx(x);
  return f * f;
}

// Builds the table for [0, range]; a zero range (a zero size or s_n) keeps distinct abscissae.
void build(BodyTable& t, double range, double size, double (*f)(double)) {
  // The floor of 1e-30 keeps the step above zero. The last abscissa falls on x_max, so the table
  // covers the closed interval up to the range asked for.
  const double x_max = std::max(range, 1.0e-30);
  t.step = x_max / (body_table_points - 1);
  for (int i = 0; i < body_table_points; ++i) {
    const double x = i * t.step;
    // Abscissa and value alternate in pairs: point i sits at 2i and 2i + 1. anglin has to run on
    // the filled array before look_up reads it.
    t.pairs[2 * i] = x;
    t.pairs[2 * i + 1] = f(x);
  }
  anglin(t.pairs, body_table_points);
  t.range = x_max;
  t.built_size = size;
  t.built = true;
}

// The table-control rule: x_control > 0 rebuilds, < 0 rebuilds when the range grows (a first
// call always builds). The range, not the size alone, decides, so that a later call reaching
// further in s than the build never reads beyond the table. Returns true when it rebuilt.
bool prepare(BodyTable& t, double range, double size, double x_control, double (*f)(double)) {
  // A table depends on the argument x alone, not on the body, so one built for a larger body also
  // serves a smaller one. With a table up to 5 and a negative control, a range of 4 keeps it and a
  // range of 6 rebuilds it. built_size plays no part in the decision.
  if (x_control > 0 || !t.built || range > t.range) {
    build(t, range, size, f);
    return true;
  }
  return false;
}

double look_up(const BodyTable& t, double x) {
  return arbff2(t.pairs, body_table_points, t.step, x);
}

}  // namespace

// Maps the free shape parameter t to r = R·sin²(t), which stays between 0 and R for any t, so the
// fit needs no bounds; t = π/4 gives R/2. When r comes out exactly equal to R, the wall is kept at
// 0.5 % of R: R = 100 with sin²(t) = 1 gives 99.5, not a shell of no volume.
double inner_radius(double r_out, double shape) {
  const double st = std::sin(shape);
  double r = r_out * st * st;
  if (r == r_out) r = r_out - 0.005 * r_out;
  return r;
}

double sphere_amplitude(double x) {
  // Near zero the closed form subtracts nearly equal numbers and ends in 0/0. The series 1 - x²/10
  // + x⁴/280 replaces it below 0.1, where the next term is under 1e-10, and gives exactly 1 at x =
  // 0.
  if (x < 0.1) return 1.0 + x * x * (0.0035714285714 * x * x - 0.1);
  return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

double disc_amplitude(double x) {
  // The quotient tends to 1 as x goes to zero. Returning that limit avoids the division by zero at
  // the first point of every table.
  if (x <= 0) return 1.0;
  int status = 0;
  return 2.0 * s17j1y1(x, 0, status) / x;
}

// s must ascend, since its last value sets the table range. The range √(a² + b² + c²)·s_n is
// enough because no effective radius exceeds the largest semi-axis: semi-axes 30, 40 and 120 give
// 130·s_n, while the look-ups go no further than 120·s_n.
void ellips(BodyTables& t, double& a, double& b, double& c, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity) {
  if (n < 1) return;
  const double a2 = a * a, b2 = b * b, c2 = c * c;
  const double sn = s[n - 1];
  const double size = (a2 + b2 + c2) * sn * sn;
  prepare(t.ellips_phi2, std::sqrt(size), size, x_control, sphere_amplitude_squared);
  const Rule& u = rules().u10;
  const Rule& phi = rules().phi10;
  const double v = four_pi_over_3 * a * b * c;
  // r_ij² per orientation, the same at every s.
  std::vector<double> r(100), w(100);
  for (int i = 0; i < 10; ++i) {
    const double ui2 = u.node[i] * u.node[i];
    for (int j = 0; j < 10; ++j) {
      const double cj = phi.cosine[j], sj = phi.sine[j];
      // In a given direction an ellipsoid scatters like a sphere of this effective radius. The
      // node is the cosine of the angle to the c axis, and φ runs from a to b. With a = b = c the
      // radius is a in every orientation.
      r[i * 10 + j] = std::sqrt(c2 * ui2 + (1 - ui2) * (a2 * cj * cj + b2 * sj * sj));
      w[i * 10 + j] = u.weight[i] * phi.weight[j];
    }
  }
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int o = 0; o < 100; ++o) sum += w[o] * look_up(t.ellips_phi2, s[k] * r[o]);
    // The weights add up to 1 and the amplitude is 1 at s = 0, so the intensity starts at about
    // the squared volume. The fitted scale multiplies a curve on that footing.
    intensity[k] = v * v * sum;
  }
}

// The round equator makes the effective radius independent of φ, so a single sum over 20 values of
// cos θ replaces the double sum of ellips.
void ell2ax(BodyTables& t, double& a, double& c, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity) {
  if (n < 1) return;
  const double sn = s[n - 1];
  const double size = (a * a + c * c) * sn * sn;
  prepare(t.ell2ax_phi2, std::sqrt(size), size, x_control, sphere_amplitude_squared);
  const Rule& u = rules().u20;
  const double v = four_pi_over_3 * a * a * c;
  std::vector<double> r(20);
  for (int i = 0; i < 20; ++i) {
    const double ui2 = u.node[i] * u.node[i];
    r[i] = std::sqrt(a * a * (1 - ui2) + c * c * ui2);
  }
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int i = 0; i < 20; ++i) sum += u.weight[i] * look_up(t.ell2ax_phi2, s[k] * r[i]);
    intensity[k] = v * v * sum;
  }
}

void cylind(BodyTables& t, double& r, double& h, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity) {
  if (n < 1) return;
  const double sn = s[n - 1];
  // The amplitude splits into a radial factor of s·r·sin θ and an axial factor of s·(h/2)·cos θ.
  // Each has its own table, and a change of one dimension can leave the other table as it is.
  prepare(t.cylind_psi2, r * sn, r, x_control, disc_amplitude_squared);
  prepare(t.cylind_sinc2, 0.5 * h * sn, h, x_control, sinc_squared);
  const Rule& u = rules().u20;
  const double v = pi * r * r * h;
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
      const double sin_theta = std::sqrt(1 - u.node[i] * u.node[i]);
      sum += u.weight[i] * look_up(t.cylind_psi2, s[k] * r * sin_theta) *
             look_up(t.cylind_sinc2, s[k] * 0.5 * h * u.node[i]);
    }
    intensity[k] = v * v * sum;
  }
}

void cylell(BodyTables& t, double& a, double& b, double& h, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity) {
  if (n < 1) return;
  const double sn = s[n - 1];
  // The effective radii of the cross-section lie between a and b, so the larger semi-axis bounds
  // every argument of the radial table.
  const double largest = std::max(a, b);
  prepare(t.cylell_psi2, largest * sn, largest, x_control, disc_amplitude_squared);
  prepare(t.cylell_sinc2, 0.5 * h * sn, h, x_control, sinc_squared);
  const Rule& u = rules().u20;
  const Rule& phi = rules().phi64;
  const double v = pi * a * b * h;
  std::vector<double> radius(64);
  for (int j = 0; j < 64; ++j) {
    const double cj = phi.cosine[j], sj = phi.sine[j];
    radius[j] = std::sqrt(a * a * cj * cj + b * b * sj * sj);
  }
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
      // The axial factor does not depend on φ, so it stays outside the inner sum and is looked up
      // once per θ.
      const double y = s[k] * std::sqrt(1 - u.node[i] * u.node[i]);
      // Two partial sums over the symmetric halves of the rule keep the adds independent.
      double lower = 0, upper = 0;
      for (int j = 0; j < 32; ++j) {
        lower += phi.weight[j] * look_up(t.cylell_psi2, y * radius[j]);
        upper += phi.weight[63 - j] * look_up(t.cylell_psi2, y * radius[63 - j]);
      }
      const double inner = lower + upper;
      sum += u.weight[i] * look_up(t.cylell_sinc2, s[k] * 0.5 * h * u.node[i]) * inner;
    }
    intensity[k] = v * v * sum;
  }
}

void cylhol(BodyTables& t, double& r_out, double& shape, double& h, int n,
            std::span<const double> s, double& x_control, std::span<double> intensity) {
  const double r_in = inner_radius(r_out, shape);
  // shape comes in as the parameter t and goes out as the inner radius, even when n < 1. Passing
  // the same variable in again would read a radius as an angle; body_intensity avoids this by
  // handing over copies.
  shape = r_in;
  if (n < 1) return;
  const double sn = s[n - 1];
  // One table up to r_out·s_n serves both look-ups, because the inner radius is never larger than
  // the outer one.
  prepare(t.cylhol_psi, r_out * sn, r_out, x_control, disc_amplitude);
  prepare(t.cylhol_sinc2, 0.5 * h * sn, h, x_control, sinc_squared);
  const Rule& u = rules().u20;
  const double v = pi * r_out * r_out * h;
  // v is the volume of the full cylinder, so the core's amplitude is weighted by its share of the
  // cross-section. With r_in/r_out = 0.5 the amplitude at s = 0 is 1 - 0.25 = 0.75, and v·0.75 is
  // the volume of the wall. The test avoids dividing by a zero outer radius.
  const double ratio2 = r_out > 0 ? (r_in / r_out) * (r_in / r_out) : 0.0;
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
      const double y = s[k] * std::sqrt(1 - u.node[i] * u.node[i]);
      const double amplitude =
          look_up(t.cylhol_psi, y * r_out) - ratio2 * look_up(t.cylhol_psi, y * r_in);
      sum += u.weight[i] * amplitude * amplitude *
             look_up(t.cylhol_sinc2, s[k] * 0.5 * h * u.node[i]);
    }
    intensity[k] = v * v * sum;
  }
}

void parall(BodyTables& t, double& a, double& b, double& c, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity) {
  if (n < 1) return;
  const double sn = s[n - 1];
  const double largest = std::max({a, b, c});
  // All three edges share one table, sized by the longest. A rebuild is reported back through
  // x_control, but only to a direct caller: body_intensity takes its control by value.
  if (prepare(t.parall_sinc2, 0.5 * largest * sn, largest, x_control, sinc_squared)) {
    x_control = 1;
  }
  const Rule& u = rules().u20;
  const Rule& phi = rules().phi32;
  const double v = a * b * c;
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
      const double sin_theta = std::sqrt(1 - u.node[i] * u.node[i]);
      // The direction cosines are sin θ·cos φ, sin θ·sin φ and cos θ along a, b and c. Each sinc
      // factor takes half an edge times its cosine times s.
      const double ya = s[k] * 0.5 * a * sin_theta, yb = s[k] * 0.5 * b * sin_theta;
      double inner = 0;
      for (int j = 0; j < 32; ++j) {
        inner += phi.weight[j] * look_up(t.parall_sinc2, ya * phi.cosine[j]) *
                 look_up(t.parall_sinc2, yb * phi.sine[j]);
      }
      sum += u.weight[i] * look_up(t.parall_sinc2, s[k] * 0.5 * c * u.node[i]) * inner;
    }
    intensity[k] = v * v * sum;
  }
}

// A spherical shell looks the same from every direction, so the closed form needs no orientational
// average. The core's amplitude is subtracted with the weight r³ against R³, which leaves the
// squared shell volume at s = 0. As in cylhol, shape is replaced by the inner radius.
void holsph(double& r_out, double& shape, int n, std::span<const double> s, double& x_control,
            std::span<double> intensity) {
  (void)x_control;  // no tables
  const double r_in = inner_radius(r_out, shape);
  shape = r_in;
  const double r3 = r_out * r_out * r_out, q3 = r_in * r_in * r_in;
  for (int k = 0; k < n; ++k) {
    const double amplitude =
        r3 * sphere_amplitude(s[k] * r_out) - q3 * sphere_amplitude(s[k] * r_in);
    intensity[k] = four_pi_over_3 * four_pi_over_3 * amplitude * amplitude;
  }
}

void body_intensity(BodyTables& t, int type, const double* x, int n, std::span<const double> s,
                    double x_control, std::span<double> intensity) {
  // The fit is unbounded and may try negative dimensions, so the routines get absolute values; for
  // the shape parameter the sign does not matter, as sin² is even. These are local copies, so x
  // keeps its signs and its t. x needs at least three entries, and an unknown type leaves
  // intensity untouched.
  double d1 = std::fabs(x[0]), d2 = std::fabs(x[1]), d3 = std::fabs(x[2]);
  switch (type) {
    case body_ellips: ellips(t, d1, d2, d3, n, s, x_control, intensity); break;
    case body_ell2ax: ell2ax(t, d1, d3, n, s, x_control, intensity); break;
    case body_cylind: cylind(t, d1, d3, n, s, x_control, intensity); break;
    case body_cylell: cylell(t, d1, d2, d3, n, s, x_control, intensity); break;
    case body_cylhol: cylhol(t, d1, d2, d3, n, s, x_control, intensity); break;
    case body_parall: parall(t, d1, d2, d3, n, s, x_control, intensity); break;
    case body_holsph: holsph(d1, d2, n, s, x_control, intensity); break;
    default: break;
  }
}

// This volume steers the fit through the last residual of calcr. The reported volume comes from
// fitted_volume, which uses more digits of π, so the two can differ in the last places.
double residual_volume(int type, const double* x) {
  constexpr double pi_kept = 3.14159265358;
  constexpr double four_pi_kept = 12.56637061432;
  const double x1 = std::fabs(x[0]), x2 = std::fabs(x[1]), x3 = std::fabs(x[2]);
  switch (type) {
    case body_ellips: return four_pi_kept / 3 * x1 * x2 * x3;
    case body_ell2ax: return four_pi_kept / 3 * x1 * x1 * x3;
    case body_cylind: return pi_kept * x1 * x1 * x3;
    case body_cylell: return pi_kept * x1 * x2 * x3;
    case body_cylhol: {
      const double st = std::sin(x2);
      const double r = x1 * st * st;
      return pi_kept * x3 * (x1 * x1 - r * r);
    }
    case body_parall: return x1 * x2 * x3;
    case body_holsph: {
      const double r = inner_radius(x1, x2);  // the inner radius the intensity uses
      return four_pi_kept / 3 * (x1 * x1 * x1 - r * r * r);
    }
    default: return 0;
  }
}

void calcr(FitContext& context, int /*p*/, const double* x, int n, double* r) {
  const std::vector<double>& s = context.s;
  const std::vector<double>& data = context.intensity;
  const std::vector<double>& sigma = context.sigma;
  // In this mode the model is x1·exp(-x2·s²), fitted to n points from window_start on. That index
  // counts from 1: a start of 3 makes index 2 the first one read.
  if (context.gaussian_mode) {
    const int o = context.window_start - 1;
    for (int k = 0; k < n; ++k) {
      const int j = o + k;
      r[k] = (data[j] - x[0] * std::exp(-x[1] * s[j] * s[j])) / sigma[j];
    }
    return;
  }
  // The last residual belongs to the volume, so only n - 1 data points are compared. fit_body puts
  // the squared target volume into the intensity slot just behind them, and the square root below
  // recovers it.
  const int m = n - 1;
  std::vector<double> model(static_cast<std::size_t>(std::max(m, 0)));
  // The negative control keeps the tables from one evaluation to the next and rebuilds them only
  // when a trial body reaches further, which keeps the many calls of a fit cheap.
  body_intensity(context.tables, context.body_type, x, m, s, -1.0, model);
  const double k = context.error_factor;
  for (int j = 0; j < m; ++j) r[j] = s[j] * s[j] * (data[j] - x[3] * model[j]) / (k * sigma[j]);
  const double volume = residual_volume(context.body_type, x);
  const double target = std::sqrt(data[m]);
  // The cube roots compare the volumes as lengths, and using both ratios punishes too large and
  // too small a body alike. Eight times the target gives up = -1 and down = 0.5, a sum of squares
  // of 1.25, and an eighth of the target gives the same. Neither volume may be zero, as each
  // divides the other.
  const double up = 1 - std::pow(volume / target, 0.333333);
  const double down = 1 - std::pow(target / volume, 0.333333);
  r[m] = volume_residual_weight * (up * up + down * down);
}

}  // namespace pelmo::bodyfit
