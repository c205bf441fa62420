// The spine of a domainlink run, in the order of its questions: start-up and banner, mode, log
// and seed, the start model and its form factors, the penalties with their weights, the
// curves and their constructs, the domains' amplitudes and atoms, the initial fit, the
// annealing with the files after every step, and the closing lines.
#include "domainlink_run.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "domainlink_output.hpp"            // for write_model_file, write_fit_file
#include "num/machine_constants.hpp"        // for x02rmdc
#include "num/random.hpp"                   // for random_seed_from, start_random_sequence
#include "num/sorting.hpp"                  // for locate
#include "sasdata/amplitude_files.hpp"      // for loalms
#include "sasdata/dummy_atom_model.hpp"     // for loadam
#include "sasdata/guinier_porod.hpp"        // for estrg
#include "sasdata/intensity_files.hpp"      // for loaint
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sys/batch_keys.hpp"               // for project_prefix
#include "sys/command_answers.hpp"          // for CommandAnswers, run_with_fatal_path
#include "sys/dialogue.hpp"                 // for askans, asknam, askinum, askdnum, askyon
#include "sys/failure.hpp"                  // for fail
#include "sys/file_identity.hpp"            // for may_replace_log, unopened_input_text
#include "sys/fixed_text.hpp"               // for significant_part
#include "sys/format.hpp"                   // for list_directed_text
#include "sys/line_input.hpp"               // for note_refused_answer, say_refused_answer
#include "sys/status_file.hpp"              // for write_normal_status
#include "sys/units.hpp"                    // for open_unit, read_line, write_line

namespace pelmo::domainlink {

using rigidfit::To;

namespace {

// Each kind of input has its own unit number. The structure's unit stays open for two readings,
// first by loadam and then, after a rewind, line by line.
constexpr int structure_unit = 4;
// The head of every log of this program: a log name that leads to a file not beginning so is
// some other file (the structure, a curve) and is refused.
constexpr std::string_view log_start_text = "  === DOMAINLINK08  started at";
constexpr int curve_unit = 26;
constexpr int amplitude_unit_of_domains = 25;
constexpr int domain_pdb_unit = 24;
// Nine domains already reach this bound, since 9 * 10 / 2 = 45 contiguous ranges; ask_curve_count
// holds larger chains to it.
constexpr int max_curves = 45;
// Length of the buffers loaint fills; read_curve cuts them to the points found.
constexpr int max_curve_points = 2048;
constexpr int max_domain_atoms = 50000;
constexpr int max_link_order = 20;
// Pi / 180, for turning the angular step into radians: 20 degrees become about 0.349.
constexpr double degree = 0.017453292519943295;
// File names are held whole, up to the dialogue's longest answer (not cut to fixed fields).
constexpr std::size_t name_length = 256;

// The state handed from one question to the next. The model grows as the steps run, so each step
// may rely only on what the earlier ones have filled in.
struct LinkRun {
  Options options;
  std::unique_ptr<CommandAnswers> command;
  rigidfit::RunReport report;
  bool expert = false;
  std::string mode, log_name, project, description;
  int seed = 0;
  std::int32_t idum = 0;
  double eps = 0, cap = 0;
  std::string structure_file;
  LinkModel model;
  HarmonicSymmetry symmetry;
  // Held without its sign: a negative answer only selects individual form factors.
  double multiplier = 1.0;
  // The largest s of the curves, after unit conversion and range cut; it spans the theoretical
  // grid when the chain has no domains.
  double smax = 0;
  int curve_count = 0;
  std::vector<std::vector<double>> sigma;

