// The multi-body drivers. As the two-body drivers do, they write the answers in the current
// directory, delete the old fit and status files there (so that no earlier run's files are
// read), run clusterfit there to its end by its argument vector and only then read what it
// left: a run that leaves no status file, or a normal status but no fit file, is a run that
// failed, not an endless wait. A Refine whose status lacks a group body's line moves nothing:
// the missing values would have put that body at the origin.
#include "cluster_drivers.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cluster_fit.hpp"          // for cluster_answers, read_cluster_status, appendprevious
#include "drawing.hpp"              // for clearview, solidlines, dottedlines
#include "fit_plot.hpp"             // for draw_fit
#include "pdb_bodies.hpp"           // for bench_box
#include "placement.hpp"            // for applyall
#include "rendering.hpp"            // for phrbvi
#include "sys/fixed_text.hpp"       // for trimmed_text
#include "sys/held_name.hpp"        // for HeldName
#include "sys/shell.hpp"            // for start_suite_program
#include "sys/window_services.hpp"  // for suite_directory
#include "tool_files.hpp"           // for file_text, remove_file, first_line
#include "two_body_files.hpp"       // for cut_result_texts, compute_run_error, refine_run_error

namespace pelmo::modelbench {

namespace {

// The fit file's angles text starts at its second character (" Angles: ...").
constexpr int angles_from = 2;

// The fit file the answers name, as clusterfit takes it from its line.
std::string fit_name(const Scene& scene) { return std::string(trimmed_text(scene.mfitfile)); }

// Shows a box over the three-dimensional window.
void driver_box(Bench& bench, const std::string& text) {
  bench.graphics.activate();
  bench_box(bench, text);
}

// Runs clusterfit on the scene as it stands and reads its status file: nothing, after the box
// that ends the command, when the run is refused, fails or reports its error. Compute removes
// the status file once it is read; Refine leaves it, with the result lines it holds.
std::optional<ClusterStatus> run_clusterfit(Bench& bench, ClusterRun run) {
  Scene& scene = bench.scene;
  const char* run_error = run == ClusterRun::refine ? refine_run_error : compute_run_error;
  if (const std::string refusal = cluster_refusal(scene); !refusal.empty()) {
    bench_box(bench, refusal);
    return std::nullopt;
  }
  // Held from the answers' writing to the status's reading, with clusterfit running under the
  // hold: the status read is that of the run started here.
  HeldName held(cluster_status_file, "clusterfit");
  if (!held.held()) {
    driver_box(bench, held.refusal());
    return std::nullopt;
  }
  held.share_with_started_programs();
  if (!write_cluster_answers(cluster_answers(scene, run), cluster_answer_file)) {
    driver_box(bench, run_error);
    return std::nullopt;
  }
  remove_file(fit_name(scene));
  remove_file(cluster_status_file);
  scene.suitedir = suite_directory();
  // The tool is found by the suite rule; one that cannot start leaves no status file, which
  // gives the run's error box.
  std::string reason;
  start_suite_program(cluster_command({}), bench_command_name, {}, reason);
  ClusterStatus status = read_cluster_status(cluster_status_file, scene.nbody);
  if (run == ClusterRun::compute) remove_file(cluster_status_file);
  if (status.outcome == ClusterOutcome::tool_error) {
    driver_box(bench, status.message + " ");
    return std::nullopt;
  }
  std::error_code error;
  const bool fitted = std::filesystem::exists(fit_name(scene), error);
  const bool placed = run == ClusterRun::compute || placements_complete(scene, status);
  if (status.outcome != ClusterOutcome::normal || !fitted || !placed) {
    driver_box(bench, run_error);
    return std::nullopt;
  }
  return status;
}

// The fit plotted with the angles, shift and chi of its first line; a fit file without data
// rows draws nothing and the command goes on.
void plot_cluster_fit(Bench& bench, FitDriver driver) {
  const std::string text = file_text(fit_name(bench.scene));
  draw_fit(bench, read_fit_table(text), cut_result_texts(first_line(text), angles_from), driver);
}

// The scene redrawn after the group moved or a body was added: body 1 active, the pending
// motions applied, the group solid and the rest dotted (a lone body solid).
void redraw_group(Bench& bench) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  g.activate();
  scene.iactive = 1;
  applyall(bench);
  clearview(g);
  for (int b = 1; b <= scene.nbody; ++b) {
    if (scene.iactive == scene.whole_scene() || scene.ingroup[b] == 1 || scene.nbody == 1) {
      solidlines(g);
    } else {
      dottedlines(g);
    }
    phrbvi(bench, scene.sldtype, scene.drawmode2, b);
  }
  g.activate();
}

// The fit file clusterfit writes is plotted after the run: it is held, with clusterfit running
// under the hold, from before the run to the end of the command, so that another bench's run
// in the folder cannot replace it meanwhile. False, after the box, when another run holds it.
bool hold_cluster_fit(Bench& bench, std::vector<HeldName>& held) {
  const std::string fit = fit_name(bench.scene);
  if (fit.empty()) return true;
  held.emplace_back(fit, "clusterfit");
  if (!held.back().held()) {
    driver_box(bench, held.back().refusal());
    return false;
  }
  held.back().share_with_started_programs();
  return true;
}

}  // namespace

void runclusterfitcompute(Bench& bench) {
  std::vector<HeldName> held;
  if (!hold_cluster_fit(bench, held)) return;
  if (!run_clusterfit(bench, ClusterRun::compute)) return;
  plot_cluster_fit(bench, FitDriver::compute);
  bench.graphics.activate();
}

void runclusterfitrefine(Bench& bench) {
  std::vector<HeldName> held;
  if (!hold_cluster_fit(bench, held)) return;
  const std::optional<ClusterStatus> status = run_clusterfit(bench, ClusterRun::refine);
  if (!status) return;
  plot_cluster_fit(bench, FitDriver::refine);
  bench.graphics.activate();
  appendprevious(bench);
  apply_refined_placements(bench.scene, status->placements);
  redraw_group(bench);
}

void loadprevious(Bench& bench) {
  bench.graphics.activate();
  load_previous_body(bench);
  redraw_group(bench);
}

}  // namespace pelmo::modelbench
