// loopfill's run up to the annealing: the skeleton's start-up with the description before the
// curve file, the known structure and its symmetry, the insertion of the loop or tail, the water
// grid, the weights, the sequence, the tables and the initial terms.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "contact_potentials.hpp"            // for potset
#include "loop_insertion.hpp"                // for default_insertion, build_unit
#include "loopfill.hpp"
#include "residue_table.hpp"                 // for residue_class, read_pdb_sequence
#include "sasdata/curve_conditioning.hpp"    // for regrid
#include "sasdata/dummy_atom_model.hpp"      // for loadam
#include "sasdata/geometry.hpp"              // for agrid, car2sph, default_water_order
#include "sasdata/residue_form_factors.hpp"  // for fftable
#include "sasdata/residues.hpp"              // for invseq1
#include "sasdata/search_volumes.hpp"        // for dirshape2, rndsph
#include "sasdata/symmetry.hpp"              // for decode_symmetry, gensymate
#include "sys/captions.hpp"                  // for outcstr, outdnum, outinum
#include "sys/dialogue.hpp"                  // for askans, asknam, askinum, askdnum, askyon
#include "sys/fixed_text.hpp"                // for significant_part
#include "sys/format.hpp"                    // for format_text
#include "sys/units.hpp"                     // for close_unit

