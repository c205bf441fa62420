// duorefine's dialogue, search, grouping, solutions and files on the amplitude tools' frame
// (the later generation: B turned to the grid point's frame, A turned and shifted along Z,
// their cross term; chi divided by NExp − 1).
#include "duorefine.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "amplitude_input.hpp"              // for read_amplitudes
#include "best_list.hpp"                    // for BestList
#include "curve_comparison.hpp"             // for pair_intensity, scale_and_chi
#include "curve_setup.hpp"                  // for set_up_curve
#include "homoamp.hpp"                      // for search_angles
#include "sasdata/amplitude_motion.hpp"     // for ampmovs
#include "sasdata/geometry.hpp"             // for car2sph, rotvec, dist2
#include "sasdata/guinier_porod.hpp"        // for estrg
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sasdata/pdb_io.hpp"               // for loapdb
#include "solution_plot.hpp"                // for plot_solution
#include "sys/dialogue.hpp"                 // for asknam
#include "sys/fixed_text.hpp"               // for trimmed_text
#include "sys/format.hpp"                   // for format_text, write_formatted
#include "sys/number_format.hpp"            // for r02r2c1
#include "sys/status_file.hpp"              // for write_status_lines
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::duorefine {
namespace {

using namespace amptools;
using Vector3 = std::array<double, 3>;

constexpr double pi = 3.141592653589793;
constexpr double to_degrees = 180 / pi;
// Added in geteul to a negative angle to bring it into one positive turn. It is about 1.7e-7
// larger than the double value of 2π, so a wrapped angle differs from exact arithmetic in the
// seventh decimal.
constexpr double single_two_pi = 6.283185482025146;  // 6.2831855 in single precision
// Unit 14 outlives the function that opens it in a dialogue run: write_log leaves it open after
// grouping, solutions appends to it, and only then is it closed. Nothing else may use this number
// in between.
constexpr int log_unit = 14;
constexpr int progress_unit = 15;
constexpr int model_unit = 17;
constexpr int save_unit = 18;

constexpr std::string_view banner_texts[] = {
    "DUOREFINE: rigid body refinement of a heterodimeric",
    "structure composed of two subunits A and B. Given the",
    "partial amplitudes of the two subunits in reference",
    "orientations computed by ATOMSCAT, it finds the NBEST",
    "best fits to the experimental curve by moving and",
    "rotating subunit A while B is fixed. A is rotated",
    "about the point X0, Y0, Z0 and moved in the X, Y and Z",
    "directions; movement and rotation are both limited.",
    "",
    "",
    "Last revised  ---  25/09/02 6:00 pm"};

const ToolProfile profile{"DUOREFINE", "duorefine.err", true, true};

constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";
constexpr const char* progress_format = "(' ',I3,'% done, Chi =',F10.5,', CPU =',I5,' sec')";
constexpr const char* table_header =
    " K   NGR   RFAC      ALPHA      BETA     GAMMA       X       Y       Z ";
constexpr const char* entry_format = "(1X,I3,1X,I3,1X,F8.3,3(2X,F8.3),2X,3(2X,F6.2))";
constexpr const char* fit_format = "(1X,E10.4,5X,E10.4,5X,E10.4)";

// One subunit as the program holds it.
struct Subunit {
  // The two subunits are treated differently after reading. B's atoms stay relative to B's own
  // centre, while place_and_recentre overwrites A's atoms with their start placement in that same
  // frame. The centre field keeps the value from the model file in both cases.
  AmplitudeInput amplitudes;
  int order = 0;  // the working order
  double multiplier = 1.0;
  std::vector<double> self;  // its intensity at the full order
  AtomList atoms;            // relative to the centre
  Vector3 centre{};
};

// A configuration of the best table.
struct Solution {
  // An absolute position in B's centred frame, not a displacement. The shift reported by a command
  // run is this point minus the run's C0.
  Vector3 point{};                           // P, the rotation centre's grid position
  double alpha = 0, beta = 0, gamma = 0;     // local turn about the centre (radians)
  // The local angles act on atoms and are what the listings show. The combined ones act on A's
  // amplitudes, because the intensity is computed in a frame turned so that P lies on Z. Mixing
  // the two sets up gives a model that does not match its chi.
  double alpha1 = 0, beta1 = 0, gamma1 = 0;  // combined with the frame turn
  double theta = 0, phi = 0, r = 0;          // polar form of P
};
using Table = BestList<Solution>;

// The run's answers and what is derived from them.
struct Run {
  std::string log_file;
  ExperimentalCurve curve;
  double rg_data = 0;
  Subunit fixed, moving;  // B, A
  std::vector<int> mask;  // 1 up to B's working order
  AmplitudeWindow window;
  Vector3 start{};   // degrees
  // The position of A's centre in B's centred frame after the start placement, and so the "old
  // center" of the model headers.
  Vector3 shift{};   // S
  // Holds the typed coordinates, in the frame of A's model file, until place_and_recentre replaces
  // them with the placed position. Everything from the search onwards relies on the second
  // meaning.
  Vector3 centre{};  // C0, placed after the start placement
  double increment = 1.0, angle_increment = 5.0;
  // The spatial step count is asked for only in a command run, where ask_axis_steps copies it to
  // all three axes. A dialogue fills axis_steps directly and leaves this at 1.
  int steps = 1, angle_steps = 2;
  std::array<int, 3> axis_steps{1, 1, 1};
  AmplitudeSet recentred;  // A_c
};

Vector3 minus(const Vector3& a, const Vector3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

struct SubunitQuestions {
  std::string_view file_prompt, file_message, order_name, multiplier_prompt, multiplier_message,
      pdb_message, report;
};

// A null fixed pointer means that B itself is being read. B has to come first: its call builds the
// mask, and A's call checks its grid and its order against B's.
void read_subunit(ToolFrame& frame, const SubunitQuestions& q, const Subunit* fixed, Run& run,
                  Subunit& unit) {
  const std::string name = frame.file_name(q.file_prompt, "alm", q.file_message);
  frame.pend(" Error reading amplitudes file " + name);
  AmplitudeInput& a = unit.amplitudes;
  if (read_amplitudes(name, short_point_capacity, a) < 0) frame.fatal();
  // Intensities and cross terms of A and B are combined point by point with one index, so the two
  // files must share the same angular axis. A mismatch ends the run here rather than pairing
  // values from different angles.
  if (fixed != nullptr && !same_grid(a, fixed->amplitudes)) {
    frame.fatal(" Angular axes for the two amplitudes are different");
  }
  // The self intensity is summed to the order of the file, before cross_term_order settles the
  // working order. A subunit's own scattering therefore keeps its high multipoles even where the
  // cross term is cut lower.
  unit.self.assign(static_cast<std::size_t>(a.points), 0.0);
  intsum(a.a, 0, a.order, a.points, unit.self);
  unit.order = cross_term_order(a.order, profile.word, q.order_name);
  if (fixed == nullptr) {
    // The mask is allocated for the largest order the tools handle and then opened only up to B's
    // working order. Translations of A take this mask too, so B's order also bears on A's moved
    // amplitudes.
    run.mask.assign(packed_count(max_tool_order), 0);
    std::fill(run.mask.begin(), run.mask.begin() + packed_count(unit.order), 1);
    print_amplitude_report(unit.order, a.points);
  }
  unit.multiplier = frame.real(q.multiplier_prompt, 1.0, q.multiplier_message);
  // Zero is refused only in a command run; in the dialogue it is accepted and removes that
  // subunit's contribution.
  if (frame.from_command_file() && unit.multiplier == 0) frame.fatal();
  const std::string pdb = pdb_file_of_title(a.title);
  frame.pend(std::string(q.pdb_message) + pdb);
  const ModelRead read = read_title_model(a.title, unit.atoms, unit.centre);
  if (read == ModelRead::cannot_open) frame.fatal();
  // Printed once the model is open, before its atom count is judged.
  if (fixed != nullptr && unit.order != fixed->order) {
    write_list_directed(console_output_unit,
                        {" Warning: LMA =", unit.order, "    differs from LMB = ", fixed->order});
  }
  // The message is pended and also written to the terminal before the run ends. Since this check
  // follows the order warning, a run with both conditions prints the warning first.
  if (read == ModelRead::too_many_atoms) {
    frame.pend(" Number of atoms in file " + pdb + " exceeds " + std::to_string(max_model_atoms));
    write_line(console_output_unit, std::string(trimmed_text(frame.pending())));
    frame.fatal();
  }
  write_formatted(console_output_unit, std::string("(A,I6,'  atoms read, center at ',3F8.2)"),
                  {q.report, unit.atoms.count, unit.centre[0], unit.centre[1], unit.centre[2]});
}

void read_subunits(ToolFrame& frame, Run& run) {
  const SubunitQuestions fixed{"Amplitudes, fixed particle  ",
                               " Error reading amp fixed file name in command file ",
                               "LmFix",
                               "Pre-multiplier,  fixed amplitudes",
                               " Error reading multiplier 1 in command file",
                               " Error reading pdb file, fixed particle",
                               " Fixed subunit: "};
  const SubunitQuestions moving{"Amplitudes, moving particle  ",
                                " Error reading amp moved file name in command file ",
                                "LmMov",
                                "Pre-multiplier,  moving amplitudes",
                                " Error reading multiplier 2 in command file",
                                " Error reading pdb file, moved particle",
                                " Moving subunit: "};
  read_subunit(frame, fixed, nullptr, run, run.fixed);
  read_subunit(frame, moving, &run.fixed, run, run.moving);
  const AmplitudeInput& a = run.moving.amplitudes;
  // A's points can stand for both subunits because read_subunit has already compared the grids.
  // The curve is handed over as well, and its count is judged only afterwards: fewer than two
  // points ends the run.
  run.window = choose_amplitude_points(a.s, a.points, run.curve, 0.0001);
  if (run.curve.count < 2) frame.fatal(" Error reading fitting range in command file ");
}

void ask_start(ToolFrame& frame, Run& run) {
  write_line(console_output_unit, " Input initial orientation/position of moving subunit");
  run.start[0] = frame.real("Rotation by Alpha", 0.0, " Error reading Alpha in command file");
  run.start[1] = frame.real("Rotation by Beta ", 0.0, " Error reading Beta in command file");
  run.start[2] = frame.real("Rotation by Gamma", 0.0, " Error reading Gamma in command file");
  // The default shift keeps A where the model files put it relative to B. With A's centre at (30,
  // 10, 5) and B's at (20, 10, 0) the defaults are 10, 0 and 5, and an atom x of A lands at x
  // minus B's centre if no turn is given.
  const Vector3 d = minus(run.moving.centre, run.fixed.centre);
  run.shift[0] =
      frame.real("Shift along X, angstroems  ", d[0], " Error reading X in command file");
  run.shift[1] =
      frame.real("Shift along Y, angstroems  ", d[1], " Error reading Y in command file");
  run.shift[2] =
      frame.real("Shift along Z, angstroems  ", d[2], " Error reading Z in command file");
  run.centre[0] =
      frame.real("Center along X, angstroems  ", 0.0, " Error reading X-center in command file");
  run.centre[1] =
      frame.real("Center along Y, angstroems  ", 0.0, " Error reading Y-center in command file");
  run.centre[2] =
      frame.real("Center along Z, angstroems  ", 0.0, " Error reading Z-center in command file");
  run.increment = frame.real("Spatial increment in angstroems ", 1.0,
                             " Error reading spatial increment in command file");
  // In a dialogue the counts are asked for later, axis by axis, once the start placement is done.
  if (frame.from_command_file()) {
    run.steps = step_count(frame, "", 1, " Error reading no of spatial steps in command file");
  }
  run.angle_increment = frame.real("Angular increment in degrees", 5.0,
                                   " Error reading angular increment in command file");
  run.angle_steps = step_count(frame, "Number of angular steps", 2,
                               " Error reading no of angular steps in command file");
}

// The start placement of A (atoms in B's centred frame, C0 placed) and the recentring of its
// amplitudes about C0.
void place_and_recentre(ToolFrame& frame, Run& run) {
  // Atoms, rotation centre and amplitudes must all receive the same turn R and shift S. Atoms
  // become R·x + S. The amplitudes are turned by R and then moved by S − C0, which puts their
  // origin on the rotation centre, so that a later turn of them is a turn about C0.
  Subunit& a = run.moving;
  const double alpha = run.start[0] * pi / 180, beta = run.start[1] * pi / 180,
               gamma = run.start[2] * pi / 180;
  // The threshold is in degrees, as typed. One flag decides for both atoms and amplitudes, so a
  // tiny angle is skipped in both and the two descriptions of A cannot part.
  const bool turned = std::abs(run.start[0]) >= 0.0001 || std::abs(run.start[1]) >= 0.0001 ||
                      std::abs(run.start[2]) >= 0.0001;
  auto place = [&](const double* relative, double* out) {
    // The turned vector goes into a local copy first, because the atom loop passes the same
    // address for input and output. Without a turn the copy simply holds the input.
    double x[3] = {relative[0], relative[1], relative[2]};
    if (turned) rotvec(relative, alpha, beta, gamma, x);
    for (int c = 0; c < 3; ++c) out[c] = x[c] + run.shift[c];
  };
  for (int i = 0; i < a.atoms.count; ++i) place(&a.atoms.xyz[3 * i], &a.atoms.xyz[3 * i]);
  // C0 is typed in the coordinates of A's model file, so A's centre is subtracted before it is
  // placed like an atom. If C0 equals A's centre, c0 is zero and the placed centre equals S; the
  // amplitude shift below is then zero as well.
  const Vector3 c0 = minus(run.centre, a.centre);
  place(c0.data(), run.centre.data());
  const AmplitudeInput& in = a.amplitudes;
  AmplitudeSet start(max_tool_order, in.points);
  if (turned) {
    almrot(in.a, a.order, in.points, alpha, beta, gamma, start);
  } else {
    start = in.a;
  }
  write_formatted(console_output_unit, "(' Rotations center positioned',3F8.2)",
                  {run.centre[0], run.centre[1], run.centre[2]});
  run.recentred = AmplitudeSet(max_tool_order, in.points);
  frame.pend(table_full);
  try {
    // Uses the placed centre, so it must follow the overwrite of run.centre above. The angles are
    // zero because the turn is already in start.
    ampmovs(start, a.order, run.mask, in.s, in.points, 0, 0, 0, minus(run.shift, run.centre),
            run.recentred);
  } catch (const Failure&) {
    // A Failure from the move becomes a fatal end with the advice pended just above, to recompute
    // with lower LM or NS.
    frame.fatal();
  }
}

void ask_axis_steps(ToolFrame& frame, Run& run) {
  if (frame.from_command_file()) {
    run.axis_steps = {run.steps, run.steps, run.steps};
    return;
  }
  // Each answer becomes the default for the next axis, so a cubic grid needs one number. The count
  // is for one direction only: 1 gives three positions on that axis and 2 gives five.
  int n = 1;
  n = step_count(frame, "Number of points on X in one direction ", n, "");
  run.axis_steps[0] = n;
  n = step_count(frame, "Number of points on Y in one direction ", n, "");
  run.axis_steps[1] = n;
  n = step_count(frame, "Number of points on Z in one direction ", n, "");
  run.axis_steps[2] = n;
}

// Everything one evaluation needs, and the evaluation of a configuration.
class Evaluator {
 public:
  // Call set_point before intensity, and again whenever P changes; any number of turns can then be
  // evaluated at that point. The evaluator keeps a reference to the run, which must outlive it,
  // and reuses its buffers from one evaluation to the next.
  explicit Evaluator(const Run& run)
      : run_(run),
        points_(run.moving.amplitudes.points),
        fixed_turned_(max_tool_order, points_),
        turned_(max_tool_order, points_),
        moved_(max_tool_order, points_),
        cross_(static_cast<std::size_t>(points_)),
        model_(static_cast<std::size_t>(points_)) {}

  // The grid point's frame: B turned by (0, θ, φ) and the translation for r.
  void set_point(double r, double theta, double phi) {
    const AmplitudeInput& a = run_.moving.amplitudes;
    // Turning A and B together leaves the intensity unchanged, so B is turned instead of moving A
    // in a general direction; A then needs a shift along Z alone. B's turn and the translation
    // depend only on P and are done once for all local turns there.
    almrot(run_.fixed.amplitudes.a, order(), points_, 0.0, theta, phi, fixed_turned_);
    r_ = r;
    // At r = 0 nothing is prepared and an earlier translation stays in place; intensity tests the
    // same condition and does not apply it.
    if (r > 0) translation_.prepare(order(), run_.mask, a.s, points_, r, order());
  }

  // The model intensity of A_c turned by the combined angles and shifted by r.
  const std::vector<double>& intensity(double alpha1, double beta1, double gamma1) {
    if (r_ > 0) {
      almrot(run_.recentred, order(), points_, alpha1, beta1, gamma1, turned_);
      translation_.apply(turned_, run_.mask, points_, moved_);
    } else {
      // With no shift to apply, the turned amplitudes go straight into moved_. It is cleared first
      // because it may still hold the set from an earlier grid point.
      moved_.clear();
      almrot(run_.recentred, order(), points_, alpha1, beta1, gamma1, moved_);
    }
    // Only the cross term changes with the configuration. The two self intensities were computed
    // on reading and do not depend on how a subunit is turned or placed, so each evaluation costs
    // one rotation, at most one translation and one cross sum.
    cross(moved_, fixed_turned_, 0, order(), points_, cross_);
    pair_intensity(run_.fixed.self, run_.moving.self, cross_, run_.fixed.multiplier,
                   run_.moving.multiplier, points_, model_);
    return model_;
  }

  // A's working order governs B's turn, A's turn, the translation and the cross sum alike.
  int order() const { return run_.moving.order; }

 private:
  const Run& run_;
  // Must stay declared ahead of the amplitude sets and vectors: members are initialised in
  // declaration order and those sizes are taken from points_.
  int points_;
  AmplitudeSet fixed_turned_, turned_, moved_;
  Translation translation_;
  std::vector<double> cross_, model_;
  double r_ = 0;
};

// The search passes false, since it needs chi alone for each of many configurations. Rebuilding
// one entry passes true, and its callers then read the fitted curve and the scale as well. Both
// routes take the same window and rules.
CurveFit compare(const Run& run, const std::vector<double>& model, std::vector<double>& on_curve,
                 bool fitted) {
  const FitRules rules{1e-20, true};
  const std::span<const double> s(run.moving.amplitudes.s);
  return fitted
             ? fit_to_curve(s, model, run.window.first, run.window.last, run.curve, rules, on_curve)
             : scale_and_chi(s, model, run.window.first, run.window.last, run.curve, rules,
                             on_curve);
}

// The table's entries as the log and the terminal list them.
std::string entry_line(const Table& table, int k, int group) {
  const Solution& e = table[k].solution;
  return format_text(entry_format,
                     {k, group, table.value(k), e.alpha * to_degrees, e.beta * to_degrees,
                      e.gamma * to_degrees, e.point[0], e.point[1], e.point[2]});
}

// The grouping state of an interactive run.
struct Grouping {
  // The vector is counted from 0 while the table counts from 1, so entry k has its group at k − 1.
  // Group numbers themselves start at 1; 0 is printed where no grouping has been made.
  double deviation = 0, gap = 0;
  std::vector<int> groups;  // per filled entry
  int count = 0;
};

// Called in two ways. Without a grouping it writes a snapshot of the table during the search and
// closes the file. With a grouping it writes the final list and leaves the unit open for solutions
// to append to. Each call replaces the whole file.
void write_log(const Run& run, const Table& table, const Grouping* grouping,
               const std::string& stamp) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(log_unit, run.log_file, spec) != io_success) return;
  write_line(log_unit, "");
  write_line(log_unit, " duorefine  information     " + stamp);
  write_line(log_unit, "");
  write_line(log_unit, "  ---     Search parameters    ---   ");
  write_list_directed(log_unit, {" Data file                   :   ", run.curve.file});
  write_list_directed(log_unit, {" Number of points taken      :   ", run.curve.count});
  write_list_directed(log_unit, {" Amplitudes file (fixed)     :   ", run.fixed.amplitudes.file});
  write_list_directed(log_unit, {"  evaluated from  PDB file       ", run.fixed.amplitudes.title});
  write_list_directed(log_unit, {" Amplitudes file (rotated)   :   ", run.moving.amplitudes.file});
  write_list_directed(log_unit, {"  evaluated from  PDB file       ", run.moving.amplitudes.title});
  write_list_directed(log_unit, {" First theoretical  point    :   ", run.window.first});
  write_list_directed(log_unit, {" Last  theoretical  point    :   ", run.window.last});
  write_formatted(
      log_unit, "(A,3F8.3)",
      {" Rotation center positioned at  ", run.centre[0], run.centre[1], run.centre[2]});
  if (grouping != nullptr) {
    write_list_directed(log_unit, {" Maximum deviation [radians] :", grouping->deviation});
    write_list_directed(log_unit, {" Grouping gap (radians)      :", grouping->gap});
    write_list_directed(log_unit, {" Number of groups            :", grouping->count});
  }
  write_line(log_unit, "");
  write_line(log_unit, "  ------   Results of the search  ------- ");
  write_line(log_unit, "");
  write_line(log_unit, table_header);
  for (int k = 1; k <= table.filled_count(); ++k) {
    write_line(log_unit, entry_line(table, k, grouping ? grouping->groups[k - 1] : 0));
  }
  if (grouping == nullptr) close_unit(log_unit);
}

// The file is replaced each time, so it holds one line, the latest. If it cannot be opened the
// search carries on without it.
void write_progress(const std::string& line) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(progress_unit, "duorefine.log", spec) != io_success) return;
  write_line(progress_unit, line);
  close_unit(progress_unit);
}

