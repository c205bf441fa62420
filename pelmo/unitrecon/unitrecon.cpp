// unitrecon's parts of the reconstruction: loops, their start, their local discontiguity and
// the residue move.
#include "unitrecon.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"       // for ran1
#include "sasdata/geometry.hpp" // for poldec
#include "sys/dialogue.hpp"     // for askinum
#include "sys/failure.hpp"      // for fail
#include "sys/format.hpp"       // for format_text

namespace pelmo::unitrecon {
namespace {

using reconstruction::Run;
using reconstruction::Trial;

// Supplies the skeleton with the loop handling of unitrecon as a table of functions and limits,
// built by unitrecon_program. At set-up place_loops asks for the loop size, marks residues as
// fixed or free in run.flags.core and fills the start positions through drmstart, and check_moves
// makes sure that a move can succeed. During annealing drmmove proposes new positions in the Trial
// and leaves the Run's coordinates alone. A flag above 0 means fixed, and the moves rely on the
// flags that the set-up left.
constexpr double start_box = 2.5;  // Å, per axis
constexpr double move_box = 2.0;   // Å, per axis
constexpr const char* too_few_free =
    " ** ERROR: the moves need more free residues in one unit than";

// The box is a cube of half side box with strict limits, not a sphere: offsets of (2.4, 2.4, 2.4)
// are inside a 2.5 box although the points are 4.16 apart, while (2.5, 0, 0) is outside.
bool in_box(const double* a, const double* b, double box) {
  return std::abs(a[0] - b[0]) < box && std::abs(a[1] - b[1]) < box && std::abs(a[2] - b[2]) < box;
}

// Steps 5 and 6 of the set-up: the loop size, the fixed flags and the start positions.
void place_loops(Run& run) {
  // The size offered is what the Rg estimate leaves after the residues read, per unit: Rg 20 gives
  // 218.18, so 150 residues read and nsym 2 give 34. The maximum keeps the offer at 1 when the
  // structure already exceeds the estimate.
  const int offered = std::max(
      1, static_cast<int>((0.02727272727272727 * run.rg * run.rg * run.rg - run.n_read) / run.nsym));
  for (;;) {
    // Reset on each pass, so a refused answer does not become the next default.
    run.nloop = offered;
    askinum("Number of residues in one loop ", run.nloop);
    // A loop longer than the model can hold is refused by the size check; past it, asked again.
    if (run.nloop >= 0 && run.nloop <= run.program->max_beads) break;
  }
  DummyAtomModel& f = run.flags;
  f.core.resize(std::max<std::size_t>(f.core.size(), run.na + run.nloop), 0);
  // Without a loop the flags set earlier decide what is free, so they are counted for one unit and
  // multiplied by nsym.
  if (run.nloop == 0) {
    run.nfixed = run.nsym * static_cast<int>(std::count_if(f.core.begin(), f.core.begin() + run.na,
                                                           [](int k) { return k != 0; }));
    return;
  }
  std::fill(f.core.begin(), f.core.begin() + run.na, 1);
  run.nfixed = run.n_read;
  std::vector<double> start;
  // Runs before the copy below, which writes from residue na on and would otherwise change known
  // positions when n_read is larger than na.
  if (!drmstart(run.nloop, start,
                std::span<const double>(run.xyz.data(), 3 * static_cast<std::size_t>(run.n_read)),
                run.dmax / 2, run.moves, run.random_state)) {
    fail(reconstruction::nothing_to_mutate_text);
  }
  // The copy does not enlarge run.xyz, which must already have room for na + nloop residues.
  std::copy(start.begin(), start.end(), run.xyz.begin() + 3 * run.na);
  std::fill(f.core.begin() + run.na, f.core.begin() + run.na + run.nloop, 0);
}

void check_moves(const Run& run) {
  const int unit = run.residues / run.nsym;
  // drmmove picks its residues and their anchors among the free ones of the first unit, and an
  // anchor may not be a moved residue. Moving 3 therefore takes 4 free residues; with fewer, its
  // last search could not end in a move.
  const int free = static_cast<int>(
      std::count_if(run.flags.core.begin(), run.flags.core.begin() + unit, [](int k) { return k <= 0; }));
  if (free < run.schedule.moved + 1) fail(too_few_free, " ", run.schedule.moved + 1);
}

}  // namespace

// Places the residues one after another and tests each against the known ones, not against loop
// residues already placed. After false, start is only partly filled.
bool drmstart(int n, std::vector<double>& start, std::span<const double> known, double radius,
              const DirectionGrid& grid, std::int32_t& random_state) {
  const int known_count = static_cast<int>(known.size() / 3);
  start.assign(3 * n, 0.0);
  for (int i = 0; i < n; ++i) {
    double* x = &start[3 * i];
    bool placed = false;
    // The bound applies to each residue separately; with no known residues the first draw is
    // accepted.
    for (long long draws = 0; draws < reconstruction::draw_limit(known_count) && !placed; ++draws) {
      reconstruction::random_grid_point(radius, grid, random_state, x);
      placed = true;
      for (int k = 0; k < known_count && placed; ++k) {
        if (in_box(x, &known[3 * k], start_box)) placed = false;
      }
    }
    if (!placed) return false;
  }
  return true;
}

bool drmmove(Run& run, Trial& t) {
  const int n = run.residues / run.nsym;
  const std::vector<int>& fixed = run.flags.core;
  const int m = run.schedule.moved;
  t.moved.clear();
  t.xyz.clear();
  long long draws = 0;
  // One budget of residue draws serves the whole move, not each residue.
  const long long limit = reconstruction::draw_limit(n);
  auto draw = [&] {
    ++draws;
    return static_cast<int>(ran1(run.random_state) * n);
  };
  auto chosen = [&](int i) { return std::find(t.moved.begin(), t.moved.end(), i) != t.moved.end(); };
  for (int j = 0; j < m; ++j) {
    int f = draw();
    while (fixed[f] > 0 || chosen(f)) {
      if (draws > limit) return false;
      f = draw();
    }
    // Recorded before the anchor is drawn, so that chosen() also keeps f from being its own
    // anchor.
    t.moved.push_back(f);
    double x[3];
    for (;;) {
      // Tested on each attempt, because positions refused below also lead back here.
      if (draws > limit) return false;
      int g = draw();
      while (fixed[g] > 0 || chosen(g)) {
        if (draws > limit) return false;
        g = draw();
      }
      const int d = static_cast<int>(ran1(run.random_state) * run.moves.count());
      double step[3];
      poldec(chain_bond_length, run.moves.theta[d], run.moves.phi[d], step);
      for (int c = 0; c < 3; ++c) x[c] = run.xyz[3 * g + c] + step[c];
      if (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > run.rsv * run.rsv) continue;
      bool clear = true;
      for (int k = 0; k < n && clear; ++k) {
        // Only fixed residues block a position; free ones may come closer.
        if (fixed[k] > 0 && in_box(x, &run.xyz[3 * k], move_box)) clear = false;
      }
      if (clear) break;
    }
    t.xyz.insert(t.xyz.end(), x, x + 3);
  }
  t.chosen = m;
  return true;
}

const reconstruction::ReconstructionProgram& unitrecon_program() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const reconstruction::ReconstructionProgram program = [] {
    reconstruction::ReconstructionProgram p;
    p.tag = "UNITRECON06";
    p.banner = reconstruction::reconstruction_banner(
        " ***  Ab inito reconstruction of a protein structure    *** ",
        " ***         Version  6.0                               *** ");
    p.max_beads = 2900;
    p.max_moved = 1450;
    p.discontiguity_weight = 0.01;
    p.local_prompt = "Local discontiguity penalty weight";
    p.local_weight = 0.01;
    p.peripheral_weight = 0.001;
    p.local_status_label = " Loc :";
    p.local_fit_label = " Loc :";
    p.place_loops = place_loops;
    p.local_full = [](Run& run) { return reconstruction::local_discontiguity(run, run.chain); };
    p.local_trial = [](Run& run, Trial& t) {
      return reconstruction::local_discontiguity(run, t.chain);
    };
    p.check_moves = check_moves;
    p.move = drmmove;
    p.local_fixable = [](const Run&, int, double) { return true; };
    return p;
  }();
  return program;
}

}  // namespace pelmo::unitrecon