  // The pointer must be set before the first question; run_domainlink does so ahead of the banner.
  CommandAnswers& answers() { return *command; }
  // A clock or a seconds counter supplied in the options takes precedence over the system's, for
  // the stamps, the seed and the progress lines alike.
  LocalClock now() const { return options.clock ? options.clock() : local_clock_now(); }
  double cpu() const { return options.cpu_seconds ? options.cpu_seconds() : cpusec(1); }
};

// Written with say and not through the report, because the log has no name yet at this point.
void write_banner(const LinkRun& run) {
  static constexpr const char* lines[] = {
      " ***   Rigid body modelling of multidomain proteins     *** ",
      " ***   against multiple scattering curves.              *** ",
      " ***   Symmetry can be taken into account.              *** ",
      " ***   Linkers are represented as interconnected dummy  *** ",
      " ***   residues chains attached to the approriate       *** ",
      " ***   Ca atoms in rigid domains. Models with overlaps  *** ",
      " ***   and improper linkers conformations are penalized *** ",
      " ***   Version 8.0 Last revised  ---  04/09/09 16:00    *** ",
      " ***   Part of the Pelmo suite for small-angle          *** ",
      " ***   scattering of macromolecules in solution.        *** ",
      " ***   Start models from chainseed; amplitudes from     *** ",
      " ***   the suite's atomic-model scattering programs.    *** ",
  };
  say("");
  for (const char* line : lines) say(line);
  say("");
  say("  ====== DOMAINLINK08  started on        " + stamp_text(run.now()));
  say("");
}

// Returns the weight in use. The expert may change the default by answering the prompt; in User
// mode the default is shown on the screen instead. The log receives the final value in both modes.
double weight(LinkRun& run, std::string_view prompt, double value) {
  if (run.expert) {
    askdnum(prompt, value);
  } else {
    run.report.real(To::screen, prompt, value);
  }
  run.report.real(To::log, prompt, value);
  return value;
}

// Steps 4 and 5: mode, log, description and seed.
void start_log_and_seed(LinkRun& run) {
  // A command-file run is put in Expert mode without a question, so run.expert is also true there;
  // steps that must not ask have to test answers().active() as well.
  if (run.answers().active()) {
    run.mode = "Expert  ";
  } else {
    std::string answer(8, ' ');
    askans("Computation mode (User or Expert)", "User", answer);
    run.mode = rigidfit::computation_mode(answer);
  }
  // The two trailing blanks belong to the comparison, since the mode is kept as an eight-character
  // field.
  run.expert = run.mode == "Expert  ";
  if (run.answers().active()) {
    run.log_name = significant_text(
        run.answers().text(name_length, " Error reading output file name in command file "));
    // A refused name ends a command-file run, while the dialogue below says why and asks again.
    if (!may_replace_log(run.log_name, log_start_text)) fail(log_name_refused_text(run.log_name));
  } else {
    for (;;) {
      // The inner loop repeats until the name is not blank, the outer one until the file of that
      // name may be replaced.
      do {
        std::string name(name_length, ' ');
        asknam("Log file name", "log", name);
        run.log_name = significant_text(name);
      } while (run.log_name.empty());
      if (may_replace_log(run.log_name, log_start_text)) break;
      say_refused_answer(log_name_refused_text(run.log_name));
    }
  }
  run.report.open_log(run.log_name, false);
  // The first line has to begin with log_start_text: may_replace_log is given that text to
  // recognise an earlier log, so a change to one without the other would make the program refuse
  // its own logs.
  run.report.line(To::log, std::string(log_start_text) + "        " + stamp_text(run.now()));
  // The prefix of the log name also names the model and fit files written after each step.
  run.project = project_prefix(run.log_name);
  run.report.text(To::log, "Computation mode     ", run.mode);
  run.report.text(To::both, "Project identificator", run.project);
  // Only the dialogue asks for a description, of at most 50 characters; with a command file it
  // stays empty.
  if (!run.answers().active()) {
    write_line(console_output_unit, " Enter project description .............. : ", false);
    std::string description(50, ' ');
    detail::read_answer(description);
    run.description = significant_text(description.substr(0, 50));
  }
  run.report.text(To::log, "Project decsription", run.description);
  const LocalClock clock = run.now();
  run.seed = random_seed_from(0, clock);
  run.report.integer(To::both, "Random sequence initialized from", run.seed);
  // Sets idum from the seed; anneal later draws from the same idum, so the sequence has to be
  // started before it.
  start_random_sequence(run.seed, run.idum);
  // The bound of 20 is the same as max_link_order, to which read_domain cuts the amplitudes; the
  // two should be changed together.
  cfact(MaxOrder::order20);
}

// Question 4 and the start model: positions and codes by loadam, residue names by a second
// reading of the ATOM records.
void read_structure(LinkRun& run) {
  DummyAtomModel dam;
  while (true) {
    std::string name(name_length, ' ');
    asknam("Initial structure", "pdb", name);
    run.structure_file = significant_text(name);
    // A blank name has no default here, so the question comes again; an unopened file does the
    // same after a note.
    if (run.structure_file.empty()) continue;
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(structure_unit, run.structure_file, spec) != io_success) {
      note_refused_answer(unopened_input_text(run.structure_file));
      continue;
    }
    loadam("Read", structure_unit, max_residues, dam);
    break;
  }
  // loadam has read through the file, so the second reading has to go back to the first record.
  rewind_unit(structure_unit);
  std::vector<std::string> records;
  std::string line;
  while (read_line(structure_unit, line) == io_success) records.push_back(line);
  close_unit(structure_unit);
  // The residue types are matched to the dam.count atoms that loadam kept, so both readings must
  // come from the same file.
  const std::vector<int> types = residue_types_of(records, dam.count);
  LinkModel& m = run.model;
  m.chain = make_chain(dam.xyz, dam.core, types);
  m.code2 = dam.current;
  m.neighbour_count = dam.allowed;
  m.neighbours.resize(dam.count);
  for (int i = 0; i < dam.count; ++i) {
    // The five phases entries of an atom are taken over as its neighbour list, with dam.allowed
    // supplying the counts.
    for (int k = 0; k < 5; ++k) m.neighbours[i][k] = dam.phases[i][k];
  }
  run.report.text(To::log, "Initial coordinates file name", run.structure_file);
  run.report.integer(To::both, "Number of atoms read", dam.count);
  run.report.formatted(To::both, "( A, 3F9.4)", {" Center of the initial structure :  ",
                                                  dam.centre[0], dam.centre[1], dam.centre[2]});
  run.report.real(To::both, "Maximum radius              ", dam.max_radius);
}

// Question 5: the form-factor mode and multiplier.
void ask_form_factors(LinkRun& run) {
  double multiplier = 1.0;
  if (run.expert) askdnum("DR formfactor multiplier (negative for individual ff)", multiplier);
  // The sign picks the mode and the size is the multiplier: -1.2 gives individual form factors
  // scaled by 1.2, while 1.2 gives averaged ones with the same scale. User mode keeps 1.0 and so
  // the averaged ones.
  const bool individual = multiplier < 0;
  run.report.list(To::both, {individual ? "Individual formfactors of DRs used"
                                        : "Averaged formfactors of DRs used"});
  run.multiplier = std::abs(multiplier);
  run.report.real(To::both, "DR formfactor multiplier", run.multiplier);
  // Individual mode copies the chain's own types; averaged mode gives all n residues the one
  // averaged type. initial_fit compares this vector with the chain's types to choose its mode
  // letter.
  run.model.form_type = individual ? run.model.chain.type
                                   : std::vector<int>(run.model.chain.n, averaged_type);
}

// Steps 11 to 13: symmetry, the penalties and their weights, the contacts conditions.
void ask_symmetry_and_penalties(LinkRun& run) {
  LinkModel& m = run.model;
  std::string answer(4, ' ');
  askans("Symmetry: P1...19 or Pn2 (n=1,..,12)", "P1", answer);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char may hold.
  for (char& c : answer) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  run.symmetry = decode_symmetry_symbol(answer);
  m.theory.symmetry = run.symmetry;
  run.report.text(To::log, "Point symmetry of the particle ", run.symmetry.symbol);
  run.report.integer(To::log, "Number of equivalent positions ", run.symmetry.neq);
  m.theta.assign(m.chain.n, 0.0);
  m.tau.assign(m.chain.n, 0.0);
  // Both angle arrays must be filled before angpen and chainpen, which read them and not the
  // coordinates.
  chain_angles(m.chain.n, m.chain.xyz, m.theta);
  dihedral(m.chain.n, m.chain.xyz, m.tau);
  Penalties& p = m.penalties;
  p.ang = angpen(m.chain.n, m.theta, m.chain.code);
  p.dih = chainpen(m.theta, m.tau, m.chain.n);
  run.report.real(To::both, "Angles penalty", p.ang);
  run.report.real(To::both, "Dihedrals penalty", p.dih);
  PenaltyWeights& w = m.weights;
  w.ang = weight(run, "Angles penalty weight", 10.0);
  w.dih = weight(run, "Dihedrals penalty weight", 1.0);
  // The copies have to be made before the clash and contacts penalties, which both read the chain
  // followed by its symmetry copies from this array.
  make_copies(m.chain.n, m.chain.xyz, run.symmetry, m.copies);
  p.cross = crosspen(m.chain, run.symmetry.neq, m.copies);
  run.report.real(To::both, "Cross penalty", p.cross);
  w.cross = weight(run, "Cross penalty weight", 100.0);
  // One entry per linker, in the order of chain.linkers. The sums ext and dist serve the report
  // only; the model keeps the separate values.
  p.linker.clear();
  double ext = 0, dist = 0;
  for (const Run& l : m.chain.linkers) {
    p.linker.push_back(linker_penalty(m.chain.xyz, l));
    ext += p.linker.back().ext;
    dist += p.linker.back().dist;
  }
  run.report.real(To::both, "Extended loops penalty", ext);
  // The reported weight is the one before division. For a single linker of 10 residues R is 3.0 *
  // 10^0.33, about 6.41, so a weight of 1.0 is stored as 1 / 41.1, about 0.024.
  w.ext = extension_weight(weight(run, "Extended loops penalty weight", 1.0), m.chain.linkers);
  run.report.real(To::both, "Distances penalty", dist);
  w.dist = weight(run, "Distances penalty weight", 10.0);
  m.centre = model_centre(m.chain.n, m.chain.xyz, run.symmetry);
  // The start's centre becomes the expansion centre of the amplitudes (make_theory below), and
  // the offset from it is what the penalty counts: none at the start.
  p.shift = 0.0;
  run.report.real(To::both, "Shift penalty ", p.shift);
  // With Pn2 symmetry the model centre is the origin by definition, so the shift penalty has
  // nothing to measure and its default weight is 0.
  w.shift = weight(run, "Shift penalty weight", run.symmetry.dihedral == 2 ? 0.0 : 1.0);
  while (true) {
    std::string name(name_length, ' ');
    asknam("File name, contacts conditions, CR for none", "cnd", name);
    // A blank answer leaves the conditions off, and the contacts penalty stays 0 whatever its
    // weight.
    if (name.empty() || name[0] == ' ') break;
    const std::string file = significant_text(name);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(rigidfit::conditions_unit, file, spec) != io_success) continue;
    std::optional<std::vector<rigidfit::ContactCondition>> read =
        read_link_conditions(rigidfit::conditions_unit, m.chain.n, run.symmetry.neq);
    close_unit(rigidfit::conditions_unit);
    if (!read) continue;  // a bad record drops the file: the name is asked again
    m.conditions = std::move(*read);
    m.conditions_on = true;
    run.report.text(To::log, "Contacts conditions file name", file);
    for (const std::string& line : link_condition_lines(m.conditions, m.chain)) {
      run.report.line(To::both, line);
    }
    // This also stores the penalty of each condition in m.conditions, besides returning the
    // combined value.
    p.cont = link_conditions_value(m.conditions, m.chain.n, m.copies);
    run.report.real(To::both, "Contacts conditions penalty", p.cont);
    if (run.expert) {
      askdnum("Contacts penalty weight", w.cont);
    }
    run.report.real(To::log, "Contacts penalty weight", w.cont);
    break;
  }
}

