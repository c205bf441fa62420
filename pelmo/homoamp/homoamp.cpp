// homoamp's dialogue and search on the amplitude tools' frame (the earlier generation: the
// dimer's amplitudes formed at once by the older translation, chi divided by NExp).
#include "homoamp.hpp"

#include <cmath>
#include <numbers>
#include <string_view>

#include "curve_comparison.hpp"          // for scale_and_chi
#include "curve_setup.hpp"               // for set_up_curve
#include "sasdata/dimer_amplitudes.hpp"  // for almdimer
#include "sasdata/multipole_tables.hpp"  // for cfact
#include "sys/format.hpp"                // for format_text, write_formatted
#include "sys/run_inputs.hpp"            // for refuse_replacing_run_input
#include "sys/status_file.hpp"           // for write_status_lines
#include "sys/units.hpp"                 // for open_unit

namespace pelmo::homoamp {
namespace {

using namespace amptools;

constexpr double pi = 3.141592653589793;
constexpr double to_degrees = 180 / pi;
constexpr int output_unit = 14;
constexpr int log_unit = 15;
// The log of the search's progress in a run at the terminal.
constexpr const char* progress_log = "homoamp.log";

constexpr std::string_view banner_texts[] = {
    "HOMOAMP: scattering of a homodimer from the amplitudes",
    "of its monomer. The first monomer is turned by Euler",
    "angles and moved along Z, the second is the first",
    "turned by 180 degrees about Y (the two-fold axis).",
    "A grid of Z shifts and rotations is searched for the",
    "best fit to the experimental data.",
    "Last revised  ---  15/09/00 17:00"};

const ToolProfile profile{"HOMOAMP", "homoamp.err", true, true};

constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";

// The best position found.
struct Best {
  double chi = 1e30;
  double z = 0, alpha = 0, beta = 0, gamma = 0;  // Å, radians
  std::vector<double> fitted;
};

void write_output(ToolFrame& frame, const std::string& name, const Best& best,
                  const ExperimentalCurve& curve) {
  // A fit that cannot be written is no normal end.
  frame.open_output(output_unit, name, FileStatus::replace);
  write_formatted(
      output_unit, "(5F8.3)",
      {best.alpha * to_degrees, best.beta * to_degrees, best.gamma * to_degrees, best.z, best.chi});
  for (int k = 0; k < curve.count; ++k) {
    write_formatted(output_unit, "(1X,E10.4,5X,E10.4,5X,E10.4)",
                    {curve.s[k], curve.i[k], best.fitted[k]});
  }
  close_unit(output_unit);
}

// The search: every Z of the grid with its translation, every orientation of the three angle
// grids; the progress line after each Z (and, interactively, in homoamp.log).
Best search(ToolFrame& frame, const AmplitudeInput& monomer, int order,
            const AmplitudeWindow& window, const ExperimentalCurve& curve, const DimerGrid& g,
            const ToolClocks& clocks) {
  const std::span<const double> s_amp(monomer.s.data(), static_cast<std::size_t>(monomer.points));
  const double inc = g.da * pi / 180;
  DimerEvaluator evaluator(monomer, order, window.first, window.last);
  const std::vector<Matrix3> turns = grid_turns(search_angles(inc, g.na));
  std::vector<double> intensity(s_amp.size(), 0.0), on_curve;
  Best best;
  clocks.cpu_seconds(0);
  const int positions = 2 * g.nz + 1;
  int done = 0;
  for (int k = -g.nz; k <= g.nz; ++k) {
    const double z = g.z0 + k * g.dz;
    frame.pend(table_full);
    if (!evaluator.set_distance(z)) frame.fatal();
    for (const Matrix3& turn : turns) {
      const EulerAngles e = euler_of(turn);
      if (duplicate_identity(e)) continue;
      evaluator.evaluate(e.alpha, e.beta, e.gamma, intensity);
      const CurveFit fit = scale_and_chi(s_amp, intensity, window.first, window.last, curve,
                                         FitRules{1e-20, false}, on_curve);
      if (fit.chi < best.chi) {
        best.chi = fit.chi;
        best.z = z, best.alpha = e.alpha, best.beta = e.beta, best.gamma = e.gamma;
        best.fitted.assign(on_curve.begin(), on_curve.begin() + curve.count);
        for (double& v : best.fitted) v *= fit.scale;
      }
    }
    report_progress(frame, ++done, positions, best.chi, clocks, progress_log);
  }
  return best;
}

void run(ToolFrame& frame, const ToolClocks& clocks) {
  const std::string output =
      frame.file_name("Output file", "fit",
                      " Error reading output file name in command file " + frame.command_file());
  ExperimentalCurve curve = set_up_curve(frame, CurveRules{});
  const std::string name = frame.file_name("Amplitudes, fixed particle  ", "alm",
                                           " Error reading amplitudes file name in command file");
  frame.pend(" Error reading amplitudes file " + name);
  AmplitudeInput monomer;
  if (read_amplitudes(name, short_point_capacity, monomer) < 0) frame.fatal();
  const int order = cross_term_order(monomer.order, profile.word, "LMax");
  print_amplitude_report(order, monomer.points);
  const std::span<const double> s_amp(monomer.s.data(), static_cast<std::size_t>(monomer.points));
  const AmplitudeWindow window = choose_amplitude_points(s_amp, monomer.points, curve, 0.0001);
  if (curve.count < 2) frame.fatal(" Error reading fitting range in command file ");
  write_line(console_output_unit, " Input initial orientation/position of subunit");
  const DimerGrid g = ask_dimer_grid(frame, 0.0);

  if (std::abs(g.alpha0) >= 0.0001 || std::abs(g.beta0) >= 0.0001 || std::abs(g.gamma0) >= 0.0001) {
    AmplitudeSet turned(max_tool_order, monomer.points);
    almrot(monomer.a, order, monomer.points, g.alpha0 * pi / 180, g.beta0 * pi / 180,
           g.gamma0 * pi / 180, turned);
    monomer.a = std::move(turned);
  }
  // The fit's name, and the progress log's at the terminal, are asked before the search writes
  // the log: a name that leads to an input of the run stops it with no file of its own left.
  refuse_replacing_run_input(output);
  if (!frame.from_command_file()) refuse_replacing_run_input(progress_log);
  const Best best = search(frame, monomer, order, window, curve, g, clocks);
  write_output(frame, output, best, curve);
  write_list_directed(console_output_unit, {"# "});
  write_formatted(
      console_output_unit, "(4F8.3)",
      {best.alpha * to_degrees, best.beta * to_degrees, best.gamma * to_degrees, best.z});
  const std::string lines[] = {" Normal termination",
                               format_text("(' Angles: ',3F5.0,'  Shift: ',F7.2,'  Chi: ',F8.3)",
                                           {best.alpha * to_degrees, best.beta * to_degrees,
                                            best.gamma * to_degrees, best.z, best.chi})};
  write_status_lines(profile.status_file, lines);
}

}  // namespace

DimerGrid ask_dimer_grid(ToolFrame& frame, double default_z) {
  DimerGrid g;
  g.alpha0 = frame.real("Rotation by Alpha", 0.0, " Error reading Alpha in command file");
  g.beta0 = frame.real("Rotation by Beta ", 0.0, " Error reading Beta in command file");
  g.gamma0 = frame.real("Rotation by Gamma", 0.0, " Error reading Gamma in command file");
  g.z0 = frame.real("Shift along Z, angstroems  ", default_z, " Error reading Z in command file");
  g.dz = frame.real("Spatial increment in angstroems ", 1.0,
                    " Error reading spatial increment in command file");
  g.nz = step_count(frame, " No of spatial steps in one direction", 2,
                    " Error reading no of spatial steps in command file");
  g.da = frame.real("Angular increment in degrees", 5.0,
                    " Error reading angular increment in command file");
  g.na = step_count(frame, "Number of angular steps", 5,
                    " Error reading no of angular steps in command file");
  return g;
}

void report_progress(ToolFrame& frame, int done, int positions, double chi,
                     const ToolClocks& clocks, const std::string& log_name) {
  const int percent = 100 * done / positions;
  const int seconds = static_cast<int>(clocks.cpu_seconds(1));
  // Before any configuration was fitted the best chi is still its start value, which is no
  // result: the line says so instead of a field of asterisks.
  const std::string line =
      chi < unfitted_chi
          ? format_text("(' ',I3,'% done, Chi =',F10.5,', CPU =',I5,' sec')", {percent, chi, seconds})
          : format_text("(' ',I3,'% done, Chi =',A10,', CPU =',I5,' sec')",
                        {percent, std::string(no_chi_yet), seconds});
  write_line(console_output_unit, line);
  if (frame.from_command_file()) return;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(log_unit, log_name, spec) != io_success) return;
  write_line(log_unit, line);
  close_unit(log_unit);
}