namespace pelmo::loopfill {
namespace {

using reconstruction::expert_int;
using reconstruction::expert_real;
using reconstruction::int_to_both;
using reconstruction::log_unit;
using reconstruction::real_to_both;
using reconstruction::screen;
using reconstruction::to_both;
using reconstruction::to_screen;

constexpr double twelve_pi = 37.69911184307752;
constexpr const char* too_many_atoms = "Total number of atoms exceeds";
constexpr const char* too_few_atoms_text = "Too small number of atoms in the loop";
constexpr const char* unit_too_small =
    " ** ERROR: fewer than 4 residues per unit in the known structure";
constexpr const char* moves_reduced = " Number of residues to modify reduced to";

// Row 8 and step 3: the residues of the known file up to its first water, centred unless
// Expert mode says N. False when the file gives no residue.
bool read_known(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  b.known = reconstruction::ask_initial_dam();
  outcstr(log_unit, "DAM coordinates file name", b.known);
  DummyAtomModel model;
  loadam("READ", reconstruction::file_unit, max_beads, model, DummyRecordRule::dummy_residues);
  close_unit(reconstruction::file_unit);
  // Only the beads before the first water are kept; the waters of the known file are dropped,
  // since the program places its own on a grid.
  const int kept = reconstruction::residues_before_water(model);
  run.known = kept;
  int_to_both("Number of DRs read", kept);
  // build_model answers false by asking for a known file again.
  if (kept == 0) return false;
  run.xyz.assign(model.xyz.begin(), model.xyz.begin() + 3 * kept);
  reconstruction::centre_known(b, run.xyz, kept);
  run.packing_radius = model.packing_radius;
  // A radius that is not positive counts as not given and is asked for. The offered default is the
  // single-precision 1.9, which as a double is about 1.89999998.
  if (run.packing_radius <= 0) {
    run.packing_radius = static_cast<double>(1.9f);
    askdnum("Enter the packing radius", run.packing_radius);
  }
  outdnum(log_unit, "Packing radius of dummy atoms", run.packing_radius);
  return true;
}

// Row 11 and step 4.
void ask_symmetry(LoopfillRun& run) {
  for (;;) {
    // The answer buffer is made afresh in each round, so a rejected symbol leaves nothing behind.
    // The loop ends only with a symbol for which units_of_symmetry finds a positive number of
    // units.
    std::string answer(4, ' ');
    askans("Particle symmetry (P1/P2/P3/P4/P222/P32)", "P1", answer);
    const std::string symbol = reconstruction::upper_word(answer.substr(0, 4));
    const int m = units_of_symmetry(symbol);
    if (m == 0) continue;
    run.base.symmetry = symbol;
    run.base.nsym = m;
    run.units = m;
    break;
  }
  outcstr(log_unit, "Point symmetry of the particle", run.base.symmetry);
}

// Rows 12 and 13 and step 6: the attachment, the kind of insertion and its size; the start
// positions of the new residues and the first unit built around them (step 7).
void insert_stretch(LoopfillRun& run, std::vector<double>& unit_xyz) {
  reconstruction::Run& b = run.base;
  // All positions here refer to the first unit, which holds unit_known residues; k counts from 1,
  // so its coordinates start at 3 * (k - 1).
  const int u = run.unit_known;
  const InsertionPoint offered = default_insertion(run.xyz, u, run.packing_radius);
  run.gap = offered.gap;
  int k = offered.residue;
  do {
    // The offered residue is restored before each question, so an answer out of range does not
    // become the next default.
    k = offered.residue;
    askinum("Loop/tail connected to residue #", k);
  } while (k < 1 || k > u);
  run.insertion = k;
  run.tail = is_tail(k, u);
  if (run.tail) {
    to_both(format_text("(A,I6)", {"Tail connected to residue #", k}));
  } else {
    to_both(format_text("(A,2I6)", {"Loop inserted between residues #", k, k + 1}));
  }
  for (;;) {
    // Zero is offered on purpose of being refused: the size has no usable default and must be
    // typed in.
    int n = 0;
    askinum("Number of atoms in the loop/tail", n);
    if (n < 1) continue;
    // Only a loop has to span the gap between two fixed ends, so the minimum size is not applied
    // to a tail.
    if (!run.tail && too_few_atoms(n, run.packing_radius, run.gap)) {
      to_screen(too_few_atoms_text);
      continue;
    }
    run.inserted = n;
    break;
  }
  const int n = run.inserted;
  std::array<double, 3> centre{};
  // A tail starts around its attachment residue, a loop around the midpoint of residues k and k +
  // 1. The loop case reads residue k + 1, so is_tail has to hold for k == u.
  for (int c = 0; c < 3; ++c) {
    centre[c] = run.tail ? run.xyz[3 * (k - 1) + c]
                         : (run.xyz[3 * (k - 1) + c] + run.xyz[3 * k + c]) / 2;
  }
  std::vector<double> start;
  // The size passed on grows with the cube root of n, about 6 for 8 residues and 9 for 27, which
  // keeps the volume per residue of such a sphere constant. The draw advances the run's random
  // state, so moving it changes all later random numbers.
  rndsph(n, start, 3 * static_cast<double>(std::pow(static_cast<float>(n), 0.33333f)),
         b.moves.theta, b.moves.phi, b.moves.count(), b.random_state);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) start[3 * i + c] += centre[c];
  }
  // build_unit also sets the fixed flags of the first unit, which make_mates_and_grid then copies
  // to the mates.
  build_unit(run.xyz, u, k, n, start, unit_xyz, run.fixed);
  run.unit = u + n;
}

// Steps 7 (mates) and 9 (the water grid); false when residues and waters overflow the limit.
bool make_mates_and_grid(LoopfillRun& run, std::vector<double>& unit_xyz) {
  // The product is formed in long long so that it cannot overflow before the limit test. Reaching
  // max_beads exactly is refused as well, because at least one water has to fit in.
  const long long total = static_cast<long long>(run.units) * run.unit;
  if (total >= max_beads) {
    to_screen(format_text("(A,I6)", {too_many_atoms, max_beads}));
    return false;
  }
  run.residues = static_cast<int>(total);
  // The array is enlarged to the full limit before gensymate, which adds the mates behind the
  // first unit in the same array.
  unit_xyz.resize(3 * static_cast<std::size_t>(max_beads), 0.0);
  gensymate(run.base.symmetry, run.unit, max_beads, unit_xyz);
  run.fixed.resize(run.residues);
  // Each mate takes the flags of the first unit: with 100 residues per unit, index 250 copies the
  // flag of index 50.
  for (int i = run.unit; i < run.residues; ++i) run.fixed[i] = run.fixed[i % run.unit];
  int_to_both("Full number of atoms", run.residues);
  for (;;) {
    int order = default_water_order(run.residues);
    askinum("Fibonacci grid order", order);
    if (order < 1 || order > max_water_order) continue;
    // agrid fills the shared angular tables, so it must run before their count and the water
    // directions are read.
    agrid(0, order);
    run.waters = angular_tables().count;
    int_to_both(" Number of angular directions", run.waters);
    break;
  }
  // Here residues and waters together may reach max_beads exactly; one more is refused, and
  // build_model starts over from the known file.
  if (run.residues + run.waters >= max_beads + 1) {
    to_screen(format_text("(A,I6)", {too_many_atoms, max_beads}));
    return false;
  }
  run.water_directions = water_directions();
  return true;
}