// Questions 15 and 16: the number of curves and the geometry.
void ask_curve_count(LinkRun& run) {
  // The domains count from the chain and not from m.domains, which is still empty here. Three
  // domains allow 6 curves: 1, 2, 3, 1-2, 2-3 and 1-3. Ten would allow 55 and are held to 45, and
  // none still allows 1.
  const int domains = static_cast<int>(run.model.chain.domains.size());
  // Contiguous domain ranges, at most the 45 the tables hold; a chain without a domain is one
  // construct.
  const int limit = std::min(max_curves, std::max(1, domains * (domains + 1) / 2));
  const std::string limit_line = list_directed_text({"Number of curves should not exceed", limit});
  while (true) {
    int curves = 1;
    // A count out of range is fatal from a command file, whereas the dialogue repeats the
    // question.
    if (run.answers().active()) {
      curves = run.answers().integer(" Error reading number of curves in command file ");
      if (curves > limit) fail(limit_line);
      if (curves < 1) fail(" Error reading number of curves in command file ");
    } else {
      askinum("Input total number of scattering curves", curves);
      if (curves > limit) say(limit_line);
      if (curves < 1 || curves > limit) continue;
    }
    run.curve_count = curves;
    break;
  }
  run.report.integer(To::log, "Total number of scattering curves", run.curve_count);
  char kratky = 'N';
  if (run.expert) askyon("Use Kratky Geometry?", "N", kratky);
  run.model.kratky_geometry = kratky == 'Y';
  // The factor of 2 corresponds to initial_fit, which uses only the first half of the theoretical
  // grid in this geometry.
  if (run.model.kratky_geometry) {
    run.report.real(To::screen, "Computed Smax will be reduced by factor of", 2.0);
    run.report.real(To::log, "Kratky geometry, S reduction factor", 2.0);
  }
}

