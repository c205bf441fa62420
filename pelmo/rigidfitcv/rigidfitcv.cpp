// The spine of a rigidfitcv run: start-up, banner, mode and log, seed, global symmetry, the
// four info files, the penalties with their questions, the steps, then the initial fit, the
// annealing of rigidfit's loop with the contrast curve update, and the files.
#include "rigidfitcv.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "annealing.hpp"              // for ask_annealing_settings, anneal, chi_line_text
#include "construct_scattering.hpp"   // for expansion_reach, largest_curve_s
#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/sorting.hpp"            // for minmax
#include "rigidfit.hpp"               // for prepare_random_and_grids, ask_conditions, ...
#include "subunit_amplitudes.hpp"     // for subunit_grid
#include "sys/batch_keys.hpp"         // for project_prefix
#include "sys/clock.hpp"              // for stamp_text
#include "sys/dialogue.hpp"           // for askans, asknam, askdnum
#include "sys/failure.hpp"            // for fail
#include "sys/file_identity.hpp"      // for unopened_input_text, unusable_input_text
#include "sys/fixed_text.hpp"         // for significant_part
#include "sys/line_input.hpp"         // for note_refused_answer, refused_answer_reason
#include "sys/status_file.hpp"        // for write_normal_status
#include "sys/sysinf.hpp"             // for fill_sysinf
#include "sys/units.hpp"              // for write_line, open_unit
#include "window_services.hpp"        // for show_help, plot_fit_step, end_rigid_plots

