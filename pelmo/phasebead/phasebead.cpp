// The run of phasebead: banner, log, seed, master file and settings, master-curve grid, the
// model with its symmetry and contacts, the penalty and annealing answers, the annealing and
// the final report, in that order.
#include "phasebead.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "annealing.hpp"                  // for anneal
#include "goal.hpp"                       // for phaseloose, measure_phases, discontiguity
#include "input_files.hpp"                // for read_master_file
#include "num/machine_constants.hpp"      // for x02rmdc
#include "num/random.hpp"                 // for random_seed_from, start_random_sequence, random_seed_label
#include "output_files.hpp"               // for report_phases, write_final_report
#include "report.hpp"                     // for to_both, to_screen
#include "sasdata/dummy_atom_records.hpp" // for damrnd
#include "sasdata/geometry.hpp"           // for car2sph, rotvec
#include "sasdata/multipole_tables.hpp"   // for cfact
#include "sasdata/symmetry.hpp"           // for decode_symmetry
#include "sys/dialogue.hpp"               // for askans, askdnum, askinum, asknam, askyon
#include "sys/failure.hpp"                // for fail, InputEnded
#include "sys/file_identity.hpp"          // for may_replace_log, unopened_input_text
#include "sys/fixed_text.hpp"             // for significant_part
#include "sys/format.hpp"                 // for format_text, write_list_directed
#include "sys/line_input.hpp"  // for read_record, note_refused_answer, say_refused_answer
#include "sys/strings.hpp"                // for case_converted
#include "sys/units.hpp"                  // for open_unit