DimerEvaluator::DimerEvaluator(const AmplitudeInput& monomer, int order, int first, int last)
    : monomer_(monomer),
      order_(order),
      first_(first),
      last_(last),
      mask_(full_mask()),
      turned_(max_tool_order, monomer.points),
      dimer_(max_tool_order, monomer.points),
      work_(max_tool_order, monomer.points) {}

bool DimerEvaluator::set_distance(double z) {
  // The translation moves by |Z|: a monomer below the origin is the mate of one above it, so
  // it is placed there turned by π about Y first.
  below_origin_ = z < 0;
  const std::span<const double> s(monomer_.s.data(), static_cast<std::size_t>(monomer_.points));
  return translation_.prepare(order_, mask_, s, monomer_.points, std::abs(z), order_);
}

void DimerEvaluator::evaluate(double alpha, double beta, double gamma,
                              std::vector<double>& intensity) {
  if (below_origin_) {
    const EulerAngles e =
        euler_of(times(rotation_of(0.0, std::numbers::pi, 0.0), rotation_of(alpha, beta, gamma)));
    alpha = e.alpha, beta = e.beta, gamma = e.gamma;
  }
  almrot(monomer_.a, order_, monomer_.points, alpha, beta, gamma, turned_);
  almdimer(turned_, order_, mask_, monomer_.points, dimer_, order_, translation_.coefficients(),
           first_, last_, intensity, work_);
}

