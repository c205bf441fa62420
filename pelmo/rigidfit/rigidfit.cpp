// The spine of a rigidfit run: start-up, banner, the first questions, the seed, the curves and
// subunits, and the initial penalties with their questions; the annealing and the files
// follow in their own files.
#include "rigidfit.hpp"

#include <cmath>

#include "anisometry.hpp"                // for princax, anisopen
#include "annealing.hpp"                 // for initial_fit, anneal
#include "model_inputs.hpp"              // for read_curve, read_subunit
#include "num/machine_constants.hpp"     // for x02rmdc
#include "num/random.hpp"                // for random_seed_from, start_random_sequence
#include "output_files.hpp"              // for write_step_files
#include "sasdata/geometry.hpp"          // for fibgrd, car2sph
#include "sasdata/multipole_tables.hpp"  // for cfact
#include "sys/batch_keys.hpp"            // for project_prefix
#include "sys/clock.hpp"                 // for stamp_text, time_text
#include "sys/dialogue.hpp"              // for askans, asknam, askinum, askdnum, askyon
#include "sys/failure.hpp"               // for fail
#include "sys/file_identity.hpp"         // for may_replace_log
#include "sys/fixed_text.hpp"            // for significant_part
#include "sys/format.hpp"                // for list_directed_text
#include "sys/line_input.hpp"            // for say_refused_answer
#include "sys/status_file.hpp"           // for write_normal_status
#include "sys/units.hpp"                 // for write_line, open_unit
#include "window_services.hpp"           // for show_help, dialog_file_name, plot_rigid_step