namespace pelmo::phasebead {
namespace {

// Fills one Run object through a question-and-answer dialogue, then passes it to the annealing and
// the final report. Each helper builds on what earlier ones left in that Run: the settings give
// the knots, the knots and the harmonic order give the Bessel table, and the neighbour table gives
// the penalties. The order of calls in set_up_run is therefore part of the logic, and it also
// fixes the order in which answers are consumed. An unusable log, master or model name is asked
// for again, while an unusable model content ends in fail.
constexpr int model_unit = 11;
// The head of every log of this program (after its first, empty line): a log name that leads to
// a file not beginning so is some other file (a curve, a model) and is refused.
constexpr std::string_view log_start_text = "  ===  PHASEBEAD144 started on";
// About 54.74 degrees, the angle between a cube's edge and its body diagonal, which is the
// three-fold axis of a cubic lattice.
constexpr double three_fold_tilt = 0.9553166181245093;  // arccos(1/√3)

// Writes to the screen only, since it runs before start_log has created the log.
void banner() {
  const std::string dashes(46, '-');
  const char* lines[] = {
      "        P H A S E B E A D       --   Version 1.44 ",
      "   Multiphase Optimization of Neutron data",
      "      using Simulated Annealing",
  };
  write_list_directed(screen, {dashes});
  write_list_directed(screen, {lines[0]});
  write_list_directed(screen, {dashes});
  write_list_directed(screen, {lines[1]});
  write_list_directed(screen, {lines[2]});
  write_list_directed(screen, {""});
  write_list_directed(screen, {"     Last revised       ", "24/07/07 17:00"});
  write_list_directed(screen, {"   A bead model of several phases fitted to"});
  write_list_directed(screen, {"   many curves at once: contrasts, settings"});
  write_list_directed(screen, {"   and resolution smearing; a program of the"});
  write_list_directed(screen, {"   Pelmo suite for small-angle scattering"});
  write_list_directed(screen, {dashes});
  write_list_directed(screen, {""});
}

// Starts from a blank field of length characters and repeats the question while the answer is
// blank, so callers always get a non-empty name, stripped to its significant part.
std::string ask_name(std::string_view question, std::string_view extension, std::size_t length) {
  std::string name(length, ' ');
  while (significant_part(name).empty()) asknam(question, extension, name);
  return std::string(significant_part(name));
}

// The variable starts at the default, and whatever it holds afterwards counts as no unless it is Y
// or y.
bool ask_yes(std::string_view question, char default_answer) {
  char answer = default_answer;
  askyon(question, std::string(1, default_answer), answer);
  return answer == 'Y' || answer == 'y';
}

// The parameter serves both as the default offered and as the place for the answer, so the log
// records the value really used, even when the default was kept.
double ask_real(std::string_view question, double value) {
  askdnum(question, value);
  real_to_log(question, value);
  return value;
}

int ask_int(std::string_view question, int value) {
  askinum(question, value);
  int_to_log(question, value);
  return value;
}

// Nothing is created until may_replace_log accepts the name, so a refused name leaves the existing
// file alone and only brings the question back.
void start_log(Run& run) {
  for (;;) {
    run.log_name = ask_name("Log file name", "log", 20);
    if (may_replace_log(run.log_name, log_start_text)) break;
    say_refused_answer(log_name_refused_text(run.log_name));
  }
  run.log.create(run.log_name);
  // Drops the last four characters, the length of an extension such as .log, and keeps at most six
  // of the rest: fitrun01.log gives 8, cut to 6, hence fitrun, while ab.log gives ab. The lower
  // bound of 0 keeps a name shorter than four characters from producing a negative length.
  const int p = std::max(0, std::min(6, static_cast<int>(run.log_name.size()) - 4));
  run.prefix = run.log_name.substr(0, static_cast<std::size_t>(p));
  run.stamp = weekday_stamp_text(run.options.clock);
  to_log("");
  // This line has to begin with log_start_text, the same text that start_log hands to
  // may_replace_log, or a later run could not recognise this log as its own.
  to_log(std::string(log_start_text) + "    " + run.stamp + "  ===");
  to_log("");
  text_to_both("Project identificator", run.prefix);
  write_formatted(screen, "(A,$)", {" Project description ...... : "});
  std::string line;
  // An empty description is accepted, but the end of the input is not: it leaves the set-up by an
  // exception.
  if (read_record(keyboard, line) != 0) throw InputEnded();
  run.description = line.substr(0, std::min<std::size_t>(65, line.size()));
  text_to_log("Decsription", run.description);
  const LocalClock& c = run.options.clock;
  // The seed comes from the clock stored in the options and is reported before use, so the log
  // shows which random sequence the run started from.
  const std::int32_t seed = random_seed_from(0, c);
  int_to_both(random_seed_label, seed);
  start_random_sequence(seed, run.random_state);
}

void read_settings(Run& run) {
  for (;;) {
    run.master = ask_name("Master file name", "mst", 20);
    if (read_master_file(run, run.master)) break;
  }
}

void master_grid(Run& run) {
  // The abscissa store holds 7 settings × 20 × 500 places: unfilled places count as 0.
  double low = 0.0, high = 0.0;
  // True only if all the settings exist and each has the full number of points and folds, that is,
  // when no place of the store is left unfilled.
  bool all_filled = static_cast<int>(run.settings.size()) == max_settings;
  bool seen = false;
  for (const Setting& s : run.settings) {
    if (s.n < max_points || s.nfold < max_fold) all_filled = false;
    for (int i = 0; i < s.n; ++i) {
      for (int j = 0; j < s.nfold; ++j) {
        // Rows are max_fold apart even when the setting uses fewer folds, so the stride must not
        // be replaced by s.nfold.
        const double x = s.nodes[static_cast<std::size_t>(i) * max_fold + j];
        // The first node sets both limits; starting from the initial 0.0 instead would pull low
        // down to 0 even for a completely filled store.
        low = seen ? std::min(low, x) : x;
        high = seen ? std::max(high, x) : x;
        seen = true;
      }
    }
  }
  // With three settings whose nodes run from 0.01 to 0.3, the unfilled places bring low down to 0.
  if (!all_filled) low = std::min(low, 0.0);
  // The added term puts the last knot a little above the highest node and keeps the range from
  // having zero width when all nodes are 0. It needs run.tiny, which set_up_run assigns first.
  high = std::max(high, 0.0) + std::pow(run.tiny, 0.3);
  to_both(format_text("(' S-limits for the master curve: ', 2F10.6)", {low, high}));
  int_to_both("Number of knots in the master curve", knot_count);
  run.knots.resize(knot_count);
  // Evenly spaced knots: k = 0 gives low and k = knot_count - 1 gives high. The product is formed
  // in floating point before the division, so no integer division occurs.
  for (int k = 0; k < knot_count; ++k) run.knots[k] = low + (high - low) * k / (knot_count - 1);
}

void read_model(Run& run) {
  for (;;) {
    run.model_file = ask_name("DAM coordinates file name", "pdb", 12);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    // The file type is tested before opening, so a directory or a missing name never reaches
    // open_unit and simply leads to another question.
    if (std::filesystem::is_regular_file(run.model_file) &&
        open_unit(model_unit, run.model_file, spec) == 0) {
      break;
    }
    note_refused_answer(unopened_input_text(run.model_file));
  }
  text_to_log(" DAM coordinates file name", run.model_file);
  // The limit passed is one above max_atoms, so that a model that is too large can show up as a
  // count above max_atoms and be refused below, instead of looking exactly full.
  loadam("Read", model_unit, max_atoms + 1, run.model);
  close_unit(model_unit);
  if (run.model.count > max_atoms) {
    fail(" Error -- the model ", run.model_file, " holds more than 20000 atoms");
  }
  if (run.model.count < 1) fail(" Error -- the model ", run.model_file, " holds no atoms");
  int_to_both("Number of atoms read", run.model.count);
}

// The symbol and its number of equivalent positions n·m.
std::pair<std::string, int> ask_symmetry() {
  for (;;) {
    std::string answer(4, ' ');
    askans("Symmetry: Pn or Pn2 (n=1,2,3,4,5,6)", "P1", answer);
    std::string symbol = case_converted(answer.substr(0, std::min<std::size_t>(4, answer.size())), 1);
    symbol = std::string(significant_part(symbol));
    if (symbol.empty()) symbol = "P1";
    // A missing character, a non-digit or a 0 counts as 1, so P3 is read as n = 3, m = 1.
    auto digit = [&](std::size_t at) {
      const int d = at < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[at]))
                        ? symbol[at] - '0'
                        : 0;
      return std::max(d, 1);
    };
    const int n = digit(1), m = digit(2);
    // P32 gives n = 3, m = 2 and 6 positions; P23 is refused because n is less than m, and the
    // question is repeated.
    if (symbol[0] == 'P' && n >= m && n * m <= 12 && m <= 2) return {symbol, n * m};
  }
}

