// duorefine2's dialogue, search and files on the amplitude tools' frame (the earlier
// generation: homoamp's dimer intensity by the older translation, chi divided by NExp).
#include "duorefine2.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "amplitude_input.hpp"           // for read_amplitudes, turn_subunit
#include "curve_comparison.hpp"          // for scale_and_chi, fit_to_curve
#include "curve_setup.hpp"               // for set_up_curve
#include "homoamp.hpp"                   // for DimerEvaluator, search_angles, unfitted_chi
#include "placing.hpp"                   // for rotation_of, euler_of
#include "sasdata/geometry.hpp"          // for rotvec
#include "sasdata/multipole_tables.hpp"  // for cfact
#include "sasdata/pdb_io.hpp"            // for loapdb, ca_or_p_positions
#include "subunit_contacts.hpp"          // for contact_verdict
#include "sys/format.hpp"                // for format_text, write_formatted
#include "sys/status_file.hpp"           // for write_status_lines
#include "sys/units.hpp"                 // for open_unit

namespace pelmo::duorefine2 {
namespace {

using namespace amptools;
using symduo::ContactVerdict;
using Vector3 = std::array<double, 3>;

constexpr double to_radians = 0.017453292519943295;
constexpr double to_degrees = 57.29577951308232;
constexpr int output_unit = 14;
constexpr int model_unit = 17;

constexpr std::string_view banner_texts[] = {
    "DUOREFINE2: finds the first NBEST solutions for the",
    "structure of a homodimer composed of two particles A.",
    "It searches for the parameters Alpha, Beta, Gamma and",
    "R which determine such structure. The first monomer",
    "(A') is obtained by a rotation of the monomer A by",
    "Alpha, Beta and Gamma followed by a translation R;",
    "the second monomer (A'') is obtained by rotating the",
    "first monomer by PI around the Y axis.",
    "",
    "Last revised  ---  01/10/04 12:00"};

// The word goes to cross_term_order in read_monomer, and status_file receives the two closing
// lines at the end of run.
const ToolProfile profile{"DUOREFINE2", "duorefine2.err", false, true};

// Pended in search before each new distance and reported when set_distance returns false.
constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";
constexpr const char* none_passed = " No configuration passed the contact test";
// The reasons put after none_passed (the whole stays within a pending message's 80 characters).
constexpr const char* apart_reason = ": the subunits do not touch";
constexpr const char* clash_reason = ": the subunits clash";
constexpr const char* mixed_reason = ": the subunits clash or do not touch";
constexpr const char* no_points_reason = ": the model has no CA or P atoms";
constexpr const char* model_file = "duorefine2.pdb";

// Filled by read_monomer, turned once by place_at_start, and only read after that. The order used
// everywhere is the one cross_term_order returned, not amplitudes.order. The centre keeps the
// position found in the model file: its Z is the default distance in the dialogue, and write_model
// prints it as the old centre.
struct Monomer {
  AmplitudeInput amplitudes;
  int order = 0;
  AtomList atoms;  // relative to the centre, then placed at the start orientation
  Vector3 centre{};
};

// The distances run n steps of dr to each side of r0: r0 = 30, dr = 1 and n = 2 give 28, 29, 30,
// 31 and 32. The start angles are applied once, before the search, so the angles that the search
// tries are relative to that orientation.
struct Grid {
  Vector3 start{};  // degrees
  double r0 = 0, dr = 1.0, da = 5.0;
  int n = 2, na = 5;
};

// The braces fill Grid by position, so the order here must follow the order of its members.
// Swapping two members of the same type there would compile and silently exchange their values.
Grid ask_grid(ToolFrame& frame, double default_distance) {
  const homoamp::DimerGrid d = homoamp::ask_dimer_grid(frame, default_distance);
  return {{d.alpha0, d.beta0, d.gamma0}, d.z0, d.dz, d.da, d.nz, d.na};
}

// The amplitude file has to be read first, because its title names the PDB file from which the
// atoms come. Each message is pended before the step it describes, so that the bare fatal() after
// that step ends the run with it.
void read_monomer(ToolFrame& frame, Monomer& m) {
  const std::string name = frame.file_name("Amplitudes, fixed particle  ", "alm",
                                           " Error reading amplitudes file name in command file");
  frame.pend(" Error reading amplitudes file " + name);
  if (read_amplitudes(name, short_point_capacity, m.amplitudes) < 0) frame.fatal();
  m.order = cross_term_order(m.amplitudes.order, profile.word, "LMax");
  print_amplitude_report(m.order, m.amplitudes.points);
  frame.pend(" Error reading pdb file " + m.amplitudes.title);
  const ModelRead read = read_title_model(m.amplitudes.title, m.atoms, m.centre);
  if (read == ModelRead::cannot_open) frame.fatal();
  if (read == ModelRead::too_many_atoms) {
    // This failure has a text of its own, with the file and the limit, so it is passed to fatal in
    // place of the pended one.
    const std::string text = format_text(
        "(A,A,A,I6)", {" Number of atoms in file ", pdb_file_of_title(m.amplitudes.title),
                       " exceeds ", max_model_atoms});
    write_line(console_output_unit, text);
    frame.fatal(text);
  }
}

// The start orientation: atoms (about their centre) and amplitudes turned; the contact points
// (CA and P atoms) of the placed atoms.
std::vector<double> place_at_start(const Grid& g, Monomer& m) {
  // With all three angles below 0.0001 degrees in size the turn is skipped, and atoms and
  // amplitudes stay exactly as read.
  if (std::abs(g.start[0]) >= 0.0001 || std::abs(g.start[1]) >= 0.0001 ||
      std::abs(g.start[2]) >= 0.0001) {
    // One call turns both atoms and amplitudes. They must stay in the same orientation, since the
    // contact test works on the atoms and the intensity on the amplitudes.
    turn_subunit(g.start[0] * to_radians, g.start[1] * to_radians, g.start[2] * to_radians,
                 m.order, m.atoms, m.amplitudes);
  }
  // Taken after the turn, as a flat list of x, y, z triples; it is empty when the model has no
  // such atoms.
  return ca_or_p_positions(m.atoms);
}

// The contact test of the dimer: the points turned and moved by R along Z, and their mates
// turned by π about Y.
class DimerContacts {
 public:
  // Only a reference to the points is kept, so the caller's vector must outlive this object and
  // keep its size: both coordinate lists of the pair are sized here once.
  explicit DimerContacts(const std::vector<double>& points)
      : points_(points), pair_(2, std::vector<double>(points.size())) {
    half_turn_ = rotation_of(0.0, std::numbers::pi, 0.0);
  }
  // Each call overwrites the pair with the new placement, so nothing carries over from one
  // configuration to the next.
  ContactVerdict verdict(const Matrix3& turn, double r) {
    place(turn, r);
    return symduo::contact_verdict(pair_, contact_distance, work_);
  }
  // The distance of the nearest points of the two monomers (infinite without points).
  double closest(const Matrix3& turn, double r) {
    place(turn, r);
    // Squared distances are compared and the root is taken once at the end. Every point of one
    // monomer is tried against every point of the other, so the cost grows with the square of
    // their number.
    double nearest = std::numeric_limits<double>::infinity();
    const std::vector<double>&a = pair_[0], &b = pair_[1];
    for (std::size_t p = 0; p < a.size(); p += 3) {
      for (std::size_t q = 0; q < b.size(); q += 3) {
        const double dx = a[p] - b[q], dy = a[p + 1] - b[q + 1], dz = a[p + 2] - b[q + 2];
        nearest = std::min(nearest, dx * dx + dy * dy + dz * dz);
      }
    }
    return std::sqrt(nearest);
  }

