// The automatic runs. The start 2.0·Rg, the step 0.075·Rg, 21 sizes per pass, the limits 8 and 12 of s·Rg
// and the threshold 0.11 of the total are the program's own choices.
#include "automatic_runs.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "data_input.hpp"             // for max_data_points
#include "guinfit_entry.hpp"          // for guinfit
#include "num/sorting.hpp"            // for sort2
#include "sasdata/curve_files.hpp"    // for loadatfmy, unusable_curve_point
#include "sasdata/guinier_porod.hpp"  // for estrg
#include "sys/clock.hpp"              // for local_clock_now
#include "sys/fixed_text.hpp"         // for trimmed_text
#include "sys/failure.hpp"            // for fail
#include "sys/format.hpp"             // for write_list_directed
#include "sys/units.hpp"              // for units

namespace pelmo::pdis {

namespace {

constexpr int data_unit = 21;
constexpr int result_unit = 22;
constexpr double scan_start = 2.0, scan_step = 0.075;
constexpr int sizes_per_pass = 21;
constexpr double least_total = 0.11;
// The line of the fall-back Guinier estimate when the interval search found none: it names its
// two numbers, the Rg of the line through the first points and that fit's probability.
constexpr const char* fallback_rg_label = "No Guinier interval, Rg from the first points = ";
constexpr const char* fallback_probability_label = " Probability = ";

// |slope| of the unweighted line through the last m knots, sums from single-precision values.
double end_slope(std::span<const double> p, double dmax, int m) {
  const int n = static_cast<int>(p.size());
  const double dr = dmax / (n - 1);
  double sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (int k = 1; k <= m; ++k) {
    const double x = static_cast<float>(dmax - (k - 1) * dr);
    const double y = static_cast<float>(p[n - k]);
    sx += x;
    sxx += x * x;
    sy += y;
    sxy += x * y;
  }
  return std::fabs((m * sxy - sx * sy) / (m * sxx - sx * sx));
}

}  // namespace

Criteria automatic_controls() {
  Criteria c = default_criteria();
  c.rows[discrp].ideal = 1.0;
  c.rows[discrp].sigma = 0.5;
  c.rows[sysdev].sigma = 0.2;
  c.rows[sysdev].weight = 4.0;
  return c;
}

double end_slope_total(Criteria& c, std::span<const double> p, double dmax) {
  const int n = static_cast<int>(p.size());
  double slope = 0;
  for (int m : {5, 4, 3}) slope = std::max(slope, end_slope(p, dmax, m));
  double p_max = 0;
  for (int i = 0; i + 1 < n; ++i) p_max = std::max(p_max, p[i]);
  // Without a positive value the end counts as vertical.
  double w = 1;
  if (p_max > 0) {
    const double d = dmax * slope / p_max;
    w = std::fabs(d) / std::sqrt(d * d + 1);
  }
  double weighted = 0, weights = 0;
  for (const Criterion& row : c.rows) {
    weighted += row.weight * row.estimate;
    weights += row.weight;
  }
  double total = (weighted + 6 * (1 - w)) / (weights + 6);
  if (c.rows[oscill].value > 13 && c.rows[sysdev].value > 0.5) total = 0;
  if (w > 0.86) total = 0.1;
  const Criterion& misfit = c.rows[discrp];
  if (misfit.estimate < 0.0001 && c.rows[sysdev].estimate < 0.35) {
    total = std::max(misfit.weight * misfit.estimate, 0.00001);
  }
  c.total = total;
  return total;
}

ParameterTable subroutine_table() {
  struct Default {
    std::string_view keyword, value;
  };
  static constexpr Default own_defaults[] = {
      {"FORFAC", "none"}, {"SPOT1", "none"}, {"SPOT2", "none"}, {"IDET", "1"},
      {"NREAL", "0"},     {"ALPHA", "1.0"},  {"PLOINP", "No"},  {"PLORES", "No"},
      {"PLOERR", "No"}};
  std::vector<ParameterRow> rows;
  for (ParameterRow row : builtin_rows()) {
    const std::string_view keyword = trimmed_text(row.keyword);
    if (keyword == "PLOALPH") continue;
    std::string_view value = trimmed_text(row.value);
    for (const Default& d : own_defaults) {
      if (keyword == d.keyword) value = d.value;
    }
    row.status = RowStatus::configured;
    row.configured_value.assign(value.data(), value.size());
    rows.push_back(std::move(row));
  }
  return ParameterTable(std::move(rows));
}

JobResult run_pdis_subroutine(const std::string& data_file, int output_unit, double dmax,
                                    int skip1, int skip2) {
  ParameterTable table = subroutine_table();
  // Every job is monodisperse with p zero at both ends and no slits.
  const std::string zero = "0", yes = "Yes";
  const std::pair<std::string_view, std::string> values[] = {
      {"INPUT1", data_file},
      {"NSKIP1", std::to_string(skip1)},
      {"NSKIP2", std::to_string(skip2)},
      {"RMAX", format_text("(G24.16)", {dmax})},
      {"JOBTYP", zero},
      {"RMIN", zero},
      {"LZRMIN", yes},
      {"LZRMAX", yes},
      {"AH1", zero},
      {"LH1", zero},
      {"AW1", zero},
      {"LW1", zero}};
  for (const auto& [keyword, value] : values) table.row(keyword).configured_value = value;
  ProgramState state;
  state.controls = automatic_controls();
  state.total_rule = [dmax](Criteria& c, std::span<const double> p) {
    return end_slope_total(c, p, dmax);
  };
  // The scan runs one job after another: each takes over the large arrays of the last.
  thread_local SystemArrays spare;
  state.arrays = std::move(spare);
  JobResult result;
  std::istringstream in;
  std::ostringstream screen;
  {
    // The job's screen lines are not the program's output.
    ConsoleRedirect quiet(in, screen);
    result = run_job(table, state, output_unit, JobForm::subroutine, local_clock_now());
  }
  spare = std::move(state.arrays);
  if (result.status != job_done) result.total = 0;
  return result;
}

int trimmed_count(std::span<const double> intensity) {
  int n = static_cast<int>(intensity.size());
  bool trimmed = true;
  while (trimmed && n > 0) {
    trimmed = false;
    double tail = 0;
    for (int k = n - 1; k >= 0; --k) {
      tail += intensity[k];
      if (tail < 0) {
        n = k;
        trimmed = true;
        break;
      }
    }
  }
  return n;
}

std::string output_name_of(const std::string& data_file) {
  const std::size_t slash = data_file.find_last_of('/');
  const std::size_t dot = data_file.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? data_file.substr(0, dot) : data_file) + ".out";
}