// A trial only: the mate table is local and thrown away, and the model is not changed. A symbol
// that cannot be decoded counts as not closing.
bool orbits_close(const std::string& symbol, const DummyAtomModel& m) {
  SymmetryOrders orders;
  if (!decode_symmetry(symbol, orders)) return false;
  MateTable mates;
  return !detail::fill_mate_table(orders, 0.1 * m.packing_radius, m.count, m.xyz, mates);
}

// Returns false when the mates disagree, so that the model must be randomised.
bool set_up_symmetry(Run& run) {
  const auto [symbol, equivalent] = ask_symmetry();
  DummyAtomModel& m = run.model;
  // A three-fold model in the cubic-lattice frame is turned so that the lattice's three-fold
  // axis lies on z. Search volumes written by volgen are turned already: turning them again
  // would break their symmetry, so a model whose orbits close as read is left as it is.
  if ((symbol == "P3" || symbol == "P32") && !orbits_close(symbol, m)) {
    for (int i = 0; i < m.count; ++i) {
      // The position is copied first because rotvec writes its result over the same three
      // coordinates.
      const double q[3] = {m.xyz[3 * i], m.xyz[3 * i + 1], m.xyz[3 * i + 2]};
      rotvec(q, 0.0, three_fold_tilt, 0.0, &m.xyz[3 * i]);
    }
  }
  run.symbol = padded_text(symbol, 4);
  // The mates are found from the coordinates as they now stand, so any turning has to be finished
  // before this call.
  damsym(run.symbol, m.packing_radius, m.count, m.xyz, run.mates);
  // Stays 1 for P1, where damchk is skipped, so a model without symmetry is never forced into
  // randomisation.
  int consistent = 1;
  if (significant_part(run.symbol) != "P1") damchk(m.count, m.core, m.current, run.mates, consistent);
  text_to_log("Point symmetry of the particle", run.symbol);
  run.equivalent = equivalent;
  int_to_both("Number of equivalent positions ", run.equivalent);
  damsymw(run.symbol, run.mates, m.count, run.symmetry_weight);
  return consistent != 0;
}