// Visits every grid position and, at each, every local turn, keeping the best entries by chi. With
// one step per axis there are 27 positions, each evaluated once for every turn in turns.
Table search(ToolFrame& frame, const Run& run, const ToolClocks& clocks) {
  std::array<std::vector<double>, 3> axes;
  for (int c = 0; c < 3; ++c)
    axes[c] = axis_values(run.centre[c], run.increment, run.axis_steps[c]);
  const std::vector<Matrix3> turns = homoamp::grid_turns(
      homoamp::search_angles(std::abs(run.angle_increment) * pi / 180, run.angle_steps));
  // The starting value is far above any ordinary chi, so early configurations are admitted until
  // the table fills.
  Table table(nbest, 1e30);
  Evaluator evaluator(run);
  std::vector<double> on_curve;
  const int total = static_cast<int>(axes[0].size() * axes[1].size() * axes[2].size());
  int done = 0;
  clocks.cpu_seconds(0);
  for (double x : axes[0]) {
    for (double y : axes[1]) {
      for (double z : axes[2]) {
        // One record serves all turns of a grid point: the position and its polar form are set
        // once, and the six angles are overwritten for each turn before the record is entered.
        Solution e;
        e.point = {x, y, z};
        car2sph(e.point.data(), e.r, e.theta, e.phi);
        evaluator.set_point(e.r, e.theta, e.phi);
        // Must be the same (0, θ, φ) that set_point gives B. The local turn is applied to A first
        // and the frame turn after it, which keeps A's orientation relative to B equal to the
        // local one.
        const Matrix3 frame_turn = rotation_of(0.0, e.theta, e.phi);
        for (const Matrix3& local : turns) {
          geteul(e.alpha, e.beta, e.gamma, local);
          geteul(e.alpha1, e.beta1, e.gamma1, times(frame_turn, local));
          const CurveFit fit =
              compare(run, evaluator.intensity(e.alpha1, e.beta1, e.gamma1), on_curve, false);
          if (table.admits(fit.chi)) table.enter(fit.chi, e);
        }
        // A dialogue run refreshes its log after each grid point, so partial results can be read
        // while the search goes on. A command run leaves that file alone until finish_command_run
        // writes it in another layout.
        if (!frame.from_command_file()) write_log(run, table, nullptr, clocks.stamp());
        ++done;
        // The percentage is cut to a whole number: with 27 positions the first shows 3 (100 / 27)
        // and the last shows 100.
        const std::string line = format_text(
            progress_format,
            {done * 100 / total, table.value(1), static_cast<int>(clocks.cpu_seconds(1))});
        write_line(console_output_unit, line);
        if (!frame.from_command_file()) write_progress(line);
      }
    }
  }
  return table;
}