// Steps 3 to 9, again from the known-structure question while the model does not fit.
void build_model(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  // The directions are needed by insert_stretch for the random start positions, and one set serves
  // all rounds of the loop.
  b.moves = chain_directions();
  for (;;) {
    if (!read_known(run)) continue;
    ask_symmetry(run);
    // Integer division: 101 residues in 2 units give 50 per unit, and only the first 50 are used,
    // the mates being generated from them.
    run.unit_known = run.known / run.units;
    if (run.unit_known < 4) {
      to_screen(unit_too_small);
      continue;
    }
    std::vector<double> unit_xyz;
    insert_stretch(run, unit_xyz);
    if (!make_mates_and_grid(run, unit_xyz)) continue;
    const int total = run.residues + run.waters;
    // The array is rebuilt with the residues of all units first and zeroed places for the waters
    // behind them, the layout that place_envelope_waters expects.
    run.xyz.assign(3 * static_cast<std::size_t>(total), 0.0);
    std::copy(unit_xyz.begin(), unit_xyz.begin() + 3 * run.residues, run.xyz.begin());
    break;
  }
}


// Rows 15 to 27.
void ask_weights(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  askdnum("Radius of the amino acid", run.amino_radius);
  outdnum(log_unit, "Radius of the amino acid", run.amino_radius);
  askdnum("Contrast of the hydration layer", run.contrast);
  outdnum(log_unit, "Contrast of the hydration layer", run.contrast);
  // Half the maximum distance of the curve file is the default, so that file has to be read first.
  // initial_terms may still enlarge the value.
  run.rs = b.dmax / 2;
  expert_real(b, "Radius of the search volume", run.rs);
  LoopWeights& w = run.weights;
  expert_real(b, "Hyd penalty weight", w.hyd);
  expert_real(b, "Bur penalty weight", w.bur);
  expert_real(b, "Potentials penalty weight", w.pot);
  expert_real(b, "Angles penalty weight", w.ang);
  // The question is put in Expert mode only. Any answer but N, and the default otherwise,
  // restricts the angle penalty to the loop.
  char loop_only = 'Y';
  if (b.expert) askyon("Penalty from loop only?", "Y", loop_only);
  run.loop_only = loop_only != 'N';
  outcstr(log_unit, " Angle penalty from loop only", std::string(1, run.loop_only ? 'Y' : 'N'));
  expert_real(b, "Dihedrals penalty weight", w.dih);
  expert_real(b, "Distances penalty weight", w.dst);
  expert_real(b, "CA-CB cross penalty weight", w.ca_cb);
  expert_real(b, "CB-CB cross penalty weight", w.cb_cb);
  expert_real(b, "Spring penalty weight", w.spr);
}

// True for a name whose extension is pdb or ent (a PDB-style sequence file).
bool pdb_style_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A slash after the last dot means that the dot belongs to a directory, so "run.pdb/seq" is not
  // taken for a PDB-style name.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "pdb" || extension == "ent";
}

