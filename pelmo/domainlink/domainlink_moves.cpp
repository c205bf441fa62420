// A move turns a segment rigidly about an axis through a dummy residue, so only what spans the
// pivot changes: the pivot's linker penalties, the pseudo-angle at the pivot and the two
// dihedrals about its bonds. The clash, centring and contacts penalties are recomputed; every
// curve whose construct holds a moved part is updated by the difference of the moved parts'
// amplitudes.
#include "domainlink_moves.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"  // for ran1
#include "rigid_model.hpp"  // for offset_from
#include "sasdata/geometry.hpp"  // for dist2

namespace pelmo::domainlink {
namespace {

// Order of the Fibonacci grid of axis directions (4182 directions).
constexpr int axis_grid_order = 18;

// Works on the offset from p, so a point at p stays where it is and distances between points
// turned with the same r and p are kept.
std::array<double, 3> turned(const Matrix3& r, const std::array<double, 3>& p, const double* x) {
  const double d[3] = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
  double y[3];
  apply_matrix(r, d, y);
  return {p[0] + y[0], p[1] + y[1], p[2] + y[2]};
}

// Elements (i, j) sit at 3·j + i, column by column, and c = a·b applies b first, then a. c must be
// a different matrix from a and b, since it is written while they are still being read.
void product(const Matrix3& a, const Matrix3& b, Matrix3& c) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[3 * k + i] * b[3 * j + k];
      c[3 * j + i] = s;
    }
  }
}

// Gives a 1-based residue: with n = 100 a draw of 0.257 becomes 25 + 1 = 26. The min covers a draw
// of exactly 1, which would otherwise give n + 1.
int draw_residue(int n, std::int32_t& seed) {
  return std::min(static_cast<int>(ran1(seed) * n) + 1, n);
}

// An empty segment holds nothing fixed and gives false.
bool segment_holds_fixed(const Chain& chain, const Run& segment) {
  for (int i = segment.first; i <= segment.last; ++i) {
    if (chain.code[i - 1] == code_fixed) return true;
  }
  return false;
}

// Recomputes the angle at residue k and the dihedrals about its bonds.
void refresh_angles_at(int k, int n, std::span<const double> xyz, std::vector<double>& theta,
                       std::vector<double>& tau) {
  // The chain ends have no pseudo-angle, so their entries stay as copied from the model.
  if (k == 1 || k == n) return;
  theta[k - 1] = angle_at(xyz, k);
  // Dihedral i belongs to the bond i to i + 1 and needs a residue on either side of it. For n = 10
  // and k = 9 only i = 8 is recomputed, as i = 9 has no residue 11.
  for (int i : {k - 1, k}) {
    if (i >= 2 && i <= n - 2) tau[i - 1] = dihedral_at(xyz, i);
  }
}

}  // namespace

void axiseul(double theta, double phi, double omega, double& alpha, double& beta,
             double& gamma) {
  Matrix3 r;
  axisrot(theta, phi, omega, r);
  eulget(r, alpha, beta, gamma);
}

AxisGrid pivot_axes() {
  AxisGrid g;
  // fibgrd fills arrays of full capacity; only the first count entries are directions, so draws
  // must stay below count.
  g.theta.resize(angular_table_capacity);
  g.phi.resize(angular_table_capacity);
  fibgrd(axis_grid_order, g.count, g.theta, g.phi, angular_table_capacity);
  return g;
}

long draw_limit(int n) { return 1000L * n + 1000; }

