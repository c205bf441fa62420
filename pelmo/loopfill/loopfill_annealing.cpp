// loopfill's goal function and annealing: the terms in full, the moves of mobile residues of the
// first unit with their mates and the waters of the envelope, the incremental trial, the
// Metropolis rule of the skeleton and the temperature loop with the rising spring weight.
#include <algorithm>
#include <cmath>

#include "loopfill.hpp"
#include "num/metropolis.hpp"       // for metropolis_accepts
#include "num/random.hpp"           // for ran1
#include "residue_penalties.hpp"    // for setsel
#include "sasdata/geometry.hpp"     // for dist2, getang2, poldec
#include "sasdata/symmetry.hpp"     // for gensymate

namespace pelmo::loopfill {
namespace {

constexpr const char* too_many_moved_text = " - Warning: nUpd1 exceeds NUPDMAX";
// Equals the rest length of the spring term in bondpen, so the bond from a moved residue to its
// chosen neighbour starts with no deviation; only the bond on its other side can be strained by
// the move.
constexpr double bond_length = 3.8;  // Å

// The trial's copy of the terms a move changes (the pair table stays the run's).
void start_trial_terms(const ModelTerms& now, ModelTerms& t) {
  t.angles = now.angles;
  t.omega = now.omega;
  t.neighbours = now.neighbours;
  t.hydrophobic = now.hydrophobic;
  t.bond_deviations = now.bond_deviations;
  // Carries over the values a trial may leave alone, such as hyd and bur when both their weights
  // are 0, and the loc that bondupd takes as its starting point. Overlaps, scale and f are not
  // copied, since an evaluated trial computes them anew.
  t.terms = now.terms;
}

// The mates of the chosen residues in the other units, then the waters whose envelope radius
// changed; false (after the warning) when the waters would pass the moved list's limit.
bool add_mates_and_waters(LoopfillRun& run, LoopTrial& t) {
  const int k = static_cast<int>(t.moved.size());
  if (run.units > 1) {
    // Keeps the list in blocks of k, one block per unit, matching the coordinates: entry c·k + q
    // is the mate of entry q in unit c. With unit = 50, two units and residues 5 and 9 chosen, the
    // list becomes 5, 9, 55, 59.
    for (int c = 1; c < run.units; ++c) {
      for (int q = 0; q < k; ++q) t.moved.push_back(t.moved[q] + c * run.unit);
    }
    t.xyz.resize(3 * static_cast<std::size_t>(k) * run.units);
    gensymate(run.base.symmetry, k, max_moved, t.xyz);
  }
  const int n = run.residues;
  // Every residue at its place in the trial. The contact check, the centroids, the overlaps and
  // the chain windows read this copy, so run.xyz keeps the current model until acceptance.
  t.residue_xyz.assign(run.xyz.begin(), run.xyz.begin() + 3 * n);
  for (std::size_t q = 0; q < t.moved.size(); ++q) {
    for (int c = 0; c < 3; ++c) t.residue_xyz[3 * (t.moved[q] - 1) + c] = t.xyz[3 * q + c];
  }
  t.extent = run.shell.extent;
  std::swap(t.extent, run.shell.extent);
  dirshape(n, run.xyz, t.residue_xyz, t.moved, run.amino_radius, run.shell, t.direction_count,
           t.direction_list);
  // Puts the radii from before the call back into run.shell and leaves those dirshape worked on in
  // t.extent. The comparison below and reject_loop_trial both rely on run.shell still describing
  // the current model.
  std::swap(t.extent, run.shell.extent);
  for (int j = 0; j < run.waters; ++j) {
    const double r = t.extent[j];
    if (r == run.shell.extent[j]) continue;
    // Waters listed before the limit is hit already have their trial radius in run.radius, so a
    // false return obliges the caller to reject the trial.
    if (static_cast<int>(t.moved.size()) >= max_moved) {
      reconstruction::to_both(too_many_moved_text);
      return false;
    }
    t.moved.push_back(n + j + 1);
    for (int c = 0; c < 3; ++c) t.xyz.push_back(r * run.water_directions[j][c]);
    // Written into the run itself because scatupd reads run.radius; the current value survives in
    // run.shell.extent.
    run.radius[n + j] = r;
  }
  return true;
}

// The overlaps of the trial: its centroids, with the changed pairs in the table for the call.
void trial_overlaps(LoopfillRun& run, LoopTrial& t) {
  const int n = run.residues;
  t.cb.resize(3 * static_cast<std::size_t>(n));
  cbpos(n, t.residue_xyz, run.types, t.cb);
  std::vector<double>& table = run.now.scattering.pair_distance;
  const std::size_t residue_pairs = static_cast<std::size_t>(n) * (n - 1) / 2;
  std::vector<double> kept;
  kept.reserve(t.changed.index.size());
  for (std::size_t q = 0; q < t.changed.index.size(); ++q) {
    const std::size_t p = t.changed.index[q] - 1;
    kept.push_back(table[p]);
    // Pairs of two residues come first in the packed table, so indices below n(n − 1)/2 are the
    // ones the overlaps need; for n = 100 these are 0 to 4949. Pairs with a water keep their old
    // distance here.
    if (p < residue_pairs) table[p] = t.changed.distance[q];
  }
  t.terms.overlaps = ovlpen(n, t.residue_xyz, t.cb, run.types, table, run.weights.cb_cb != 0);
  // Restores in reverse so that a pair listed twice ends with its original distance, the first one
  // kept. The table must be back to the current model before nbrupd and hydupd read it as the old
  // distances.
  for (std::size_t q = t.changed.index.size(); q-- > 0;) table[t.changed.index[q] - 1] = kept[q];
  t.terms.terms.ca_cb = t.terms.overlaps.ca_cb;
  t.terms.terms.cb_cb = t.terms.overlaps.cb_cb;
}

}  // namespace

double goal_of(const LoopfillRun& run, const Terms& t) {
  const LoopWeights& w = run.weights;
  // The curve misfit has weight 1 and penalties add to it, while bur and hyd are rewards: a larger
  // value lowers the goal. At the default spr of 0.01, a loc of 0.1 costs 0.001.
  return t.r2 + w.dst * t.dst + w.ang * t.ang + w.pot * t.pot + w.dih * t.dih +
         w.ca_cb * t.ca_cb + w.cb_cb * t.cb_cb + w.spr * t.loc - w.bur * t.bur - w.hyd * t.hyd;
}

// Order matters: the waters must be placed before scatpot reads the beads, and scatpot fills the
// pair distances that the overlap, neighbour, hydrophobic and spring terms use. The r2, scale and
// f of the model are not set here and remain the caller's task.
void compute_full_terms(LoopfillRun& run, ModelTerms& m) {
  const int nu = run.unit, n = run.residues;
  m.angles.assign(nu, 0.0);
  getang2(nu, run.xyz, m.angles);
  m.omega.assign(nu, 0.0);
  chndih(nu, run.xyz, m.omega);
  Terms& t = m.terms;
  t.ang = angpen(nu, m.angles, run.loop_only, run.fixed);
  t.dih = angdihpen(m.angles, m.omega, nu);
  place_envelope_waters(n, run.waters, run.amino_radius, run.water_directions, run.xyz,
                        run.radius, run.shell);
  scatpot(n, n + run.waters, run.xyz, run.radius, run.types, run.tables(), m.scattering);
  t.pot = m.scattering.pot;
  std::vector<double> cb(3 * static_cast<std::size_t>(n));
  cbpos(n, run.xyz, run.types, cb);
  m.overlaps = ovlpen(n, run.xyz, cb, run.types, m.scattering.pair_distance, run.weights.cb_cb != 0);
  t.ca_cb = m.overlaps.ca_cb;
  t.cb_cb = m.overlaps.cb_cb;
  nbrpen(n, m.scattering.pair_distance, run.burial_classes, m.neighbours);
  t.dst = m.neighbours.distances;
  t.burial = m.neighbours.burial;
  m.hydrophobic = {};
  // Trials test the same two weights and update this result in steps, so raising either weight
  // from zero later needs a full computation first.
  if (run.weights.hyd != 0 || run.weights.bur != 0) {
    m.hydrophobic = hydpen(n, m.scattering.pair_distance, run.classes, run.hydrophobic_reference);
  }
  t.hyd = m.hydrophobic.contacts;
  t.bur = m.hydrophobic.burial;
  t.loc = bondpen(nu, m.scattering.pair_distance, m.bond_deviations, run.rs);
}

// Builds each new place from the current position of a chain neighbour. That is valid because
// chosen residues are never adjacent, so the neighbour itself stays put in this trial. After a
// false return the two lists may hold a partial choice.
bool resmove(LoopfillRun& run, std::vector<int>& chosen, std::vector<double>& positions) {
  const int nu = run.unit, k0 = run.schedule.moved;
  const DirectionGrid& table = run.base.moves;
  std::int32_t& random = run.base.random_state;
  const long long limit = reconstruction::draw_limit(run.inserted);
  // One budget for the whole call, shared by residue and direction draws and not reset when the
  // choice starts again.
  long long draws = 0;
  chosen.clear();
  positions.clear();
  auto selectable = [&](int k) {
    return run.fixed[k - 1] == 0 &&
           std::none_of(chosen.begin(), chosen.end(), [k](int c) { return std::abs(k - c) < 2; });
  };
  while (static_cast<int>(chosen.size()) < k0) {
    // The residues chosen so far may leave none for this one: the choice starts again.
    bool any = false;
    for (int k = 1; k <= nu && !any; ++k) any = selectable(k);
    // Example with k0 = 2 and only residues 10, 11 and 12 mobile: drawing 11 first blocks both
    // others, so the choice is dropped until 10 or 12 comes first.
    if (!any) {
      chosen.clear();
      positions.clear();
      continue;
    }
    int k = 0;
    do {
      if (++draws > limit) return false;
      // Maps a draw between 0 and 1 to 1..nu: with nu = 50, 0.999 gives 49 + 1 = 50.
      k = static_cast<int>(ran1(random) * nu) + 1;
    } while (!selectable(k));
    int reference = 0;
    if (k == 1) {
      reference = 2;
    } else if (k == nu) {
      reference = nu - 1;
    } else {
      reference = ran1(random) > 0.5 ? k + 1 : k - 1;
    }
    const double* at = &run.xyz[3 * (reference - 1)];
    double x[3];
    for (;;) {
      if (++draws > limit) return false;
      const int d = static_cast<int>(ran1(random) * table.count());
      double step[3];
      poldec(bond_length, table.theta[d], table.phi[d], step);
      for (int c = 0; c < 3; ++c) x[c] = at[c] + step[c];
      // The search sphere is centred on the origin. A direction leading outside is redrawn from
      // the same neighbour.
      if (std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) <= run.rs) break;
    }
    chosen.push_back(k);
    positions.insert(positions.end(), x, x + 3);
  }
  return true;
}

