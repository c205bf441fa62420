// Construct scattering on the library's amplitude routines (almrot, ampmovs, symcopy,
// cubmates, intsum) and the curve's resampling (locate, regrid, kratky).
#include "construct_scattering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "num/sorting.hpp"                // for locate
#include "penalties.hpp"                  // for model_centre
#include "sasdata/amplitude_files.hpp"    // for almcpy
#include "sasdata/amplitude_motion.hpp"   // for ampmovs, symcopy, cubmates
#include "sasdata/curve_conditioning.hpp" // for regrid
#include "sasdata/geometry.hpp"           // for dist2
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/slit_smearing.hpp"      // for kratky
#include "sys/format.hpp"                 // for list_directed_text, format_text

namespace pelmo::rigidfit {

// Works in place on a subunit that is already turned and shifted, since the mates are generated
// from its final position. The icosahedral case is tested first, and each special case returns
// before the axial rule below.
void apply_amplitude_symmetry(const Symmetry& symmetry, AmplitudeSet& a, int order, int n) {
  if (symmetry.icosahedral()) {
    symcopy(a, order, n);
    return;
  }
  if (symmetry.cubic()) {
    cubmates(symmetry.symbol, a, order, n);
    return;
  }
  const double copies = symmetry.positions;
  for (int k = 1; k <= n; ++k) {
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        Complex& value = a.lm(l, m, k);
        // Summing the mates around Z cancels every harmonic whose m is not a multiple of the fold:
        // with fold 3 and order 4, only m = 0 and m = 3 survive. A fold of 1 clears nothing.
        if (m % symmetry.fold != 0) {
          value = 0.0;
        } else if (symmetry.dihedral == 1) {
          value *= copies;
        } else {
          // A 2-fold mate across Z contributes the complex conjugate, so imaginary parts cancel in
          // pairs and the real parts add up.
          value = Complex(copies * value.real(), 0.0);
        }
      }
    }
  }
}

std::array<double, 3> expansion_centre(const Symmetry& symmetry,
                                       const std::vector<Subunit>& subunits,
                                       const std::vector<SubunitPose>& poses) {
  // The harmonic rules of apply_amplitude_symmetry need an expansion point lying on the axes, and
  // here the crossing axes leave only the origin.
  if (symmetry.dihedral == 2) return {};
  return model_centre(symmetry, subunits, poses);
}

// Amplitudes expanded about different centres cannot be combined, so changing theory.centre means
// placing every subunit again.
std::array<double, 3> expansion_shift(const Theory& theory, const std::array<double, 3>& shift) {
  return offset_from(shift, theory.centre);
}

double largest_curve_s(const std::vector<Curve>& curves) {
  double s = 0;
  // Reads only the last used point, so s must ascend and each curve must hold at least one point.
  for (const Curve& curve : curves) s = std::max(s, curve.s[curve.points - 1]);
  return s;
}

double theory_s_used(const std::vector<Curve>& curves, const Theory& theory) {
  return std::min(largest_curve_s(curves), theory.s[theory.used - 1]);
}

void place_amplitudes(const Symmetry& symmetry, const Theory& theory, const Subunit& unit,
                      const SubunitPose& pose, AmplitudeSet& placed,
                      std::vector<double>& intensity) {
  // The whole grid is filled, not just the first theory.used points, because slit smearing in
  // fit_curve also draws on the points beyond them.
  const int n = theory.points();
  AmplitudeSet turned(theory.order, n);
  const bool turn = std::abs(pose.alpha) > theory.eps || std::abs(pose.beta) > theory.eps ||
                    std::abs(pose.gamma) > theory.eps;
  if (turn) {
    almrot(unit.read, theory.order, n, pose.alpha, pose.beta, pose.gamma, turned);
  } else {
    // Each placement starts from the amplitudes as read, which stay unchanged, so rounding errors
    // do not build up over many moves.
    almcpy(unit.read, theory.order, n, turned);
  }
  // Storage is reused when it fits, and a larger stride than the order needs is accepted.
  if (placed.points() != n || placed.stride() < packed_count(theory.order)) {
    placed = AmplitudeSet(theory.order, n);
  }
  ampmovs(turned, theory.order, theory.mask, theory.s, n, 0, 0, 0,
          expansion_shift(theory, pose.shift), placed);
  apply_amplitude_symmetry(symmetry, placed, theory.order, n);
  intensity.assign(n, 0.0);
  intsum(placed, 0, theory.order, n, intensity);
}

void theoretical_range(Curve& curve, const Theory& theory, double tol,
                       std::vector<std::string>& lines) {
  const std::span<const double> grid(theory.s.data(), theory.used);
  int t1 = 0, t2 = 0;
  locate(grid, curve.s.front() - tol, t1);
  // A curve starting below the grid gives 0, which is raised to the first 1-based point.
  t1 = std::max(t1, 1);
  locate(grid, curve.s[curve.points - 1] + tol, t2);
  if (t2 >= theory.used) {
    int kept = 0;
    locate(std::span<const double>(curve.s.data(), curve.points), grid.back() - tol, kept);
    // The three arrays are cut together with the count, as later loops index them in parallel.
    curve.points = kept;
    curve.s.resize(kept);
    curve.intensity.resize(kept);
    curve.weight.resize(kept);
    lines.push_back(list_directed_text({"NEXP reduced to ", kept}));
  }
  // One point further brackets the curve's end for resampling: on a grid 0, 0.01, 0.02 and so on,
  // a curve from 0.015 to 0.032 gets t1 = 2 and t2 = 5.
  t2 = std::min(theory.used, t2 + 1);
  curve.t1 = t1;
  curve.t2 = t2;
  if (!theory.kratky) {
    lines.push_back(list_directed_text({"Theoretical  points from ", t1, " to ", t2, " used"}));
  }
}

double fit_curve(const Curve& curve, const Theory& theory, std::span<const double> construct,
                 std::vector<double>& model) {
  std::vector<double> smeared;
  std::span<const double> theory_curve = construct;
  if (theory.kratky) {
    smeared.assign(theory.used, 0.0);
    kratky(theory.points(), theory.s, construct, theory.used,
           std::span<const double>(theory.s.data(), theory.used), smeared);
    theory_curve = smeared;
  }
  // Turns the 1-based inclusive range into an offset and a count: t1 = 2, t2 = 5 give 1 and 4.
  const int first = curve.t1 - 1, length = curve.t2 - curve.t1 + 1;
  model.assign(curve.points, 0.0);
  regrid(length, std::span<const double>(theory.s.data() + first, length),
         theory_curve.subspan(first, length), curve.points, curve.s, model);
  double cross_sum = 0, model_sum = 0;
  for (int p = 0; p < curve.points; ++p) {
    cross_sum += curve.weight[p] * curve.intensity[p] * model[p];
    model_sum += curve.weight[p] * model[p] * model[p];
  }
  // The weighted least-squares scale. With unit weights, intensities 2 and 5 and model 1 and 2, it
  // is 12 / 5 = 2.4, leaving residuals -0.4 and 0.2 and a chi² of 0.2 / 1. The eps floor keeps an
  // all-zero model from dividing by zero.
  const double scale = cross_sum / std::max(model_sum, theory.eps);
  double chi2 = 0;
  for (int p = 0; p < curve.points; ++p) {
    model[p] *= scale;
    const double r = curve.intensity[p] - model[p];
    chi2 += curve.weight[p] * r * r;
  }
  // Input keeps two points at least, but a curve longer than the theory can lose points to
  // the cut; one left point would divide by zero.
  return chi2 / std::max(curve.points - 1, 1);
}

}  // namespace pelmo::rigidfit