int core_count(const DummyAtomModel& m) {
  return static_cast<int>(std::count_if(m.core.begin(), m.core.end(), [](int c) { return c > 0; }));
}

// Turns each atom into three numbers relative to the centre (radius, cosine of theta, phi),
// tabulates the Bessel functions and finds the number of phases.
void prepare_geometry(Run& run) {
  DummyAtomModel& m = run.model;
  to_both(format_text("( A, 3F9.4)", {" Center of the molecule   :", m.centre[0], m.centre[1],
                                       m.centre[2]}));
  real_to_both("Maximum radius", m.max_radius);
  run.polar.assign(3 * static_cast<std::size_t>(m.count), 0.0);
  for (int i = 0; i < m.count; ++i) {
    const double p[3] = {m.xyz[3 * i] - m.centre[0], m.xyz[3 * i + 1] - m.centre[1],
                         m.xyz[3 * i + 2] - m.centre[2]};
    double r = 0, theta = 0, phi = 0;
    car2sph(p, r, theta, phi);
    run.polar[3 * i] = r;
    run.polar[3 * i + 1] = std::cos(theta);
    run.polar[3 * i + 2] = phi;
  }
  // An atom may lie farther out than max_radius says; taking the larger value makes the table
  // reach every atom.
  double reach = m.max_radius;
  for (int i = 0; i < m.count; ++i) reach = std::max(reach, run.polar[3 * i]);
  // Needs both the knots from master_grid and the harmonic order, which is why both are settled
  // before the model is read.
  numaux2(reach, run.knots.data(), knot_count, run.order, run.bessel);
  run.phases = 0;
  for (int i = 0; i < m.count; ++i) {
    // Must precede the loop below, which uses allowed[i] as the bound for reading phases[i].
    if (m.allowed[i] < 1 || m.allowed[i] > max_states) {
      fail(" Error -- atom ", std::to_string(i + 1), " of ", run.model_file,
           " has more than 5 states");
    }
    // This is the highest phase number found, not a count of distinct ones: atoms allowed only 0
    // and 3 give 3 phases.
    for (int k = 0; k < m.allowed[i]; ++k) run.phases = std::max(run.phases, m.phases[i][k]);
  }
  if (run.phases > max_phases) fail(" Error -- the model ", run.model_file, " has more than 4 phases");
  if (run.phases < 1) fail(" Error -- the model ", run.model_file, " has no particle phase");
  int_to_both("Number of DAM phases", run.phases);
  // One function for each unordered pair of phases, a phase with itself included: 3 phases give 3
  // * 4 / 2 = 6.
  int_to_both("Number of basic functions", run.phases * (run.phases + 1) / 2);
}

void desired_values(Run& run) {
  double total = 0.0;
  for (int p = 0; p < run.phases; ++p) total += run.desired_volume[p];
  for (int p = 0; p < run.phases; ++p) {
    // Volumes of 300 and 100 give fractions 0.75 and 0.25; a total that is not positive gives 0
    // for each phase instead of a division by zero.
    run.desired_fraction[p] = total > 0 ? run.desired_volume[p] / total : 0.0;
  }
  to_both("");
  to_both(" Desired :  Volume       Vfract     Rg");
  to_both("");
  for (int p = 0; p < run.phases; ++p) {
    to_both(format_text("(' Phase ',I2, 3G12.4)", {p + 1, run.desired_volume[p],
                                                    run.desired_fraction[p], run.desired_rg[p]}));
  }
}