// Questions 17 to 20 and the loading of curve i.
void read_curve(LinkRun& run, int i) {
  LinkModel& m = run.model;
  const int n = m.chain.n;
  const std::string ordinal = link_ordinal(i);
  const std::string construct_failure = "Error reading first & last residues in " + ordinal + " construct";
  int first = 1, last = n;
  if (run.answers().active()) {
    std::tie(first, last) = run.answers().two_integers(construct_failure);
    // Residues count from 1, and a construct of a single residue, first equal to last, is allowed.
    if (first < 1 || first > last || last > n) fail(construct_failure);
  } else {
    do {
      // The full chain is restored as the default before each repeat, so a refused answer is not
      // offered back.
      first = 1, last = n;
      askinum2("Input first & last residues in " + ordinal + " construct", first, last);
    } while (!(1 <= first && first <= last && last <= n));
  }
  CurveState state;
  state.construct = make_construct(m.chain, first, last);
  if (run.report.log_open()) {
    rigidfit::wrline(rigidfit::log_unit, ordinal + " construct, the first and the last residues",
                     first, "   and", last);
  }
  // Full-size buffers for loaint; they must be cut to count before s.back() is used, which would
  // otherwise read the unused tail.
  std::vector<double> s(max_curve_points), intensity(max_curve_points), sigma(max_curve_points);
  std::string file;
  int count = 0;
  while (true) {
    file = name_answer(run.answers(), name_length,
                       "Enter file name, " + ordinal + " experimental data", "dat",
                       " Error reading data file name in command file ");
    std::string title(80, ' ');
    int status = 0;
    double relative_error = 0;
    loaint("READ", curve_unit, file, title, s, intensity, sigma, max_curve_points, count,
           relative_error, status);
    // Fewer than two points are treated like a failed reading: fatal with a command file, asked
    // again in the dialogue.
    if (status >= 0 && count >= 2) break;
    if (run.answers().active()) fail(" Error opening data file ", file);
  }
  run.report.text(To::log, "File name, " + ordinal + " experimental data", file);
  run.report.integer(To::both, "Number of experimental points found", count);
  s.resize(count);
  intensity.resize(count);
  sigma.resize(count);
  say(" Angular units in the input file :   ");
  say(" 4*pi*sin(theta)/lambda [1/angstrom] (1)");
  say(" 4*pi*sin(theta)/lambda [1/nm      ] (2)");
  say(" 2*   sin(theta)/lambda [1/angstrom] (3)");
  // The default unit is judged by the last s: a curve ending at 5.0 is taken as 1/nm and would
  // become 0.5 in 1/angstrom, one ending at 0.5 as 1/angstrom already.
  int unit = s.back() > 1.0 ? 2 : 1;
  if (run.answers().active()) {
    unit = run.answers().integer(" Error reading angular units in command file");
  } else {
    askinum("2*   sin(theta)/lambda [1/nm      ] (4)", unit);
  }
  if (unit >= 2 && unit <= 4) {
    // All units are brought to 4*pi*sin(theta)/lambda in 1/angstrom: a tenth for 1/nm, 2 pi for
    // the 2*sin(theta)/lambda form, and both together for unit 4. An s of 0.08 in unit 3 becomes
    // about 0.503.
    const double factor = unit == 2 ? 0.1 : unit == 3 ? 6.2831852 : 0.62831852;
    for (double& v : s) v *= factor;
    run.report.real(To::both, "Angular units multiplied by", factor);
  }
  double range = 1.0;
  if (run.answers().active()) {
    range = run.answers().real(" Error reading fitting range in command file");
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(range > 0)) fail(" Error reading fitting range in command file");
  } else {
    do {
      range = 1.0;
      askdnum("Fitting range in fractions of Smax", range);
    } while (!(range > 0));
  }
  // The limit is a fraction of the last s, not of the number of points: 0.5 on a curve ending at
  // 0.4 cuts at 0.2. A range of 1 or more keeps the whole curve.
  if (range < 1.0) {
    int kept = 0;
    locate(s, range * s.back(), kept);
    // Two points at least, so that the chi-square has its degree of freedom.
    kept = std::max(kept, 2);
    s.resize(kept);
    intensity.resize(kept);
    sigma.resize(kept);
    run.report.integer(To::both, "Number of points reduced to", kept);
  }
  // Taken after conversion and cutting, so the curves are compared in the same unit and only over
  // their fitted part.
  run.smax = std::max(run.smax, s.back());
  int nrg = 0;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
  // The Guinier estimate is for the report only; nothing of it enters the curve's state.
  estrg(static_cast<int>(s.size()), s, intensity, sigma, nrg, guinier_globular, rg, rg_sigma, i0,
        i0_sigma, probability);
  run.report.real(To::both, "Experimental radius of gyration    ", rg);
  run.report.integer(To::both, "Number of points in the Guinier Plot", nrg);
  state.curve.s = s;
  state.curve.intensity = intensity;
  // The weight is the inverse variance, with the variance held at weight_floor or above, so that a
  // zero error gives a large but finite weight and not a division by zero.
  for (double e : sigma) state.curve.weight.push_back(1.0 / std::max(e * e, m.weight_floor));
  m.curves.push_back(std::move(state));
}