// An entry rebuilt as the search evaluated it: the fit on the curve.
CurveFit rebuild(const Run& run, const Solution& e, std::vector<double>& model) {
  Evaluator evaluator(run);
  evaluator.set_point(e.r, e.theta, e.phi);
  model = evaluator.intensity(e.alpha1, e.beta1, e.gamma1);
  std::vector<double> on_curve;
  return compare(run, model, on_curve, true);
}

// A's atoms at the entry: R(α, β, γ)(x − C0) + P, and its new centre.
AtomList moved_atoms(const Run& run, const Solution& e, Vector3& new_centre) {
  // The coordinates are read from the run and written to the copy, so the run's atoms keep the
  // start placement and any entry can be built from it. The local angles are right here, since
  // atoms stay in B's unturned frame.
  AtomList atoms = run.moving.atoms;
  for (int i = 0; i < atoms.count; ++i) {
    const Vector3 d = minus({run.moving.atoms.xyz[3 * i], run.moving.atoms.xyz[3 * i + 1],
                             run.moving.atoms.xyz[3 * i + 2]},
                            run.centre);
    rotvec(d.data(), e.alpha, e.beta, e.gamma, &atoms.xyz[3 * i]);
    for (int c = 0; c < 3; ++c) atoms.xyz[3 * i + c] += e.point[c];
  }
  // A's centre is at S in the start placement, so it moves like an atom at S: R(S − C0) + P.
  const Vector3 d = minus(run.shift, run.centre);
  rotvec(d.data(), e.alpha, e.beta, e.gamma, new_centre.data());
  for (int c = 0; c < 3; ++c) new_centre[c] += e.point[c];
  return atoms;
}