// Needs residue_xyz filled with the mates in place, so contacts between units and between two
// moved residues count too. Squared distances are compared, hence the squared limit.
bool moved_residue_touches_another(const LoopfillRun& run, const LoopTrial& t) {
  const int n = run.residues;
  constexpr double closest =
      reconstruction::shortest_sound_link * reconstruction::shortest_sound_link;
  for (const int bead : t.moved) {
    if (bead > n) continue;  // a water
    const double* x = &t.residue_xyz[3 * (bead - 1)];
    for (int j = 1; j <= n; ++j) {
      if (j != bead && dist2(x, &t.residue_xyz[3 * (j - 1)]) < closest) return true;
    }
  }
  return false;
}

// Counts an evaluation whatever the outcome. An evaluated trial leaves its water radii in
// run.radius, so it must be accepted or rejected before the next one is proposed.
LoopTrialOutcome propose_loop_trial(LoopfillRun& run, LoopTrial& t) {
  start_trial_terms(run.now, t.terms);
  ++run.evaluations;
  if (!resmove(run, t.moved, t.xyz)) return LoopTrialOutcome::no_move;
  // Taken before mates and waters are appended: the first k0 entries are the residues of unit 1,
  // the only ones the one-unit angles and dihedrals follow.
  const int k0 = static_cast<int>(t.moved.size());
  if (!add_mates_and_waters(run, t)) {
    reject_loop_trial(run, t);
    return LoopTrialOutcome::too_many_moved;
  }
  if (moved_residue_touches_another(run, t)) {
    reject_loop_trial(run, t);
    return LoopTrialOutcome::residues_touch;
  }
  const int n = run.residues, nu = run.unit;
  ModelTerms& m = t.terms;
  // Must precede the other terms, because it supplies the changed pairs that the overlap,
  // neighbour, hydrophobic and spring updates work from.
  scatupd(n, n + run.waters, run.xyz, run.radius, run.types, run.tables(), run.now.scattering,
          t.moved, t.xyz, t.changed, m.scattering);
  Terms& terms = m.terms;
  terms.pot = m.scattering.pot;
  trial_overlaps(run, t);
  // Each window is recomputed from the finished trial places, so overlapping windows of two moved
  // residues give the same result in any order.
  for (int q = 0; q < k0; ++q) chain_windows(nu, t.moved[q], t.residue_xyz, m.angles, m.omega);
  terms.ang = angpen(nu, m.angles, run.loop_only, run.fixed);
  terms.dih = angdihpen(m.angles, m.omega, nu);
  const reconstruction::Run& b = run.base;
  m.scale = b.scale_fixed ? run.now.scale : reconstruction::least_squares_scale(b, m.scattering.intensity);
  terms.r2 = reconstruction::r_squared(b, m.scale, m.scattering.intensity);
  const std::vector<double>& table = run.now.scattering.pair_distance;
  const int changed = static_cast<int>(t.changed.index.size());
  nbrupd(n, table, t.changed.distance, t.changed.index, changed, run.burial_classes, m.neighbours);
  terms.dst = m.neighbours.distances;
  terms.burial = m.neighbours.burial;
  if (run.weights.hyd != 0 || run.weights.bur != 0) {
    hydupd(n, table, changed, t.changed.index, t.changed.distance, run.classes,
           run.hydrophobic_reference, m.hydrophobic);
    terms.hyd = m.hydrophobic.contacts;
    terms.bur = m.hydrophobic.burial;
  }
  bondupd(nu, terms.loc, m.bond_deviations, t.changed.distance, t.changed.index, changed, run.rs);
  m.f = goal_of(run, terms);
  return LoopTrialOutcome::evaluated;
}

