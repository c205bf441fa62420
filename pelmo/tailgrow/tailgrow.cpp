// tailgrow's parts of the reconstruction: the chain and its contacts, its start, the spring
// potential and the moves along the chain.
#include "tailgrow.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"               // for ran1
#include "num/sorting.hpp"              // for ind2num
#include "sasdata/geometry.hpp"         // for poldec
#include "sasdata/search_volumes.hpp"   // for rndsph
#include "sys/dialogue.hpp"             // for askinum
#include "sys/failure.hpp"              // for fail
#include "sys/format.hpp"               // for format_text

namespace pelmo::tailgrow {
namespace {

using reconstruction::ChangedDistance;
using reconstruction::Run;
using reconstruction::Trial;

constexpr const char* one_residue_needs_contact =
    " ** ERROR: a chain of one residue needs a contact residue";
constexpr const char* too_many_moves =
    " ** ERROR: more residues to modify than can move at once along the chain:";

double link_term(double d) { return (d - chain_bond_length) * (d - chain_bond_length); }

// The pair table wants the larger residue first and counts from 0, so 5 and 9, in either order,
// read pair_slot(8, 4).
double distance_of(std::span<const double> distances, int a, int b) {  // 1-based residues
  return distances[reconstruction::pair_slot(std::max(a, b) - 1, std::min(a, b) - 1)];
}

// The loop size, the contacts and the start chain (in place of the skeleton's loops).
void place_chain(Run& run) {
  // Residues expected from the size of the data, less those already known, per symmetric unit: Rg
  // 20 gives 218.2, and with 100 known and nsym 2 the offer is 59. A result below 1 is raised to
  // 1.
  const int offered = std::max(
      1, static_cast<int>((0.02727272727272727 * run.rg * run.rg * run.rg - run.n_read) / run.nsym));
  do {
    run.nloop = offered;
    askinum("Number of residues in one loop ", run.nloop);
  } while (run.nloop < 1 || run.nloop > run.program->max_beads);
  // A first contact outside 1 to na means none, and the second is then not asked, so a second
  // never stands without a first. The second becomes 0 when out of range or equal to the first. A
  // single residue without a contact is refused, as loopmove would have nothing to hang it on.
  for (;;) {
    int c1 = run.na;
    askinum("1st Residue no. contacting the loop", c1);
    int c2 = 0;
    if (c1 < 1 || c1 > run.na) {
      c1 = 0;
    } else {
      c2 = c1 < run.na ? c1 + 1 : 0;
      askinum("2nd Residue no. contacting the loop", c2);
      if (c2 < 1 || c2 > run.na || c2 == c1) c2 = 0;
    }
    if (run.nloop == 1 && c1 == 0) {
      reconstruction::to_screen(one_residue_needs_contact);
      continue;
    }
    run.contact1 = c1;
    run.contact2 = c2;
    break;
  }
  reconstruction::to_log(format_text("( ' Residues #', I6, ' ,', I6, '  are contacted the loop')",
                                     {run.contact1, run.contact2}));
  DummyAtomModel& f = run.flags;
  f.core.resize(std::max<std::size_t>(f.core.size(), run.na + run.nloop), 0);
  std::fill(f.core.begin(), f.core.begin() + run.na, 1);
  std::fill(f.core.begin() + run.na, f.core.begin() + run.na + run.nloop, 0);
  run.nfixed = run.n_read;
  std::vector<double> start;
  if (run.contact1 == 0) {
    rndpts(run.nloop, start, run.dmax / 2, run.moves, run.random_state);
  } else {
    const double rg = 3 * std::pow(static_cast<float>(run.nloop), 0.33333f);
    rndsph(run.nloop, start, rg, run.moves.theta, run.moves.phi, run.moves.count(),
           run.random_state);
    // The start cloud is moved to the contact residue, or to the midpoint of both when there are
    // two.
    double at[3];
    for (int c = 0; c < 3; ++c) at[c] = run.xyz[3 * (run.contact1 - 1) + c];
    if (run.contact2 != 0) {
      for (int c = 0; c < 3; ++c) at[c] = (at[c] + run.xyz[3 * (run.contact2 - 1) + c]) / 2;
    }
    for (int i = 0; i < run.nloop; ++i) {
      for (int c = 0; c < 3; ++c) start[3 * i + c] += at[c];
    }
  }
  std::copy(start.begin(), start.end(), run.xyz.begin() + 3 * run.na);
  run.spring_scale = spring_scale(run.nloop, run.contact1 != 0, run.dmax);
}

// Residues moved together may not be neighbours, so at most every second one can move: three of
// five (1, 3, 5), two of four.
void check_moves(const Run& run) {
  const int most = (run.nloop + 1) / 2;
  if (run.schedule.moved > most) fail(too_many_moves, " ", run.schedule.moved, " > ", most);
}

}  // namespace

// Divisor of the spring sum. A free chain takes half of dmax squared, 2500 for 100; an attached
// one grows with its length, about 144 for 27 residues.
double spring_scale(int n, bool contact, double dmax) {
  if (!contact) return (dmax / 2) * (dmax / 2);
  return 16 * static_cast<double>(std::pow(static_cast<float>(n), 0.667f));
}

// Full sum over the links, keeping the terms in slots for springupd. With unit 105 and n 5,
// counted from 1, slots 101 to 104 hold the chain links, 105 the link to c2, and the link to c1
// sits at c1 itself, among the known residues, so no two share a slot.
double springpen(int unit, int n, int c1, int c2, std::span<const double> distances,
                 std::vector<double>& slots, double sigma) {
  slots.assign(unit, 0.0);
  const int first = unit - n + 1;  // 1-based
  double sum = 0;
  if (c1 != 0) {
    slots[c1 - 1] = link_term(distance_of(distances, first, c1));
    sum += slots[c1 - 1];
  }
  for (int j = first; j < unit; ++j) {
    slots[j - 1] = link_term(distance_of(distances, j + 1, j));
    sum += slots[j - 1];
  }
  if (c2 != 0) {
    slots[unit - 1] = link_term(distance_of(distances, unit, c2));
    sum += slots[unit - 1];
  }
  return sum / (n * sigma);
}

// Corrects the sum instead of forming it anew: spring is multiplied back by n and sigma, then old
// terms are exchanged for new. So spring and slots must belong to the same state, and n and sigma
// be those spring was computed with.
double springupd(int unit, int n, int c1, int c2, double spring, std::vector<double>& slots,
                 std::span<const ChangedDistance> changed, double sigma) {
  double sum = spring * n * sigma;
  const std::size_t unit_pairs = reconstruction::pair_slot(unit, 0);
  const int first = unit - n + 1;
  for (const ChangedDistance& pair : changed) {
    // Pairs from this index on involve a residue of a symmetry mate and carry no spring.
    if (pair.index >= unit_pairs) continue;
    int i = 0, j = 0;
    ind2num(static_cast<int>(pair.index + 1), i, j);
    int slot = 0;
    // Both residues must be grown ones: with unit 105 and n 5, the pair 101–100 fails here and
    // counts only if 100 is the contact c1.
    if (i - j == 1 && j > unit - n) {
      slot = j;
    } else if (c1 != 0 && j == c1 && i == first) {
      slot = c1;
    } else if (c2 != 0 && j == c2 && i == unit) {
      slot = unit;
    } else {
      continue;
    }
    const double value = link_term(pair.distance);
    sum += value - slots[slot - 1];
    slots[slot - 1] = value;
  }
  return sum / (n * sigma);
}

void rndpts(int n, std::vector<double>& xyz, double radius, const DirectionGrid& grid,
            std::int32_t& random_state) {
  xyz.assign(3 * n, 0.0);
  for (int i = 0; i < n; ++i) reconstruction::random_grid_point(radius, grid, random_state, &xyz[3 * i]);
}

// Moves k grown residues, no two of them neighbours, each to a point one bond length from a chain
// neighbour or a contact. Returns false when the bound on draws is passed; the trial is then only
// partly filled.
bool loopmove(Run& run, Trial& t) {
  const int unit = run.residues / run.nsym, n = run.nloop, k = run.schedule.moved;
  const int c1 = run.contact1, c2 = run.contact2;
  long long draws = 0;
  const long long limit = reconstruction::draw_limit(n);
  t.moved.clear();
  t.xyz.clear();
  std::vector<int> chosen;  // 1-based
  auto selectable = [&](int m) {
    return run.flags.core[m - 1] <= 0 &&
           std::none_of(chosen.begin(), chosen.end(),
                        [m](int other) { return std::abs(m - other) <= 1; });
  };
  for (int q = 0; q < k; ++q) {
    // The residues chosen so far may leave none for this move (the middle one of a chain of
    // three, for two moves): the selection starts again, within the same bound of draws.
    bool any = false;
    for (int m = unit - n + 1; m <= unit && !any; ++m) any = selectable(m);
    if (!any) {
      chosen.clear();
      t.moved.clear();
      t.xyz.clear();
      // The loop's increment turns this into 0, so the selection begins again with its first
      // residue.
      q = -1;
      continue;
    }
    int m = 0, p = 0;
    for (;;) {
      if (++draws > limit) return false;
      p = static_cast<int>(ran1(run.random_state) * n) + 1;
      m = unit - n + p;
      if (selectable(m)) break;
    }
    const double r = ran1(run.random_state);
    int anchor = 0;
    if (p == 1 && m == unit) {
      // A chain of one residue hangs on its contacts.
      anchor = c2 != 0 && r > 0.5 ? c2 : c1;
    } else if (p == 1) {
      // An end with a contact picks contact or neighbour with even chances; without a contact it
      // has only the neighbour.
      anchor = c1 != 0 && r <= 0.5 ? c1 : m + 1;
    } else if (m == unit) {
      anchor = c2 != 0 && r > 0.5 ? c2 : m - 1;
    } else {
      anchor = r <= 0.5 ? m - 1 : m + 1;
    }
    double x[3];
    for (;;) {
      if (++draws > limit) return false;
      const int d = static_cast<int>(ran1(run.random_state) * run.moves.count());
      double step[3];
      poldec(chain_bond_length, run.moves.theta[d], run.moves.phi[d], step);
      // The anchor is read from the current model, not the trial. This holds because neighbours
      // are not moved together, so no anchor shifts in the same move.
      for (int c = 0; c < 3; ++c) x[c] = run.xyz[3 * (anchor - 1) + c] + step[c];
      if (std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) <= run.rsv) break;
    }
    chosen.push_back(m);
    t.moved.push_back(m - 1);
    t.xyz.insert(t.xyz.end(), x, x + 3);
  }
  t.chosen = k;
  return true;
}