// Questions 21 and 22, the loading of domain d's amplitudes and atoms and its placement.
void read_domain(LinkRun& run, int d) {
  LinkModel& m = run.model;
  // d counts from 1, the domain list from 0.
  const Run run_of = m.chain.domains[d - 1];
  const std::string label = "Amplitudes, " + link_ordinal(d) + " subunit";
  Domain domain;
  domain.run = run_of;
  AmplitudeSet read(max_order(), max_amplitude_points);
  std::vector<double> s(max_amplitude_points, 0.0);
  int order = 0, points = 0;
  AtomList ca, all;
  // The only way out is the break at the end, so a refusal at any stage starts again with the
  // amplitude file name, and nothing is added to m.domains before then.
  while (true) {
    domain.amplitude_file = name_answer(run.answers(), name_length, label, "alm",
                                        " Error reading amplitudes file name in command file");
    run.report.text(To::log, label, domain.amplitude_file);
    std::string title(name_length, ' ');
    int status = 0;
    loalms("READ", amplitude_unit_of_domains, domain.amplitude_file, title, order, points, s, read,
           status);
    if (status < 0 || points < 1) {
      if (run.answers().active()) fail(" Error reading amplitudes file ", domain.amplitude_file);
      continue;
    }
    // The buffer has room for max_amplitude_points; only the part that was read forms the angular
    // axis.
    std::vector<double> grid(s.begin(), s.begin() + points);
    run.report.integer(d == 1 ? To::both : To::log, "Number of points in partial ampliudes", points);
    run.report.integer(d == 1 ? To::both : To::log, "Maximum order of harmonics ", order);
    // The first domain fixes the grid for all others, since their amplitudes are combined point by
    // point in one theory.
    if (d > 1 && points != m.theory.ns) {
      const std::string message = "Different number of angular points";
      if (run.answers().active()) fail(message);
      say(message);
      continue;
    }
    // The axes are compared for exact equality, so even a difference in the last digit is refused.
    if (d > 1 && grid != m.theory.s) {
      if (run.answers().active()) fail("Different angular axes");
      say("Different angular axes");
      continue;
    }
    // The cut comes before make_theory, so the common expansion never exceeds order 20 even if the
    // file holds more.
    if (order > max_link_order) {
      say(" LINKFIT --W- Lm reduced to compute cross term");
      order = max_link_order;
    }
    if (d == 1) {
      // Needs the symmetry and the start centre from ask_symmetry_and_penalties. If the first
      // domain is asked again after a later refusal, the theory is simply built anew.
      m.theory = make_theory(grid, order, run.symmetry, m.centre);
    } else if (order != m.theory.order) {
      say(list_directed_text({" Warning:  different LMs ", order, m.theory.order}));
    }
    // The title that loalms returns holds the name of the structure file the amplitudes were
    // computed from; the atoms are looked up through it.
    domain.pdb_file = significant_text(title);
    run.report.text(To::log, "Evaluated from the file ", domain.pdb_file);
    const std::string pdb = domain_pdb_name(domain.pdb_file);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(domain_pdb_unit, pdb, spec) != io_success) continue;
    PdbFields fields;
    fields.centre = true;
    fields.labels = true;
    loapdb("READ", domain_pdb_unit, max_domain_atoms, "CA", fields, ca);
    close_unit(domain_pdb_unit);
    // The file is opened a second time because the CA reading has consumed it. The first list
    // serves for its centre, the second for the atoms that are kept.
    open_unit(domain_pdb_unit, pdb, spec);
    const int status_all = loapdb("READ", domain_pdb_unit, max_domain_atoms, "ALL", fields, all);
    close_unit(domain_pdb_unit);
    if (status_all == pdb_truncated) {
      if (run.answers().active()) fail(" Number of atoms exceeds NATMAX ");
      say(list_directed_text({" Number of atoms exceeds ", max_domain_atoms}));
      continue;
    }
    break;
  }
  run.report.formatted(To::both, "(' Current subunit: ',I6,' atoms read, center at ',3F8.2)",
                       {all.count, all.centre[0], all.centre[1], all.centre[2]});
  run.report.text(To::both, "Residues in the full-length protein",
                  range_value(run_of.first, "    -", run_of.last));
  char fix = 'N';
  askyon("Fix the subunit at this position?", "N", fix);
  if (fix == 'Y') {
    // Marks the residues of the domain in the chain itself, whose codes are indexed from 0 while
    // the run counts from 1.
    for (int i = run_of.first; i <= run_of.last; ++i) m.chain.code[i - 1] = code_fixed;
    run.report.line(To::log, " Subunit was fixed");
  }
  domain.centre_all = all.centre;
  domain.atoms = all;
  for (int a = 0; a < all.count; ++a) {
    std::string text(domain.atoms.labels[a].view());
    // Labels are told apart by domain through their eleventh character: A for the first domain, B
    // for the second, and so on.
    text[10] = static_cast<char>('A' + d - 1);
    domain.atoms.labels[a] = AtomLabel(text);
    // Atoms are stored relative to the centre of the CA atoms, not of all atoms, because the pose
    // below places the domain by the mean of its residues in the chain.
    for (int k = 0; k < 3; ++k) domain.atoms.xyz[3 * a + k] -= ca.centre[k];
  }
  // Both centres are passed so that the reference amplitudes refer to the same CA origin as the
  // stored atoms.
  domain.reference = reference_amplitudes(m.theory, read, all.centre, ca.centre);
  domain.pose.centre = mean_position(m.chain, run_of);
  // The reference amplitudes are kept unchanged; the placed ones go into domain.current for the
  // starting pose.
  place_domain(m.theory, domain.reference, domain.pose, domain.current);
  m.domains.push_back(std::move(domain));
}

