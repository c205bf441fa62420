// The dummy-residue amplitudes follow the multipole expansion of a point scatterer,
// A_lm(s) = sqrt(2/π)·i^l·f(s)·j_l(s r)·Y*_lm(θ, φ), with j_l read from the segment table; a
// dihedral group keeps the real part of each harmonic (the sum over the 2-fold mates).
#include "domainlink_scattering.hpp"

#include <algorithm>
#include <cmath>

#include "num/special_functions.hpp"        // for plgndr
#include "num/sorting.hpp"                  // for locate
#include "rigid_model.hpp"                  // for offset_from
#include "sasdata/amplitude_motion.hpp"     // for ampmovs
#include "sasdata/curve_conditioning.hpp"   // for regrid
#include "sasdata/geometry.hpp"             // for car2sph
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for factorial_tables, indxlm
#include "sasdata/residue_form_factors.hpp" // for ffstore
#include "sasdata/symmetry.hpp"             // for symind

namespace pelmo::domainlink {
namespace {

// Works in three stages: residue positions and domain poses become multipole amplitudes, a
// construct's summed amplitudes become an intensity, and the intensity is scaled to an
// experimental curve. The Theory is shared by them and is filled in two calls: make_theory first,
// then set_form_factors, whose table add_residue_amplitudes reads. Residues and placed domains
// both come out restricted to the allowed harmonics and multiplied by neq, so their sets can
// simply be added. A curve passes through match_theoretical_range before fit_curve, which relies
// on the range stored there.
constexpr double one_over_four_pi = 0.07957747154594767;
constexpr double sqrt_two_over_pi = 0.7978845608028653;

}  // namespace

HarmonicSymmetry decode_symmetry_symbol(std::string symbol) {
  HarmonicSymmetry h;
  symind(symbol, h.fold, h.dihedral, h.neq);
  // Copied only after the call, because symind turns an invalid symbol into P1 and the stored text
  // must agree with fold, dihedral and neq.
  h.symbol = symbol;
  return h;
}

Theory make_theory(std::vector<double> s, int order, const HarmonicSymmetry& symmetry,
                   const std::array<double, 3>& centre) {
  Theory t;
  t.centre = centre;
  // The count is taken before the next line moves the vector away.
  t.ns = static_cast<int>(s.size());
  t.s = std::move(s);
  t.order = order;
  t.symmetry = symmetry;
  const int count = packed_count(order);
  t.mask.assign(count, 0);
  t.full_mask.assign(count, 1);
  t.norm.assign(count, 0.0);
  const std::vector<double>& fact = factorial_tables().fact;
  for (int l = 0; l <= order; ++l) {
    const double c = std::sqrt((2 * l + 1) * one_over_four_pi);
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      t.mask[j] = m % symmetry.fold == 0 ? 1 : 0;
      // For l = 1, m = 1 this is sqrt(3/4π)·sqrt(0!/2!) = 0.4886·0.7071 = 0.3455; for m = 0 the
      // ratio is 1 and c alone remains.
      t.norm[j] = c * std::sqrt(fact[l - m] / fact[l + m]);
    }
  }
  // Uses t.s and t.ns, so the grid has to be in place by now.
  numaux2(400.0, t.s.data(), t.ns, order, t.bessel);
  return t;
}

void set_form_factors(Theory& theory, char mode, double multiplier) {
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  ffstore(grid, curves, correction, mode);
  std::vector<double> g(theory.ns), f(theory.ns);
  regrid(residue_grid_points, grid, correction, theory.ns, theory.s, g);
  theory.form_factor.assign(residue_curve_count, std::vector<double>(theory.ns));
  for (int t = 1; t <= residue_curve_count; ++t) {
    regrid(residue_grid_points, grid, curves.column(t + 1), theory.ns, theory.s, f);
    for (int j = 0; j < theory.ns; ++j) {
      // The correction enters an amplitude as its square root, so an intensity, being quadratic in
      // the amplitudes, gets it in full: g = 0.81 scales the amplitudes by 0.9 and the intensity
      // by 0.81.
      theory.form_factor[t - 1][j] = f[j] * std::sqrt(g[j]) * multiplier;
    }
  }
}