// Gives the links as pairs counted from 0, repeated for each symmetric unit: with units of 105
// residues, those of the second are offset by 105.
std::vector<reconstruction::ChainLink> chain_links(const Run& run) {
  std::vector<reconstruction::ChainLink> links;
  const int unit = run.residues / run.nsym, first = unit - run.nloop;
  for (int u = 0; u < run.nsym; ++u) {
    const int o = u * unit;
    if (run.nloop > 0 && run.contact1 != 0) links.push_back({o + run.contact1 - 1, o + first});
    for (int j = first; j + 1 < unit; ++j) links.push_back({o + j, o + j + 1});
    if (run.nloop > 0 && run.contact1 != 0 && run.contact2 != 0) {
      links.push_back({o + unit - 1, o + run.contact2 - 1});
    }
  }
  return links;
}

const reconstruction::ReconstructionProgram& tailgrow_program() {
  static const reconstruction::ReconstructionProgram program = [] {
    reconstruction::ReconstructionProgram p;
    p.tag = "TAILGROW01";
    p.banner = reconstruction::reconstruction_banner(
        " ***  Ab inito reconstruction of unknown subunit        *** ",
        " ***         Version  1.0                               *** ");
    p.max_beads = 3000;
    // Equals the bound of check_moves for the longest chain: (3000 + 1) / 2 = 1500.
    p.max_moved = 1500;
    p.discontiguity_weight = 0.0;
    p.local_prompt = "Spring potential weight";
    p.local_weight = 0.01;
    p.peripheral_weight = 0.1;
    p.local_status_label = " Spr :";
    p.local_fit_label = " Spr:";
    p.place_loops = place_chain;
    p.local_full = [](Run& run) {
      return springpen(run.residues / run.nsym, run.nloop, run.contact1, run.contact2,
                       run.distances, run.slots, run.spring_scale);
    };
    p.local_trial = [](Run& run, Trial& t) {
      t.slots.resize(run.slots.size());
      return springupd(run.residues / run.nsym, run.nloop, run.contact1, run.contact2, run.loc,
                       t.slots, t.changed, run.spring_scale);
    };
    p.check_moves = check_moves;
    p.move = loopmove;
    // slots covers the first unit only; a residue beyond it has no term that could exceed the
    // limit.
    p.local_fixable = [](const Run& run, int residue, double spr) {
      return residue >= static_cast<int>(run.slots.size()) || run.slots[residue] <= spr;
    };
    // With a factor of 0.81 the spring weight is divided by 0.9 and so rises, while the peripheral
    // one falls to 0.6561 of itself.
    p.end_of_step = [](Run& run) {
      run.weights.loc /= std::sqrt(run.schedule.factor);
      run.weights.per *= run.schedule.factor * run.schedule.factor;
    };
    p.chain_links = chain_links;
    return p;
  }();
  return program;
}

}  // namespace pelmo::tailgrow