namespace pelmo::rigidfit {
namespace {

// The order sets how many directions fibgrd delivers; the capacity is only the room offered to it,
// and the grids are cut to the real count afterwards.
constexpr int fibonacci_order = 18;
constexpr int fibonacci_capacity = 5000;

void write_banner(const RigidRun& run) {
  static constexpr const char* lines[] = {
      "Universal program for rigid body refinement",
      "of single / multiple constructs against",
      "single / multiple scattering curves. Symmetry",
      "(same for all constructs) is taken into account.",
      "Penalties lead to forming interconnected",
      "spatial arrangements of non-overlapping subunits",
      "Version 6.0 Last revised  ---  04/09/09 17:00",
  };
  say("");
  const std::string frame(60, '*');
  say(" " + frame);
  for (const char* text : lines) {
    const std::string t(text);
    // 54 characters between three stars on each side match the frame of 60. A text must not be
    // longer, as the unsigned subtraction would wrap. An odd remainder goes to the right: 45
    // characters leave 9, split into 4 and 5.
    const std::size_t room = 54;
    const std::size_t left = (room - t.size()) / 2;
    say(" ***" + std::string(left, ' ') + t + std::string(room - left - t.size(), ' ') + "***");
  }
  say(" " + frame);
  say("");
  say("  ====== RIGIDFIT06  started on         " + stamp_text(run.now()));
}

// Questions 1 to 3 and the project identificator.
void ask_mode_log_and_description(RigidRun& run) {
  // The log name has to be settled first, because the project prefix is taken from it, and the
  // names of the model and fit files are built from that prefix.
  ask_mode_and_log_name(run, rigidfit_log_start_text);
  RunSettings& s = run.settings;
  s.project = project_prefix(s.log_name);
  ask_description(run);
  run.report.text(To::screen, "Project identificator", s.project);
}

// Questions 4 to 7.
void ask_counts_symmetry_and_geometry(RigidRun& run) {
  CommandAnswers& answers = run.answers();
  const std::string subunit_limit =
      list_directed_text({"Number of subunits should not exceed", max_subunits});
  // Both counts follow the same scheme. A bad number from the command file ends the run, since
  // nobody is there to correct it; at the keyboard the question is put again, with a message when
  // the limit is exceeded.
  while (true) {
    int n = 1;
    if (answers.active()) {
      n = answers.integer(" Error reading number of subunits in command file " +
                          answers.file_name());
      if (n > max_subunits) fail(subunit_limit);
      if (n < 1) fail(" Error reading number of subunits in command file ", answers.file_name());
    } else {
      show_help(HelpTopic::subunits);
      askinum("Input total number of subunits", n);
      if (n > max_subunits) say(subunit_limit);
      // The continue restarts the loop, which sets n back to 1, so the refused number is not
      // offered as the next default.
      if (n < 1 || n > max_subunits) continue;
    }
    run.planned_subunits = n;
    break;
  }
  while (true) {
    std::string answer(4, ' ');
    show_help(HelpTopic::symmetry);
    askans("Symmetry: P1...19 or Pn2 (n=1,..,12)", "P1", answer);
    // A refused answer leaves run.symmetry untouched and only repeats the question.
    if (decode_point_symmetry(answer, run.symmetry)) break;
  }
  const int n = run.planned_subunits;
  // One curve for every pair of subunits, a subunit with itself included: 3 subunits allow 6
  // curves, 9 allow 45, and for 10 the 55 are cut to max_curves.
  const int curve_limit = std::min(max_curves, n * (n + 1) / 2);
  const std::string limit_line = list_directed_text({"Number of curves should not exceed", curve_limit});
  while (true) {
    int curves = 1;
    if (answers.active()) {
      curves = answers.integer(" Error reading number of curves in command file " +
                               answers.file_name());
      if (curves > curve_limit) fail(limit_line);
      if (curves < 1) fail(" Error reading number of curves in command file ", answers.file_name());
    } else {
      show_help(HelpTopic::curves);
      askinum("Input total number of scattering curves", curves);
      if (curves > curve_limit) say(limit_line);
      if (curves < 1 || curves > curve_limit) continue;
    }
    run.planned_curves = curves;
    break;
  }
  char kratky = 'N';
  // Outside Expert mode the question is skipped and the initial N stands, so the geometry is not
  // Kratky.
  if (run.settings.expert) askyon("Use Kratky Geometry?", "N", kratky);
  run.theory.kratky = kratky == 'Y';
}

// Step 9: the bodies, the contact graph and questions 18 to 25 with the initial penalties.
void initial_penalties(RigidRun& run) {
  // The bodies need the subunits' CA lists and poses, so this step comes after read_subunit and
  // place_subunits. The contact graph, the conditions and the anisometry below all measure these
  // same bodies.
  run.bodies = make_bodies(run.symmetry, run.subunits);
  for (int i = 1; i <= run.subunit_count(); ++i) {
    place_subunit_bodies(run.symmetry, run.subunits, i, run.subunits[i - 1].pose, run.bodies);
  }
  contactgraph(run.bodies.count, run.bodies.ca_count, run.bodies.xyz, contact_distance,
               run.graph);
  PenaltySettings& p = run.penalty;
  PenaltyValues& v = run.values;
  v.cross = run.graph.overlap;
  v.disconnectivity = run.graph.disconnectivity;
  run.report.real(To::both, "Cross value", v.cross);
  run.report.real(To::both, "Discontiguity value", v.disconnectivity);
  // Each value is reported before its weight is asked, so that the user can choose the weight
  // knowing how large the penalty starts out.
  p.weights.cross = weight_answer(run, "Cross penalty weight", 10.0, false);
  p.weights.disconnectivity = weight_answer(run, "Disconnectivity penalty weight", 10.0, false);
  // Sets conditions_on when a file was read. It needs the bodies, because the conditions are read
  // against their CA counts.
  ask_conditions(run);
  if (p.conditions_on) {
    v.conditions = conditions_value(run.conditions, run.bodies);
    // The start model is the best one so far, so its penalties become the first best values, which
    // the condition table of the model file prints.
    for (ContactCondition& c : run.conditions) c.best_penalty = c.penalty;
    run.report.real(To::both, "Contacts conditions penalty", v.conditions);
    p.weights.conditions = weight_answer(run, "Contacts penalty weight", 10.0, false);
  }
  // Fills values.anisometry and its weight, or sets the weight to 0 for an unknown shape; it has
  // to run before the total is formed below.
  ask_anisometry(run);
  v.centre = model_centre(run.symmetry, run.subunits, run.poses());
  v.shift = shift_value(run.symmetry, v.centre, p.shift_norm, p.origin);
  run.report.real(To::both, "Shift penalty is normalized by", p.shift_norm);
  run.report.real(To::both, "Shift penalty ", v.shift);
  // The shift penalty is off by default when some subunit is fixed, and for dihedral 2, where
  // shift_value returns 0 in any case. In Expert mode the default can still be changed.
  const double shift_default = run.fixed_subunits > 0 || run.symmetry.dihedral == 2 ? 0.0 : 1.0;
  p.weights.shift = weight_answer(run, "Shift penalty weight", shift_default, true);
  run.total_penalty = total_penalty(p.weights, v);
  run.report.real(To::both, "Total penalty", run.total_penalty);
}

}  // namespace

void ask_mode_and_log_name(RigidRun& run, std::string_view log_start_text, HelpTopic log_help) {
  RunSettings& s = run.settings;
  if (run.answers().active()) {
    // A run from a command file counts as Expert, so the weight questions and the Kratky question
    // are put there too. The word is padded to eight characters to match the comparison below.
    s.mode = "Expert  ";
  } else {
    std::string answer(8, ' ');
    show_help(HelpTopic::mode);
    askans("Computation mode (User or Expert)", "User", answer);
    s.mode = computation_mode(answer);
  }
  s.expert = s.mode == "Expert  ";
  if (run.answers().active()) {
    // A blank record is used as it stands.
    s.log_name = significant_text(run.answers().text(
        256, " Error reading output file name in command file " + run.answers().file_name()));
    // With a command file a refused log name ends the run, as asking again would lead nowhere; the
    // dialogue further down reports the refusal and repeats the question.
    if (!may_replace_log(s.log_name, log_start_text)) fail(log_name_refused_text(s.log_name));
    return;
  }
  for (;;) {
    // The inner loop repeats while the name is blank, the outer one while the name may not be
    // replaced, so both conditions hold on return.
    do {
      std::string name(256, ' ');
      show_help(log_help);
      asknam("Log file name", "log", name);
      s.log_name = significant_text(name);
    } while (s.log_name.empty());
    if (may_replace_log(s.log_name, log_start_text)) return;
    say_refused_answer(log_name_refused_text(s.log_name));
  }
}

void ask_description(RigidRun& run) {
  // With a command file the description is neither asked nor read, and the setting stays as it
  // was.
  if (run.answers().active()) return;
  show_help(HelpTopic::description);
  write_line(console_output_unit, " Enter project description .............. : ", false);
  // Up to 50 characters are kept here, but the REMARK line of the model file takes only the first
  // 48 of them.
  std::string description(50, ' ');
  detail::read_answer(description);
  run.settings.description = significant_text(description.substr(0, 50));
}

// Step 5: the seed from the clock, the tables and the direction grids.
void prepare_random_and_grids(RigidRun& run) {
  // One reading of the clock is kept for the seed. The seed is shown and stored before the
  // sequence starts, so the number on the screen is the one this run's sequence began with.
  const LocalClock clock = run.now();
  run.settings.seed = random_seed_from(0, clock);
  run.report.integer(To::screen, "Random sequence initialized from", run.settings.seed);
  start_random_sequence(run.settings.seed, run.idum);
  cfact(MaxOrder::order20);
  int count = 0;
  // fibgrd writes into arrays that already have their full length and returns the number used in
  // count; without the cut below, the zeros left at the end would pass for further directions.
  run.grid_theta.assign(fibonacci_capacity, 0.0);
  run.grid_phi.assign(fibonacci_capacity, 0.0);
  fibgrd(fibonacci_order, count, run.grid_theta, run.grid_phi, fibonacci_capacity);
  run.grid_theta.resize(count);
  run.grid_phi.resize(count);
  const double pi = 3.141592653589793;
  // Only the direction of this vector matters, so it need not have unit length; r is not used.
  const double diagonal[3] = {1, 1, 1};
  double r = 0, theta = 0, phi = 0;
  car2sph(diagonal, r, theta, phi);
  // Polar angle from z first, then azimuth: x, y, z and the diagonal, in the order of the movement
  // codes -1 to -4.
  const AxisDirection axes[4] = {{pi / 2, 0}, {pi / 2, pi / 2}, {0, 0}, {theta, phi}};
  for (int a = 0; a < 4; ++a) {
    run.axis[a][0] = axes[a];
    // The opposite direction along the same axis: x at (π/2, 0) becomes (π/2, π). The azimuth is
    // not brought back into one turn, so y gives 3π/2.
    run.axis[a][1] = {pi - axes[a].theta, axes[a].phi + pi};
  }
}

// Question 20 and the conditions file.
void ask_conditions(RigidRun& run, bool offer_dialog) {
  // Loops only when the file cannot be opened. An empty name, an unreadable set of conditions and
  // a successful read all leave the function, the first two with conditions_on unchanged.
  while (true) {
    // An empty result from the dialog, or no dialog at all, leads on to the typed question, so the
    // user can always answer by keyboard.
    std::string file =
        offer_dialog ? dialog_file_name(run, conditions_unit, conditions_caption, conditions_filter)
                     : std::string();
    if (file.empty()) {
      std::string name(256, ' ');
      asknam("File name, contacts conditions, CR for none", "cnd", name);
      file = significant_text(name);
    }
    if (file.empty()) return;
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(conditions_unit, file, spec) != io_success) continue;
    // The result owns the conditions, so the unit is closed before it is examined and no path
    // leaves it open.
    std::optional<std::vector<ContactCondition>> read =
        read_conditions(conditions_unit, run.bodies.ca_count);
    close_unit(conditions_unit);
    if (!read) return;
    run.conditions = std::move(*read);
    run.conditions_file = file;
    // Set only once the conditions are stored, since the flag makes evaluate_penalties and the
    // model file use them.
    run.penalty.conditions_on = true;
    run.report.text(To::log, "Contacts conditions file name", file);
    for (const std::string& line : condition_lines(run.conditions, run.subunits, run.bodies)) {
      run.report.line(To::both, line);
    }
    return;
  }
}

