// symgrid's answers, set-up, files, log and restoration on the amplitude tools' frame; the
// search itself is multimer_search.
#include "symgrid.hpp"

#include <cmath>
#include <fstream>
#include <memory>

#include "amplitude_input.hpp"              // for read_amplitudes, read_title_model
#include "best_list.hpp"                    // for group_solutions
#include "curve_comparison.hpp"             // for fit_to_curve
#include "curve_setup.hpp"                  // for set_up_curve
#include "logged_run.hpp"                   // for read_logged_run
#include "multimer_search.hpp"              // for run_multimer_search
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sasdata/pdb_io.hpp"               // for loapdb, ca_or_p_positions
#include "sys/captions.hpp"                 // for outdnum, outinum
#include "sys/dialogue.hpp"                 // for askans, askdnum
#include "sys/fixed_text.hpp"               // for trimmed_text
#include "sys/format.hpp"                   // for format_text, write_formatted
#include "sys/program_frame.hpp"            // for stapro, endpro
#include "sys/status_file.hpp"              // for write_status_lines
#include "sys/strings.hpp"                  // for upcase
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::symgrid {
namespace {

// The head of every log of this program: a log name that leads to a file not beginning so is
// some other file (the curve, the amplitudes) and is refused.
constexpr std::string_view log_start_text = "  Created by SYMGRID";

using namespace amptools;

constexpr double to_radians = 0.017453292519943295;
constexpr double to_degrees = 57.29577951308232;
constexpr int fit_unit = 3;
// The .pdb file and the log share this unit, so one must be closed before the other is opened;
// each writer below closes it before returning.
constexpr int file_unit = 4;
constexpr int max_ca_atoms = 5000;
constexpr const char* restoration_file = "t_log.bat";
// Indexed by a subunit's place in multimer_atoms. The largest symmetry, P62, has 6 × 2 = 12
// subunits and uses up all twelve letters, so a higher n would need a longer string.
constexpr const char* chains = "ABCDEFGHIJKL";

const ToolProfile profile{"SYMGRID", "symgrid.err", false, true};

constexpr std::string_view banner_texts[] = {
    "SYMGRID: finds and groups NBEST=20 solutions for a",
    "multimeric structure with the symmetry Pn or Pn2,",
    "n = 2 to 6, from a scattering curve. It searches",
    "Alpha, Beta, Gamma and X, Y, Z of the first subunit;",
    "all symmetry mates follow by the symmetry operations;",
    "the n-fold and 2-fold axes coincide with Z and Y.",
    "",
    "Version 6.0    ---    Last revised 19/04/07"};

struct Subunit {
  AmplitudeInput amplitudes;
  AtomList atoms;  // relative to their centre
  std::array<double, 3> centre{};
  double rg = 0;
};

// What a run carries from set_up to the output files. After set_up, search holds pointers to the
// amplitudes and the curve in this same object, so a Run must stay in place: a copy would still
// point into the first one.
struct Run {
  bool restoration = false;
  std::string log, base, symmetry_code = "P222";
  int unit_code = 1;
  ExperimentalCurve curve;
  double rg = 0;
  Subunit unit;
  AmplitudeWindow window;
  SearchInput search;
  double threshold = 0;
  std::string stamp;
};

// Drops an ending such as .log: "run.log" less 4 gives "run". A text no longer than count gives an
// empty string, so the unsigned difference cannot wrap.
std::string without_last(const std::string& text, std::size_t count) {
  return text.size() > count ? text.substr(0, text.size() - count) : std::string();
}

// The radius of gyration of the data: the weights turned back into σ.
double data_rg(const ExperimentalCurve& curve) {
  // guinier_report takes errors where the curve holds weights, so the change is made on a copy: a
  // weight of 4 becomes σ = 0.5. The curve itself must keep its weights for the later fits.
  ExperimentalCurve sigma = curve;
  for (int k = 0; k < curve.count; ++k) sigma.w[k] = 1 / std::sqrt(curve.w[k]);
  return guinier_report(sigma).rg;
}

// Reads the amplitudes, then the atoms of their model. The curve must be set up before, because
// the window of amplitude points to fit on is chosen against it here.
void read_subunit(ToolFrame& frame, Run& run) {
  const std::string name = frame.file_name("Amplitudes of a monomer", "alm",
                                           " Error reading amplitudes file name in command file");
  Subunit& u = run.unit;
  frame.pend(" Error reading amplitudes file " + name);
  if (read_amplitudes(name, short_point_capacity, u.amplitudes) < 0) frame.fatal();
  const AmplitudeInput& a = u.amplitudes;
  u.rg = report_subunit_rg(a);
  print_amplitude_report(a.order, a.points);
  run.window = choose_amplitude_points(std::span<const double>(a.s.data(), a.points), a.points,
                                       run.curve, 0.0001);
  if (run.curve.count < 2) frame.fatal(" Error reading fitting range in command file ");
  frame.pend(" Error reading pdb file " + a.title);
  // The user is not asked for the model file: its name is the title stored with the amplitudes.
  // The call gives the atoms relative to their centre, and the centre itself.
  const ModelRead read = read_title_model(a.title, u.atoms, u.centre);
  if (read == ModelRead::cannot_open) {
    write_line(console_output_unit, std::string(trimmed_text(frame.pending())));
    frame.fatal();
  }
  if (read == ModelRead::too_many_atoms) {
    const std::string text =
        format_text("(A,A,A,A)", {" Number of atoms in file ", a.title, " exceeds ", "50000"});
    // Printed through the free-format writer as the 140-character message field holds it.
    write_list_directed(console_output_unit,
                        {text.size() < 140 ? padded_text(text, 140) : text});
    frame.fatal(text);
  }
}

// Asks again until parse_symmetry accepts the answer, so the caller gets a valid symmetry and a
// refused code is not stored. Upper case comes first: p32 is kept, and later logged, as P32.
Symmetry ask_symmetry(Run& run) {
  for (;;) {
    std::string code(4, ' ');
    askans("Symmetry: Pn(2) (n=2-6)", "P222", code);
    upcase(code, code);
    const Symmetry s = parse_symmetry(code);
    if (s.valid) {
      run.symmetry_code = std::string(trimmed_text(code));
      return s;
    }
  }
}

// Restraint pairs pasted as PDB atom lines (coordinates in columns 31–54).
std::vector<Restraint> ask_restraints(const std::array<double, 3>& centre) {
  for (const char* text : {" Interatomic contacts information:", " Paste the strings of the monomer pdb file",
                           " containing the atoms forming the pairs", " or press enter to skip further input"}) {
    std::string line(1, ' ');
    line.append(padded_text(text, 43));
    write_line(console_output_unit, line);
  }
  std::vector<Restraint> pairs;
  // Reads one pasted line into x. An empty line and one with an unreadable coordinate both give
  // false, which the loop below takes as the end of the list; a mistyped line is not asked for
  // again.
  auto atom_of = [&](std::string_view prompt, std::array<double, 3>& x) {
    std::string answer(80, ' ');
    askans(prompt, " ", answer);
    if (trimmed_text(answer).empty()) return false;
    for (int c = 0; c < 3; ++c) {
      // Positions count from 0: c = 0, 1, 2 start at 30, 38 and 46, which are the PDB columns
      // 31–38, 39–46 and 47–54.
      const std::string field = answer.substr(30 + 8 * c, 8);
      try {
        std::size_t used = 0;
        // The pasted line has the coordinates of the PDB file, the search those of the centred
        // subunit. With the centre at 10, a coordinate of 12.5 becomes 2.5.
        x[c] = std::stod(field, &used) - centre[c];
        // stod stops at the first character it cannot use, so "12.5A" would pass as 12.5; the rest
        // of the field must be blank.
        if (!trimmed_text(field.substr(used)).empty()) return false;
      } catch (const std::exception&) {
        return false;
      }
    }
    return true;
  };
  for (int p = 1; p <= max_restraints; ++p) {
    write_list_directed(console_output_unit, {" Pair # ", p});
    Restraint r;
    if (!atom_of("String with the 1st atom in the pair", r.first)) break;
    if (!atom_of("String with the 2nd atom in the pair", r.second)) break;
    askdnum("Contact distance", r.distance);
    askdnum("Contact weight", r.weight);
    pairs.push_back(r);
  }
  return pairs;
}

// Fills the search grid from the answers. It needs run.rg and the subunit from set_up, and the
// symmetry has to come first because the defaults of both Fibonacci orders and the question for
// restraints depend on it.
void ask_parameters(ToolFrame& frame, Run& run) {
  SearchInput& in = run.search;
  in.symmetry = ask_symmetry(run);
  const bool dihedral = in.symmetry.q == 2;
  // For identical subunits centred at distance R from the origin, Rg² = rg² + R², so data with Rg
  // 50 and a subunit of 30 give √(2500 − 900) = 40. A subunit larger than the data would make the
  // difference negative; it is held at 0 before the root.
  in.rad = frame.real("Average distance from the origin",
                      std::sqrt(std::max(run.rg * run.rg - run.unit.rg * run.unit.rg, 0.0)),
                      " Error reading Rad in command file");
  in.radius_step = frame.real("Spatial increment in angstroems ", 1.0,
                              " Error reading spatial increment in command file");
  in.radius_steps = frame.integer("No of spatial steps in one direction", 1,
                                  " Error reading no of spatial steps in command file");
  in.increment = frame.real("Angular increment in degrees", 5.0,
                            " Error reading angular increment in command file");
  // INT(180/Δ), truncated toward zero (a negative increment gives a negative default).
  const int default_turns = in.increment != 0.0 ? static_cast<int>(180.0 / in.increment) : 0;
  // The default covers half a turn: 5 degrees gives 36 steps, and 7 gives 25, as the fraction is
  // cut off. An increment of zero gives 0 instead of a division by zero.
  in.turn_steps = frame.integer("Number of angular steps", default_turns,
                                " Error reading no of angular steps in command file");
  int centre_order = frame.integer("Fibonacci grid order for positioning ", dihedral ? 12 : 1,
                                   " Error reading iOrd1 in command file");
  // With only the n-fold axis, turning the whole multimer about it or sliding it along it leaves
  // the scattering unchanged, so the subunit's own rotation and its distance suffice. Another
  // order given for a cyclic symmetry is overruled, with a note on the console.
  if (!dihedral && centre_order != 1) {
    write_line(console_output_unit, "Symmetry " + run.symmetry_code + " requires only one direction");
    write_line(console_output_unit, "Grid order fixed to 1");
    centre_order = 1;
  }
  in.centres = fibonacci_directions(centre_order);
  const int axis_order =
      frame.integer("Fibonacci grid order for rotation axes", dihedral ? centre_order : 12,
                    " Error reading iOrd2 in command file");
  in.axes = fibonacci_directions(axis_order);
  run.threshold = 0.2 * run.rg;
  askdnum("RMSD threshold for groupping solutions", run.threshold);
  // Restraints need a mate: P1 has none, so none are asked.
  if (in.symmetry.subunits() > 1) in.restraints = ask_restraints(run.unit.centre);
}

// Subunit 1's atoms placed, then each mate, each as an atom list.
std::vector<AtomList> multimer_atoms(const Run& run, const std::array<double, 3>& angles,
                                     const std::array<double, 3>& centre) {
  const std::vector<std::array<double, 3>> turns = mate_turns(run.search.symmetry);
  std::vector<AtomList> units;
  // Room for subunit 1 and its mates is taken at once. Without it a push_back below could move the
  // elements and leave the reference first dangling.
  units.reserve(turns.size() + 1);
  units.push_back(run.unit.atoms);
  AtomList& first = units[0];
  for (int i = 0; i < first.count; ++i) {
    // The rotation reads the unplaced atoms, which lie about their own centre, and must come
    // before the shift: turned afterwards, they would swing about the origin and miss the wanted
    // centre.
    rotvec(&run.unit.atoms.xyz[3 * i], angles[0], angles[1], angles[2], &first.xyz[3 * i]);
    for (int c = 0; c < 3; ++c) first.xyz[3 * i + c] += centre[c];
  }
  for (const auto& t : turns) {
    AtomList mate = first;
    // The mates are turned from the placed subunit 1, about the origin, so its centre is carried
    // along. Their order decides the chain letters.
    for (int i = 0; i < first.count; ++i) rotvec(&first.xyz[3 * i], t[0], t[1], t[2], &mate.xyz[3 * i]);
    units.push_back(std::move(mate));
  }
  return units;
}

void open_or_stop(ToolFrame& frame, int unit, const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::unknown;
  if (open_unit(unit, name, spec) != io_success) frame.fatal(" Error opening output file " + name);
}

// Writes the angles in degrees, the centre and chi on one line, then s, data and fit for the
// points of the curve. fitted must hold at least run.curve.count values, as it is indexed without
// a check.
void write_fit_file(ToolFrame& frame, const Run& run, const std::array<double, 3>& angles,
                    const std::array<double, 3>& centre, double chi, std::span<const double> fitted) {
  open_or_stop(frame, fit_unit, run.base + ".fit");
  write_formatted(fit_unit, "(7F8.3)",
                  {angles[0] * to_degrees, angles[1] * to_degrees, angles[2] * to_degrees,
                   centre[0], centre[1], centre[2], chi});
  for (int k = 0; k < run.curve.count; ++k) {
    write_formatted(fit_unit, "(1X,E10.4,5X,E10.4,5X,E10.4)",
                    {run.curve.s[k], run.curve.i[k], fitted[k]});
  }
  close_unit(fit_unit);
}

// What a model file tells beyond the placement. final_model switches on the full heading and the
// chain letters; files written during the search go without both.
struct ModelText {
  double chi = 0, penalty = 0;
  std::vector<double> actual;
  bool final_model = false;
};

void write_model_file(ToolFrame& frame, const Run& run, const std::array<double, 3>& angles,
                      const std::array<double, 3>& centre, const ModelText& m) {
  const int u = file_unit;
  open_or_stop(frame, u, run.base + ".pdb");
  if (m.final_model) {
    write_line(u, "");
    write_line(u, std::string(log_start_text) + "  " + run.stamp);
    write_line(u, "");
    write_line(u, " Data file                   :   " + run.curve.file);
    write_line(u, " Amplitudes file (fixed)     :   " + run.unit.amplitudes.file);
    write_line(u, " Evaluated from  PDB file        " + run.unit.amplitudes.title);
    write_list_directed(u, {"RFAC                        :", m.chi});
  } else {
    write_list_directed(u, {" RFAC                       :", m.chi});
  }
  const std::array<double, 3>& c = run.unit.centre;
  write_formatted(u, "(A,3F8.3)", {" Old center positioned at    :  ", c[0], c[1], c[2]});
  write_formatted(u, "(A,3F8.3)",
                  {" Monomer rotated by Euler angles", angles[0] * to_degrees,
                   angles[1] * to_degrees, angles[2] * to_degrees});
  write_formatted(u, "(A,3F8.3)",
                  {" New center positioned       :  ", centre[0], centre[1], centre[2]});
  write_list_directed(u, {"Distance penalty (weighted) :", m.penalty});
  const std::vector<Restraint>& pairs = run.search.restraints;
  for (std::size_t p = 0; p < pairs.size() && p < m.actual.size(); ++p) {
    const double d = m.actual[p];
    // The last figure is the weighted share of this pair: 10 wanted and 12 reached with weight 0.5
    // give 2² × 0.5 = 2.
    write_formatted(u, "(a,i2,3(a,f7.3))",
                    {" Dist. #", static_cast<int>(p + 1), " Des.:", pairs[p].distance, " Act.:", d,
                     " Pen.:", (d - pairs[p].distance) * (d - pairs[p].distance) * pairs[p].weight});
  }
  PdbFields fields;
  fields.labels = true;
  std::vector<AtomList> units = multimer_atoms(run, angles, centre);
  for (std::size_t k = 0; k < units.size(); ++k) {
    if (m.final_model) {
      for (AtomLabel& label : units[k].labels) {
        // The label text begins at PDB column 12, so column 22 is at index 10. Without a letter of
        // their own the subunits would all carry the chain of the monomer file.
        std::string text(label.view());
        text[10] = chains[k];  // column 22
        label = AtomLabel(text);
      }
    }
    loapdb("WRITE", u, -1, "ALL", fields, units[k]);
  }
  close_unit(u);
}

// The fit on the experimental points of a model intensity on the amplitude points.
CurveFit fit_of(const Run& run, std::span<const double> model) {
  std::vector<double> work;
  return fit_to_curve(run.search.s, model, run.window.first, run.window.last, run.curve,
                      FitRules{1e-20, false}, work);
}

struct FinalSolution {
  std::array<double, 3> angles{}, centre{};
  double penalty = 0;
  std::vector<double> actual;
};

// Computes intensity and fit anew from the placement, so a search and a restoration get chi the
// same way. A restored chi can differ slightly from the logged one, because the log rounds angles
// and centre to three decimals.
void write_final(ToolFrame& frame, Run& run, const FinalSolution& f) {
  const std::vector<double> model = multimer_intensity(run.search, f.angles, f.centre);
  const CurveFit fit = fit_of(run, model);
  write_fit_file(frame, run, f.angles, f.centre, fit.chi, fit.fitted);
  write_line(console_output_unit, " # ");
  write_formatted(console_output_unit, "(6F8.3)",
                  {f.angles[0] * to_degrees, f.angles[1] * to_degrees, f.angles[2] * to_degrees,
                   f.centre[0], f.centre[1], f.centre[2]});
  ModelText text;
  text.chi = fit.chi, text.penalty = f.penalty, text.actual = f.actual, text.final_model = true;
  write_model_file(frame, run, f.angles, f.centre, text);
  // The first line goes through the free-format writer, which puts one more blank in front.
  const std::string lines[] = {
      list_directed_text({" Normal termination"}),
      format_text("( ' Angles: ',3F5.0, ' Shift: ',3F8.3,' Chi: ',F8.3)",
                  {f.angles[0] * to_degrees, f.angles[1] * to_degrees, f.angles[2] * to_degrees,
                   f.centre[0], f.centre[1], f.centre[2], fit.chi})};
  write_status_lines(profile.status_file, lines);
}

// The log is also input: a restoration takes its answers and its solution from these lines. The
// first line must begin with log_start_text, and read_log matches the opening words of the
// amplitudes and symmetry lines, so neither can be reworded here alone.
void write_log(ToolFrame& frame, const Run& run, const BestPlacements& list,
               const SolutionGroups& groups) {
  const int u = file_unit;
  open_or_stop(frame, u, run.log);
  write_line(u, std::string(log_start_text) + "  " + run.stamp);
  write_line(u, "");
  write_line(u, " Data file                   :   " + run.curve.file);
  write_list_directed(u, {"Angular units               :   ", run.unit_code});
  write_list_directed(u, {"Fitting range               :   ", run.curve.fraction});
  write_line(u, " Amplitudes file (fixed)     :   " + run.unit.amplitudes.file);
  write_line(u, " Evaluated from  PDB file    :   " + run.unit.amplitudes.title);
  write_line(u, " Particle symmetry           :   " + run.symmetry_code);
  outdnum(u, "RMSD threshold", run.threshold);
  write_line(u, "");
  write_line(u, " #   Alpha    Beta   Gamma    X       Y       Z        Chi     Crs     Pen");
  const std::vector<int> kept = groups.kept_entries();
  for (std::size_t r = 0; r < kept.size(); ++r) {
    // Rows are numbered over the kept entries, not by their place in the list: with entries 1, 3
    // and 4 kept, entry 3 is row 2.
    const Placement& p = list[kept[r]].solution;
    const std::array<double, 3> a = angles_of(run.search, p), c = centre_of(run.search, p);
    write_formatted(u, "(I2, 10f8.3, I3)",
                    {static_cast<int>(r + 1), a[0] * to_degrees, a[1] * to_degrees,
                     a[2] * to_degrees, c[0], c[1], c[2], p.chi, p.overlap, p.penalty});
  }
  write_line(u, "");
  write_list_directed(u, {" NB: models with Crs > ", static_cast<float>(overlap_limit), " were skipped"});
  write_line(u, "");
  write_line(u, " *** RMSD list *** ");
  write_line(u, " #  #  RMSD ");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (std::size_t j = i + 1; j < kept.size(); ++j) {
      write_formatted(u, "(I2, I3, f8.3)",
                      {static_cast<int>(i + 1), static_cast<int>(j + 1),
                       groups.between(kept[j], kept[i])});
    }
  }
  close_unit(u);
}

void run_search(ToolFrame& frame, Run& run, const ToolClocks& clocks) {
  SearchInput& in = run.search;
  in.ca = ca_or_p_positions(run.unit.atoms, max_ca_atoms);  // the centred CA (or P) atoms
  in.rg_subunit = run.unit.rg;
  write_line(console_output_unit, " ");
  write_line(console_output_unit, "  Minimization started. Please wait... ");
  write_line(console_output_unit, " ");
  clocks.cpu_seconds(0);
  BestPlacements list = empty_best_list();
  SearchReports reports;
  // Rewrites the .fit and .pdb files at a new best, so a run stopped early still leaves the latest
  // one. The callback refers to locals of this function and must not outlive it.
  reports.new_best = [&](const Placement& p, double, const std::vector<double>& actual,
                         std::span<const double> model) {
    const std::array<double, 3> a = angles_of(in, p), c = centre_of(in, p);
    const CurveFit fit = fit_of(run, model);
    write_fit_file(frame, run, a, c, fit.chi, fit.fitted);
    ModelText text;
    text.chi = fit.chi, text.penalty = p.penalty, text.actual = actual;
    write_model_file(frame, run, a, c, text);
  };
  reports.progress = [&](int percent, double best) {
    write_formatted(console_output_unit, "(' ',I3, '% done, fVal =', f10.5, ', CPU =', I5, ' sec')",
                    {percent, best, static_cast<int>(clocks.cpu_seconds(1))});
  };
  const SearchCounts counts = run_multimer_search(in, list, reports);
  run.stamp = clocks.stamp();
  // A counted step stands for a series of 2 × turn_steps + 1 turns: 36 angular steps make 73
  // placements.
  outinum(console_output_unit, "Total number of steps done",
          static_cast<int>(counts.steps * (2 * in.turn_steps + 1)));
  outinum(console_output_unit, "Number of structures skipped", static_cast<int>(counts.skipped));
  // Must precede the use of list[1] below: with nothing found, that entry holds no solution.
  if (list.filled_count() == 0) frame.fatal(" No placement entered the list of best solutions");
  FinalSolution f;
  const Placement& best = list[1].solution;
  f.angles = angles_of(in, best), f.centre = centre_of(in, best), f.penalty = best.penalty;
  // Called for the distances it puts into f.actual; its result is dropped, as the penalty was
  // taken from the search just above.
  restraint_penalty(in.restraints, in.symmetry, f.angles, f.centre, f.actual);
  write_final(frame, run, f);
  std::vector<bool> filled(static_cast<std::size_t>(list.capacity()));
  for (int j = 1; j <= list.capacity(); ++j) filled[j - 1] = list.filled(j);
  const int atoms = run.unit.atoms.count;
  // The limit is a sum of squared distances, not an RMSD: a threshold of 8 and 1000 atoms give 64
  // × 1000 = 64000. Only subunit 1 is compared, since the mates follow from it by symmetry.
  const SolutionGroups groups =
      group_solutions(filled, atoms, run.threshold * run.threshold * atoms,
                      [&](int j, std::vector<double>& xyz) {
                        xyz = multimer_atoms(run, angles_of(in, list[j].solution),
                                             centre_of(in, list[j].solution))[0].xyz;
                      });
  write_log(frame, run, list, groups);
}

// What a restoration takes from the log: the answers of its command file, the symmetry and
// the solution.
struct LoggedRun {
  std::string data, amplitudes, symmetry;
  int unit_code = 1;
  double fraction = 1.0;
  std::array<double, 6> values{};
};

LoggedRun read_log(ToolFrame& frame, const std::string& log, int nn) {
  LoggedRun logged;
  const LoggedSetUp set_up =
      read_logged_run(frame, log, nn, [&](const std::string& head, const std::string& line) {
        // A head is ten characters long, leading blank included, which is why " Amplitude" lacks
        // its final s.
        if (head == " Particle ") logged.symmetry = logged_field(line);
        if (head == " Amplitude") logged.amplitudes = logged_field(line);
      });
  logged.data = set_up.data;
  logged.unit_code = set_up.unit_code;
  logged.fraction = set_up.fraction;
  logged.values = set_up.values;
  return logged;
}

// Common to both modes, in a fixed order: the curve gives run.rg and is needed by read_subunit,
// and the search input is filled from the subunit just read. The symmetry is left to the caller.
void set_up(ToolFrame& frame, Run& run) {
  run.log = log_file_name(frame, "Output file", "log",
                          " Error reading output file name in command file " +
                              frame.command_file(),
                          log_start_text);
  // A search names its files after solution 1, while a restoration's log name has its number
  // already: run.log gives run-1.fit, and restoring its solution 3 gives run-3.fit.
  run.base = without_last(run.log, 4) + (run.restoration ? "" : "-1");
  run.curve = set_up_curve(frame, CurveRules{});
  run.rg = data_rg(run.curve);
  read_subunit(frame, run);
  SearchInput& in = run.search;
  const AmplitudeInput& a = run.unit.amplitudes;
  in.amplitudes = &a.a;
  in.order = a.order;
  in.mask = full_mask();
  in.s.assign(a.s.begin(), a.s.begin() + a.points);
  in.first = run.window.first, in.last = run.window.last;
  in.curve = &run.curve;
}

// Writes the logged answers to a command file, replays set_up from it and writes the files of
// solution nn. No search runs and write_log is not called. Needs two arguments, which run_body
// checks.
void restore(const std::vector<std::string>& arguments, const ToolClocks& clocks,
             ToolFrame& first_frame) {
  first_frame.pend("Error reading solution number");
  int nn = 0;
  try {
    std::size_t used = 0;
    nn = std::stoi(arguments[1], &used);
    // stoi reads "3x" as 3, so the rest has to be blank; 0 and negative numbers are refused
    // because solutions count from 1.
    if (!trimmed_text(arguments[1].substr(used)).empty() || nn < 1) first_frame.fatal();
  } catch (const std::invalid_argument&) {
    first_frame.fatal();
  } catch (const std::out_of_range&) {
    first_frame.fatal();
  }
  const std::string log = arguments[0];
  const LoggedRun logged = read_log(first_frame, log, nn);
  const Symmetry symmetry = parse_symmetry(logged.symmetry);
  if (!symmetry.valid) first_frame.fatal();
  // The names as they stand, the two numbers as free-format records.
  write_result_lines(restoration_file,
                     {without_last(log, 4) + "-" + std::to_string(nn) + ".log", logged.data,
                      list_directed_text({logged.unit_code}), list_directed_text({logged.fraction}),
                      logged.amplitudes});
  // The records just written answer the questions of set_up in their order: log name, data file,
  // angular units, fitting range, amplitudes. A question added or moved there needs the same
  // change in the records.
  ToolFrame frame(std::vector<std::string>{restoration_file});
  Run run;
  run.restoration = true;
  run.unit_code = logged.unit_code;
  run.symmetry_code = logged.symmetry;
  set_up(frame, run);
  run.search.symmetry = symmetry;
  run.stamp = clocks.stamp();
  FinalSolution f;
  // The six logged values are three angles in degrees, so 90 becomes 1.5708, and three
  // coordinates. The penalty is not taken over and stays 0.
  for (int c = 0; c < 3; ++c) f.angles[c] = logged.values[c] * to_radians;
  for (int c = 0; c < 3; ++c) f.centre[c] = logged.values[3 + c];
  write_final(frame, run, f);
}

// Two or more arguments select a restoration. Otherwise set_up, the grid questions and the search
// follow in this order, each relying on what the one before put into run.
void run_body(ToolFrame& frame, const std::vector<std::string>& arguments,
              const ToolClocks& clocks) {
  if (arguments.size() >= 2) {
    restore(arguments, clocks, frame);
    endpro();
    return;
  }
  Run run;
  set_up(frame, run);
  ask_parameters(frame, run);
  run_search(frame, run, clocks);
  endpro();
}

}  // namespace

void run_symgrid(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  stapro();
  print_banner(banner_texts);
  cfact(MaxOrder::order20);
  // A restoration's frame is made after its command file is written; the other modes take the
  // command file named by the first argument, if any.
  const std::vector<std::string> frame_arguments =
      arguments.size() == 1 ? arguments : std::vector<std::string>{};
  run_tool(profile, frame_arguments,
           [&](ToolFrame& frame) { run_body(frame, arguments, clocks); });
}

}  // namespace pelmo::symgrid