 private:
  // The order is turn, shift, half turn. The half turn takes (x, y, z) to (-x, y, -z), so with r =
  // 15 the centres lie at Z = 15 and Z = -15, 30 apart. Shifting after the half turn would move
  // both monomers the same way and leave their separation unchanged.
  void place(const Matrix3& turn, double r) {
    for (std::size_t k = 0; k < points_.size(); k += 3) {
      apply_matrix(turn, &points_[k], &pair_[0][k]);
      pair_[0][k + 2] += r;
      apply_matrix(half_turn_, &pair_[0][k], &pair_[1][k]);
    }
  }

  const std::vector<double>& points_;
  std::vector<std::vector<double>> pair_;
  std::vector<double> work_;
  Matrix3 half_turn_{};
};

// The chi starts at unfitted_chi, and run takes a value still there as the sign that no
// configuration was accepted. The angles are relative to the start orientation.
struct Best {
  double chi = homoamp::unfitted_chi;
  double r = 0;
  EulerAngles angles;  // radians
  // The configurations the contact test refused, by reason.
  int clashes = 0, apart = 0;
};

// Distances form the outer loop because set_distance prepares the evaluator for one distance,
// which then serves all turns. For each turn the contact test comes before the intensity, so a
// refused configuration costs no evaluation or fit.
Best search(ToolFrame& frame, const Monomer& m, const AmplitudeWindow& window,
            const ExperimentalCurve& curve, const Grid& g, const std::vector<double>& points,
            const ToolClocks& clocks) {
  const AmplitudeInput& a = m.amplitudes;
  const std::span<const double> s_amp(a.s.data(), static_cast<std::size_t>(a.points));
  homoamp::DimerEvaluator evaluator(a, m.order, window.first, window.last);
  DimerContacts contacts(points);
  // The turns do not depend on the distance, so the list is built once and reused.
  const std::vector<Matrix3> turns =
      homoamp::grid_turns(homoamp::search_angles(g.da * to_radians, g.na));
  std::vector<double> intensity(s_amp.size(), 0.0), on_curve;
  Best best;
  best.r = g.r0;
  clocks.cpu_seconds(0);
  const int positions = 2 * g.n + 1;
  int done = 0;
  for (int k = -g.n; k <= g.n; ++k) {
    // Computed from k and not by adding up steps, so rounding does not build up and k = 0 gives r0
    // itself.
    const double r = g.r0 + k * g.dr;
    frame.pend(table_full);
    if (!evaluator.set_distance(r)) frame.fatal();
    for (const Matrix3& turn : turns) {
      const EulerAngles e = euler_of(turn);
      // Skipped ahead of the contact test, so these turns do not enter the refusal counts either.
      if (homoamp::duplicate_identity(e)) continue;
      // The matrix is rebuilt from the same Euler angles that evaluate receives and that are
      // stored as the best, so contacts, intensity and output all describe one rotation.
      const ContactVerdict verdict = contacts.verdict(rotation_of(e.alpha, e.beta, e.gamma), r);
      if (verdict == ContactVerdict::clash) ++best.clashes;
      if (verdict == ContactVerdict::apart) ++best.apart;
      if (verdict != ContactVerdict::passes) continue;
      evaluator.evaluate(e.alpha, e.beta, e.gamma, intensity);
      const CurveFit fit = scale_and_chi(s_amp, intensity, window.first, window.last, curve,
                                         FitRules{1e-20, false}, on_curve);
      // The comparison is strict, so among equal values the first one found stays, and a chi that
      // is not a number is never taken. The commas make one statement of the three assignments, so
      // chi, distance and angles change together.
      if (fit.chi < best.chi) best.chi = fit.chi, best.r = r, best.angles = e;
    }
    homoamp::report_progress(frame, ++done, positions, best.chi, clocks, "duorefine2.log");
  }
  return best;
}

// Why no configuration passed: the status file's message, and the console's lines with the
// distances tried, how near the monomers come at the start and what to change.
std::string refusal_message(const Best& best, bool has_points) {
  if (!has_points) return std::string(none_passed) + no_points_reason;
  // This must be tested before the single counts: with both at zero, the next line would otherwise
  // report subunits that do not touch.
  if (best.clashes == 0 && best.apart == 0) return none_passed;
  if (best.clashes == 0) return std::string(none_passed) + apart_reason;
  if (best.apart == 0) return std::string(none_passed) + clash_reason;
  return std::string(none_passed) + mixed_reason;
}

// Prints nothing without points or without refusals, since there is then no distance or direction
// to advise on.
void explain_refusal(const Best& best, const Grid& g, const std::vector<double>& points) {
  if (points.empty() || (best.clashes == 0 && best.apart == 0)) return;
  DimerContacts start(points);
  // The points already have the start orientation, so the identity turn at r0 gives the start
  // placement. With r0 = 30, dr = 1 and n = 2 the line names shifts from 28 to 32.
  write_line(console_output_unit,
             format_text("(' Shifts along Z from ',F8.2,' to ',F8.2,' A were tried; at ',F8.2,"
                         "' A the nearest CA or P atoms of the two subunits are ',F8.2,' A apart')",
                         {g.r0 - g.n * g.dr, g.r0 + g.n * g.dr, g.r0,
                          start.closest(rotation_of(0.0, 0.0, 0.0), g.r0)}));
  write_line(console_output_unit,
             format_text("(' Subunits touch when none of their CA or P atoms are nearer than ',F5.3,"
                         "' A and enough are within ',F5.3,' A')",
                         {contact_distance, 2 * contact_distance}));
  // The two monomers lie at +R and -R along Z, so a smaller shift brings them together and a
  // larger one parts them. With refusals of both kinds neither direction can be advised.
  const char* change =
      best.clashes == 0 ? " Start nearer the two-fold axis (a smaller shift along Z), or search wider"
      : best.apart == 0 ? " Start farther from the two-fold axis (a larger shift along Z), or search wider"
                        : " Change the start orientation or shift along Z, or search wider";
  write_line(console_output_unit,
             std::string(change) + " with a larger spatial increment or more spatial steps");
}

// The first line holds the angles in degrees, the distance and chi; then comes one line per curve
// point with s, the measured and the fitted intensity. If the file cannot be opened the function
// returns quietly and the run goes on. The fitted values must number at least curve.count.
void write_fit(const std::string& name, const Best& best, double chi,
               const ExperimentalCurve& curve, const std::vector<double>& fitted) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(output_unit, name, spec) != io_success) return;
  write_formatted(output_unit, "(5F8.3)",
                  {best.angles.alpha * to_degrees, best.angles.beta * to_degrees,
                   best.angles.gamma * to_degrees, best.r, chi});
  for (int k = 0; k < curve.count; ++k) {
    write_formatted(output_unit, "(1X,E10.4,5X,E10.4,5X,E10.4)",
                    {curve.s[k], curve.i[k], fitted[k]});
  }
  close_unit(output_unit);
}

