// Questions of a new kernel. Values the program refuses are reported through the table's
// invalid mark, so they are asked again without default.
#include "grid_questions.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "kernel_file.hpp"  // for read_form_factor_file
#include "sys/fixed_text.hpp"  // for padded_text
#include "sys/format.hpp"   // for write_formatted, read_formatted
#include "sys/units.hpp"    // for console_output_unit

namespace pelmo::pdis {

namespace {

struct JobLines {
  std::string_view system, sizes;
};

constexpr JobLines job_lines[] = {
    {"   --  Arbitrary monodisperse system  --", "  Rmin=0,  Rmax is maximum particle diameter"},
    {" --  Polydisperse system of spheres --", "  Rmin, Rmax are minimum and maximum radii"},
    {"       --  Arbitrary polydisperse system --",
     "  Rmin, Rmax are minimum and maximum characteristic sizes"},
    {"  --  Monodisperse system of flat particles --",
     "  Rmin=0,  Rmax is maximum particle thichkess"},
    {" -- Monodisperse system of rod-like particles --",
     " Rmin=0,  Rmax is maximum diameter of particle cross-section"},
    {" -- Polydisperse system of long cylinders --",
     " Rmin,  Rmax are minimum and maximum heights of cylinders"},
    {" -- Polydisperse system of spherical shells --",
     " Rmin,  Rmax are minimum and maximum outer radii "},
};

// NREAL at least 4: the central half of VALCEN and two unknowns of the solver need them.
constexpr int min_real_points = 4;
const double pi_single = static_cast<double>(3.1416f);

void write_line(std::string_view text) { write_formatted(console_output_unit, "(A)", {text}); }

// An integer answer read from its first three characters with blanks ignored ("(BN,I3)").
bool read_three_digit_integer(const std::string& answer, int& value) {
  return read_formatted(padded_text(answer, 3), "(BN,I3)", {&value}) == io_success;
}

int ask_job_type(ParameterTable& table) {
  int invalid = 0;
  while (true) {
    const std::string answer = table.ctable("JOBTYP", invalid);
    int job_type = -1;
    // One digit, "(I1)".
    const std::string digit = answer.empty() ? std::string(" ") : answer.substr(0, 1);
    if (read_formatted(digit, "(I1)", {&job_type}) == io_success && digit != " " &&
        job_type >= 0 && job_type <= 6) {
      return job_type;
    }
    invalid = 1;
  }
}

int ask_zero_condition(ParameterTable& table, std::string_view keyword) {
  int invalid = 0;
  const std::string answer = table.ctable(keyword, invalid);
  const bool free_end = !answer.empty() && (answer.front() == 'n' || answer.front() == 'N');
  return free_end ? end_free : end_fixed;
}

void ask_form_factor(ParameterTable& table, KernelTable& kernel) {
  int invalid = 0;
  while (!read_form_factor_file(table.ctable("FORFAC", invalid), kernel)) invalid = 1;
}

// A value of the table asked until `accepted` takes it; a refused value of the configuration
// file stops the program, one answered is reported with `reason` and asked again.
double ask_bounded(ParameterTable& table, std::string_view keyword,
                   const std::function<bool(double)>& accepted, std::string_view reason) {
  int invalid = 0;
  while (true) {
    const bool configured = table.row(keyword).status == RowStatus::configured;
    const double value = table.rtable(keyword, invalid);
    if (accepted(value)) return value;
    if (configured) refuse_configured_value(table.row(keyword), ":" + std::string(reason));
    write_line(reason);
    invalid = 1;
  }
}

// RMIN, the smallest size of a polydisperse system: a radius or height, so not below 0 (a
// negative size also leaves the kernel table, which starts at s·r = 0).
double ask_rmin(ParameterTable& table) {
  return ask_bounded(table, "RMIN", [](double r) { return r >= 0; }, negative_size_text);
}

// RAD56 of a shell system, Del(R)/R: the shell spans (1 - t)R to (1 + t)R, so t beyond 0 .. 1
// leaves a negative inner radius, no shell.
double ask_shell_thickness(ParameterTable& table) {
  return ask_bounded(table, "RAD56", [](double t) { return t >= 0 && t <= 1; },
                     shell_thickness_text);
}

// RMAX until it is positive, above RMIN and within the range the kernel table resolves for the
// largest s of the data; a value of the configuration file beyond that range stops the program.
double ask_rmax(ParameterTable& table, double rmin, int job_type, double rad56, double s_max) {
  const double largest = largest_kernel_argument(job_type, rad56);
  int invalid = 0;
  while (true) {
    const bool configured = table.row("RMAX").status == RowStatus::configured;
    const double rmax = table.rtable("RMAX", invalid);
    const bool resolved = largest == 0 || rmax * s_max <= largest;
    if (rmax > 0 && rmax > rmin && resolved) return rmax;
    if (!(rmax > 0)) {
      write_line(positive_size_text);
    } else if (!resolved) {
      const std::string limit(trimmed_text(format_text("(F9.1)", {largest})));
      if (configured) refuse_configured_value(table.row("RMAX"), ": Rmax*Smax above " + limit);
      write_line(std::string(rmax_too_large_text) + limit);
    }
    invalid = 1;
  }
}

int ask_nreal(ParameterTable& table, int n, int result_unit) {
  const int suggested = default_nreal(n);
  ParameterRow& row = table.row("NREAL");
  row.value = padded_text(std::to_string(suggested), value_width);
  int invalid = 0;
  int nreal = 0;
  while (true) {
    const std::string answer = table.ctable("NREAL", invalid);
    if (!read_three_digit_integer(answer, nreal)) {
      invalid = 1;
      continue;
    }
    if (nreal == 0) nreal = suggested;
    if (nreal >= min_real_points) break;
    invalid = 1;
  }
  if (nreal >= max_real_points + 1 || nreal > n) {
    nreal = std::min(n, max_real_points);
    for (int unit : {console_output_unit, result_unit}) {
      write_formatted(unit,
                      "(/5X,'Number of real space points ',' is too large! Modified to NR = ',"
                      "I3/)",
                      {nreal});
    }
  }
  return nreal;
}

}  // namespace

double largest_kernel_argument(int job_type, double rad56) {
  // The kernel table holds kernel_table_capacity values on [0, xmax], xmax ≥ Rmax·s_max (the
  // smeared range only widens it), and every design-matrix element is a linear interpolation
  // in it. The kernels oscillate: sin x/x, cos x and J0(x) with period 2π, and the squared
  // amplitudes of spheres and shells with period π. A step above half the period samples less
  // than twice per period, so the table no longer holds the kernel, only an alias of it: with
  // capacity − 1 steps that bounds Rmax·s_max by (capacity − 1)·(period/2), 7850.8 (3925.4 for
  // spheres). Larger sizes overflow nothing at first, but the solution they give is noise, and
  // far beyond (1e308) the sums turn to NaN. A shell of relative thickness t holds the outer
  // sphere's amplitude at (1 + t)·x: its period shrinks by that factor, and so does the bound.
  if (job_type == job_arbitrary_polydisperse) return 0;
  double half_period = std::numbers::pi;
  if (job_type == job_spheres) half_period = std::numbers::pi / 2;
  if (job_type == job_shells) half_period = std::numbers::pi / (2 * (1 + std::fabs(rad56)));
  return (kernel_table_capacity - 1) * half_period;
}

int default_nreal(int n) {
  const int k = static_cast<int>(8 * std::sqrt(static_cast<double>(n)));
  const int nreal = std::clamp(10 * (k / 10) + 1, 41, max_real_points);
  return std::min(nreal, n);
}

void warn_dmax_smin(double rmax, double s_first, int result_unit) {
  const double product = rmax * s_first;
  if (!(product > pi_single)) return;
  for (int unit : {console_output_unit, result_unit}) {
    write_formatted(unit, "(/' Warning: Dmax*Smin = ',F6.3, '   is greater than Pi !'/)",
                    {product});
  }
}

void report_zero_condition(int end, int result_unit) {
  const std::string_view text =
      end == 1 ? " Condition P(rmin) = 0 is used. " : " Condition P(rmax) = 0 is used. ";
  for (int unit : {console_output_unit, result_unit}) {
    write_formatted(unit, "(10X,A)", {text});
  }
}

void report_zero_conditions(const RealSpaceGrid& grid, int result_unit) {
  if (grid.fmin == end_fixed) report_zero_condition(1, result_unit);
  if (grid.fmax == end_fixed) report_zero_condition(2, result_unit);
}

KernelSettings ask_new_kernel(ParameterTable& table, std::span<const double> s, int result_unit) {
  KernelSettings settings;
  settings.job_type = ask_job_type(table);
  const int fmin = ask_zero_condition(table, "LZRMIN");
  if (fmin == end_fixed) report_zero_condition(1, result_unit);
  const int fmax = ask_zero_condition(table, "LZRMAX");
  if (fmax == end_fixed) report_zero_condition(2, result_unit);
  const JobLines& lines = job_lines[settings.job_type];
  write_line(lines.system);
  int invalid = 0;
  if (settings.job_type == job_cylinders) settings.rad56 = table.rtable("RAD56", invalid);
  if (settings.job_type == job_shells) settings.rad56 = ask_shell_thickness(table);
  write_line(lines.sizes);
  if (settings.job_type == job_arbitrary_polydisperse) ask_form_factor(table, settings.table);
  const bool asks_rmin = settings.job_type == job_spheres ||
                         settings.job_type == job_arbitrary_polydisperse ||
                         settings.job_type == job_cylinders || settings.job_type == job_shells;
  const double rmin = asks_rmin ? ask_rmin(table) : 0.0;
  const double s_max = *std::max_element(s.begin(), s.end());
  const double rmax = ask_rmax(table, rmin, settings.job_type, settings.rad56, s_max);
  warn_dmax_smin(rmax, s[0], result_unit);
  const int n = static_cast<int>(s.size());
  const int nreal = ask_nreal(table, n, result_unit);
  settings.grid = make_grid(nreal, rmin, rmax, fmin, fmax);
  return settings;
}

double kernel_range(double a, double rmax, double previous_xmax) {
  return std::max(a * rmax, previous_xmax);
}

}  // namespace pelmo::pdis