// A weight asked in Expert mode, otherwise printed to the screen when `shown`; to the log.
double weight_answer(RigidRun& run, std::string_view prompt, double value, bool shown) {
  // Outside Expert mode the given value is returned unchanged. The log gets the weight in either
  // mode, so it records what the run used even where the screen stayed silent.
  if (run.settings.expert) {
    askdnum(prompt, value);
  } else if (shown) {
    run.report.real(To::screen, prompt, value);
  }
  run.report.real(To::log, prompt, value);
  return value;
}

// Questions 22 to 24: the expected shape and direction.
void ask_anisometry(RigidRun& run) {
  PenaltySettings& p = run.penalty;
  say(" Expected particle shape: <P>rolate, <O>blate,");
  std::string answer(8, ' ');
  askans(" or <U>nknown  ", "Unknown", answer);
  // Only the first letter counts, in either case. Anything other than P or O is taken as Unknown,
  // so no answer is refused.
  const char shape = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
  p.shape = shape == 'P' ? ExpectedShape::prolate
            : shape == 'O' ? ExpectedShape::oblate
                           : ExpectedShape::unknown;
  const char* shape_word = p.shape == ExpectedShape::prolate  ? "Prolate "
                           : p.shape == ExpectedShape::oblate ? "Oblate  "
                                                              : "Unknown ";
  run.report.text(To::log, "Expected particle anisometry ", shape_word);
  if (p.shape == ExpectedShape::unknown) {
    // The early return leaves the direction unasked and no measure computed. anisometry_value also
    // gives 0 for this shape, so the penalty stays out of the goal in both ways.
    p.weights.anisometry = 0.0;
    return;
  }
  p.weights.anisometry = weight_answer(run, "Anisometry penalty weight", 1.0, true);
  // The direction is asked for P2 alone; with other symmetries p.direction keeps its earlier
  // value, by default unknown.
  if (run.symmetry.symbol == "P2  ") {
    say(" Expected  direction of anisometry: ");
    std::string direction(8, ' ');
    askans("a<L>ong Z, a<C>ross Z, or <U>nknown", "Unknown", direction);
    // Looks at the first two letters because the key letter in the prompt is the second one: "L"
    // matches on the first and "along" on the second. The default "Unknown" begins with U and N
    // and matches neither test. L is tried before C.
    const auto has = [&](char letter) {
      return std::toupper(static_cast<unsigned char>(direction[0])) == letter ||
             std::toupper(static_cast<unsigned char>(direction[1])) == letter;
    };
    p.direction = has('L')   ? ExpectedDirection::along
                  : has('C') ? ExpectedDirection::across
                             : ExpectedDirection::unknown;
    const char* word = p.direction == ExpectedDirection::along    ? "Along   "
                       : p.direction == ExpectedDirection::across ? "Across  "
                                                                  : "Unknown ";
    run.report.text(To::log, "Expected direction of anisometry", word);
  }
  double non_prolateness = 0, non_oblateness = 0;
  // Makes the same choice of routine as anisometry_value, but directly, because both measures are
  // shown on the screen while only the one for the expected shape becomes the penalty.
  if (p.direction == ExpectedDirection::unknown) {
    princax(run.bodies.count, run.bodies.ca_count, run.bodies.xyz, non_prolateness,
            non_oblateness);
  } else {
    anisopen(run.bodies.count, run.bodies.ca_count, run.bodies.xyz,
             p.direction == ExpectedDirection::along ? "Along   " : "Across  ", non_prolateness,
             non_oblateness);
  }
  run.values.anisometry = p.shape == ExpectedShape::prolate ? non_prolateness : non_oblateness;
  run.report.real(To::screen, "Initial non-prolateness ", non_prolateness);
  run.report.real(To::screen, "Initial non-oblateness  ", non_oblateness);
}