void write_model_header(int unit, const Run& run, const std::string& stamp, int entry, int group,
                        double chi, const Solution& e, const Vector3& new_centre) {
  write_line(unit, "");
  write_line(unit, "  Created by duorefine   " + stamp);
  write_line(unit, "");
  write_list_directed(unit, {"Data file                   :   ", run.curve.file});
  write_list_directed(unit, {"Amplitudes file (fixed)     :   ", run.fixed.amplitudes.file});
  write_list_directed(unit, {" evaluated from  PDB file       ", run.fixed.amplitudes.title});
  write_list_directed(unit, {"Amplitudes file (rotated)   :   ", run.moving.amplitudes.file});
  write_list_directed(unit, {" evaluated from  PDB file       ", run.moving.amplitudes.title});
  write_list_directed(unit, {"Solution number             :", entry});
  write_list_directed(unit, {"Group number                :", group});
  write_list_directed(unit, {" RFAC                       :", chi});
  write_formatted(unit, "(A,3F8.3)",
                  {" Old center positioned at    :  ", run.shift[0], run.shift[1], run.shift[2]});
  write_formatted(unit, "(A,3F8.3)",
                  {" Rotated by Euler angles", e.alpha * to_degrees, e.beta * to_degrees,
                   e.gamma * to_degrees});
  write_formatted(unit, "(A,3F8.3)",
                  {" around         ", run.centre[0], run.centre[1], run.centre[2]});
  write_formatted(
      unit, "(A,3F8.3)",
      {" New center positioned at    :  ", new_centre[0], new_centre[1], new_centre[2]});
}