// Step 17: the theoretical grid, form factors, ranges, Bessel table and the initial fit.
void initial_fit(LinkRun& run) {
  LinkModel& m = run.model;
  // Without domains no amplitude file has supplied an axis, so 101 even points from 0 to smax and
  // order 15 are used. An smax of 0.5 gives a spacing of 0.005.
  if (m.domains.empty()) {
    std::vector<double> grid(101);
    for (int j = 0; j <= 100; ++j) grid[j] = run.smax * j / 100.0;
    m.theory = make_theory(grid, 15, run.symmetry, m.centre);
  }
  // The total can be formed only now that the penalties and their weights have all been settled.
  m.penalty = m.penalties.total(m.weights);
  run.report.real(To::both, "Total penalty", m.penalty);
  set_form_factors(m.theory, m.form_type == m.chain.type ? 'I' : 'A', run.multiplier);
  // Integer division: a grid of 101 points leaves 50 in Kratky geometry.
  m.used_points = m.kratky_geometry ? m.theory.ns / 2 : m.theory.ns;
  const double ds = std::pow(m.weight_floor, 0.3);
  for (std::size_t c = 0; c < m.curves.size(); ++c) {
    match_theoretical_range(m.curves[c].curve, m.theory, m.used_points, ds, m.kratky_geometry,
                            link_ordinal(static_cast<int>(c + 1)), run.report);
  }
  // The evaluation needs the form factors, the used points and the matched curve ranges set above;
  // best_of then takes its figures from the evaluated model.
  evaluate_model(m);
  set_reach(m);
  run.report.line(To::both, chi_line(" The", best_of(m)));
  run.report.real(To::both, "Initial fVal", m.target);
}