// Unlike the fit file, a model file that cannot be opened ends the run. The atoms must already be
// in the start orientation, because only the best turn and shift are applied here.
void write_model(ToolFrame& frame, const std::string& stamp, const std::string& data_file,
                 const Monomer& m, const Best& best, double chi) {
  frame.pend(std::string(" Error opening ") + model_file);
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(model_unit, model_file, spec) != io_success) frame.fatal();
  write_line(model_unit, "");
  write_line(model_unit, "  Created by DUOREFINE2   " + stamp);
  write_line(model_unit, "");
  write_list_directed(model_unit, {"Data file                   :   ", data_file});
  write_list_directed(model_unit, {"Amplitudes file (fixed)     :   ", m.amplitudes.file});
  write_list_directed(model_unit, {" evaluated from  PDB file       ", m.amplitudes.title});
  write_list_directed(model_unit, {" RFAC                       :", chi});
  write_formatted(model_unit, "(A,3F8.3)",
                  {" Old center positioned at    :  ", m.centre[0], m.centre[1], m.centre[2]});
  write_formatted(model_unit, "(A,3F8.3)",
                  {" Monomer rotated by Euler angles", best.angles.alpha * to_degrees,
                   best.angles.beta * to_degrees, best.angles.gamma * to_degrees});
  write_formatted(model_unit, "(A,F8.3)", {" New center positioned on Z:  ", best.r});
  // Whole copies keep everything else about the atoms; only the coordinates are replaced below.
  AtomList first = m.atoms, second = m.atoms;
  for (int i = 0; i < first.count; ++i) {
    double x[3];
    rotvec(&m.atoms.xyz[3 * i], best.angles.alpha, best.angles.beta, best.angles.gamma, x);
    x[2] += best.r;
    std::copy(x, x + 3, &first.xyz[3 * i]);
    // The input is the turned and shifted point, the same order as in DimerContacts::place, so the
    // file shows the dimer that was tested.
    rotvec(x, 0.0, std::numbers::pi, 0.0, &second.xyz[3 * i]);
  }
  PdbFields fields;
  fields.labels = true;
  loapdb("WRITE", model_unit, -1, "ALL", fields, first);
  fields.number_offset = first.count;  // A'' numbered on after A'
  loapdb("WRITE", model_unit, -1, "ALL", fields, second);
  close_unit(model_unit);
}