// The conversion fills a fixed buffer of 15 characters and reports how many it used. A negative
// length is treated as none, and the trailing blank separates the number from the text that
// follows.
std::string number_text(double value, int integer_digits, int fraction_digits) {
  std::string text(15, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, integer_digits, fraction_digits, length, 0, mixed_layout, status);
  return text.substr(0, static_cast<std::size_t>(std::max(length, 0))) + " ";
}

void finish_command_run(ToolFrame& frame, const Run& run, const Table& table,
                        const ToolClocks& clocks) {
  const Solution& e = table[1].solution;
  std::vector<double> model;
  const CurveFit fit = rebuild(run, e, model);
  // The displacement of the rotation centre from its start. It is zero when the chosen grid point
  // is the start centre itself, even though A may have turned about it.
  const Vector3 t = minus(e.point, run.centre);
  const double angles[3] = {e.alpha * to_degrees, e.beta * to_degrees, e.gamma * to_degrees};
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(log_unit, run.log_file, spec) == io_success) {
    write_formatted(log_unit, "(7F8.3)",
                    {angles[0], angles[1], angles[2], t[0], t[1], t[2], fit.chi});
    for (int k = 0; k < run.curve.count; ++k) {
      write_formatted(log_unit, fit_format, {run.curve.s[k], run.curve.i[k], fit.fitted[k]});
    }
    close_unit(log_unit);
  }
  write_list_directed(console_output_unit, {" # "});
  write_formatted(console_output_unit, "(6F8.3)",
                  {angles[0], angles[1], angles[2], t[0], t[1], t[2]});
  Vector3 new_centre{};
  const AtomList moved = moved_atoms(run, e, new_centre);
  frame.pend(" Error opening duorefine.pdb");
  if (open_unit(model_unit, "duorefine.pdb", spec) != io_success) frame.fatal();
  // Group 0 is written because a command run makes no grouping, and entry 1 is the only one it
  // reports.
  write_model_header(model_unit, run, clocks.stamp(), 1, 0, fit.chi, e, new_centre);
  PdbFields fields;
  fields.labels = true;
  AtomList fixed = run.fixed.atoms;  // already moved by −c_B
  loapdb("WRITE", model_unit, -1, "ALL", fields, fixed);
  AtomList moving = moved;
  fields.number_offset = fixed.count;  // A numbered on after B
  loapdb("WRITE", model_unit, -1, "ALL", fields, moving);
  close_unit(model_unit);
  std::string result = "  Angles: ";
  for (double a : angles) result += number_text(a, 3, 0);
  result += "  Shift: ";
  for (double x : t) result += number_text(x, 1, 2);
  result += "  Chi: " + number_text(fit.chi, 1, 2);
  const std::string lines[] = {"  Normal termination", result};
  write_status_lines(profile.status_file, lines);
}