// The angle and the kind are settled before the loop, so rejected residues are drawn again for the
// same kind and size of turn. The order of the ran1 calls fixes which moves a given seed yields;
// reordering them changes the whole run.
std::optional<Move> draw_move(const LinkModel& model, const AxisGrid& axes, double step,
                              long evaluations, std::int32_t& seed, long max_draws) {
  const Chain& chain = model.chain;
  const int n = chain.n;
  const double omega = ran1(seed) * step;
  // With both ends fixed, either side of a pivot would contain a fixed residue, so no pivot move
  // could ever be found.
  const bool pivots = !(chain.code[0] == code_fixed && chain.code[n - 1] == code_fixed);
  const MoveKind kind = evaluations % 2 == 1 && pivots ? MoveKind::pivot : MoveKind::crankshaft;
  long draws = 0;
  // The count runs over the whole call, both residues of a crankshaft and all retries included, so
  // that a chain with few or no usable dummy residues ends in nullopt instead of looping on.
  const auto next_dummy = [&](int& k) {
    do {
      if (++draws > max_draws) return false;
      k = draw_residue(n, seed);
    } while (chain.code[k - 1] != code_dummy);
    return true;
  };
  while (true) {
    Move move;
    move.kind = kind;
    int k = 0;
    if (!next_dummy(k)) return std::nullopt;
    double theta = 0, phi = 0;
    if (kind == MoveKind::pivot) {
      if (k == 1 || k == n) continue;
      // The random number is drawn before the end is tested, so the sequence advances by one
      // whichever side is free. With n = 100 and k = 40 the choice is between 41 to 100 and 1 to
      // 39; a fixed end forces the other side.
      if (ran1(seed) > 0.5 && chain.code[n - 1] != code_fixed) {
        move.segment = {k + 1, n};
      } else {
        move.segment = chain.code[0] == code_fixed ? Run{k + 1, n} : Run{1, k - 1};
      }
      move.pivot = k;
      const int g = std::min(static_cast<int>(ran1(seed) * axes.count), axes.count - 1);
      theta = axes.theta[g];
      phi = axes.phi[g];
    } else {
      int k2 = 0;
      do {
        // The two residues need at least one between them to turn, and the pair of both chain ends
        // is excluded. Only k2 is redrawn; k stays.
        if (!next_dummy(k2)) return std::nullopt;
      } while (std::abs(k - k2) < 2 || std::abs(k - k2) == n - 1);
      move.pivot = std::min(k, k2);
      move.hi = std::max(k, k2);
      move.segment = {move.pivot + 1, move.hi - 1};
      const double* lo = chain.at(move.pivot);
      const double* hi = chain.at(move.hi);
      // The axis runs through both residues, so neither moves and the bonds to the segment keep
      // their lengths.
      const double axis[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
      double r = 0;
      car2sph(axis, r, theta, phi);
    }
    // A fixed residue must not move, so the residues are drawn anew.
    if (segment_holds_fixed(chain, move.segment)) continue;
    const double* p = chain.at(move.pivot);
    move.point = {p[0], p[1], p[2]};
    axiseul(theta, phi, omega, move.alpha, move.beta, move.gamma);
    return move;
  }
}

// The model stays untouched. When valid comes back false the function has returned early, and the
// penalties, target, fits and possibly the domain lists still hold what an earlier call left, so
// the caller must test valid before using them.
void make_trial(const LinkModel& model, const Move& move, Trial& trial) {
  const Chain& chain = model.chain;
  const Theory& theory = model.theory;
  const int n = chain.n;
  trial.valid = true;
  trial.beyond_order = false;
  trial.move = move;
  Matrix3 r;
  eulrot(move.alpha, move.beta, move.gamma, r);
  trial.xyz = chain.xyz;
  for (int i = move.segment.first; i <= move.segment.last; ++i) {
    const std::array<double, 3> x = turned(r, move.point, chain.at(i));
    std::copy(x.begin(), x.end(), &trial.xyz[3 * (i - 1)]);
    // Residues inside domains are not tested one by one; their domain is tested as a body further
    // down.
    if (chain.code[i - 1] != code_domain) {
      const double radius = std::sqrt(dist2(x.data(), theory.centre.data()));
      // Written as a negated comparison so that a NaN radius is refused too.
      if (!(radius <= theory.reach())) trial.valid = false;
      // Nor may a residue the order holds leave its reach.
      if (within_reach(model, chain.at(i)) && !within_reach(model, x.data())) {
        // Only the step from inside to outside is refused; a residue that was already outside may
        // move on.
        trial.valid = false;
        trial.beyond_order = true;
      }
    }
  }
  if (!trial.valid) return;

  // Domains inside the segment ride along.
  trial.moved_domains.clear();
  trial.poses.clear();
  // Sized for the largest case and kept between calls; only the first moved_domains.size() slots
  // belong to this trial.
  trial.domain_amplitudes.resize(model.domains.size());
  for (std::size_t d = 0; d < model.domains.size(); ++d) {
    const Domain& domain = model.domains[d];
    // A domain rides along only if its whole run lies in the segment: run 120 to 180 does for
    // segment 101 to 200.
    if (domain.run.first < move.segment.first || domain.run.last > move.segment.last) continue;
    DomainPose pose;
    pose.centre = turned(r, move.point, domain.pose.centre.data());
    const rigidfit::BodyExtent extent =
        d < model.domain_radii.size() ? model.domain_radii[d] : rigidfit::BodyExtent{};
    if (within_reach(model, domain.pose.centre.data(), extent) &&
        !within_reach(model, pose.centre.data(), extent)) {
      trial.valid = false;  // a domain the order holds may not leave its reach
      trial.beyond_order = true;
      return;
    }
    Matrix3 old_r, new_r;
    eulrot(domain.pose.alpha, domain.pose.beta, domain.pose.gamma, old_r);
    // The turn acts after the domain's present orientation, hence r on the left. A domain at 30°
    // about z turned by 20° about z ends at 50°.
    product(r, old_r, new_r);
    eulget(new_r, pose.alpha, pose.beta, pose.gamma);
    const std::size_t slot = trial.moved_domains.size();
    trial.moved_domains.push_back(static_cast<int>(d));
    trial.poses.push_back(pose);
    // Placed from the reference amplitudes rather than from the current ones, so rounding does not
    // pile up in them over many moves.
    place_domain(theory, domain.reference, pose, trial.domain_amplitudes[slot]);
  }

  // Penalties.
  const std::span<const double> xyz(trial.xyz);
  // The copies come first, because the clash and contact penalties below read them.
  make_copies(n, xyz, theory.symmetry, trial.copies);
  trial.centre = model_centre(n, xyz, theory.symmetry);
  Penalties& p = trial.penalties;
  // Starting from the current penalties keeps the values of linkers that the move leaves alone.
  p = model.penalties;
  p.shift = shift_penalty(n, rigidfit::offset_from(trial.centre, theory.centre));
  p.cross = crosspen(chain, theory.symmetry.neq, trial.copies);
  if (model.conditions_on) {
    // The evaluation writes a penalty into each condition, so it must work on a copy until the
    // move is accepted.
    trial.conditions = model.conditions;
    p.cont = link_conditions_value(trial.conditions, n, trial.copies);
  }
  // A linker wholly inside or outside the segment keeps its inner distances. Only those holding a
  // residue on the axis can change; if pivot and hi share a linker it is simply evaluated twice.
  const int lo_linker = chain.linker[move.pivot - 1];
  p.linker[lo_linker - 1] = linker_penalty(xyz, chain.linkers[lo_linker - 1]);
  if (move.kind == MoveKind::crankshaft) {
    const int hi_linker = chain.linker[move.hi - 1];
    p.linker[hi_linker - 1] = linker_penalty(xyz, chain.linkers[hi_linker - 1]);
  }
  trial.theta = model.theta;
  trial.tau = model.tau;
  refresh_angles_at(move.pivot, n, xyz, trial.theta, trial.tau);
  if (move.kind == MoveKind::crankshaft) refresh_angles_at(move.hi, n, xyz, trial.theta, trial.tau);
  p.ang = angpen(n, trial.theta, chain.code);
  p.dih = chainpen(trial.theta, trial.tau, n);
  trial.penalty = p.total(model.weights);
  // Exchanges the penalty part; the loop below adds the changes in chi². With target 2.50, penalty
  // 0.40 to 0.55 and one of two curves going from chi² 1.8 to 1.6, the result is 2.50 + 0.15 −
  // 0.10 = 2.55.
  trial.target = model.target - model.penalty + trial.penalty;

  // Curves whose constructs hold a moved part, by differences.
  trial.changed_curves.clear();
  trial.curve_amplitudes.resize(model.curves.size());
  trial.fits.resize(model.curves.size());
  const int count = packed_count(theory.order);
  std::vector<double> intensity;
  const double curves = static_cast<double>(model.curves.size());
  for (std::size_t c = 0; c < model.curves.size(); ++c) {
    const CurveState& state = model.curves[c];
    bool touched = false;
    for (int i = move.segment.first; i <= move.segment.last && !touched; ++i) {
      touched = state.construct.residue_flag[i - 1] != 0;
    }
    for (int d : trial.moved_domains) touched = touched || state.construct.domain_flag[d] != 0;
    if (!touched) continue;
    // Results are stored by slot, not by curve number; changed_curves maps the slot back to the
    // curve.
    const std::size_t slot = trial.changed_curves.size();
    trial.changed_curves.push_back(static_cast<int>(c));
    AmplitudeSet& a = trial.curve_amplitudes[slot];
    a = state.amplitudes;
    for (int i = move.segment.first; i <= move.segment.last; ++i) {
      if (!state.construct.residue_flag[i - 1]) continue;
      // Takes the residue out at its old place and puts it in at the new one, so the cost follows
      // the segment's length, not the chain's. Both calls need the same form type, or a remainder
      // would stay in the sum.
      add_residue_amplitudes(theory, chain.at(i), model.form_type[i - 1], -1.0, a);
      add_residue_amplitudes(theory, &trial.xyz[3 * (i - 1)], model.form_type[i - 1], 1.0, a);
    }
    for (std::size_t m = 0; m < trial.moved_domains.size(); ++m) {
      const int d = trial.moved_domains[m];
      if (!state.construct.domain_flag[d]) continue;
      for (int k = 1; k <= theory.ns; ++k) {
        Complex* out = a.point(k);
        const Complex* now = trial.domain_amplitudes[m].point(k);
        const Complex* before = model.domains[d].current.point(k);
        for (int j = 0; j < count; ++j) out[j] += now[j] - before[j];
      }
    }
    used_intensity(model, a, intensity);
    trial.fits[slot] = fit_curve(state.curve, theory, intensity, model.weight_floor);
    trial.target += (trial.fits[slot].chi2 - state.fit.chi2) / curves;
  }
}

// Needs a valid trial made from this very model. The buffers are swapped, not copied, so the trial
// afterwards holds parts of the old state and must go through make_trial before it is used again.
void accept_trial(LinkModel& model, Trial& trial) {
  model.chain.xyz.swap(trial.xyz);
  for (std::size_t m = 0; m < trial.moved_domains.size(); ++m) {
    Domain& d = model.domains[trial.moved_domains[m]];
    d.pose = trial.poses[m];
    std::swap(d.current, trial.domain_amplitudes[m]);
  }
  model.copies.swap(trial.copies);
  model.theta.swap(trial.theta);
  model.tau.swap(trial.tau);
  model.centre = trial.centre;
  model.penalties = trial.penalties;
  // With conditions off the trial's list was not filled by make_trial, so it must not replace the
  // model's.
  if (model.conditions_on) model.conditions.swap(trial.conditions);
  for (std::size_t s = 0; s < trial.changed_curves.size(); ++s) {
    CurveState& c = model.curves[trial.changed_curves[s]];
    std::swap(c.amplitudes, trial.curve_amplitudes[s]);
    c.fit = std::move(trial.fits[s]);
  }
  model.penalty = trial.penalty;
  model.target = trial.target;
}

// A fall returns without drawing a random number. With ΔF = 0.02 and T = 0.01 the ratio is 2 and
// the chance exp(−2), about 0.14. A rise at T = 0 gives an infinite ratio, which the cap also
// limits.
bool accept_change(double delta, double temperature, double cap, std::int32_t& seed) {
  if (delta < 0) return true;
  double ratio = delta / temperature;
  if (std::isnan(ratio)) ratio = cap;
  return ran1(seed) < std::exp(-std::min(ratio, cap));
}

}  // namespace pelmo::domainlink