// The questions come in a fixed order that a command file has to follow: output name, curve,
// amplitudes, then the grid. Placement at the start must precede the search, which reads the
// turned amplitudes and points.
void run(ToolFrame& frame, const ToolClocks& clocks) {
  const std::string output =
      frame.file_name("Output file", "fit",
                      " Error reading output file name in command file " + frame.command_file());
  ExperimentalCurve curve = set_up_curve(frame, CurveRules{});
  Monomer m;
  read_monomer(frame, m);
  const AmplitudeInput& a = m.amplitudes;
  const AmplitudeWindow window = choose_amplitude_points(a.s, a.points, curve, 0.0001);
  // Checked after the amplitude points are chosen, so that fewer than two curve points stop the
  // run before the grid is asked for.
  if (curve.count < 2) frame.fatal(" Error reading fitting range in command file ");
  write_line(console_output_unit, " Input initial orientation/position of subunit");
  const Grid g = ask_grid(frame, m.centre[2]);
  const std::vector<double> points = place_at_start(g, m);
  const Best best = search(frame, m, window, curve, g, points, clocks);

  // The best configuration (the start placement when none passed) rebuilt.
  homoamp::DimerEvaluator evaluator(a, m.order, window.first, window.last);
  evaluator.set_distance(best.r);
  std::vector<double> intensity(static_cast<std::size_t>(a.points), 0.0), on_curve;
  evaluator.evaluate(best.angles.alpha, best.angles.beta, best.angles.gamma, intensity);
  // The search keeps only chi, distance and angles, so the intensity is computed again for the
  // fitted curve. The files and the result line print the chi of this fit, not the one stored by
  // the search.
  const CurveFit fit = fit_to_curve(a.s, intensity, window.first, window.last, curve,
                                    FitRules{1e-20, false}, on_curve);
  write_fit(output, best, fit.chi, curve, fit.fitted);
  write_list_directed(console_output_unit, {" # "});
  write_formatted(console_output_unit, "(4F8.3)",
                  {best.angles.alpha * to_degrees, best.angles.beta * to_degrees,
                   best.angles.gamma * to_degrees, best.r});
  // With no steps in distance or angle the grid is the start placement alone, and no model is
  // written.
  if (g.n != 0 || g.na != 0) write_model(frame, clocks.stamp(), curve.file, m, best, fit.chi);
  // The test uses the chi of the search, because the rebuilt start placement gets a fit even when
  // it was refused. The fit file, and the model if there is a grid, are written before the run
  // ends here.
  if (best.chi >= homoamp::unfitted_chi) {
    const std::string message = refusal_message(best, !points.empty());
    write_line(console_output_unit, message);
    explain_refusal(best, g, points);
    frame.fatal(message);
  }
  // " Normal termination" as a free-format line (one more blank), the result line as laid out.
  const std::string lines[] = {
      "  Normal termination",
      format_text("(' Angles: ',3F5.0,' Shift: ',F7.2,' Chi: ',F8.3)",
                  {best.angles.alpha * to_degrees, best.angles.beta * to_degrees,
                   best.angles.gamma * to_degrees, best.r, fit.chi})};
  write_status_lines(profile.status_file, lines);
}

}  // namespace

// cfact is called before run_tool, ahead of any amplitude work done in run.
void run_duorefine2(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  print_banner(banner_texts);
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, [&](ToolFrame& frame) { run(frame, clocks); });
}

}  // namespace pelmo::duorefine2