// The Z axis turned by each filled entry's local rotation.
std::vector<Vector3> turned_axes(const Table& table) {
  std::vector<Vector3> axes;
  for (int k = 1; k <= table.filled_count(); ++k) {
    const Solution& e = table[k].solution;
    const double z[3] = {0, 0, 1};
    Vector3 v{};
    rotvec(z, e.alpha, e.beta, e.gamma, v.data());
    axes.push_back(v);
  }
  return axes;
}

// The listing of the groups: after entries 25, 50 and 75 the user may stop it.
void list_entries(ToolFrame& frame, const Table& table, const Grouping& g) {
  write_list_directed(console_output_unit, {" Number of groups    ", g.count});
  write_line(console_output_unit, table_header);
  const int filled = table.filled_count();
  for (int k = 1; k <= filled; ++k) {
    write_line(console_output_unit, entry_line(table, k, g.groups[k - 1]));
    // The last two conditions suppress the question when nothing is left to show. Any answer but N
    // continues the list.
    if (k % 25 == 0 && k < nbest && k < filled) {
      if (frame.letter("Show other solutions ?", 'Y', "") == 'N') return;
    }
  }
}

Grouping group_entries(ToolFrame& frame, const Run& run, const Table& table) {
  const std::vector<Vector3> axes = turned_axes(table);
  double d_max = 0;
  for (std::size_t k = 0; k < axes.size(); ++k)
    for (std::size_t j = k + 1; j < axes.size(); ++j)
      d_max = std::max(d_max, dist2(axes[k].data(), axes[j].data()));
  Grouping g;
  // Turns the largest squared chord between two unit axes back into an angle. Perpendicular axes
  // have a squared distance of 2, and 2·asin(√0.5) gives 1.571 radians; opposite ones have 4 and
  // give π.
  g.deviation = 2 * std::asin(std::sqrt(d_max / 4));
  const double step = std::abs(run.angle_increment) * pi / 180;
  // The suggested gap is the angular step times √2. For a step of 5° that is 0.0873 × 1.414 =
  // 0.1234 radians, about 7.07°.
  g.gap = step * 1.4142135623730951;
  for (;;) {
    write_list_directed(console_output_unit, {" Angular step used : ", step, "     radians"});
    write_list_directed(console_output_unit,
                        {" Maximum deviation : ", g.deviation, "     radians"});
    g.gap = frame.real("Grouping gap (radians)       ", g.gap, "");
    // Grouping compares squared distances between unit vectors, so the angle is converted to its
    // chord and squared. A gap of 0.1234 radians gives a chord of 0.1233 and a threshold of about
    // 0.0152.
    const double chord = 2 * std::sin(g.gap / 2);
    g.groups = group_by_axes(axes, chord * chord);
    // Groups are numbered from 1 without holes, so the highest number is also their count.
    g.count = g.groups.empty() ? 0 : *std::max_element(g.groups.begin(), g.groups.end());
    list_entries(frame, table, g);
    if (frame.letter("Another grouping factor ", 'N', "") != 'Y') return g;
  }
}