void reject_loop_trial(LoopfillRun& run, const LoopTrial& t) {
  for (int bead : t.moved) {
    // Only water radii were written into the run by a trial, so nothing else needs undoing.
    if (bead > run.residues) run.radius[bead - 1] = run.shell.extent[bead - run.residues - 1];
  }
}

void accept_loop_trial(LoopfillRun& run, LoopTrial& t) {
  std::vector<int> moved(t.moved.size());
  for (std::size_t q = 0; q < t.moved.size(); ++q) moved[q] = t.moved[q] - 1;
  std::vector<reconstruction::ChangedDistance> changed(t.changed.index.size());
  for (std::size_t q = 0; q < changed.size(); ++q) {
    changed[q] = {static_cast<std::size_t>(t.changed.index[q] - 1), t.changed.distance[q]};
  }
  // setsel takes 0-based beads and pairs, whereas the trial lists are 1-based; both were shifted
  // above.
  reconstruction::setsel(run.xyz, run.now.scattering.pair_distance, moved, t.xyz, changed);
  for (int bead : moved) {
    if (bead < run.residues) {
      const double* x = &run.xyz[3 * bead];
      // Has to follow setsel, which puts the new coordinates into run.xyz. Water radii are already
      // in place from the proposal.
      run.radius[bead] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    }
  }
  std::swap(run.shell.extent, t.extent);
  std::swap(run.shell.count, t.direction_count);
  std::swap(run.shell.list, t.direction_list);
  ModelTerms& now = run.now;
  ModelTerms& m = t.terms;
  std::swap(now.angles, m.angles);
  std::swap(now.omega, m.omega);
  // Members are exchanged one by one because the pair distances live only in the run's table,
  // already updated by setsel; swapping the whole scattering state would lose them.
  std::swap(now.scattering.intensity, m.scattering.intensity);
  std::swap(now.scattering.energy, m.scattering.energy);
  now.scattering.pot = m.scattering.pot;
  std::swap(now.neighbours, m.neighbours);
  now.hydrophobic = m.hydrophobic;
  std::swap(now.bond_deviations, m.bond_deviations);
  now.overlaps = m.overlaps;
  now.terms = m.terms;
  now.scale = m.scale;
  now.f = m.f;
}

}  // namespace pelmo::loopfill
