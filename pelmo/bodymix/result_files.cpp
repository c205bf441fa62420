// bodymix's log and result files, its plot and screen summary (see the header).
#include "result_files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "answer_stream.hpp"     // for answer_unit
#include "num/sorting.hpp"      // for minmax
#include "plot/plot.hpp"         // for opengr, reglim, axes, gtitle, gratyp, wrtext, attrib, curve
#include "problem_setup.hpp"     // for BodymixRun
#include "sys/captions.hpp"      // for outdnum
#include "sys/clock.hpp"         // for stamp_text, local_clock_now
#include "sys/end_prompt.hpp"    // for endprompt
#include "sys/failure.hpp"       // for fail
#include "sys/fixed_text.hpp"    // for padded_text, significant_text
#include "sys/format.hpp"        // for format_text, write_formatted, write_list_directed
#include "sys/number_format.hpp"  // for r02r2c3
#include "sys/run_inputs.hpp"    // for refuse_replacing_run_input
#include "sys/units.hpp"         // for open_unit, close_unit, write_line, read_line
#include "test_series.hpp"       // for test_data_file

namespace pelmo::bodymix {
namespace {

// The files this run writes, each with what stood under its name before the run's first
// write to it: the size of the file, or nothing when there was none.
std::vector<std::pair<std::string, std::optional<std::uintmax_t>>>& written_files() {
  static std::vector<std::pair<std::string, std::optional<std::uintmax_t>>> files;
  return files;
}

void remember_output(const std::string& path) {
  auto& files = written_files();
  if (std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == path; })) return;
  std::error_code error;
  std::optional<std::uintmax_t> size;
  if (std::filesystem::is_regular_file(path, error)) size = std::filesystem::file_size(path, error);
  files.emplace_back(path, size);
}

}  // namespace

void open_output(int unit, const std::string& path, const OpenSpec& spec) {
  remember_output(path);
  if (const int status = open_unit(unit, path, spec); status != io_success)
    fail(cannot_write_caption, path, ": ", std::strerror(status));
}