// The order matters: eps comes before tol and the theory settings that use it, the answers before
// any question, the log name and mode before the expert questions, the counts before the loops
// that read curves and subunits, and the poses before the penalties.
void prepare_run(RigidRun& run) {
  run.eps = 0.01 * x02rmdc(2);
  run.exponent_cap = x02rmdc(8);
  // Follows eps through a power below one, so it is much looser: an eps of 1e-10 would give 1e-3.
  run.tol = std::pow(run.eps, 0.3);
  run.theory.eps = run.eps;
  // Only the first argument is used, to build the source of the answers; without arguments a
  // default object is made, so run.answers() has something to refer to in either case.
  run.command = run.options.arguments.empty()
                    ? std::make_unique<CommandAnswers>()
                    : std::make_unique<CommandAnswers>(run.options.arguments.front());
  run.settings.interactive = !run.answers().active();
  write_banner(run);
  ask_mode_log_and_description(run);
  prepare_random_and_grids(run);
  ask_counts_symmetry_and_geometry(run);
  for (int i = 1; i <= run.planned_curves; ++i) read_curve(run, i);
  for (int j = 1; j <= run.planned_subunits; ++j) read_subunit(run, j);
  place_subunits(run);
  initial_penalties(run);
}

void finish_run(RigidRun& run) {
  run.report.open_log(run.settings.log_name, true);
  run.report.line(To::both, "");
  run.report.line(To::both, "    ===== RIGIDFIT06  finished at " + stamp_text(run.now()));
  run.report.close_log();
  // A model or fit file that could not be written ends the run as a failure, with its
  // message in the status file.
  if (!run.write_failure.empty()) fail(run.write_failure);
  write_normal_status(status_file_name);
}

// Everything, the construction of the run included, happens inside the callback, so that a fatal
// stop at any stage goes through the one path with its status file and message width.
void run_rigidfit(const Options& options) {
  const FatalPath path{status_program_word, status_file_name, status_message_width};
  run_with_fatal_path(path, [&] {
    RigidRun run;
    run.options = options;
    prepare_run(run);
    initial_fit(run);
    ask_annealing_settings(run);
    AnnealingHooks hooks;
    // Called with the run after each step. The dialog's directory is dealt with first, because the
    // output names are plain project names and depend on the directory they are opened in. The
    // plot follows the files.
    hooks.after_step = [](RigidRun& r) {
      return_to_dialog_directory(r);
      write_step_files(r);
      plot_rigid_step(r);
    };
    anneal(run, hooks);
    // The plots are ended before finish_run, which may leave through fail and would then skip
    // anything placed after it.
    end_rigid_plots(run);
    finish_run(run);
  });
}

}  // namespace pelmo::rigidfit