void contacts_and_penalties(Run& run) {
  DummyAtomModel& m = run.model;
  // Scales with the packing radius, so the user's answer for the atomic radius must already be
  // stored in the model.
  const double radius = m.packing_radius * 2.819999933242798;
  real_to_log("Radius of 1st coordination sphere", radius);
  nbrcount(m.count, m.xyz, radius, run.neighbours);
  // The penalties are built from the neighbour table and must follow nbrcount.
  run.penalties.reset(run.neighbours, m);
  int least = max_neighbours, most = 0;
  for (int c : run.neighbours.count) {
    least = std::min(least, c);
    most = std::max(most, c);
  }
  int_to_both("Minimum number of contacts", least);
  int_to_both("Maximum number of contacts", most);
  run.preference = ask_real("Preference for non-solvent contacts", 0.3);
  run.w_loose = ask_real("Looseness penalty weight", 50.0);
  // Output arguments of phaseloose; only the count and the returned looseness are reported here.
  std::vector<double> values;
  int count = 0;
  const double loose = phaseloose(run.neighbours, m, 0.0, run.preference, values, count);
  int_to_both("No of non-solvent atoms", count);
  real_to_both("Initial DAM looseness", loose);
  run.w_discontiguity = ask_real("Discontiguity   penalty weight", 50.0);
  real_to_both("Total discontiguity", discontiguity(run, measure_phases(run)));
  real_to_both("Overall DAM volume", m.count * run.atom_volume);
  report_phases(run, false);
}

void start_model(Run& run, bool consistent) {
  DummyAtomModel& m = run.model;
  // An inconsistent model is randomised without asking. The question is then not put at all, so a
  // prepared list of answers must not contain one for it.
  const bool randomise = !consistent || ask_yes(" Randomize the initial DAM", 'Y');
  if (!randomise) {
    if (ask_yes(" Re-compute the core atoms", 'N')) {
      std::vector<int> mark;
      nbrmark(run.neighbours, m, mark);
      // The marks are complete before any core flag changes, so nbrmark works on the flags as they
      // were.
      for (int i = 0; i < m.count; ++i) m.core[i] = mark[i];
      if (ask_yes(" Free the solvent atoms", 'N')) {
        for (int i = 0; i < m.count; ++i) {
          // Releases only core atoms whose current code is 0, the solvent; core atoms in a
          // particle phase stay fixed.
          if (m.core[i] > 0 && m.code(i) == 0) m.core[i] = 0;
        }
      }
    }
  } else {
    // Passes the mate table as one flat run of mate_slots entries per atom. An empty table becomes
    // a null pointer with length 0, because mates[0] must not be touched then.
    damrnd(m, std::span<const int>(run.mates.empty() ? nullptr : run.mates[0].data(),
                                   run.mates.size() * mate_slots),
           mate_slots, run.random_state);
    // Measured once after the randomisation and used for both the volume and the discontiguity, so
    // the two figures describe the same state.
    const PhaseMeasures measures = measure_phases(run);
    int placed = 0;
    for (int c : measures.count) placed += c;
    real_to_both("Randomized phase volume", placed * run.atom_volume);
    std::vector<double> values;
    int count = 0;
    const double loose = phaseloose(run.neighbours, m, 0.0, run.preference, values, count);
    int_to_both("No of non-solvent atoms", count);
    real_to_both("Randomized DAM looseness", loose);
    real_to_both("Randomized discontiguity", discontiguity(run, measures));
    for (const std::string& line : phase_table(run)) to_both(line);
  }
  int_to_both("Number of core (fixed) atoms", core_count(m));
}