ScanResult scan_sizes(double rg, double s_first, const std::function<JobResult(double)>& run) {
  ScanResult scan;
  int best_index = 0;  // the best run's place in its pass
  double best_rg = 0, start = scan_start;
  while (true) {
    for (int i = 1; i <= sizes_per_pass; ++i) {
      const double dmax = (start + (i - 1) * scan_step) * rg;
      const JobResult job = run(dmax);
      scan.runs.push_back({dmax, job.total, job.rg_reciprocal});
      if (job.total > scan.total) {
        scan.total = job.total;
        scan.dmax = dmax;
        best_rg = job.rg_reciprocal;
        best_index = i;
      }
    }
    ++scan.passes;
    // A best run at the largest size whose Rg falls short of the Guinier Rg asks for larger
    // sizes, as does a pass without a usable total.
    if ((best_index != sizes_per_pass || best_rg > 0.95 * rg) && scan.total > least_total) break;
    const double last_dmax = (start + (sizes_per_pass - 1) * scan_step) * rg;
    if (last_dmax * s_first > 6.28) break;
    start += sizes_per_pass * scan_step;
  }
  return scan;
}

int run_automatic(const std::vector<std::string>& arguments, bool always_eight,
                  AutomaticResult& found) {
  if (arguments.size() != 2) {
    write_list_directed(console_output_unit, {"Wrong command line arguments"});
    return 1;
  }
  const std::string& data_file = arguments[1];
  write_list_directed(console_output_unit, {"Datafile=", data_file});
  std::vector<double> s(max_data_points), intensity(s.size()), sigma(s.size());
  std::string title(80, ' ');
  int count = 0, columns = 0, header_lines = 0, status = 0;
  loadatfmy("READ", data_unit, data_file, title, s, intensity, sigma, max_data_points, count,
            columns, header_lines, 0, status);
  close_unit(data_unit);
  // The loader ends the block at a point that is not finite, and the jobs of the scan, which
  // refuse it, would only count as sizes that fit nothing: the run stops here, naming it.
  if (const std::string refusal = unusable_curve_point(data_unit, data_file); !refusal.empty()) {
    write_line(console_output_unit, refusal);
    return 1;
  }
  if (status != curve_loaded || count < 1) {
    write_list_directed(console_output_unit, {"Cannot read the data file ", data_file});
    return 1;
  }
  const int n0 = count;
  const int n = trimmed_count(std::span<const double>(intensity.data(), n0));
  if (n == 0) {
    write_list_directed(console_output_unit, {"No intensity values (positive) found"});
    return 1;
  }
  double rg = 0, rg_error = 0, i0 = 0, quality = 0;
  std::int32_t first = 0, last = 0;
  guinfit::guinfit(n, s.data(), intensity.data(), sigma.data(), &rg, &rg_error, &i0, &first,
                   &last, &quality, nullptr, nullptr);
  int skip1 = 0;
  double limit = 8;
  const double guinier_quality = rg > 0 ? quality : 0.0;
  if (rg > 0) {
    skip1 = first - 1;
  } else {
    limit = always_eight ? 8 : 12;
    int nrg = std::min(15, n);
    double i0_error = 0, probability = 0;
    estrg(n, s, intensity, sigma, nrg, 0, rg, rg_error, i0, i0_error, probability);
    write_list_directed(console_output_unit,
                        {fallback_rg_label, rg, fallback_probability_label, probability});
    skip1 = 1;
    if (probability == -1 || rg <= 0) {
      std::vector<double> ranked(intensity.begin(), intensity.begin() + n), index(n);
      for (int i = 0; i < n; ++i) index[i] = i;
      sort2(ranked, index);
      const int top = static_cast<int>(index[n - 1]);
      nrg = std::min(25, n - top);
      estrg(n - top, std::span<const double>(s.data() + top, n - top),
            std::span<const double>(intensity.data() + top, n - top),
            std::span<const double>(sigma.data() + top, n - top), nrg, 0, rg, rg_error, i0,
            i0_error, probability);
      skip1 = top;
    }
  }
  if (!(rg > 0)) {
    write_list_directed(console_output_unit, {"Cannot define Dmax"});
    return 0;
  }
  int m = 0;
  while (m < n0 && s[m] * rg <= limit) ++m;
  const int skip2 = std::max(n0 - m, 0);
  double s_first = s[std::min(skip1, n0 - 1)];
  // The stop test needs a positive first angle: the first positive s of the points used.
  for (int i = skip1; !(s_first > 0) && i < n0; ++i) s_first = s[i];
  open_unit(result_unit, "/dev/null", {});
  const ScanResult scan = scan_sizes(rg, s_first, [&](double dmax) {
    return run_pdis_subroutine(data_file, result_unit, dmax, skip1, skip2);
  });
  close_unit(result_unit);
  const double best_total = scan.total, best_dmax = scan.dmax;
  if (!(best_total > least_total)) {
    write_list_directed(console_output_unit, {"Cannot define Dmax"});
    return 0;
  }
  write_list_directed(console_output_unit, {"Dmax = ", best_dmax, " Total = ", best_total});
  const std::string output = output_name_of(data_file);
  std::error_code error;
  if (output == data_file || std::filesystem::equivalent(output, data_file, error)) {
    write_list_directed(console_output_unit, {"The result file would replace the data file ", data_file});
    return 1;
  }
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  spec.failure_caption = cannot_write_result_caption;
  if (open_unit(result_unit, output, spec) != io_success) {
    write_list_directed(console_output_unit, {"Cannot create the result file ", output});
    return 1;
  }
  const JobResult final_run = run_pdis_subroutine(data_file, result_unit, best_dmax, skip1, skip2);
  if (close_unit(result_unit) != io_success || final_run.status != job_done) {
    write_list_directed(console_output_unit, {"Cannot write the result file ", output});
    return 1;
  }
  write_list_directed(console_output_unit, {"Guinier = ", rg, " Pdis = ", final_run.rg_reciprocal});
  found.found = true;
  found.rg = rg;
  found.i0 = i0;
  found.quality = guinier_quality;
  found.dmax = best_dmax;
  found.total = best_total;
  found.scan = scan;
  found.final_run = final_run;
  return 0;
}

}  // namespace pelmo::pdis