std::vector<double> search_angles(double increment, int steps) {
  const double range = steps * increment;
  // The count is 2·steps + 1 up to rounding whatever the increment's sign: a negative one
  // walks the same angles from +range down (its signed count would be negative).
  const double w = std::max(std::abs(increment), 1e-20);
  const int n = static_cast<int>((2 * std::abs(range) + w) / w);
  std::vector<double> values(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) values[j] = -range + j * increment;
  return values;
}

std::vector<Matrix3> grid_turns(const std::vector<double>& angles) {
  std::vector<Matrix3> turns;
  turns.reserve(angles.size() * angles.size() * angles.size());
  for (double a1 : angles) {
    const Matrix3 r1 = rotation_of(-pi / 2, a1, pi / 2);
    for (double a2 : angles) {
      for (double a3 : angles) turns.push_back(times(rotation_of(a3, a2, 0.0), r1));
    }
  }
  return turns;
}

bool duplicate_identity(const EulerAngles& e) {
  return std::abs(e.alpha + e.gamma) < 0.0001 && std::abs(e.alpha) > 0.0001 &&
         std::abs(e.beta) < 0.0001;
}

void run_homoamp(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  print_banner(banner_texts);
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, [&](ToolFrame& frame) { run(frame, clocks); });
}

}  // namespace pelmo::homoamp
