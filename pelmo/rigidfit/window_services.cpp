// The window build's help panels, file dialogs and step plots of a rigid-body run.
#include "window_services.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "plot/plot.hpp"          // for window_build, opengr, reglim, axes, curve, squreg, endgr
#include "sys/file_dialog.hpp"    // for asknamqw
#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/format.hpp"         // for format_text
#include "sys/units.hpp"          // for say

namespace pelmo::rigidfit {
namespace {

constexpr std::size_t panel_width = 49;

// The lines of each panel as the dialogue shows them (the constructs panel is a character
// narrower, as it always was).
std::vector<std::string_view> topic_lines(HelpTopic topic) {
  switch (topic) {
    case HelpTopic::mode:
      return {"* Type U (for User) or E (for Expert) mode      *",
              "* The Expert mode permits to modify the         *",
              "* parameters controlling the minimization       *",
              "* process. In the User mode corresponding       *",
              "* questions are suppressed                      *"};
    case HelpTopic::log_name:
      return {"* Type project identificator <NAME>             *",
              "* On the output you wil have <NAME>.pdb         *",
              "* and <NAME>-i.fit (i is the number             *",
              "* of experimental data sets)                    *"};
    case HelpTopic::contrast_log_name:
      return {"* Type project identificator <NAME>             *",
              "* On the output you will have <NAME>.pdb        *",
              "* and <NAME>-i.fit (i is the number             *",
              "* of experimental data sets)                    *"};
    case HelpTopic::description:
      return {"* Type project description that                 *",
              "* will be printed to the output files           *"};
    case HelpTopic::subunits:
      return {"* Number of independent subunits                *",
              "* i.e not related by symmetry operations        *"};
    case HelpTopic::symmetry:
      return {"* Symmetry group common for all constructs      *",
              "* P1-P12, P222 and P32-P62 are acceptable       *"};
    case HelpTopic::curves:
      return {"* Number of experimental data sets              *",
              "* corresponding to individual constructs        *"};
    case HelpTopic::constructs:
      return {"* Information on constructs and                *",
              "* experimental data. For example:              *",
              "* if one has three types of subunits and       *",
              "* two sets of the experimental data            *",
              "* corresponding to the constructs composed     *",
              "* of subunits of 1st and 2nd types and         *",
              "* of 1st, 2nd and 3rd types, respectively,     *",
              "* then one should type \"1,2\" for the 1st       *",
              "* curve and \"1,3\" for the second.              *",
              "* Further, the file names, angular units       *",
              "* and portion of the data to fit have to       *",
              "* be specified for each exp. data set          *"};
    case HelpTopic::amplitudes:
      return {"* File names with partial amplitudes            *",
              "* of the subunits pre-computed by ATOMSCAT      *",
              "* and initial orientations / positions          *",
              "* of the subunits are specified in this         *",
              "* section. It is possible to fix them here      *"};
  }
  return {};
}

// A framed line of the panel width.
std::string framed(std::string_view text) {
  std::string line(text);
  line.resize(panel_width - 1, ' ');
  return line + "*";
}

// Colours of the window palette: data dark red, fit green; the CA traces one colour per
// subunit.
constexpr int data_colour = 4, fit_colour = 2;
constexpr std::array<int, 10> trace_colours = {12, 1, 9, 5, 6, 13, 10, 11, 3, 14};

// lg of a positive intensity; zero and negative values at the smallest normal number's lg.
double lg(double value) { return std::log10(std::max(value, 1e-300)); }

// Curve c of n in its band of the left part of the window.
void draw_curve(const Curve& c, int index, int count) {
  if (c.points < 1) return;
  std::vector<double> data(c.points), fit(c.points);
  for (int p = 0; p < c.points; ++p) {
    // As the fit file has them: less the fitted constant (0 in rigidfit).
    data[p] = lg(c.intensity[p] - c.best_constant);
    fit[p] = lg(p < static_cast<int>(c.best_model.size()) ? c.best_model[p] - c.best_constant : 0.0);
  }
  std::vector<double> all = data;
  all.insert(all.end(), fit.begin(), fit.end());
  const auto [low, high] = std::minmax_element(all.begin(), all.end());
  const double band = 0.6 / count;
  reglim(0.08, 0.15 + band * index, 0.46, 0.85 * band, frame_full, 0.0, c.s[c.points - 1],
         *low - 0.2, *high + 0.2);
  axes("s, 1/A", 0.0, *low - 0.2, axis_plain, "lg I", 0.0, 0.0, axis_plain);
  attrib(1, data_colour);
  curve(c.points, c.s, data, "c", curve_symbols);
  attrib(1, fit_colour);
  curve(c.points, c.s, fit, " ", curve_lines);
}

// The CA traces of all bodies at the best poses, seen along z in a square about the model
// centre that holds every CA.
void draw_traces(const RigidRun& run) {
  Bodies best = make_bodies(run.symmetry, run.subunits);
  for (int i = 1; i <= run.subunit_count(); ++i)
    place_subunit_bodies(run.symmetry, run.subunits, i, run.subunits[i - 1].best_pose, best);
  const std::array<double, 3>& centre = run.best_values.centre;
  double half = 1.0;
  for (int b = 1; b <= best.count; ++b) {
    const double* xyz = best.slot(b);
    for (int a = 0; a < best.ca_count[b - 1]; ++a)
      half = std::max({half, std::fabs(xyz[3 * a] - centre[0]), std::fabs(xyz[3 * a + 1] - centre[1])});
  }
  attrib(1, 0);
  squreg(0.58, 0.3, 0.38, centre[0], centre[1], 1.05 * half);
  for (int b = 1; b <= best.count; ++b) {
    const double* xyz = best.slot(b);
    attrib(1, trace_colours[(best.subunit[b - 1] - 1) % trace_colours.size()]);
    for (int a = 0; a < best.ca_count[b - 1]; ++a) move_w(0, xyz[3 * a], xyz[3 * a + 1], a > 0);
  }
}

// The plot of a step, with the CA traces or without.
void plot_step(RigidRun& run, bool with_traces) {
  if (!window_build()) return;
  opengr("", "");
  const int count = static_cast<int>(run.curves.size());
  gtitle("Log file : " + run.settings.log_name, 1);
  gtitle(run.settings.description, 2);
  for (int c = 0; c < count; ++c) {
    const Curve& curve = run.curves[c];
    draw_curve(curve, c, count);
    gtitle("Data file :  " + curve.file_name, 3 + 2 * c);
    const std::string chi = format_text("(F10.4)", {std::sqrt(curve.best_chi2)});
    gtitle(" Best Chi value: " + chi.substr(chi.find_first_not_of(' ')), 4 + 2 * c);
  }
  if (with_traces) draw_traces(run);
  ++run.plots_drawn;
}

}  // namespace

std::vector<std::string> help_panel_lines(HelpTopic topic) {
  std::vector<std::string> lines{framed("* HELP:"), framed("*")};
  for (std::string_view line : topic_lines(topic)) lines.emplace_back(line);
  return lines;
}

void show_help(HelpTopic topic) {
  if (!window_build()) return;
  for (const std::string& line : help_panel_lines(topic)) say(line);
}

std::string dialog_caption(std::string_view question) {
  return "          ***  " + std::string(question) + "  ***";
}

std::string dialog_file_name(RigidRun& run, int unit, std::string_view caption,
                             std::string_view filter) {
  if (!window_build() || run.answers().active()) return "";
  std::string directory(256, ' '), name(255, ' ');
  asknamqw(unit, "rigidfit", caption, filter, "OLD", directory, name);
  const std::string chosen(significant_part(name));
  if (!chosen.empty()) run.dialog_directory = std::string(significant_part(directory));
  return chosen;
}

void return_to_dialog_directory(const RigidRun& run) {
  if (run.dialog_directory.empty()) return;
  std::error_code error;
  std::filesystem::current_path(run.dialog_directory, error);
  // The model and fits then go on into the current directory: a vanished directory does not
  // end a run that has results.
  if (error) say(std::string(directory_warning) + run.dialog_directory);
}

void plot_rigid_step(RigidRun& run) { plot_step(run, true); }

void plot_fit_step(RigidRun& run) { plot_step(run, false); }

void end_rigid_plots(const RigidRun& run) {
  if (window_build() && run.plots_drawn > 0) endgr();
}

}  // namespace pelmo::rigidfit