namespace pelmo::rigidfitcv {
namespace {

using rigidfit::RigidRun;
using rigidfit::To;

constexpr int info_unit = 28;
constexpr double degree = 0.017453292519943295;
// The head of every log of this program: a log name that leads to a file not beginning so is
// some other file (a curve, a subunit) and is refused.
constexpr std::string_view log_start_text = "  === RIGIDFIT07 started at";

void write_banner(const RigidRun& run) {
  static constexpr const char* lines[] = {
      " ***   Universal program for rigid body refinement      ***",
      " ***   of single / multiple constructs against          ***",
      " ***   single / multiple scattering curves. Symmetry    ***",
      " ***   (same for all constucts) is taken into account.  ***",
      " ***   Penalties lead to forming interconnected         ***",
      " ***   spatial arrangements of non-overlaping subunits  ***",
      " ***   ZERA/SANS (contrast variation) data are fitted   ***",
      " ***   simultaneously                                   ***",
      " ***                                                    ***",
      " ***  Last revised  ---  27/06/08 10:30                 ***",
  };
  say("");
  for (const char* line : lines) say(line);
  say("");
  say("  ====== RIGIDFIT07 started on         " + stamp_text(run.now()));
  say("");
}

// Questions 1 to 3: mode, log (created anew with its first lines), description.
void ask_mode_log_and_description(RigidRun& run) {
  rigidfit::ask_mode_and_log_name(run, log_start_text, rigidfit::HelpTopic::contrast_log_name);
  rigidfit::RunSettings& s = run.settings;
  run.report.open_log(s.log_name, false);
  run.report.line(To::log, std::string(log_start_text) + "         " + stamp_text(run.now()));
  run.report.text(To::log, "Computation mode     ", s.mode);
  s.project = project_prefix(s.log_name);
  run.report.text(To::both, "Project identificator", s.project);
  if (!run.answers().active()) {
    rigidfit::ask_description(run);
    run.report.text(To::log, "Project decsription", s.description);
  }
}

void ask_global_symmetry(ContrastRun& cv) {
  Symmetry& g = cv.model.global;
  while (true) {
    std::string answer(4, ' ');
    rigidfit::show_help(rigidfit::HelpTopic::symmetry);
    askans("Symmetry: Pn(2) (n=2-6)", "P1", answer);
    if (decode_global_symmetry(answer, g)) break;
  }
  cv.run.symmetry = g;
  cv.run.report.text(To::log, "Point symmetry of the particle ",
                     g.symbol == "PICO" ? "Icosahedral" : g.symbol);
  cv.run.report.integer(To::log, "Number of equivalent positions ", g.positions);
}

// Asks for an info file until `read` takes it; the name goes to the log.
template <class Read>
std::string ask_info_file(ContrastRun& cv, std::string_view prompt, Read read) {
  while (true) {
    std::string name(256, ' ');
    asknam(prompt, "con", name);
    const std::string file = significant_text(name);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (file.empty()) continue;
    if (open_unit(info_unit, file, spec) != io_success) {
      note_refused_answer(unopened_input_text(file));
      continue;
    }
    cv.run.report.text(To::log, prompt, file);
    bool ok = false;
    note_refused_answer("");  // the reader says why it refuses the file, when it knows
    try {
      ok = read(cv, info_unit);
    } catch (...) {
      close_unit(info_unit);
      throw;
    }
    close_unit(info_unit);
    if (ok) return file;
    if (refused_answer_reason().empty()) {
      note_refused_answer(unusable_input_text(file));
    }
  }
}

// Steps 11 and 12: the resolution tables and the two model grids.
void build_resolution_and_grids(ContrastRun& cv) {
  RigidRun& run = cv.run;
  ContrastModel& model = cv.model;
  std::string name(256, ' ');
  asknam("File name with smearing parameters", "res", name);
  cv.resolution_file = significant_text(name);
  if (!cv.resolution_file.empty()) {
    run.report.text(To::log, "File name with smearing parameters", cv.resolution_file);
  }
  model.resolution = ResolutionSets();
  double xmax = 0, nmax = 0;
  std::vector<int> xray_tables, all_tables;
  for (std::size_t i = 0; i < model.curves.size(); ++i) {
    ContrastCurve& c = model.curves[i];
    const rigidfit::Curve& data = run.curves[i];
    const bool xray = c.info.xray(run.eps);
    c.table = -1;
    if (c.info.smeared()) {
      c.table = model.resolution.build(cv.resolution_file, c.info.resolution_set, data.s);
      all_tables.push_back(c.table);
      if (xray) xray_tables.push_back(c.table);
    }
    if (xray) {
      xmax = std::max(xmax, data.s.back());
    } else if (!c.info.smeared()) {
      nmax = std::max(nmax, data.s.back());
    }
  }
  // The grid of X-ray curves covers the nodes of their sets too (resampling beyond a grid
  // gives 0).
  xmax = std::max(xmax, model.resolution.largest_node(xray_tables));
  nmax = std::max(nmax, model.resolution.largest_node(all_tables)) + 0.001;
  model.xray_smax = xmax;
  model.neutron_smax = nmax;
  model.xray_grid = subunit_grid(xmax);
  model.neutron_grid = subunit_grid(nmax);
  run.report.real(To::log, "Max s vector for X-ray data", xmax);
  run.report.real(To::log, "Max s vector for neutron data", nmax);
}

// The expansion centre of the amplitudes, and a warning for every subunit that lies too far
// from it for the order within the curves.
void centre_amplitudes(ContrastRun& cv) {
  RigidRun& run = cv.run;
  cv.model.centre = expansion_centre(cv.model, run.poses());
  cv.model.penalty_origin = cv.model.centre;
  const rigidfit::ExpansionReach reach = rigidfit::expansion_reach(
      amplitude_order, rigidfit::largest_curve_s(run.curves), run.subunits);
  for (const std::string& line : reach.warnings(run.poses(), cv.model.centre)) {
    run.report.line(To::both, line);
  }
}

// Steps 15 to 18: graph, weights, conditions, anisometry, shift penalty, total.
void initial_penalties(ContrastRun& cv) {
  RigidRun& run = cv.run;
  run.bodies = contrast_bodies(cv.model, run.subunits, run.poses());
  contactgraph(run.bodies.count, run.bodies.ca_count, run.bodies.xyz, contact_distance,
               run.graph);
  rigidfit::PenaltySettings& p = run.penalty;
  rigidfit::PenaltyValues& v = run.values;
  v.cross = run.graph.overlap;
  v.disconnectivity = run.graph.disconnectivity;
  run.report.real(To::both, "Cross value", v.cross);
  run.report.real(To::both, "Discontiguity value", v.disconnectivity);
  p.weights.cross = rigidfit::weight_answer(run, "Cross penalty weight", 10.0, false);
  p.weights.disconnectivity =
      rigidfit::weight_answer(run, "Disconnectivity penalty weight", 10.0, false);
  rigidfit::ask_conditions(run, false);
  if (p.conditions_on) {
    v.conditions = rigidfit::conditions_value(run.conditions, run.bodies);
    for (rigidfit::ContactCondition& c : run.conditions) c.best_penalty = c.penalty;
    run.report.real(To::both, "Contacts conditions penalty", v.conditions);
    p.weights.conditions = rigidfit::weight_answer(run, "Contacts penalty weight", 10.0, false);
  }
  rigidfit::ask_anisometry(run);
  v = contrast_penalties(run, cv.model, run.poses());
  run.report.real(To::both, "Shift penalty is normalized by", p.shift_norm);
  run.report.real(To::both, "Shift penalty ", v.shift);
  p.weights.shift = rigidfit::weight_answer(run, "Shift penalty weight", 1.0, true);
  run.total_penalty = rigidfit::total_penalty(p.weights, v);
  run.report.real(To::both, "Total penalty", run.total_penalty);
}

// Step 19: the spatial and the angular step, one each for all subunits.
void ask_steps(RigidRun& run) {
  double spatial = 5.0, angular = 20.0;
  if (run.answers().active()) {
    spatial = run.answers().real("Error reading spatial step in command file");
    angular = run.answers().real("Error reading angular step in command file");
    if (!std::isfinite(spatial)) fail("Error reading spatial step in command file");
    if (!std::isfinite(angular)) fail("Error reading angular step in command file");
  } else if (run.settings.expert) {
    askdnum("Spatial step in angstroems", spatial);
    askdnum("Angular step in degrees", angular);
  }
  run.report.real(To::log, "Spatial step in angstroems", spatial);
  run.report.real(To::log, "Angular step in degrees", angular);
  for (rigidfit::Subunit& unit : run.subunits) {
    unit.spatial_step = spatial;
    unit.angular_step = angular * degree;
  }
}

void finish(RigidRun& run) {
  run.report.open_log(run.settings.log_name, true);
  run.report.line(To::both, "");
  run.report.line(To::both, "    ===== RIGIDFIT07 finished at " + stamp_text(run.now()));
  run.report.close_log();
  if (!run.write_failure.empty()) fail(run.write_failure);
  write_normal_status(rigidfit::status_file_name);
}

}  // namespace

void prepare_contrast_run(ContrastRun& cv) {
  RigidRun& run = cv.run;
  fill_sysinf();
  run.eps = 0.01 * x02rmdc(2);
  run.exponent_cap = x02rmdc(8);
  run.tol = std::pow(run.eps, 0.3);
  run.theory.eps = run.eps;
  run.command = run.options.arguments.empty()
                    ? std::make_unique<CommandAnswers>()
                    : std::make_unique<CommandAnswers>(run.options.arguments.front());
  run.settings.interactive = !run.answers().active();
  write_banner(run);
  ask_mode_log_and_description(run);
  rigidfit::prepare_random_and_grids(run);
  run.report.integer(To::log, "Random sequence initialized from", run.settings.seed);
  ask_global_symmetry(cv);
  ask_info_file(cv, "File name with curves info", read_curves_info);
  build_resolution_and_grids(cv);
  ask_info_file(cv, "File name with subunits info", read_subunits_info);
  ask_info_file(cv, "File name with cross-dependencies", read_cross_dependencies);
  derive_terms(cv.model, run.eps);
  cv.model.mask.assign(packed_count(amplitude_order), 1);
  centre_amplitudes(cv);
  initial_penalties(cv);
  ask_steps(run);
  rigidfit::ask_annealing_settings(run);
}

void initial_contrast_fit(ContrastRun& cv) {
  RigidRun& run = cv.run;
  initial_amplitudes(run, cv.model, cv.amplitudes);
  run.goal = weighted_chi2(run, cv.model) + run.total_penalty;
  run.best_goal = run.goal;
  run.report.line(To::both, rigidfit::chi_line_text(run, false));
  run.report.real(To::both, "Initial fVal", run.goal);
}

void run_rigidfitcv(const rigidfit::Options& options, const AmplitudeSource& amplitudes) {
  const FatalPath path{rigidfit::status_program_word, rigidfit::status_file_name,
                       rigidfit::status_message_width};
  run_with_fatal_path(path, [&] {
    ContrastRun cv;
    cv.run.options = options;
    cv.amplitudes = amplitudes;
    prepare_contrast_run(cv);
    initial_contrast_fit(cv);
    ContrastUpdate update(cv.model);
    rigidfit::AnnealingHooks hooks;
    hooks.curves = &update;
    hooks.after_step = [&](RigidRun& run) {
      write_contrast_files(cv);
      rigidfit::plot_fit_step(run);
    };
    rigidfit::anneal(cv.run, hooks);
    rigidfit::end_rigid_plots(cv.run);
    finish(cv.run);
  });
}

}  // namespace pelmo::rigidfitcv
