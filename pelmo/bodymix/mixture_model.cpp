// The mixture model's evaluation and its goodness of fit.
#include "mixture_model.hpp"

#include <cmath>

#include "num/bessel.hpp"             // for sinxx
#include "num/gauss_quadrature.hpp"   // for gaussint
#include "num/machine_constants.hpp"  // for x02rmdc

namespace pelmo::bodymix {
namespace {

// Points of the radius and ellipsoid integrals (gaussint uses its 64-point rule) and of the
// cylinder's orientation average.
constexpr int radius_points = 128;
// With a size distribution, cylinder_term repeats this average for 11 radii, so one point s costs
// 352 calls of cylamp.
constexpr int orientation_points = 32;
// Below this relative width a phase is monodisperse; below this stickiness or fraction the
// structure factor is 1.
constexpr double monodisperse_width = 1e-6;
constexpr double no_structure = 1e-5;

// The constant is fetched on the first call and kept. Its square root is the smallest radius
// phase_intensity integrates from, and evaluate divides by it when the fractions sum to zero.
double epsilon2() {
  static const double c2 = x02rmdc(2);
  return c2;
}

}  // namespace

// The count also fixes how far set_variables moves through x for a phase, so it must agree with
// the value positions in the header.
int variable_count(int type) {
  switch (type) {
    case sphere_type: return 8;
    case cylinder_type: return 7;
    case dumbbell_type: return 6;
    case ellipsoid_type: return 3;
    default: return 0;
  }
}

bool sticky_hard_sphere(double eta, double radius, double stickiness, std::span<const double> s,
                        std::span<double> structure) {
  // This test comes first because eta is a divisor further down. A phase without stickiness thus
  // gets S = 1 even where its eta or radius would be refused below.
  if (stickiness < no_structure || eta < no_structure) {
    for (double& v : structure) v = 1;
    return true;
  }
  if (eta >= 1 || radius == 0) return false;
  const double sigma = 2 * radius, w = 1 - eta;
  const double e = stickiness / eta + 1 / w;
  // λ solves λ² − 12eλ + 12(1 + η/2)/(ηw²) = 0, and the smaller root is taken. With η = 0.1 and
  // stickiness 0.2, e is 3.111, the discriminant 192.9 and λ 4.78; with stickiness 0.05 the
  // discriminant is about −62 and the phase is refused.
  const double discriminant = 36 * e * e - 12 * (1 + eta / 2) / (eta * w * w);
  // The negated form refuses a NaN as well as a negative value.
  if (!(discriminant >= 0)) return false;
  const double lambda = 6 * e - std::sqrt(discriminant);
  const double mu = lambda * eta * w;
  const double alpha = (1 + 2 * eta - mu) / (w * w);
  const double beta = (mu - 3 * eta) / (2 * w * w);
  for (std::size_t k = 0; k < s.size(); ++k) {
    // x and its powers are divisors below, so a point s must not be zero.
    const double x = s[k] * sigma, sn = std::sin(x), cs = std::cos(x);
    const double a = 1 + 12 * eta *
                             (alpha * (sn - x * cs) / (x * x * x) + beta * (1 - cs) / (x * x) -
                              lambda * sn / (12 * x));
    const double b = 12 * eta *
                     (alpha * ((1 - cs) / (x * x * x) + 1 / (2 * x) - sn / (x * x)) +
                      beta * (1 / x - sn / (x * x)) - lambda * (1 - cs) / (12 * x));
    structure[k] = 1 / (a * a + b * b);
  }
  return true;
}

double goodness_of_fit(std::span<const double> intensity, std::span<const double> weight,
                       std::span<const double> model, double& c_fit) {
  double cross = 0, square = 0;
  for (std::size_t k = 0; k < intensity.size(); ++k) {
    const double w2 = weight[k] * weight[k];
    cross += w2 * model[k] * intensity[k];
    square += w2 * model[k] * model[k];
  }
  // This scale makes the derivative of f by c_fit zero. Intensities 2 and 4 against a model of 1
  // and 1 with unit weights give c_fit = 6/2 = 3 and f = 1 + 1 = 2. A model of zeros gives 0/0,
  // and the NaN passes into f, which is why the callers test f with isfinite.
  c_fit = cross / square;
  double f = 0;
  for (std::size_t k = 0; k < intensity.size(); ++k) {
    const double r = weight[k] * (intensity[k] - c_fit * model[k]);
    f += r * r;
  }
  return f;
}

void MixtureModel::set_variables(std::span<const double> x) {
  std::size_t next = 0;
  for (int h = 0; h < phase_count; ++h) {
    Phase& p = phases[h];
    // The phases take their values from x one after another: a sphere followed by a dumbbell reads
    // x[0] to x[7], then x[8] to x[13]. When x runs out, the remaining values stay as they were.
    for (int j = 0; j < variable_count(p.type) && next < x.size(); ++j) p.value[j] = x[next++];
  }
}

double MixtureModel::core_shell_term(const Phase& p, double s, double lower, double upper) {
  ph_.s = s;
  ph_.rhoin = p.value[roin], ph_.rhoout = p.value[roout];
  if (p.value[dr] / p.value[rout] < monodisperse_width) return cshamp(ph_, p.value[rout], p.value[rin]);
  ph_.rcore = p.value[rin], ph_.rmean = p.value[rout], ph_.rwidth = p.value[dr];
  ph_.disttype = p.disttype;
  int status = 0;
  // The integrand reads everything but the radius from ph_, so the block must be filled before
  // this call. The integral is not divided by the density's weight between the limits, unlike the
  // size average in cylinder_term.
  return gaussint(0, lower, upper, radius_points, [this](double r) { return coreshell(ph_, r); },
                  status);
}

double MixtureModel::cylinder_term(const Phase& p, double s, double lower, double step) {
  ph_.rcore = p.value[rin], ph_.rhoin = p.value[roin], ph_.rhoout = p.value[roout];
  ph_.cyll = p.value[cylinder_length], ph_.cyls = s;
  int status = 0;
  const auto orientation_average = [&](double radius) {
    ph_.cylr = radius;
    return gaussint(0, 0.0, 1.0, orientation_points, [this](double c) { return cylamp(ph_, c); },
                    status);
  };
  if (p.value[dr] / p.value[rout] < monodisperse_width) return orientation_average(p.value[rout]);
  const Density density = density_of(p.disttype);
  double sum = 0, weights = 0;
  for (int j = 0; j <= 10; ++j) {
    // With rout 50 and dr 5 the caller passes lower 35 and step 3, so the radii run 35, 38, up to
    // 65.
    const double radius = lower + j * step;
    const double weight = density(radius, p.value[rout], p.value[dr]);
    sum += weight * orientation_average(radius);
    weights += weight;
  }
  // Dividing by the summed weights cancels the step and the density's constant factor, so neither
  // has to enter the sum.
  return sum / weights;
}

// The spans lie on fixed tables, so s must not hold more than max_points values. A false return
// comes before the first write to the intensities, which then still hold an earlier evaluation.
bool MixtureModel::phase_intensity(int h, std::span<const double> s) {
  const Phase& p = phases[h];
  std::span<double> out(intensity[h].data(), s.size());
  std::span<double> sf(structure[h].data(), s.size());
  for (double& v : sf) v = 1;
  if (p.type == no_type) {
    for (double& v : out) v = 0;
    return true;
  }
  // Ellipsoids are finished before the test of rout, because their three variables never fill that
  // position.
  if (p.type == ellipsoid_type) {
    ph_.ella = p.value[ell_a], ph_.ellb = p.value[ell_b];
    for (std::size_t k = 0; k < s.size(); ++k) {
      ph_.s = s[k];
      int status = 0;
      out[k] = gaussint(0, 0.0, 1.0, radius_points, [this](double c) { return ellamp(ph_, c); },
                        status);
    }
    return true;
  }
  if (p.value[rout] == 0) return false;
  const double floor = std::sqrt(epsilon2());
  // A wide distribution would reach below zero: rout 10 with dr 5 gives −5. The floor keeps the
  // radius positive, as the integrands divide by the particle's volume.
  const double lower = std::max(floor, p.value[rout] - 3 * p.value[dr]);
  const double upper = p.value[rout] + 3 * p.value[dr];
  if (p.type == sphere_type) {
    // The fraction must already be normalised by evaluate: concentration 0.2 and fraction 0.5 give
    // η = 0.1. The record is written before the check, so it also shows the values that were
    // refused.
    last_sphere = {concentration * p.value[vf], p.value[rhs], p.value[tau]};
    if (!sticky_hard_sphere(last_sphere.eta, p.value[rhs], p.value[tau], s, sf)) return false;
  }
  for (std::size_t k = 0; k < s.size(); ++k) {
    switch (p.type) {
      case sphere_type: out[k] = core_shell_term(p, s[k], lower, upper) * sf[k]; break;
      case dumbbell_type:
        // The two centres lie 2·rout apart. That distance is the same for the whole size integral
        // and does not follow the radius of integration.
        out[k] = 2 * (1 + sinxx(2 * p.value[rout] * s[k])) * core_shell_term(p, s[k], lower, upper);
        break;
      case cylinder_type: out[k] = cylinder_term(p, s[k], lower, (upper - lower) / 10); break;
      default: out[k] = 0;
    }
  }
  return true;
}

bool MixtureModel::evaluate(std::span<const double> s) {
  // Phases without type hold no fraction and add nothing.
  double total = 0;
  for (int h = 0; h < phase_count; ++h)
    if (phases[h].type != no_type) total += std::fabs(phases[h].value[vf]);
  // With every fraction zero this turns 0/0 into 0, so the model becomes zero instead of NaN.
  if (total == 0) total = epsilon2();
  for (int h = 0; h < phase_count; ++h)
    if (phases[h].type != no_type) phases[h].value[vf] /= total;
  std::span<double> y(model.data(), s.size());
  for (double& v : y) v = 0;
  for (int h = 0; h < phase_count; ++h) {
    // Phases without type are passed too, so that their tables are cleared. A false return leaves
    // model with the sum of the earlier phases only.
    if (!phase_intensity(h, s)) return false;
    if (phases[h].type == no_type) continue;
    for (std::size_t k = 0; k < s.size(); ++k) y[k] += phases[h].value[vf] * intensity[h][k];
  }
  return true;
}

double MixtureModel::objective(std::span<const double> x, std::span<const double> s,
                               std::span<const double> intensity_data,
                               std::span<const double> weight) {
  // The variables must be copied first, because evaluate normalises the fractions in place.
  set_variables(x);
  if (!evaluate(s)) return x02rmdc(5);
  const double f = goodness_of_fit(intensity_data, weight,
                                   std::span<const double>(model.data(), s.size()), c_fit);
  return std::isfinite(f) ? f : x02rmdc(5);
}

}  // namespace pelmo::bodymix