// The angular factors do not depend on s, so they are worked out once and then combined with the
// radial part at each grid point. The result is added to what a already holds: the caller clears
// it for a fresh sum, and a weight of −1 takes out a residue added earlier with weight 1.
void add_residue_amplitudes(const Theory& theory, const double* xyz, int type, double weight,
                            AmplitudeSet& a) {
  double r = 0, theta = 0, phi = 0;
  const double seen[3] = {xyz[0] - theory.centre[0], xyz[1] - theory.centre[1],
                          xyz[2] - theory.centre[2]};
  car2sph(seen, r, theta, phi);
  const double x = std::cos(theta);
  const int n = theory.symmetry.fold;
  const bool dihedral = theory.symmetry.dihedral == 2;
  const std::vector<Complex>& ph = factorial_tables().ph;
  const double scale = weight * theory.symmetry.neq * sqrt_two_over_pi;
  // The angular factor of every allowed harmonic with neq·sqrt(2/π)·i^l folded in.
  thread_local std::vector<Complex> angular;
  // The buffer keeps its memory between calls, so it is zeroed here; the harmonics skipped below
  // would otherwise carry values of the previous residue.
  angular.assign(packed_count(theory.order), Complex(0, 0));
  for (int l = 0; l <= theory.order; ++l) {
    // Stepping by the fold visits just the allowed m, for example 0, 3, 6 for a threefold axis;
    // the fold must be at least 1 or the loop would not advance.
    for (int m = 0; m <= l; m += n) {
      const int j = indxlm(l, m) - 1;
      const double d = theory.norm[j] * plgndr(l, m, x);  // the factorial ratio in norm
      Complex y;
      if (m == 0) {
        // For odd l the m = 0 harmonic is real while i^l is imaginary, so the product has no real
        // part to keep.
        if (dihedral && l % 2 == 1) continue;
        // The m = 0 harmonic carries no factorial ratio beyond 1.
        y = Complex(d, 0);
      } else if (!dihedral) {
        y = Complex(d * std::cos(m * phi), -d * std::sin(m * phi));
      } else if (l % 2 == 1) {
        // With i^l imaginary for odd l, the imaginary part of Y* is the one that makes the product
        // real; for even l it is the real part. This matches the real part that select_symmetry
        // keeps for domains.
        y = Complex(0, -d * std::sin(m * phi));
      } else {
        y = Complex(d * std::cos(m * phi), 0);
      }
      angular[j] = scale * ph[l] * y;
    }
  }
  const std::vector<double>& f = theory.form_factor[type - 1];
  // Room for orders 0 to 63, so theory.order must stay below 64.
  double jl[64];
  for (int k = 1; k <= theory.ns; ++k) {
    const double arg = r * theory.s[k - 1];
    for (int l = 0; l <= theory.order; ++l) jl[l] = theory.bessel.value(l, arg) * f[k - 1];
    Complex* out = a.point(k);
    for (int l = 0; l <= theory.order; ++l) {
      for (int m = 0; m <= l; m += n) {
        const int j = indxlm(l, m) - 1;
        out[j] += jl[l] * angular[j];
      }
    }
  }
}

void dralm(const Theory& theory, std::span<const double> xyz, std::span<const int> types,
           AmplitudeSet& a) {
  a.clear();
  for (std::size_t p = 0; p < types.size(); ++p) {
    add_residue_amplitudes(theory, &xyz[3 * p], types[p], 1.0, a);
  }
}

// Meant to run once per set, since a second pass would multiply by neq again; sets from
// add_residue_amplitudes already carry the factor. Under P32, with neq = 6, a value 2 + i at m = 3
// becomes 12 and one at m = 1 becomes 0.
void select_symmetry(const Theory& theory, AmplitudeSet& a) {
  const double neq = theory.symmetry.neq;
  const bool dihedral = theory.symmetry.dihedral == 2;
  for (int k = 1; k <= theory.ns; ++k) {
    Complex* p = a.point(k);
    for (int l = 0; l <= theory.order; ++l) {
      for (int m = 0; m <= l; ++m) {
        Complex& v = p[indxlm(l, m) - 1];
        if (m % theory.symmetry.fold != 0) {
          v = 0;
        } else {
          v = dihedral ? Complex(v.real() * neq, 0) : v * neq;
        }
      }
    }
  }
}