namespace {


constexpr std::string_view dashed_line_format = "(1X,98('-'))";
constexpr std::string_view point_format = "(3E15.7)";
constexpr std::string_view structure_head_format = "(2X,A3,F6.3,2F8.2)";
constexpr std::string_view structure_point_format = "(3(1PG15.7))";
// Type codes and the number of values of each body type in a phase line.
constexpr std::array<std::string_view, 5> type_codes = {"", "SPH", "CYL", "DMB", "ELL"};
// Curve colours of the plot, taken cyclically, and the symbols of the line styles 1 to 4.
constexpr std::array<int, 10> curve_colours = {9, 12, 13, 2, 0, 1, 6, 11, 3, 8};
constexpr std::array<std::string_view, 4> style_symbols = {"c", "d", "r", "s"};
// The plot region and where the legend stands (the column of the suite's plot legends).
constexpr double region_origin = 0.05, region_length = 0.85;
constexpr int legend_column = 65;
// Width of r02r2c3's texts in the parameter table, as the curve desk converts them.
constexpr std::size_t number_width = 40;

void open_log() {
  // The append refuses an input the package read after the set-up as well.
  OpenSpec spec;
  spec.position = FilePosition::append;
  spec.role = FileRole::log;
  open_output(log_unit, std::string(log_file), spec);
}

// Opens a result file on the unit, replacing a file of that name.
void open_result(int unit, const std::string& path) {
  if (unit == answer_unit) close_unit(answer_unit);
  OpenSpec spec;
  spec.role = FileRole::result;
  open_output(unit, path, spec);
}

std::string result_path(const BodymixRun& run, std::string_view extension) {
  return run.result_name + std::string(extension);
}

std::span<const double> first(const std::array<double, max_points>& values, int m) {
  return {values.data(), static_cast<std::size_t>(m)};
}

std::string number_text(double value) {
  int length = 0, status = 0;
  return significant_text(r02r2c3(value, length, 1, status, number_width));
}

// The fitted intensity c_fit·Y at every point.
std::vector<double> fitted(const BodymixRun& run) {
  std::vector<double> y(static_cast<std::size_t>(run.curve.m));
  for (std::size_t k = 0; k < y.size(); ++k) y[k] = run.model.c_fit * run.model.model[k];
  return y;
}

void write_phase_block(int unit, const BodymixRun& run, bool with_chi, double chi) {
  for (const std::string& line : phase_lines(run.model, with_chi, chi)) write_line(unit, line);
}

// Lowers the lower and raises the upper limit of an equal pair by (|value| + 1e-15)/10.
void widen_equal(double& low, double& high) {
  if (low != high) return;
  const double step = (std::fabs(low) + 1e-15) / 10;
  low -= step, high += step;
}

void draw_curve(int k, std::span<const double> s, std::span<const double> y, std::string_view legend,
                bool window) {
  const int colour = curve_colours[static_cast<std::size_t>((k - 1) % 10)];
  const int line_style = k % 4 == 0 ? 4 : k % 4;
  if (window)
    wrtext(format_text("('(',I0,')',A)", {k, legend}), k + 4, legend_column, colour);
  attrib(-1, colour);
  curve(static_cast<int>(s.size()), s, y, style_symbols[static_cast<std::size_t>(line_style - 1)],
        1);
}

void plot_fit(const BodymixRun& run) {
  const FitCurve& c = run.curve;
  const MixtureModel& model = run.model;
  const std::span<const double> s = c.s_view();
  const std::vector<double> fit = fitted(run);
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  minmax(s, x_min, x_max);
  std::vector<std::span<const double>> ordinates = {first(c.intensity, c.m), fit};
  for (int h = 0; h < model.phase_count; ++h)
    if (model.phases[h].type != no_type) ordinates.push_back(first(model.intensity[h], c.m));
  y_min = y_max = ordinates[0][0];
  for (std::span<const double> y : ordinates)
    for (double v : y) y_min = std::min(y_min, v), y_max = std::max(y_max, v);
  widen_equal(x_min, x_max);
  widen_equal(y_min, y_max);
  opengr("", "");
  reglim(region_origin, region_origin, region_length, region_length, 0, x_min, x_max, y_min,
         y_max);
  axes(padded_text("S", 20), 0, y_min, -1, padded_text(" log I", 20), 0, x_min, -1);
  for (int h = 0; h < model.phase_count; ++h)
    if (model.phases[h].type != no_type) gtitle(std::string(summary_width, ' '), h + 1);
  std::string code(2, ' ');
  gratyp(code);
  const bool window = code == window_plot_code;
  draw_curve(1, s, ordinates[0], " Exp", window);
  draw_curve(2, s, fit, " Fit", window);
  int k = 2;
  for (int h = 0; h < model.phase_count; ++h) {
    const Phase& p = model.phases[h];
    if (p.type == no_type) continue;
    ++k;
    draw_curve(k, s, ordinates[static_cast<std::size_t>(k - 1)],
               format_text("(1X,I1,A,1X)", {(h + 1) % 10, type_codes[static_cast<std::size_t>(p.type)]}),
               window);
  }
  gtitle(std::filesystem::current_path().string(), 1);
  wrtext("PLOT", 2, legend_column, 2);
  mkplot();
  // gnuplot draws at the end of the plot; the graphics window stays up with the summary and
  // the end prompt, and closes with the program.
  if (!window) endgr();
}

// The first line of the fit file for every phase, as 72 columns.
void show_summary(const BodymixRun& run) {
  write_line(console_output_unit, summary_header);
  const int phases = static_cast<int>(phase_lines(run.model, false, 0).size());
  OpenSpec spec;
  spec.read_only = true;
  if (open_unit(fit_unit, result_path(run, ".fit"), spec) != io_success) return;
  std::string line;
  for (int k = 0; k < phases && read_line(fit_unit, line) == io_success; ++k)
    write_line(console_output_unit, padded_text(line, summary_width));
  close_unit(fit_unit);
}

}  // namespace

void refuse_outputs_over_inputs(const BodymixRun& run) {
  refuse_replacing_run_input(std::string(log_file));
  if (run.test_series) refuse_replacing_run_input(std::string(test_data_file));
  for (std::string_view extension : {".fit", ".pam", ".str"})
    refuse_replacing_run_input(result_path(run, extension));
}