// Question 23 and the annealing settings (questions 24 to 29).
AnnealSettings ask_annealing(LinkRun& run) {
  const int domains = static_cast<int>(run.model.domains.size());
  double step = 20.0;
  if (run.answers().active()) {
    step = run.answers().real("Error reading angular step in command file");
    // A value that is not finite would spread into the step of the annealing moves, so it ends the
    // run.
    if (!std::isfinite(step)) fail("Error reading angular step in command file");
  } else {
    askdnum("Angular step in degrees", step);
  }
  run.report.real(To::log, "Angular step in degrees", step);
  // A command-file run takes its own settings without asking; they are shown all the same.
  const bool command_file = run.answers().active();
  AnnealSettings s = command_file ? command_file_settings(domains, step * degree)
                                  : interactive_settings(run.model.chain.n, domains);
  // Set here for both branches, since interactive_settings is not given the step.
  s.step = step * degree;
  // The active command file has to be excluded explicitly because such a run also counts as
  // expert.
  const bool ask = run.expert && !command_file;
  // The two helpers change the setting through the reference, so the value reported is the one
  // that will be used.
  const auto real_setting = [&](std::string_view prompt, double& value) {
    if (ask) askdnum(prompt, value);
    run.report.real(To::both, prompt, value);
  };
  const auto integer_setting = [&](std::string_view prompt, int& value) {
    if (ask) askinum(prompt, value);
    run.report.integer(To::both, prompt, value);
  };
  real_setting("Initial annealing temperature   ", s.start_temperature);
  real_setting("Annealing schedule factor       ", s.factor);
  integer_setting("Max # of iterations at each T   ", s.max_iterations);
  // Derived after the iterations have been settled, so an expert's answer carries over: 20000
  // iterations give 2000 maximum and 100 minimum successes, 200000 give 20000 and 200. Both still
  // serve as defaults for the next two questions.
  if (!command_file) {
    s.max_successes = s.max_iterations / 10;
    s.min_successes = std::max(std::min(s.max_iterations / 100, 100), s.max_iterations / 1000);
  }
  integer_setting("Max # of successes at each T    ", s.max_successes);
  integer_setting("Min # of successes to continue  ", s.min_successes);
  integer_setting("Max # of annealing steps        ", s.max_steps);
  return s;
}