void place_domain(const Theory& theory, const AmplitudeSet& reference, const DomainPose& pose,
                  AmplitudeSet& out) {
  if (out.points() != theory.ns || out.stride() < packed_count(theory.order)) {
    out = AmplitudeSet(theory.order, theory.ns);
  }
  // The turn takes the full mask because each new m draws on other m of the same order; selecting
  // the symmetry before it would lose contributions to the harmonics that are kept.
  ampmovs(reference, theory.order, theory.full_mask, theory.s, theory.ns, pose.alpha, pose.beta,
          pose.gamma, rigidfit::offset_from(pose.centre, theory.centre), out);
  select_symmetry(theory, out);
}

void construct_intensity(const Theory& theory, const AmplitudeSet& a,
                         std::vector<double>& intensity) {
  intensity.assign(theory.ns, 0.0);
  intsum(a, 0, theory.order, theory.ns, intensity);
}

CurveFit fit_curve(const Curve& curve, const Theory& theory, std::span<const double> model,
                   double weight_floor) {
  const int n = static_cast<int>(curve.s.size());
  const int first = curve.first_point, count = curve.last_point - curve.first_point + 1;
  CurveFit fit;
  std::vector<double> at(n);
  // Only the matched points first to last are interpolated onto the experimental s, so model may
  // be shorter than the grid, as smeared intensities are, provided it reaches last_point.
  regrid(count, std::span<const double>(theory.s).subspan(first - 1, count),
         model.subspan(first - 1, count), n, curve.s, at);
  double cross = 0, square = 0;
  for (int e = 0; e < n; ++e) {
    cross += curve.weight[e] * at[e] * curve.intensity[e];
    square += curve.weight[e] * at[e] * at[e];
  }
  // The least-squares scale, Σ w·m·I / Σ w·m². With unit weights, model 1, 2 and data 2, 4 it is
  // 10/5 = 2. The floor keeps a vanishing model from dividing by zero when weight_floor is
  // positive.
  fit.scale = cross / std::max(square, weight_floor);
  fit.fitted.resize(n);
  double sum = 0;
  for (int e = 0; e < n; ++e) {
    fit.fitted[e] = fit.scale * at[e];
    const double d = curve.intensity[e] - fit.fitted[e];
    sum += curve.weight[e] * d * d;
  }
  // A curve cut to one point has no degree of freedom left: its sum stands as it is.
  fit.chi2 = sum / std::max(n - 1, 1);
  return fit;
}

void match_theoretical_range(Curve& curve, const Theory& theory, int used, double s_tolerance,
                             bool kratky_geometry, const std::string& ordinal_text,
                             rigidfit::RunReport& report) {
  using rigidfit::To;
  report.list(To::both, {ordinal_text + " curve:"});
  const std::span<const double> grid(theory.s.data(), theory.ns);
  int first = 0, last = 0;
  locate(grid, curve.s.front() - s_tolerance, first);
  // locate gives 0 for a value below the grid, while points count from 1.
  first = std::max(first, 1);
  locate(grid, curve.s.back() + s_tolerance, last);
  // The curve reaches the last usable theoretical point, so its tail is dropped; s, intensity and
  // weight are cut to the same length because fit_curve indexes them together.
  if (last >= used) {
    int kept = 0;
    locate(curve.s, theory.s[used - 1] - s_tolerance, kept);
    curve.s.resize(kept);
    curve.intensity.resize(kept);
    curve.weight.resize(kept);
    report.integer(To::both, "NEXP reduced to ", kept);
  }
  // One point further, so that the range encloses the curve's end. On a grid 0, 0.01, ..., 0.05
  // with all six points used, a curve from 0.015 to 0.033 gets points 2 to 5, that is 0.01 to
  // 0.04.
  last = std::min(last + 1, used);
  curve.first_point = first;
  curve.last_point = last;
  if (!kratky_geometry) {
    report.list(To::both, {"Theoretical  points from ", first, " to ", last, " used"});
  }
}

}  // namespace pelmo::domainlink