void scales_and_weights(Run& run) {
  if (ask_yes(" Fix the overall scale factor", 'N')) {
    to_both(" Overall scale factor fixed");
    run.overall_fixed = true;
    run.overall = ask_real(" Overall scale factor", 1.5e13);
    // Offered only when the overall factor is fixed, because every curve's own factor is then set
    // to that value.
    if (ask_yes(" Fix individual scale factors", 'N')) {
      to_both(" Individual scale factors fixed");
      run.individual_fixed = true;
      for (Setting& s : run.settings) {
        for (Curve& c : s.curves) c.k = run.overall;
      }
    }
  }
  run.w_volume = ask_real("Volume fraction penalty weight", 50.0);
  run.w_rg = ask_real("Rg penalty weight", 0.0);
  double centre = 0.0;
  // One answer sets two weights: 20 gives centre 20 and peripheral 0, -30 gives centre 0 and
  // peripheral 30, and 0 gives centre 0 and peripheral 50. askdnum is called directly so that the
  // log shows the two resulting weights and not the signed answer.
  askdnum("Center penalty weight (negative=WeiPer)", centre);
  run.w_centre = centre > 0 ? centre : 0.0;
  run.w_peripheral = centre < 0 ? -centre : (centre == 0 ? 50.0 : 0.0);
  real_to_log("Center penalty weight", run.w_centre);
  real_to_log("Peripheral penalty weight", run.w_peripheral);
  // The core is counted again here because start_model may have changed it; the defaults below
  // depend on the number of free atoms.
  const int n = run.model.count, core = core_count(run.model);
  run.temperature = ask_real(" Initial annealing temperature", 10.0);
  run.schedule = ask_real(" Annealing schedule factor", 0.9);
  // With 2000 atoms, 200 of them core, the defaults are 126000 iterations and 12600 successes.
  run.max_iterations = ask_int("Max # of iterations at each T", 70 * (n - core));
  run.max_successes = ask_int("Max # of successes at each T", 7 * n - 7 * core);
  // Integer division over all atoms, core included: 2000 atoms give 40, and fewer than 50 give 0.
  run.min_successes = ask_int("Min # of successes to continue", n / 50);
  run.steps = ask_int("Number of annealing steps", 100);
  run.plot = ask_yes(" Plot the final fits", 'N');
}

}  // namespace

void set_up_run(Run& run) {
  run.tiny = 0.01 * x02rmdc(2);
  run.c8 = x02rmdc(8);
  banner();
  start_log(run);
  read_settings(run);
  master_grid(run);
  run.order = ask_int("Maximum order of harmonics", 14);
  // The upper bound matches the order-20 tables that cfact prepares next.
  if (run.order < 0 || run.order > 20) fail(" Error -- the order of harmonics must lie in 0..20");
  cfact(MaxOrder::order20);
  read_model(run);
  const bool consistent = set_up_symmetry(run);
  int_to_both("Number of core (fixed) atoms", core_count(run.model));
  // Done only after set_up_symmetry, so the consistency check has seen the core flags as they were
  // read.
  if (ask_yes(" Reset (unfix) all atoms", 'N')) std::fill(run.model.core.begin(), run.model.core.end(), 0);
  prepare_geometry(run);
  // The symmetry search has used the radius from the model; from here on the answer replaces it,
  // in time for the neighbour search.
  double r = run.model.packing_radius;
  askdnum("Atomic radius", r);
  real_to_log("Atomic radius", r);
  // Written as a negation so that NaN is refused as well as zero and negative values.
  if (!(r > 0)) fail(" Fatal error, rAtom must be positive.");
  run.model.packing_radius = r;
  // The default follows the cube of the radius, so doubling the radius offers eight times the
  // volume.
  run.atom_volume = ask_real("Atomic volume", r * r * r * 5.660527230815401);
  desired_values(run);
  contacts_and_penalties(run);
  start_model(run, consistent || significant_part(run.symbol) == "P1");
  scales_and_weights(run);
  check_output_names(run);
}

void run_phasebead(const Options& options) {
  Run run;
  // The options must be in place before the set-up, since start_log takes the time stamp and the
  // seed from their clock.
  run.options = options;
  set_up_run(run);
  to_log("");
  to_log("      -------------------------------------- ");
  to_log("       Starting simulated annealing prcedure ");
  to_log("      -------------------------------------- ");
  to_log("");
  anneal(run);
  write_final_report(run);
}

}  // namespace pelmo::phasebead