// Called by anneal through the callback in run_domainlink. The log is reopened and closed on each
// call, so what has been written is on disk between steps.
void write_step(LinkRun& run, const StepState& state, const BestModel& best) {
  const double cpu = run.cpu();
  run.report.open_log(run.log_name, true);
  for (const std::string& line : best.reach_warnings) run.report.line(To::both, line);
  run.report.line(To::both, progress_line(" j: ", state, cpu, best));
  run.report.line(To::both, chi_line(" The", best));
  run.report.close_log();
  // The file names carry no step number, so each step replaces the files of the one before with
  // the best model so far.
  write_model_file(run.project + ".pdb", run.model, best, {run.description, state, cpu});
  for (std::size_t c = 0; c < run.model.curves.size(); ++c) {
    write_fit_file(run.project + "-" + std::to_string(c + 1) + ".fit", run.model, best,
                   static_cast<int>(c));
  }
}

// Closes the run once anneal has returned: remaining log lines, theoretical curves, the best
// model's penalties and the status file, in that order.
void finish(LinkRun& run, const BestModel& best, const StepState& last) {
  run.report.open_log(run.log_name, true);
  for (const std::string& line :
       refused_reach_lines(last.refused_for_reach, run.model.theory.order)) {
    run.report.line(To::both, line);
  }
  run.report.line(To::both, "");
  write_theoretical_curves(run.model, best);
  // The best state is restored in a copy, because run.model may have been left at another state by
  // the annealing and its penalties would then not be those of the result.
  LinkModel at_best = run.model;
  restore_best(at_best, best);
  run.report.list(To::screen, {at_best.penalties.ang, at_best.penalties.dih,
                               at_best.penalties.cross});
  run.report.line(To::screen, "");
  const std::string end = "    ===== DOMAINLINK08  finished at " + stamp_text(run.now());
  run.report.line(To::screen, end);
  run.report.line(To::log, "");
  run.report.line(To::log, end);
  run.report.close_log();
  // Comes last, so a failure in an earlier step leaves no normal status behind.
  write_normal_status(status_file_name);
}

}  // namespace

// The numbers 11 to 13 of each hundred take th whatever their last digit: 1-st, 11-th, 21-st,
// 112-th.
std::string link_ordinal(int i) {
  const int tens = i % 100, last = i % 10;
  const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                       : last == 1               ? "st"
                       : last == 2               ? "nd"
                       : last == 3               ? "rd"
                                                 : "th";
  return std::to_string(i) + "-" + suffix;
}

// Replaces all that follows the first point, so dom1.ent gives dom1.pdb and a.b.ent gives a.pdb; a
// name without a point yields just pdb.
std::string domain_pdb_name(std::string_view source) {
  const std::size_t point = source.find('.');
  return point == std::string_view::npos ? "pdb" : std::string(source.substr(0, point + 1)) + "pdb";
}

std::string range_value(int first, std::string_view separator, int last) {
  return std::to_string(first) + significant_text(separator) + std::to_string(last);
}

void run_domainlink(const Options& options) {
  const FatalPath path{status_program_word, status_file_name, status_message_width};
  // The whole run lives inside this call, so a fail in any step is handled through the status file
  // settings in path.
  run_with_fatal_path(path, [&] {
    LinkRun run;
    run.options = options;
    run.eps = x02rmdc(2);
    run.cap = x02rmdc(8);
    // Must be set before read_curve, which uses it as the lower bound of the variances, and before
    // initial_fit, which derives its range tolerance from it.
    run.model.weight_floor = 0.01 * run.eps;
    // Only the first argument is used, as the command file; without one the answers are inactive
    // and the questions go to the user.
    run.command = run.options.arguments.empty()
                      ? std::make_unique<CommandAnswers>()
                      : std::make_unique<CommandAnswers>(run.options.arguments.front());
    write_banner(run);
    start_log_and_seed(run);
    read_structure(run);
    ask_form_factors(run);
    ask_symmetry_and_penalties(run);
    ask_curve_count(run);
    // Curves come before domains and initial_fit after both, since it needs smax, the constructs
    // and the domains' theory together.
    for (int i = 1; i <= run.curve_count; ++i) read_curve(run, i);
    for (int d = 1; d <= static_cast<int>(run.model.chain.domains.size()); ++d) {
      read_domain(run, d);
    }
    initial_fit(run);
    const AnnealSettings settings = ask_annealing(run);
    // The evaluated start model is the first best, so the result exists even if annealing finds
    // nothing better.
    BestModel best = best_of(run.model);
    // The seconds of the progress lines are those of the annealing alone.
    cpusec(0);
    run.report.line(To::both, annealing_started);
    // The log must be closed here because write_step opens it anew after every step.
    run.report.close_log();
    const StepState last =
        anneal(run.model, settings, run.cap, run.idum, best, run.report,
               [&](const StepState& state, const BestModel& b) { write_step(run, state, b); });
    finish(run, best, last);
  });
}

}  // namespace pelmo::domainlink