void take_back_outputs() noexcept {
  for (int unit : {log_unit, result_unit, fit_unit}) discard_unit(unit);
  std::error_code error;
  for (const auto& [path, size] : written_files()) {
    if (!size)
      std::filesystem::remove(path, error);
    else if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > *size)
      std::filesystem::resize_file(path, *size, error);
  }
  written_files().clear();
}

void write_log_header(const BodymixRun& run) {
  open_log();
  write_formatted(log_unit, dashed_line_format);
  write_list_directed(log_unit, {"  " + run.title});
  write_list_directed(log_unit, {"  " + run.comment});
  write_list_directed(log_unit, {std::string(started_caption) + stamp_text(local_clock_now())});
  outdnum(log_unit, concentration_caption, run.model.concentration);
  write_line(log_unit, log_phase_header);
  write_formatted(log_unit, dashed_line_format);
  close_unit(log_unit);
}

std::string phase_line(int number, const Phase& phase, bool with_chi, double chi) {
  const int values = variable_count(phase.type);
  const bool with_distribution = phase.type != ellipsoid_type;
  std::string format = "(I2,A3," + std::to_string(values) + "F9.2";
  if (with_distribution) format += ",I5";
  if (with_chi) format += ",F12.4";
  format += ")";
  std::vector<FormatValue> items = {number, type_codes[static_cast<std::size_t>(phase.type)]};
  for (int j = 0; j < values; ++j) items.emplace_back(phase.value[j]);
  if (with_distribution) items.emplace_back(phase.disttype);
  if (with_chi) items.emplace_back(chi);
  return format_text(format, items);
}

std::vector<std::string> phase_lines(const MixtureModel& model, bool with_chi, double chi) {
  std::vector<std::string> lines;
  for (int h = 0; h < model.phase_count; ++h)
    if (model.phases[h].type != no_type)
      lines.push_back(phase_line(h + 1, model.phases[h], with_chi, chi));
  return lines;
}

double reduced_deviation(const BodymixRun& run) {
  const FitCurve& c = run.curve;
  double sum = 0;
  for (int k = 0; k < c.m; ++k) {
    const double r = (c.intensity[k] - run.model.c_fit * run.model.model[k]) / c.sigma[k];
    sum += r * r;
  }
  return std::sqrt(sum / (c.m - 1));
}

void write_parameter_file(const BodymixRun& run) {
  open_result(result_unit, result_path(run, ".pam"));
  write_phase_block(result_unit, run, false, 0);
  const MixtureModel& model = run.model;
  for (int k = 0; k < run.curve.m; ++k) {
    std::string line = number_text(run.curve.s[k]);
    for (int h = 0; h < model.phase_count; ++h)
      if (model.phases[h].type != no_type) line.append(1, ' ').append(number_text(model.intensity[h][k]));
    write_formatted(result_unit, "(1X,A)", {line});
  }
  close_unit(result_unit);
}

void write_structure_file(const BodymixRun& run) {
  open_result(result_unit, result_path(run, ".str"));
  const SphereStructure& last = run.model.last_sphere;
  write_formatted(result_unit, structure_head_format,
                  {padded_text(run.data_name, 3).substr(0, 3), last.eta, last.rhs, last.tau});
  const bool sphere = run.model.phase_count > 0 && run.model.phases[0].type == sphere_type;
  for (int k = 0; k < run.curve.m; ++k)
    write_formatted(result_unit, structure_point_format,
                    {run.curve.s[k], sphere ? run.model.structure[0][k] : 0.0});
  close_unit(result_unit);
}

void write_fit_file(const BodymixRun& run, double chi) {
  open_result(fit_unit, result_path(run, ".fit"));
  write_phase_block(fit_unit, run, true, chi);
  const std::vector<double> fit = fitted(run);
  for (int k = 0; k < run.curve.m; ++k)
    write_formatted(fit_unit, point_format, {run.curve.s[k], run.curve.intensity[k], fit[k]});
  close_unit(fit_unit);
}

void report_results(const BodymixRun& run, double chi) {
  open_log();
  write_phase_block(log_unit, run, true, chi);
  plot_fit(run);
  show_summary(run);
  endprompt();
  close_unit(log_unit);
}

}  // namespace pelmo::bodymix