// Row 28: the types of all residues; row 29: the contact potentials.
void ask_sequence(LoopfillRun& run) {
  for (;;) {
    std::string name(40, ' ');
    asknam("Input file name, residue sequence", "seq", name);
    name = std::string(significant_part(name));
    if (name.empty()) continue;
    int status = 0;
    if (pdb_style_name(name)) {
      to_screen(" Reading PDB file");
      status = read_pdb_sequence(name, run.residues, run.types);
    } else {
      to_screen(" Reading one-letter sequence");
      status = invseq1(name, run.residues, run.types);
    }
    // A reader that reports a failure leads back to the file question, so the code below runs only
    // with a sequence that was read.
    if (status != 0) continue;
    run.sequence_file = name;
    break;
  }
  outcstr(log_unit, " Sequence file name", run.sequence_file);
  const int total = run.residues + run.waters;
  // The types cover residues and waters, and the water part is set to 0, which write_bead and the
  // first row of the form factors rely on. The fill also clears entries that resize would have
  // left as they were.
  run.types.resize(total, 0);
  std::fill(run.types.begin() + run.residues, run.types.end(), 0);
  run.classes.assign(run.residues, 0);
  for (int i = 0; i < run.residues; ++i) run.classes[i] = residue_class(run.types[i]);
  // Each residue gets burial class 1, for which nbrpen expects 21 neighbours with a spread of 3.
  run.burial_classes.assign(run.residues, 1);
  char miyazawa = 'Y';
  askyon("Potentials according to Miyazawa?", "Y", miyazawa);
  potset(miyazawa, run.potential);
}

// The outputs would replace an input: stop before anything is written.
void refuse_name_clashes(const LoopfillRun& run) {
  // This has to come after ask_sequence, when the last of the three input names is known, and
  // before anneal_loopfill writes the start model.
  const std::string& id = run.base.identificator;
  reconstruction::refuse_outputs_over(run.base, {id + "0.pdb", id + ".pdb", id + ".fit", id + ".fir"},
                                      {run.base.input, run.base.known, run.sequence_file});
}

// Step 12: the form factors, the target and the sin(x)/x table.
void make_tables(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  std::vector<double> phi;
  residue_form_factors(b.grid_s, run.contrast, run.waters, run.form_factors, phi);
  b.ff_norm = phi;
  b.target.resize(b.knots);
  // The curve is divided by phi once here, so the model intensities are fitted to this target and
  // not to the raw curve.
  for (int k = 0; k < b.knots; ++k) b.target[k] = b.ireg[k] / phi[k];
  // The table has to reach the largest product of distance and s. A chain stretched out at 3.8 Å
  // per residue bounds the distance: 100 residues and a last grid value of 0.5 give 190. The last
  // grid point is taken to be the largest.
  run.sinc = sinclin(run.residues * 3.8 * b.grid_s[b.knots - 1]);
}

// Steps 13 and 14: the initial terms, shown and logged.
void initial_terms(LoopfillRun& run) {
  compute_full_terms(run, run.now);
  const ScatteringState& s = run.now.scattering;
  // The search sphere must hold the whole model. With a largest distance of 130 and rs = 60, 130
  // exceeds 120, so rs becomes 65 + 5 = 70 and the terms are computed again with the new radius.
  if (s.largest_distance > 2 * run.rs) {
    run.rs = s.largest_distance / 2 + 5;
    real_to_both("Rmax was increased, new value", run.rs);
    compute_full_terms(run, run.now);
  }
  const Terms& t = run.now.terms;
  real_to_both("Initial H", t.hyd);
  real_to_both("Initial B", t.bur);
  real_to_both("Initial potential", t.pot);
  real_to_both("Angles penalty", t.ang);
  real_to_both("Dihedrals penalty", t.dih);
  real_to_both("Burrial penalty", t.burial);
  real_to_both("Distances penalty", t.dst);
  outdnum(screen, "CA-CB cross penalty", t.ca_cb);
  outdnum(log_unit, "CA-CB penalty", t.ca_cb);
  outdnum(screen, "CB-CB cross penalty", t.cb_cb);
  outdnum(log_unit, "CB-CB penalty", t.cb_cb);
  real_to_both("Local penalty value", t.loc);
}

