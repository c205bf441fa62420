// duogrid's modes, set-up, files, log, restoration and solution loop on the amplitude tools'
// frame; the search itself is contact_search.
#include "duogrid.hpp"

#include <cmath>
#include <optional>

#include "amplitude_input.hpp"              // for read_amplitudes, read_title_model
#include "best_list.hpp"                    // for group_solutions
#include "contact_search.hpp"               // for run_contact_search
#include "curve_comparison.hpp"             // for fit_to_curve
#include "logged_run.hpp"                   // for read_logged_run
#include "placing.hpp"                      // for FrameTurnedPlacer
#include "sasdata/amplitude_files.hpp"      // for loflms
#include "sasdata/geometry.hpp"             // for rotvec
#include "sasdata/guinier_porod.hpp"        // for estrg
#include "sasdata/intensity_files.hpp"      // for loaint
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for cfact, indxlm
#include "sasdata/pdb_io.hpp"               // for loapdb
#include "solution_plot.hpp"                // for plot_solution
#include "sys/captions.hpp"                 // for outdnum, outinum
#include "sys/dialogue.hpp"                 // for askinum, askyon
#include "sys/failure.hpp"                  // for Failure
#include "sys/file_identity.hpp"            // for may_replace_log
#include "sys/fixed_text.hpp"               // for trimmed_text
#include "sys/format.hpp"                   // for format_text, write_formatted
#include "sys/program_frame.hpp"            // for stapro, endpro
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::duogrid {
namespace {

using namespace amptools;

// Finds the placements of a moving subunit A against a fixed subunit B that best fit a scattering
// curve, or rebuilds one from a log. set_up fills the Run in a set order: curve, B, A, and last
// the window that cuts the amplitudes to the compared points. run_contact_search then works on
// run.search, which points into the same Run, and rewrites the fit and model files whenever the
// best solution changes. The log follows from the grouped list; restoration reads it back, repeats
// set_up and evaluates one placement without a search.
constexpr double to_radians = 0.017453292519943295;
constexpr double to_degrees = 57.29577951308232;
// Used in turn for the envelopes, the fit, the model and the log; the writers here close it when
// they finish, which frees it for the next file.
constexpr int file_unit = 4;
constexpr int fit_unit = 3;
// The head of every log of this program (after its first, empty line): a log name that leads
// to a file not beginning so is some other file (the curve, the amplitudes) and is refused.
constexpr std::string_view log_start_text = "  Created by duogrid04";
constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";

const ToolProfile profile{"DUOGRID", "duogrid.err", true, false};

constexpr std::string_view banner_texts[] = {
    "DUOGRID: rigid-body refinement of a heterodimeric",
    "structure of two subunits A and B. Given the partial",
    "amplitudes of the subunits in reference orientations",
    "computed by atomscat, the program finds NBEST best",
    "fits to the experimental curve by moving and rotating",
    "the moving subunit A while B is fixed: A is rolled on",
    "the surface of B at the offset delta; the surfaces are",
    "represented as envelope functions.",
    "",
    "Version 4.0    ---    Last revised 10/08/05"};

// The argument counts shown here are the ones mode_of_argument_count accepts (4 or 5, 2, and
// none), so a change to either belongs in both.
constexpr const char* usage_lines[] = {
    "",
    "      Program usage:",
    "",
    " - (1) batch mode: duogrid04.exe fn1 fn2 fn3 fn4 <Mode>",
    "",
    "    where fn1 is log file name, fn2 is experimental",
    "    data file name fn3 and fn4 are partial amplitudes",
    "    names of fixed and moved subunits and <Mode>",
    "    indicates F(ast)/S(low)/normal(blanc) calculation",
    "",
    " - (2) solution restoration: duogrid04.exe fn1 NN",
    "",
    "    where fn1 is existing log file name, NN is the",
    "    solution number to restore",
    "",
    " - (3) dialog mode: duogrid04.exe",
    "",
    "    followed by interactive input",
    ""};

// Choice 4 is missing because it is the prompt of the question in prepared_curve; batch and
// restoration print these lines without it.
constexpr const char* unit_menu[] = {
    " Angular units in the input file :   ", " 4*pi*sin(theta)/lambda [1/angstrom] (1)",
    " 4*pi*sin(theta)/lambda [1/nm      ] (2)", " 2*   sin(theta)/lambda [1/angstrom] (3)"};

// One subunit: amplitudes, own intensity on all points, atoms relative to their centre,
// envelope.
struct Subunit {
  AmplitudeInput amplitudes;
  int order = 0;  // after the cut
  // Summed over every order in the amplitude file, before the cut; only the cross term stops at
  // the reduced order.
  std::vector<double> self;
  AtomList atoms;
  std::array<double, 3> centre{};
  ShapeCoefficients envelope;
};

enum class Mode { batch, restoration, dialogue };

// Everything a run holds after its set-up.
struct Run {
  Mode mode = Mode::dialogue;
  std::string log;
  int unit_code = 1;
  // Written to the log together with unit_code, so that a restoration can repeat the same scaling
  // and range of the curve.
  double fraction = 1.0;
  ExperimentalCurve curve;
  double rg = 0;
  Subunit fixed, moving;
  int grid_fixed = 11, grid_moving = 11;
  // First and last are point numbers counted from 1, both included.
  AmplitudeWindow window;
  // Holds pointers to curve, fixed_window and moving_window of this same Run; a copied or moved
  // Run would leave them pointing at the old object.
  SearchInput search;
  AmplitudeSet fixed_window, moving_window;
  std::string stamp;  // of the last model file written
};

// A dot anywhere in the name, a directory part included, counts as an extension: "run" becomes
// "run.log", while "run.v2" stays as it is.
std::string with_extension(const std::string& name, std::string_view extension) {
  return name.find('.') == std::string::npos ? name + "." + std::string(extension) : name;
}

// Callers cut the three letters of an extension and append another, keeping the dot: "run.log"
// less 3 is "run.", then "run.fit". A text no longer than the count gives an empty string.
std::string without_last(const std::string& text, std::size_t count) {
  return text.size() > count ? text.substr(0, text.size() - count) : std::string();
}

// The curve: read, the unit (asked in the dialogue) and the range (asked in the dialogue, again
// while it leaves fewer than 2 points; fatal otherwise).
ExperimentalCurve prepared_curve(ToolFrame& frame, bool dialogue, const std::string& file,
                                 int& code, double& fraction) {
  ExperimentalCurve curve;
  curve.file = file;
  // Registered ahead of the read, because the fatal() below passes no text of its own.
  frame.pend(" Error opening data file " + file);
  // The arrays keep their full capacity after the read and curve.count tells how many entries are
  // valid, so later code must go by the count and not by size().
  curve.s.assign(max_curve_points, 0.0);
  curve.i.assign(max_curve_points, 0.0);
  curve.w.assign(max_curve_points, 0.0);
  double relative_error = 0;
  int status = 0;
  loaint("READ", 13, curve.file, curve.title, curve.s, curve.i, curve.w, max_curve_points,
         curve.count, relative_error, status);
  if (status < 0 || curve.count < 2) frame.fatal();
  for (const char* line : unit_menu) write_line(console_output_unit, line);
  // Outside the dialogue the code keeps the value it came with: the default 1 in batch, the logged
  // one in a restoration.
  if (dialogue) code = frame.integer("2*   sin(theta)/lambda [1/nm      ] (4)", 1, "");
  // A code without a multiplier leaves s unchanged and prints nothing.
  if (const std::optional<double> multiplier = unit_multiplier(code)) {
    for (int k = 0; k < curve.count; ++k) curve.s[k] *= *multiplier;
    outdnum(console_output_unit, "Angular units multiplied by", *multiplier);
  }
  for (;;) {
    if (dialogue) fraction = frame.real("Fitting range in fractions of Smax", 1.0, "");
    curve.fraction = fraction;
    // A fraction of 1 or more keeps the whole curve, so the counting below is skipped.
    if (fraction >= 1.0) break;
    // Zero and negative fractions count as no points kept, which sends them down the same path as
    // a range that is too short.
    const int kept = fraction > 0 ? points_below_fraction(curve, fraction) : 0;
    if (kept >= 2) {
      // Only the count shrinks; the points beyond it stay in the arrays but are no longer looked
      // at.
      curve.count = kept;
      write_list_directed(console_output_unit, {"Number of points reduced to", curve.count});
      break;
    }
    // Without a dialogue the fraction cannot change, so another pass would loop for ever.
    if (!dialogue) frame.fatal(" Error reading fitting range " + file);
  }
  return curve;
}

// The order of a set for the cross terms: 15 or more is cut to 14 with a free-format warning.
int cut_order(int order, std::string_view name) {
  if (order <= cross_term_order_limit) return order;
  write_list_directed(console_output_unit,
                      {" DUOGRID --W- " + std::string(name) + " reduced to compute cross term"});
  return cross_term_order_limit;
}

// Reads one subunit's amplitudes and derives its self intensity and working order. B must be read
// before A, because A's angular grid is compared with B's and a difference is fatal.
void read_subunit(ToolFrame& frame, Run& run, const std::string& file, bool is_fixed) {
  Subunit& unit = is_fixed ? run.fixed : run.moving;
  frame.pend(" Error reading amplitudes file " + file);
  if (read_amplitudes(file, short_point_capacity, unit.amplitudes) < 0) frame.fatal();
  const AmplitudeInput& a = unit.amplitudes;
  unit.self.assign(static_cast<std::size_t>(a.points), 0.0);
  // Uses the order as read and not unit.order, so the self intensity keeps the high orders that
  // the cross term drops.
  intsum(a.a, 0, a.order, a.points, unit.self);
  unit.order = cut_order(a.order, is_fixed ? "LmFix" : "LmMov");
  print_amplitude_report(unit.order, a.points);
  if (!is_fixed && !same_grid(run.fixed.amplitudes, a)) {
    frame.fatal(" Angular axes for the two amplitudes are different");
  }
}

// Loads the atoms of the model named in the amplitude file's title, so read_subunit must have run
// for this subunit. For A it also needs B's order, to warn when the two working orders differ; the
// run goes on after that warning.
void read_atoms(ToolFrame& frame, Run& run, bool is_fixed) {
  Subunit& unit = is_fixed ? run.fixed : run.moving;
  frame.pend((is_fixed ? " Error reading pdb file, fixed particle"
                       : " Error reading pdb file, moved particle") +
             unit.amplitudes.title);
  if (!is_fixed && run.fixed.order != unit.order) {
    write_list_directed(console_output_unit,
                        {" Warning: LMA =", unit.order, "    differs from LMB = ", run.fixed.order});
  }
  const ModelRead read = read_title_model(unit.amplitudes.title, unit.atoms, unit.centre);
  if (read == ModelRead::cannot_open) frame.fatal();
  if (read == ModelRead::too_many_atoms) {
    const std::string text = format_text(
        "(A,A,A,A)", {" Number of atoms in file ", unit.amplitudes.title, " exceeds ", "50000"});
    // Printed through the free-format writer as the 80-character message field holds it.
    write_list_directed(console_output_unit,
                        {text.size() < 80 ? padded_text(text, 80) : text});
    frame.fatal(text);
  }
  write_formatted(console_output_unit,
                  is_fixed ? "(' Fixed subunit: ', I6, '  atoms read, center at ', 3F8.2)"
                           : "(' Moving subunit: ', I6,'  atoms read, center at ', 3F8.2)",
                  {unit.atoms.count, unit.centre[0], unit.centre[1], unit.centre[2]});
}

// The envelope file beside the amplitude file; batch and restoration cannot ask for another
// name, so a missing file is fatal there.
void read_envelope(ToolFrame& frame, const Run& run, Subunit& unit) {
  // Swaps the last three letters, so "sub.alm" looks for "sub.flm".
  std::string name = without_last(unit.amplitudes.file, 3) + "flm";
  FileNameQuestion ask;
  if (run.mode != Mode::dialogue) {
    // The lambda has no return statement and relies on fatal() not coming back. In the dialogue
    // ask stays empty, and loflms gets no handler from here.
    ask = [&frame](const std::string& old_name) -> std::string {
      frame.fatal(" Error opening envelope file " + old_name);
    };
  }
  loflms("READ", file_unit, name, unit.envelope, ask);
}

// The parameter is a copy that carries the default into askinum and takes the answer back.
int ask_grid_order(std::string_view prompt, int value) {
  askinum(prompt, value);
  return value;
}

// The amplitudes of the window points only (the points compared with the curve).
AmplitudeSet window_of(const AmplitudeSet& a, int order, const AmplitudeWindow& w) {
  AmplitudeSet out(order, w.last - w.first + 1);
  // Window points are renumbered from 1: with first = 5 and last = 20, point 5 becomes 1 and the
  // set has 16 points. window_values makes the same shift, which keeps amplitudes, s values and
  // self intensities in step.
  for (int k = w.first; k <= w.last; ++k) {
    for (int j = 1; j <= packed_count(order); ++j) out(j, k - w.first + 1) = a(j, k);
  }
  return out;
}

// Turns the 1-based inclusive window into iterators: 5 to 20 copies elements 4 to 19, 16 values.
std::vector<double> window_values(const std::vector<double>& v, const AmplitudeWindow& w) {
  return std::vector<double>(v.begin() + (w.first - 1), v.begin() + w.last);
}

// Loads and prepares everything a search or a single evaluation needs. The three file names are
// used only outside the dialogue, which asks for its own in the order of the steps. B goes wholly
// before A, since A's checks and its default grid order refer to B.
void set_up(ToolFrame& frame, Run& run, const std::string& data, const std::string& fixed_file,
            const std::string& moving_file) {
  const bool dialogue = run.mode == Mode::dialogue;
  const std::string data_file =
      dialogue ? frame.file_name("Enter file name, experimental data ", "dat", "") : data;
  run.curve = prepared_curve(frame, dialogue, data_file, run.unit_code, run.fraction);
  const GuinierReport report = guinier_report(run.curve);
  print_guinier_report(report);
  // Kept for the default RMSD threshold and for the plot of a solution.
  run.rg = report.rg;
  make_weights(run.curve, 1e-20);
  const std::string fixed_name =
      dialogue ? frame.file_name("Amplitudes, fixed particle  ", "alm", "") : fixed_file;
  read_subunit(frame, run, fixed_name, true);
  read_atoms(frame, run, true);
  read_envelope(frame, run, run.fixed);
  if (dialogue) run.grid_fixed = ask_grid_order("Fibbonaci grid order, fixed subunit", 11);
  run.search.fixed_surface = surface_of(run.fixed.envelope, run.grid_fixed);
  const std::string moving_name =
      dialogue ? frame.file_name("Amplitudes, moving particle  ", "alm", "") : moving_file;
  read_subunit(frame, run, moving_name, false);
  read_atoms(frame, run, false);
  read_envelope(frame, run, run.moving);
  // A follows B's grid order unless the dialogue changes it, so batch needs to set only
  // grid_fixed.
  run.grid_moving = run.grid_fixed;
  if (dialogue) {
    run.grid_moving = ask_grid_order("Fibbonaci grid order, moving subunit", run.grid_fixed);
  }
  run.search.moving_surface = surface_of(run.moving.envelope, run.grid_moving);

  // The usage mask carries A's envelope flags above the orders of B.
  std::vector<int> mask(run.moving.envelope.active.begin(), run.moving.envelope.active.end());
  // Grown to the largest order the tools handle, with zeros, so that an envelope of low order
  // still leaves a full mask; it is never shortened.
  mask.resize(std::max<std::size_t>(mask.size(), packed_count(max_tool_order)), 0);
  // Switches on the entries of B's orders, whatever A's envelope flags say there.
  for (int j = 0; j < indxlm(run.fixed.order, run.fixed.order); ++j) mask[j] = 1;
  run.search.mask = mask;
  // Compares the names as text and the two direction counts. When both agree the search visits
  // only j = k; the same file with two different grid orders gets the full pair search.
  run.search.same_direction = fixed_name == moving_name && run.search.fixed_surface.count() ==
                                                               run.search.moving_surface.count();
  const AmplitudeInput& a = run.moving.amplitudes;
  run.window = choose_amplitude_points(std::span<const double>(a.s.data(), a.points), a.points,
                                       run.curve, 0.0001);
  // Tested a second time, now after the window has been chosen, since a fit needs at least two
  // points.
  if (run.curve.count < 2) frame.fatal(" Error reading fitting range " + run.curve.file);
  const int order = run.moving.order;
  // B's window is cut with A's order too, so both sets have the same packed layout when they are
  // multiplied term by term.
  run.fixed_window = window_of(run.fixed.amplitudes.a, order, run.window);
  run.moving_window = window_of(a.a, order, run.window);
  // The pointers are set after the windows have been assigned and refer to members of run, which
  // must outlive the search.
  run.search.fixed = &run.fixed_window;
  run.search.moving = &run.moving_window;
  run.search.order = order;
  run.search.s = window_values(a.s, run.window);
  run.search.fixed_self = window_values(run.fixed.self, run.window);
  run.search.moving_self = window_values(run.moving.self, run.window);
  run.search.curve = &run.curve;
  run.search.fixed_centre = run.fixed.centre;
}

// A's atoms placed by a solution.
std::vector<double> placed_atoms(const AtomList& atoms, const Placement& p) {
  std::vector<double> xyz(atoms.xyz.size());
  for (int i = 0; i < atoms.count; ++i) {
    // The atoms are stored relative to A's centre, so the turn comes first and the new centre is
    // added afterwards; the other order would swing the centre around the origin.
    rotvec(&atoms.xyz[3 * i], p.alpha, p.beta, p.gamma, &xyz[3 * i]);
    for (int c = 0; c < 3; ++c) xyz[3 * i + c] += p.centre[c];
  }
  return xyz;
}

// Reports a failure instead of stopping, which lets the dialogue ask for another name;
// open_or_stop makes the same failure fatal.
bool open_for_writing(int unit, const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::unknown;
  return open_unit(unit, name, spec) == io_success;
}

// A file the run must write: a batch run or a restoration cannot ask again, so a file that does
// not open is fatal.
void open_or_stop(ToolFrame& frame, int unit, const std::string& name) {
  if (!open_for_writing(unit, name)) frame.fatal(" Error opening output file " + name);
}

// Writes the placement in degrees, then one row per experimental point. fitted must hold
// run.curve.count values, so it is the curve on the experimental points and not the model on the
// window. The unit must be open and is closed here.
void write_fit_file(int unit, const Run& run, const Placement& p, double chi,
                    std::span<const double> fitted) {
  write_formatted(unit, "(' Euler angles :',3F7.2, '; X, Y, Z = ', 3F7.2,'; Rfac = ',E8.3)",
                  {p.alpha * to_degrees, p.beta * to_degrees, p.gamma * to_degrees, p.centre[0],
                   p.centre[1], p.centre[2], chi});
  for (int k = 0; k < run.curve.count; ++k) {
    write_formatted(unit, "(1X,E10.4,5X,E10.4,5X,E10.4)",
                    {run.curve.s[k], run.curve.i[k], fitted[k]});
  }
  close_unit(unit);
}

// Writes the header, then B's atoms, then A's atoms as placed. The caller opens the unit and this
// function closes it. Without a solution number, as during the search, the line for it is left
// out.
void write_model_file(int unit, const Run& run, const Placement& p, double chi,
                      const std::string& stamp, std::optional<int> solution) {
  write_line(unit, "");
  write_line(unit, "  Created by duogrid04 " + stamp);
  write_line(unit, "");
  write_line(unit, " Data file                   :   " + run.curve.file);
  write_line(unit, " Amplitudes file (fixed)     :   " + run.fixed.amplitudes.file);
  write_line(unit, " Evaluated from  PDB file        " + run.fixed.amplitudes.title);
  write_line(unit, " Amplitudes file (rotated)   :   " + run.moving.amplitudes.file);
  write_line(unit, " Evaluated from  PDB file        " + run.moving.amplitudes.title);
  if (solution) write_list_directed(unit, {"Solution number             :", *solution});
  write_list_directed(unit, {"RFAC                        :", chi});
  const std::array<double, 3>& c = run.moving.centre;
  write_formatted(unit, "(A,3F8.3)", {" Old center positioned at    :  ", c[0], c[1], c[2]});
  write_formatted(unit, "(A,3F8.3)",
                  {" Rotated by Euler angles", p.alpha * to_degrees, p.beta * to_degrees,
                   p.gamma * to_degrees});
  write_formatted(unit, "(A,3F8.3)",
                  {" New center positioned at    :  ", p.centre[0], p.centre[1], p.centre[2]});
  PdbFields fields;
  fields.labels = true;
  AtomList fixed = run.fixed.atoms;
  for (int i = 0; i < fixed.count; ++i) {
    // The atoms are held relative to the centre, so adding it puts B back where its model file had
    // it. This is done on a copy, because the Run's own atoms must stay relative.
    for (int k = 0; k < 3; ++k) fixed.xyz[3 * i + k] += run.fixed.centre[k];
  }
  loapdb("WRITE", unit, -1, "ALL", fields, fixed);
  AtomList moving = run.moving.atoms;
  moving.xyz = placed_atoms(run.moving.atoms, p);
  loapdb("WRITE", unit, -1, "ALL", fields, moving);
  close_unit(unit);
}

// The comparison of one solution with the curve, through the frame-turned placing.
struct SolutionFit {
  CurveFit fit;
  std::vector<double> model;  // on the window points
};

// Recomputes the intensity of one placement from its angles and centre alone, with no surface
// direction or turn ψ. It therefore serves both a list entry and a solution read from a log.
SolutionFit evaluate_solution(const Run& run, const Placement& p) {
  const SearchInput& in = run.search;
  const int n = in.points(), order = in.order;
  std::array<double, 3> shift{};
  // The placer gets the vector from B's centre to A's, not A's absolute position.
  for (int c = 0; c < 3; ++c) shift[c] = p.centre[c] - run.fixed.centre[c];
  AmplitudeSet fixed_turned(order, n), moving_placed(order, n);
  FrameTurnedPlacer placer;
  if (!placer.begin(*in.fixed, order, order, in.mask, in.s, n, shift, fixed_turned)) {
    throw ToolFatal(table_full);
  }
  placer.place(*in.moving, rotation_of(p.alpha, p.beta, p.gamma), in.mask, moving_placed);
  SolutionFit result;
  result.model.assign(static_cast<std::size_t>(n), 0.0);
  cross(moving_placed, fixed_turned, 0, order, n, result.model);
  // The cross term is completed with the two self intensities, the same three parts that the
  // search adds up.
  for (int k = 0; k < n; ++k) result.model[k] += in.moving_self[k] + in.fixed_self[k];
  std::vector<double> work;
  // The same rules as in the search, so chi is judged alike; unlike the search this fit also
  // supplies the curve on the experimental points.
  result.fit = fit_to_curve(in.s, result.model, 1, n, run.curve, FitRules{1e-20, true}, work);
  return result;
}

// Runs each time a placement takes first position, so the files on disk hold the best found so far
// even while the search goes on.
void write_best_files(ToolFrame& frame, Run& run, const ToolClocks& clocks, const Placement& p,
                      double chi, std::span<const double> model) {
  const std::string base = without_last(run.log, 3);
  std::vector<double> work;
  // The search passes only the model on the window points; this fit is made for its fitted curve.
  // The chi written to both files is the search's own.
  const CurveFit fit =
      fit_to_curve(run.search.s, model, 1, run.search.points(), run.curve, FitRules{}, work);
  open_or_stop(frame, file_unit, base + "fit");
  write_fit_file(file_unit, run, p, chi, fit.fitted);
  // Stored in the Run so that the log, written after the search, carries the stamp of the last
  // model file.
  run.stamp = clocks.stamp();
  open_or_stop(frame, file_unit, base + "pdb");
  write_model_file(file_unit, run, p, chi, run.stamp, std::nullopt);
}

// Writes the set-up, the kept solutions and their RMSD table. The labels and the columns are an
// input format as well: read_log picks the files and the solution out of them again, so a change
// here needs the same change there.
void write_log(ToolFrame& frame, const Run& run, double threshold, const BestPlacements& list,
               const SolutionGroups& groups) {
  open_or_stop(frame, file_unit, run.log);
  const int u = file_unit;
  write_line(u, "");
  // Must start with log_start_text, by which a later run recognises the file as a log it may
  // replace.
  write_line(u, std::string(log_start_text) + " " + run.stamp);
  write_line(u, "");
  constexpr const char* explanation[] = {
      "The position and orientation of the fixed subunit",
      "remain unchanged, moving subunit is rolled on",
      "the surface of the fixed one to minimize the",
      "discrepancy (Chi) between the scattering curve",
      "calculated from the complex and experimental data",
      "",
      " Chi = SUM {[(Iexp(i)-coef*Imod(i))^2]/Sigma(i)^2}",
      "      i=1,N",
      "",
      " where N is the number of data points",
      "",
      "All movements are represented as three rotational",
      "and three translational parameters of the subunit",
      "The rotation of the moving subunit in respect to",
      "its reference (initial) orientation is described",
      "by three Euler angles (Alpha, Beta, Gamma) and",
      "the position of the moving subunit is given by",
      "new coordinates of its center (X, Y, Z)",
      ""};
  for (const char* line : explanation) write_line(u, std::string(" ") + line);
  write_line(u, " Data file                   :   " + run.curve.file);
  write_list_directed(u, {"Angular units               :   ", run.unit_code});
  write_list_directed(u, {"Fitting range               :   ", run.fraction});
  write_line(u, " Amplitudes file (fixed)     :   " + run.fixed.amplitudes.file);
  write_line(u, " Evaluated from  PDB file        " + run.fixed.amplitudes.title);
  write_line(u, " Amplitudes file (rotated)   :   " + run.moving.amplitudes.file);
  write_line(u, " Evaluated from  PDB file        " + run.moving.amplitudes.title);
  outdnum(u, "RMSD threshold", threshold);
  constexpr const char* rmsd_text[] = {
      "Solution is skipped if root mean sqare deviation",
      "value (RMSD) between its coordinates and those of",
      "solution with lower chi is smaller than threshold",
      "",
      " RMSD = { 1/N * SUM [(X1(i)-X2(i))^2+(Y1(i)-Y2(i))^2+(Z1(i)-Z2(i))^2] }^(1/2) ",
      "               i=1,N",
      "",
      " (N is the number of atoms in the moving subunit) ",
      "",
      "--------- *** Solutions parameters *** -----------",
      ""};
  for (const char* line : rmsd_text) write_line(u, std::string(" ") + line);
  write_line(u, " #   Alpha    Beta   Gamma    X       Y       Z        Chi ");
  const std::vector<int> kept = groups.kept_entries();
  // The printed number is the rank among the kept entries: if entries 1 and 4 are kept, entry 4 is
  // row 2.
  for (std::size_t r = 0; r < kept.size(); ++r) {
    const auto& e = list[kept[r]];
    const Placement& p = e.solution;
    // Angles go out in degrees with three decimals, so a restored placement is the rounded one and
    // its chi can differ slightly from the logged value.
    write_formatted(u, "(I2, 6f8.3, f7.3)",
                    {static_cast<int>(r + 1), p.alpha * to_degrees, p.beta * to_degrees,
                     p.gamma * to_degrees, p.centre[0], p.centre[1], p.centre[2], e.value});
  }
  write_line(u, " ");
  write_line(u, " --------- *** RMSD list *** ----------------------");
  write_line(u, " ");
  std::string header(256, ' ');
  header.replace(0, 5, " Sol#");
  // Columns are six characters wide and stop where the 256-character line is full, after 41 of
  // them; the 30 entries of the list need 186 characters at most.
  for (std::size_t m = 1; m <= kept.size() && 6 * m + 5 <= 256; ++m) {
    header.replace(6 * m - 1, 6, format_text("(I6)", {static_cast<int>(m)}));
  }
  write_line(u, header);
  for (std::size_t r = 1; r <= kept.size(); ++r) {
    std::string row(256, ' ');
    row.replace(1, 3, format_text("(I3)", {static_cast<int>(r)}));
    for (std::size_t m = 1; m <= kept.size() && 6 * m + 6 <= 256; ++m) {
      double v = 0.0;
      if (m != r) {
        // The later of the two kept entries always goes first, so (r, m) and (m, r) ask for the
        // same pair and the table is symmetric. For r = 1, m = 3 it asks for kept[2] and kept[0].
        // The diagonal stays 0.
        const int a = kept[std::max(m, r) - 1], b = kept[std::min(m, r) - 1];
        v = groups.between(a, b);
      }
      row.replace(6 * m, 6, format_text("(f6.1)", {v}));
    }
    write_line(u, row);
  }
  close_unit(u);
}

// Guinier radius of the model curve on the experimental points (errors 0).
double model_rg(const Run& run, std::span<const double> fitted) {
  std::vector<double> sigma(fitted.size(), 0.0);
  int nrg = 0;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
  estrg(run.curve.count, run.curve.s, fitted, sigma, nrg, 0, rg, rg_sigma, i0, i0_sigma, p);
  return rg;
}

// One solution written as a model and a fit file (restoration, and the dialogue's picks).
void write_solution(int model_unit, const std::string& model, const Run& run,
                    const Placement& p, const SolutionFit& s, const std::string& stamp, int nn,
                    ToolFrame& frame, bool must_open_fit) {
  // Expects model_unit to be open already and leaves it closed; the fit file is opened only after
  // that.
  write_model_file(model_unit, run, p, s.fit.chi, stamp, nn);
  const std::string fit = without_last(model, 3) + "fit";
  // A restoration stops when the fit file does not open, while the dialogue gives up that file
  // quietly and keeps the model just written.
  if (must_open_fit) {
    open_or_stop(frame, fit_unit, fit);
  } else if (!open_for_writing(fit_unit, fit)) {
    return;
  }
  write_fit_file(fit_unit, run, p, s.fit.chi, s.fit.fitted);
}

// The logged set-up and solution NN of a restoration.
struct LoggedRun {
  std::string data, fixed, moving;
  int unit_code = 1;
  double fraction = 1.0;
  Placement solution;
};

LoggedRun read_log(ToolFrame& frame, const std::string& log, int nn) {
  LoggedRun logged;
  const LoggedSetUp set_up =
      read_logged_run(frame, log, nn, [&](const std::string&, const std::string& line) {
        // The label begins at column 17 of " Amplitudes file (fixed)", counted from 0, and the
        // size test keeps compare within the line: 17 + 7 = 24.
        if (line.size() >= 24 && line.compare(17, 7, "(fixed)") == 0) {
          logged.fixed = logged_field(line);
        }
        if (line.size() >= 26 && line.compare(17, 9, "(rotated)") == 0) {
          logged.moving = logged_field(line);
        }
      });
  logged.data = set_up.data;
  logged.unit_code = set_up.unit_code;
  logged.fraction = set_up.fraction;
  const std::array<double, 6>& v = set_up.values;
  // The log holds degrees and a Placement radians. The six values follow the order of the table
  // row: three angles, then X, Y, Z.
  logged.solution.alpha = v[0] * to_radians;
  logged.solution.beta = v[1] * to_radians;
  logged.solution.gamma = v[2] * to_radians;
  logged.solution.centre = {v[3], v[4], v[5]};
  return logged;
}

// Rebuilds solution NN from the log: the logged files, unit and range go through set_up again and
// the logged placement is evaluated. Neither the search nor write_log runs, so the log is left as
// it was.
void restore(ToolFrame& frame, Run& run, const std::vector<std::string>& arguments,
             const ToolClocks& clocks) {
  frame.pend("Error reading solution number");
  int nn = 0;
  try {
    std::size_t used = 0;
    nn = std::stoi(arguments[1], &used);
    // stoi stops at the first character that is no digit, so the rest must be blank: "3x" is
    // refused and "3 " accepted. Numbers below 1 are refused too.
    if (!trimmed_text(arguments[1].substr(used)).empty() || nn < 1) frame.fatal();
  } catch (const std::invalid_argument&) {
    frame.fatal();
  } catch (const std::out_of_range&) {
    frame.fatal();
  }
  run.log = with_extension(arguments[0], "log");
  const LoggedRun logged = read_log(frame, run.log, nn);
  const RestoredNames names = restored_names(run.log, nn);
  run.unit_code = logged.unit_code;
  run.fraction = logged.fraction;
  // The grid orders stay at their defaults, which does not matter here: evaluate_solution uses no
  // surface directions.
  set_up(frame, run, logged.data, logged.fixed, logged.moving);
  const SolutionFit s = evaluate_solution(run, logged.solution);
  open_or_stop(frame, file_unit, names.model);
  write_solution(file_unit, names.model, run, logged.solution, s, clocks.stamp(), nn, frame,
                 true);
}

void dialogue_loop(ToolFrame& frame, Run& run, const BestPlacements& list,
                   const ToolClocks& clocks) {
  for (;;) {
    int nn = 0;
    for (;;) {
      // Reset before each question, so a refused number is not offered as the default of the next
      // one; 0 ends the dialogue.
      nn = 0;
      askinum(" Enter solution number", nn);
      if (nn == 0) return;
      // Positions that still hold their start value count as not filled, so a short search offers
      // fewer numbers than the capacity.
      if (nn >= 1 && nn <= list.capacity() && list.filled(nn)) break;
    }
    const Placement& p = list[nn].solution;
    const SolutionFit s = evaluate_solution(run, p);
    const double rg_model = model_rg(run, s.fit.fitted);
    plot_solution(solution_plot_data(
        std::span<const double>(run.curve.s.data(), run.curve.count),
        std::span<const double>(run.curve.i.data(), run.curve.count), s.fit.fitted, s.fit.chi,
        s.fit.scale, run.rg, rg_model));
    char answer = 'Y';
    askyon("Save the rotated/moved subunit ", "Y", answer);
    if (answer == 'Y') {
      std::string model;
      for (;;) {
        model = frame.file_name("Output file, moving subuint", "pdb", "");
        // The file stays open on file_unit for write_solution; a name that cannot be opened is
        // asked for again.
        if (open_for_writing(file_unit, model)) break;
      }
      write_solution(file_unit, model, run, p, s, clocks.stamp(), nn, frame, false);
    }
    askyon("Another solution ", "Y", answer);
    if (answer != 'Y') return;
  }
}

// The mode a number of command-line arguments asks for; none for a count the usage text does
// not show (a mistyped command line).
std::optional<Mode> mode_of_argument_count(std::size_t count) {
  // The fifth argument is the mode letter, which may be left out.
  if (count == 4 || count == 5) return Mode::batch;
  if (count == 2) return Mode::restoration;
  if (count == 0) return Mode::dialogue;
  return std::nullopt;
}

// Carries out one run in the mode chosen from the argument count. Restoration leaves early; the
// other two share set-up, search, grouping and log, and differ in where the names, offset,
// increment and threshold come from.
void run_body(ToolFrame& frame, const std::vector<std::string>& arguments, Mode mode_asked,
              const ToolClocks& clocks) {
  Run run;
  const std::size_t count = arguments.size();
  run.mode = mode_asked;
  if (run.mode == Mode::restoration) {
    restore(frame, run, arguments, clocks);
    endpro();
    return;
  }
  SearchMode mode;
  std::string data, fixed_file, moving_file;
  if (run.mode == Mode::batch) {
    run.log = with_extension(arguments[0], "log");
    // Checked before any long work, since write_log replaces this file at the end.
    if (!may_replace_log(run.log, log_start_text)) frame.fatal(log_name_refused_text(run.log));
    data = with_extension(arguments[1], "dat");
    fixed_file = with_extension(arguments[2], "alm");
    moving_file = with_extension(arguments[3], "alm");
    mode = search_mode(count == 5 ? arguments[4] : "");
    run.grid_fixed = mode.grid_order;
  } else {
    run.log = log_file_name(frame, "Output file", "log", "", log_start_text);
  }
  set_up(frame, run, data, fixed_file, moving_file);
  run.search.offset = 3.0;
  run.search.increment = mode.increment;
  // The default is a fifth of the curve's radius of gyration: 25 Å gives a threshold of 5 Å. It
  // needs the rg that set_up has just stored.
  double threshold = 0.2 * run.rg;
  if (run.mode == Mode::dialogue) {
    run.search.offset = frame.real("Distance between surfaces", 3.0, "");
    double increment = 15.0;
    do {
      increment = frame.real("Angular increment in degrees", 15.0, "");
    } while (increment == 0.0);
    run.search.increment = increment;
    threshold = frame.real("RMSD threshold for grouping solutions", threshold, "");
  }
  BestPlacements list = empty_best_list();
  clocks.cpu_seconds(0);
  SearchReports reports;
  // The callbacks hold references to locals of this function, which is sound because they are
  // called only while run_contact_search is running.
  reports.new_best = [&](const Placement& p, double chi, std::span<const double> model) {
    write_best_files(frame, run, clocks, p, chi, model);
  };
  reports.progress = [&](int percent, double best) {
    write_formatted(console_output_unit, "(' ',I3, '% done, Chi =', f10.5, ', CPU =', I5, ' sec')",
                    {percent, best, static_cast<int>(clocks.cpu_seconds(1))});
  };
  run_contact_search(run.search, list, reports);
  std::vector<bool> filled(static_cast<std::size_t>(list.capacity()));
  // List positions count from 1 and the flags from 0.
  for (int j = 1; j <= list.capacity(); ++j) filled[j - 1] = list.filled(j);
  const AtomList& atoms = run.moving.atoms;
  // The limit is given as a sum of squares, N·t², which spares a division and a root per pair:
  // 1000 atoms and 5 Å give 25000.
  const SolutionGroups groups = group_solutions(
      filled, atoms.count, atoms.count * threshold * threshold,
      [&](int j, std::vector<double>& xyz) { xyz = placed_atoms(atoms, list[j].solution); });
  write_log(frame, run, threshold, list, groups);
  if (run.mode == Mode::dialogue) dialogue_loop(frame, run, list, clocks);
  endpro();
}

}  // namespace

// Only the first letter counts, in either case, and anything else, an empty text included, means
// the normal mode. The increments 30°, 10° and 15° make 13, 37 and 25 turns per pair of
// directions.
SearchMode search_mode(std::string_view letter) {
  const char c = letter.empty() ? ' ' : static_cast<char>(std::toupper(letter[0]));
  if (c == 'F') return {9, 30.0};
  if (c == 'S') return {13, 10.0};
  return {11, 15.0};
}

// Expects a log name with a three-letter extension, since four characters are cut: "run.log" with
// 3 gives "run-3.log", "run-3.pdb" and "run-3.fit".
RestoredNames restored_names(std::string_view log, int nn) {
  RestoredNames names;
  names.log = without_last(std::string(log), 4) + "-" + std::to_string(nn) + ".log";
  names.model = without_last(names.log, 3) + "pdb";
  names.fit = without_last(names.model, 3) + "fit";
  return names;
}

void run_duogrid(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  stapro();
  print_banner(banner_texts);
  for (const char* line : usage_lines) write_line(console_output_unit, std::string(" ") + line);
  // After the usage text a count of arguments it does not show stops the run (status 1,
  // no status file) rather than opening the dialogue.
  const std::optional<Mode> mode = mode_of_argument_count(arguments.size());
  if (!mode) throw Failure("");
  // Called ahead of run_tool, so this preparation is done before the body reads or turns any
  // amplitudes.
  cfact(MaxOrder::order20);
  // duogrid takes no command file: its arguments are its batch and restoration answers.
  run_tool(profile, {}, [&](ToolFrame& frame) { run_body(frame, arguments, *mode, clocks); });
}

}  // namespace pelmo::duogrid