void save_solution(const Run& run, const std::string& stamp, int k, int group, double chi,
                   const Solution& e, std::string& saved_as) {
  Vector3 new_centre{};
  const AtomList moved = moved_atoms(run, e, new_centre);
  // Measured against A's start placement, not against the coordinates in its model file, and it
  // relies on both lists having the same atoms in the same order. The divisor is held at 1 or more
  // so that an empty list gives 0.
  double sum = 0;
  for (int i = 0; i < moved.count; ++i)
    sum += dist2(&run.moving.atoms.xyz[3 * i], &moved.xyz[3 * i]);
  const double rms = std::sqrt(sum / std::max(moved.count, 1));
  for (;;) {
    std::string name(20, ' ');
    do {
      asknam("Output file, moving subuint", "pdb", name);
    } while (trimmed_text(name).empty());
    // Handed back to the caller, which takes a non-empty name to mean that a model was saved. The
    // loop ends only when a file has opened, so the name left here is the one written.
    saved_as = std::string(trimmed_text(name));
    OpenSpec spec;
    spec.status = FileStatus::unknown;
    if (open_unit(save_unit, saved_as, spec) == io_success) break;
  }
  write_model_header(save_unit, run, stamp, k, group, chi, e, new_centre);
  write_list_directed(save_unit, {"RMS from original momomer   :", rms});
  PdbFields fields;
  fields.labels = true;
  AtomList atoms = moved;
  loapdb("WRITE", save_unit, -1, "ALL", fields, atoms);
  close_unit(save_unit);
}

void solutions(ToolFrame& frame, const Run& run, const Table& table, const Grouping& g,
               const ToolClocks& clocks) {
  const int filled = table.filled_count();
  for (;;) {
    int k = 1;
    do {
      k = frame.integer(" Enter solution number", 1, "");
    } while (k < 1 || k > filled);
    const Solution& e = table[k].solution;
    std::vector<double> model;
    const CurveFit fit = rebuild(run, e, model);
    // The unscaled model's Guinier radius on the experimental points, with zero errors.
    std::vector<double> unscaled(static_cast<std::size_t>(run.curve.count)), zero(unscaled.size());
    // Dividing by the scale undoes the fit to the data and returns the curve to the model's own
    // units before its radius is estimated.
    for (int i = 0; i < run.curve.count; ++i) unscaled[i] = fit.fitted[i] / fit.scale;
    int nrg = 0;
    double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
    estrg(run.curve.count, run.curve.s, unscaled, zero, nrg, 0, rg, rg_sigma, i0, i0_sigma, p);
    plot_solution(solution_plot_data(std::span(run.curve.s.data(), unscaled.size()),
                                     std::span(run.curve.i.data(), unscaled.size()), fit.fitted,
                                     fit.chi, fit.scale, run.rg_data, rg));
    std::string saved_as;
    if (frame.letter("Save the rotated/moved subunit ", 'Y', "") == 'Y') {
      save_solution(run, clocks.stamp(), k, g.groups[k - 1], fit.chi, e, saved_as);
    }
    // Relies on the unit that write_log left open, so each solution viewed is added below the
    // table in the same file.
    write_line(log_unit, "");
    write_list_directed(log_unit, {"  --- Solution No ", k, "     ---"});
    // The angles here are in radians, unlike those in the table and the model headers, which are
    // in degrees.
    write_formatted(log_unit, "(' Euler angles :',3F6.3,'; X, Y, Z = ',3F7.2,'; Rfac = ',E8.3)",
                    {e.alpha, e.beta, e.gamma, e.point[0], e.point[1], e.point[2], fit.chi});
    if (!saved_as.empty()) write_line(log_unit, " Model saved as " + saved_as);
    write_line(log_unit, "     s          Iexp         Ifit  ");
    for (int i = 0; i < run.curve.count; ++i) {
      write_formatted(log_unit, fit_format, {run.curve.s[i], run.curve.i[i], fit.fitted[i]});
    }
    if (frame.letter("Another solution ", 'Y', "") != 'Y') break;
  }
  close_unit(log_unit);
}