// Step 15: the data weights, the scale and the first goal value.
void initial_goal(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  // The base run's weighting step works on its own intensity, so the model curve is handed over
  // first; the scale and r2 come back the same way.
  b.intensity = run.now.scattering.intensity;
  reconstruction::ask_weighting_and_scale(b);
  run.now.scale = b.scale;
  run.now.terms.r2 = b.r2;
  // r2 has to be in the terms before goal_of is called. Taking it off again leaves the penalty
  // part alone, which is reported separately from the full goal.
  const double penalty = goal_of(run, run.now.terms) - b.r2;
  real_to_both("Initial penalty", penalty);
  run.now.f = penalty + b.r2;
  real_to_both("Initial fVal", run.now.f);
}

// Rows 31 to 37.
void ask_schedule(LoopfillRun& run) {
  const reconstruction::Run& b = run.base;
  LoopSchedule& p = run.schedule;
  expert_real(b, "Initial annealing temperature", p.temperature);
  expert_real(b, "Annealing schedule factor", p.factor);
  expert_int(b, "# of independent atoms to modify", p.moved);
  // The number moved is at least 1, then limited so that its copies in all units stay within
  // max_moved, and last by what the stretch itself allows. Only the last limit is reported.
  p.moved = std::max(1, p.moved);
  if (static_cast<long long>(run.units) * p.moved > max_moved) p.moved = max_moved / run.units;
  const int most = most_independent_moves(run.inserted);
  if (p.moved > most) {
    p.moved = most;
    int_to_both(moves_reduced, p.moved);
  }
  // The root is cut to a whole number before the multiplication, so the default goes in steps: 10
  // or 15 inserted residues give 15000 iterations, 16 give 20000.
  const int iterations = 5000 * static_cast<int>(std::sqrt(static_cast<double>(run.inserted)));
  p.iterations = iterations;
  expert_int(b, "Max # of iterations at each T", p.iterations);
  // Both success limits derive from the iterations as answered, not from the default: 15000 give
  // 1500 and 15. Below 1000 iterations the minimum becomes 0, and annealing no longer stops for
  // lack of successes.
  p.successes = p.iterations / 10;
  expert_int(b, "Max # of successes at each T", p.successes);
  p.min_successes = p.iterations / 1000;
  expert_int(b, "Min # of successes to continue", p.min_successes);
  expert_int(b, "Max # of annealing steps", p.steps);
}

}  // namespace

// Multiplies the two digits after the letter, a missing second one counting as 1: P2 gives 2, P222
// gives 2 * 2 = 4 and P32 gives 3 * 2 = 6. The product must match the group order from
// decode_symmetry; otherwise the result is 0, meaning refused.
int units_of_symmetry(std::string_view answer) {
  std::string a(significant_part(answer));
  a.resize(4, ' ');
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0; };
  const int m = digit(a[1]) * std::max(1, digit(a[2]));
  SymmetryOrders orders;
  if (m < 1 || !decode_symmetry(a, orders) || orders.group_order != m) return 0;
  return m;
}

// The largest number of residues that can be picked from a row with no two adjacent: 5 give 3, 6
// give 3, and 1 still gives 1.
int most_independent_moves(int mobile) { return (mobile + 1) / 2; }

