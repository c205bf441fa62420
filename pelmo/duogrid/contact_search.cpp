// The contact search: B turned once per direction k, A turned once per direction j (kept for
// the whole search) and shifted once per pair (k, j); for each turn ψ about the line of centres
// only the cross term is formed again, from per-m sums of A″·conj(B′) and the phases e^{imψ}.
#include "contact_search.hpp"

#include <cmath>

#include "curve_comparison.hpp"         // for scale_and_chi
#include "placing.hpp"                  // for Translation, rotation_of, euler_of
#include "sasdata/geometry.hpp"         // for agrid, fibgrd, rotvec
#include "sasdata/multipole_tables.hpp"  // for indxlm
#include "tool_frame.hpp"                 // for ToolFatal

namespace pelmo::duogrid {
namespace {

// Scores contact positions of A on B's envelope by chi and keeps the best in a sorted list.
// surface_of supplies the directions and radii that the caller puts into SearchInput.
// run_contact_search first builds A's turned amplitudes and the phase table, then goes through the
// pairs, and products_per_m reduces each pair to one complex sum per m and point. A turn then
// needs only these sums, the self intensities and a fit; placement_of is left until a chi is good
// enough for the list.
constexpr double pi = 3.141592653589793;
constexpr double to_radians = 0.017453292519943295;
constexpr double four_pi_squared = 39.47841760435743;
constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";

// Σ_{l ≥ m} A_lm·conj(B_lm) per m and point: the pieces of the cross term that a turn about Z
// multiplies by e^{imψ}.
void products_per_m(const AmplitudeSet& a, const AmplitudeSet& b, int order, int n,
                    std::vector<Complex>& sums) {
  // Each point owns order + 1 consecutive slots, m = 0..order; the caller steps through the sums
  // with the same stride.
  const int stride = order + 1;
  sums.assign(static_cast<std::size_t>(stride) * n, Complex(0.0, 0.0));
  for (int k = 1; k <= n; ++k) {
    const Complex* pa = a.point(k);
    const Complex* pb = b.point(k);
    Complex* out = &sums[static_cast<std::size_t>(k - 1) * stride];
    for (int l = 0; l <= order; ++l) {
      // Packed position of (l, 0) counted from zero, so (l, m) sits at base + m: l = 2, m = 1
      // gives 3 + 1 = 4.
      const int base = l * (l + 1) / 2;
      for (int m = 0; m <= l; ++m) out[m] += pa[base + m] * std::conj(pb[base + m]);
    }
  }
}

}  // namespace

Surface surface_of(const ShapeCoefficients& envelope, int grid_order) {
  Surface surface;
  std::vector<double> theta(grid_capacity), phi(grid_capacity);
  int count = 0;
  // The scratch arrays have the full grid capacity; fibgrd returns how many directions it made,
  // and only that many are kept.
  fibgrd(grid_order, count, theta, phi, grid_capacity);
  surface.theta.assign(theta.begin(), theta.begin() + count);
  surface.phi.assign(phi.begin(), phi.begin() + count);
  // Must come before flmrad, which is handed no directions of its own and so depends on this
  // preparation for the same grid.
  agrid(envelope.order, grid_order);
  surface.radius.resize(static_cast<std::size_t>(count));
  flmrad(envelope.f, envelope.order, envelope.r0, envelope.active, surface.radius);
  return surface;
}

BestPlacements empty_best_list() { return BestPlacements(best_count, 1e30); }

int turn_steps(double increment_degrees) {
  // The cast truncates: 15° gives 12 steps, 50° gives 3 (3.6 cut). The sign is ignored, and the
  // increment must not be zero because it is the divisor.
  return static_cast<int>(180.0 / std::fabs(increment_degrees));
}

long long search_size(int fixed_directions, int moving_directions, bool same_direction,
                      double increment_degrees) {
  const long long pairs =
      static_cast<long long>(fixed_directions) * (same_direction ? 1 : moving_directions);
  // The turns run from -steps to +steps with zero included, so 15° makes 25 per pair; 100 by 80
  // directions then give 200000 positions. The product is formed in long long to keep large grids
  // from overflowing int.
  return pairs * (2 * turn_steps(increment_degrees) + 1);
}

void turn_phases(double psi, int order, std::span<Complex> phase) {
  for (int m = 0; m <= order; ++m) phase[m] = std::polar(1.0, m * psi);
}

Placement placement_of(const SearchInput& input, int k, int j, double psi, double distance) {
  const double tk = input.fixed_surface.theta[k], pk = input.fixed_surface.phi[k];
  const double tj = input.moving_surface.theta[j], pj = input.moving_surface.phi[j];
  Placement p;
  const double along[3] = {0.0, 0.0, distance};
  double moved[3];
  // The rotation (-φ_k, -θ_k, 0) undoes the turn that put B's direction k on Z, so the distance
  // along Z becomes a shift along that direction in B's own frame.
  rotvec(along, -pk, -tk, 0.0, moved);
  for (int c = 0; c < 3; ++c) p.centre[c] = input.fixed_centre[c] + moved[c];
  // A's own turn, the one used for scoring, is applied first and the way back to B's frame second;
  // swapping the factors would give another orientation.
  const amptools::EulerAngles e = amptools::euler_of(amptools::times(
      amptools::rotation_of(-pk, -tk, 0.0), amptools::rotation_of(psi, tj + pi, pj)));
  p.alpha = e.alpha, p.beta = e.beta, p.gamma = e.gamma;
  return p;
}

void run_contact_search(const SearchInput& input, BestPlacements& list,
                        const SearchReports& reports) {
  const int order = input.order, n = input.points();
  const int steps = turn_steps(input.increment);
  const double step = std::fabs(input.increment) * to_radians;
  const int nf = input.fixed_surface.count();
  const int nm = input.same_direction ? 1 : input.moving_surface.count();

  // A turned onto each of its directions once.
  std::vector<AmplitudeSet> moving_turned;
  moving_turned.reserve(static_cast<std::size_t>(input.moving_surface.count()));
  for (int j = 0; j < input.moving_surface.count(); ++j) {
    // With one shared direction the pair loop reads entry j = k, so no entry past B's last
    // direction is needed.
    if (input.same_direction && j >= nf) break;
    moving_turned.emplace_back(order, n);
    // Adding π to θ points direction j down Z, towards B, since A is later shifted up Z. The turn
    // ψ is left at zero here because the phases supply it.
    almrot(*input.moving, order, n, 0.0, input.moving_surface.theta[j] + pi,
           input.moving_surface.phi[j], moving_turned.back());
  }
  // e^{imψ} per turn.
  const int turns = 2 * steps + 1;
  // ψ does not depend on the pair, so one table serves the whole search. Row i starts at (i +
  // steps)·(order + 1): with 12 steps and order 14, ψ = 0 starts at 180.
  std::vector<Complex> phases(static_cast<std::size_t>(turns) * (order + 1));
  for (int i = -steps; i <= steps; ++i) {
    turn_phases(i * step, order,
                std::span<Complex>(&phases[static_cast<std::size_t>(i + steps) * (order + 1)],
                                   static_cast<std::size_t>(order + 1)));
  }

  AmplitudeSet fixed_turned(order, n), shifted(order, n);
  amptools::Translation translation;
  std::vector<Complex> sums;
  std::vector<double> model(static_cast<std::size_t>(n)), work;
  const amptools::FitRules rules{1e-20, true};
  for (int k = 0; k < nf; ++k) {
    almrot(*input.fixed, order, n, 0.0, input.fixed_surface.theta[k], input.fixed_surface.phi[k],
           fixed_turned);
    for (int jj = 0; jj < nm; ++jj) {
      const int j = input.same_direction ? k : jj;
      const AmplitudeSet& turned = moving_turned[static_cast<std::size_t>(j)];
      const double d =
          input.offset + input.fixed_surface.radius[k] + input.moving_surface.radius[j];
      const AmplitudeSet* placed = &turned;
      if (d > 0) {
        // The translation depends on d, which changes with the radii of the pair, so it is
        // prepared anew for each shifted pair; a refusal ends the search.
        if (!translation.prepare(order, input.mask, input.s, n, d, order)) {
          throw amptools::ToolFatal(table_full);
        }
        translation.apply(turned, input.mask, n, shifted);
        placed = &shifted;
      }
      products_per_m(*placed, fixed_turned, order, n, sums);
      for (int i = -steps; i <= steps; ++i) {
        const Complex* phase = &phases[static_cast<std::size_t>(i + steps) * (order + 1)];
        for (int p = 0; p < n; ++p) {
          const Complex* sum = &sums[static_cast<std::size_t>(p) * (order + 1)];
          double c = sum[0].real();
          for (int m = 1; m <= order; ++m) {
            // The terms of -m are covered by doubling the real part of sum·phase; m = 0 has no
            // partner and is taken once. A sum of 1 + 2i at m = 1, ψ = 90° (phase i) adds 2·(0 -
            // 2) = -4.
            c += 2.0 * (sum[m].real() * phase[m].real() - sum[m].imag() * phase[m].imag());
          }
          model[p] = input.moving_self[p] + four_pi_squared * c + input.fixed_self[p];
        }
        const amptools::CurveFit fit =
            amptools::scale_and_chi(input.s, model, 1, n, *input.curve, rules, work);
        // Checked before the Euler angles are worked out, so a rejected turn costs no
        // trigonometry.
        if (!list.admits(fit.chi)) continue;
        const Placement placement = placement_of(input, k, j, i * step, d);
        if (list.enter(fit.chi, placement) == 1 && reports.new_best) {
          reports.new_best(placement, fit.chi, model);
        }
      }
    }
    // Integer division after multiplying, so three directions report 33, 66 and 100.
    if (reports.progress) reports.progress(100 * (k + 1) / nf, list.value(1));
  }
}

}  // namespace pelmo::duogrid