// The Guinier radius of the curve as its set-up reported it (σ back from the weights).
double data_radius(const ExperimentalCurve& curve) {
  // Works on a copy because the fit still needs the weights. A weight is 1/σ², so 25 becomes an
  // error of 0.2.
  ExperimentalCurve copy = curve;
  for (int k = 0; k < copy.count; ++k) copy.w[k] = std::sqrt(1 / copy.w[k]);
  return guinier_report(copy).rg;
}

// The order of the steps matters. The curve is needed to choose the amplitude window, the
// subunits' centres supply the default shifts, and the grid is laid around the placed C0. After
// the search the paths part: a command run writes its best entry and returns, while a dialogue
// groups the table, writes the log and then offers the solutions.
void run_program(ToolFrame& frame, const ToolClocks& clocks) {
  Run run;
  run.log_file =
      frame.file_name("Output file", "fit",
                      " Error reading output file name in command file " + frame.command_file());
  run.curve = set_up_curve(frame, CurveRules{});
  run.rg_data = data_radius(run.curve);
  read_subunits(frame, run);
  ask_start(frame, run);
  place_and_recentre(frame, run);
  ask_axis_steps(frame, run);
  const Table table = search(frame, run, clocks);
  if (frame.from_command_file()) {
    finish_command_run(frame, run, table, clocks);
    return;
  }
  const Grouping g = group_entries(frame, run, table);
  write_log(run, table, &g, clocks.stamp());
  solutions(frame, run, table, g, clocks);
}

}  // namespace

// Inverse of a rotation matrix stored by columns; at(i, j) counts rows and columns from 1. Beta
// comes out between 0 and π, and the other two angles are brought to one positive turn.
void geteul(double& alpha, double& beta, double& gamma, const Matrix3& m) {
  auto at = [&m](int i, int j) { return m[3 * (j - 1) + i - 1]; };
  // Rounding in a matrix product can push the element just past ±1, where acos would return NaN.
  const double c = std::clamp(at(3, 3), -1.0, 1.0);
  beta = std::acos(c);
  alpha = gamma = 0;
  // Close to the pole, within about 0.08° of beta = 0 or π, alpha and gamma act about the same
  // line and cannot be told apart. Gamma is then left at 0 and alpha carries the whole turn. In
  // the general branch sin(beta) is positive, so the divisions do not change a quadrant.
  if (std::abs(at(3, 3)) < 0.999999) {
    const double s = std::sin(beta);
    if (at(2, 3) != 0 || at(1, 3) != 0) alpha = std::atan2(at(2, 3) / s, -at(1, 3) / s);
    if (at(3, 2) != 0 || at(3, 1) != 0) gamma = std::atan2(at(3, 2) / s, at(3, 1) / s);
  } else if (at(1, 2) != 0 || at(2, 2) != 0) {
    alpha = std::atan2(at(1, 2), at(2, 2));
  }
  // For example, −π/2 becomes about 4.7124.
  if (alpha < 0) alpha += single_two_pi;
  if (gamma < 0) gamma += single_two_pi;
}

std::vector<double> axis_values(double centre, double increment, int steps) {
  const double half = steps * std::abs(increment);
  const double first = centre - half;
  // The small margin keeps rounding from dropping the last point when the count is cut to an
  // integer. With centre 0, increment 1 and one step, the count is (1 + 1.00011 + 1) / 1 =
  // 3.00011, giving −1, 0 and 1. With no steps it is exactly 1, the centre alone.
  const double last = half != 0 ? centre + half + 0.0001100000023841858 : centre - half;
  const double h = std::max(std::abs(increment), 0.0001);
  const double count = (h + last - first) / h;
  std::vector<double> values;
  // Written as a negation so that a NaN count also returns an empty axis. The cap below is applied
  // before the conversion, which keeps a huge count within the range of int.
  if (!(count >= 1)) return values;
  const int n = static_cast<int>(std::min(count, 1e7));
  for (int k = 0; k < n; ++k) values.push_back(first + k * h);
  return values;
}

// The first entry without a group opens one and takes in later free entries within the threshold
// of itself. Members are not compared with each other, so the table order matters: with axes at
// 0°, 6° and 12° in one plane and a gap of 7°, the first two form group 1 and the third opens
// group 2, though it lies 6° from the second.
std::vector<int> group_by_axes(const std::vector<std::array<double, 3>>& axes, double threshold) {
  std::vector<int> group(axes.size(), 0);
  int q = 1;
  for (std::size_t k = 0; k < axes.size(); ++k) {
    if (group[k] != 0) continue;
    group[k] = q;
    for (std::size_t j = k + 1; j < axes.size(); ++j) {
      if (group[j] == 0 && dist2(axes[j].data(), axes[k].data()) <= threshold) group[j] = q;
    }
    ++q;
  }
  return group;
}

void run_duorefine(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  print_banner(banner_texts);
  // The multipole tables are set up to order 20 before the tool starts, ahead of any rotation or
  // translation of amplitudes.
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, [&](ToolFrame& frame) { run_program(frame, clocks); });
}

}  // namespace pelmo::duorefine