// Fills one flat table with a row of ns values per residue type. Row 0 is the water, constant over
// the grid and divided by the number of waters, so the layer's total does not depend on the grid
// order; waters must not be zero.
void residue_form_factors(std::span<const double> grid, double contrast, int waters,
                          std::vector<double>& form_factors, std::vector<double>& phi) {
  const int ns = static_cast<int>(grid.size());
  std::vector<double> s(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char letter = 'A';
  fftable(s, curves, correction, letter);
  form_factors.assign(static_cast<std::size_t>(residue_types) * ns, 0.0);
  std::fill(form_factors.begin(), form_factors.begin() + ns, twelve_pi * contrast / waters);
  // The curve columns are shifted by one against the types, so type 1 reads column 2.
  for (int t = 1; t < residue_types; ++t) {
    regrid(residue_grid_points, s, curves.column(t + 1), ns, grid,
           std::span<double>(form_factors).subspan(static_cast<std::size_t>(t) * ns, ns));
  }
  letter = 'I';
  // The second call reuses the same buffers, so the residue curves must have been regridded before
  // it; only its correction goes into phi.
  fftable(s, curves, correction, letter);
  phi.assign(ns, 0.0);
  regrid(residue_grid_points, s, correction, ns, grid, phi);
}

// Puts one water on the envelope along each direction. The residues are turned into r, cos(theta)
// and phi for dirshape2, and its extent along direction j becomes the water's distance from the
// origin: 30 along (0, 0, 1) gives (0, 0, 30). xyz must already have room for the waters, and
// directions must be unit vectors in the order of shell.extent.
void place_envelope_waters(int residues, int waters, double ra,
                           const std::vector<std::array<double, 3>>& directions,
                           std::vector<double>& xyz, std::vector<double>& radius,
                           BeadEnvelope& shell) {
  std::vector<double> polar(3 * static_cast<std::size_t>(residues));
  radius.resize(residues + waters);
  for (int i = 0; i < residues; ++i) {
    double r, theta, phi;
    car2sph(&xyz[3 * i], r, theta, phi);
    polar[3 * i] = r;
    polar[3 * i + 1] = std::cos(theta);
    polar[3 * i + 2] = phi;
    radius[i] = r;
  }
  dirshape2(residues, xyz, polar, ra, shell);
  for (int j = 0; j < waters; ++j) {
    const double r = shell.extent[j];
    for (int k = 0; k < 3; ++k) xyz[3 * (residues + j) + k] = r * directions[j][k];
    radius[residues + j] = r;
  }
}

// The result holds the address of sinc, so it must not be used after this run is gone.
ScatteringTables LoopfillRun::tables() const {
  return {base.knots, base.grid_s, form_factors, potential, &sinc};
}

const reconstruction::ReconstructionProgram& loopfill_program() {
  // Built once at the first call and kept until the program ends, so the returned reference stays
  // valid for each run.
  static const reconstruction::ReconstructionProgram program = [] {
    reconstruction::ReconstructionProgram p;
    p.tag = "LOOPFILL01";
    p.banner = reconstruction::reconstruction_banner(
        " ***  Ab inito reconstruction of a loop    structure    ***",
        " ***         Version  1.0                               ***");
    p.max_beads = max_beads;
    p.max_moved = max_moved;
    return p;
  }();
  return program;
}

// The order is fixed by the dialogue and by the data: the random state must exist before
// build_model draws from it, the curve before ask_weights halves its dmax, the water count and
// contrast before make_tables, and the tables before the first terms. The log is closed at the end
// because annealing reopens it for each report.
void set_up_loopfill(const reconstruction::Options& options, LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  reconstruction::start_run(loopfill_program(), options, b);
  reconstruction::write_banner(b);
  reconstruction::ask_mode_and_log(b);
  reconstruction::start_log(b);
  reconstruction::ask_description(b);
  reconstruction::start_random(b);
  // A file that does not serve asks only the file again.
  for (;;) {
    reconstruction::ask_input_file(b);
    outcstr(log_unit, "PDIS file name", b.input);
    if (reconstruction::read_distance_distribution(b)) break;
  }
  build_model(run);
  ask_weights(run);
  ask_sequence(run);
  refuse_name_clashes(run);
  make_tables(run);
  initial_terms(run);
  initial_goal(run);
  ask_schedule(run);
  b.log.close();
}

void run_loopfill(const reconstruction::Options& options) {
  auto owned = std::make_unique<LoopfillRun>();
  set_up_loopfill(options, *owned);
  anneal_loopfill(*owned);
  finish_loopfill(*owned);
}

}  // namespace pelmo::loopfill
