// The preliminaries of the body fits: the Guinier program's record (its result file in the
// run's scratch folder), then either the Guinier route (library estimate, inline volume, Porod
// background and invariant) or the Gaussian route (a Gaussian fitted to the inner curve), and
// the fit range. The inline volume corrects the
// truncated invariant by the suite's empirical factor 0.3998 + 0.2185|D| − 0.0217 D² of the
// dynamic range D, in single precision as the program always had it.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "bodyfit.hpp"
#include "num/interpolation.hpp"       // for trap
#include "num/sorting.hpp"             // for sort2
#include "sasdata/guinier_porod.hpp"   // for estrg, getvol, invexp, porodfit
#include "sys/captions.hpp"            // for outdnum
#include "sys/command_line.hpp"        // for getargstr
#include "sys/directory.hpp"           // for delete_files
#include "sys/failure.hpp"             // for fail
#include "sys/fixed_text.hpp"          // for significant_text
#include "sys/format.hpp"              // for read_list_directed, write_list_directed
#include "sys/run_scratch.hpp"         // for run_scratch_file
#include "sys/shell.hpp"               // for run_suite_program
#include "sys/units.hpp"               // for console_output_unit

namespace pelmo::bodyfit {

namespace {

constexpr int screen = console_output_unit;
constexpr const char* guinier_program = "guinfit";
constexpr const char* result_file = "temp.rg";
// The lowest exit status of a program that a signal ended.
constexpr int killed_status = 128;
// guinfit's status for a curve on which it found no Guinier interval.
constexpr int guinier_found_no_interval = 1;
constexpr double root_three_fifths = 0.7745966692414834;
constexpr double two_pi_squared = 19.739208802178716;
constexpr double four_pi_over_3 = 4.0 * 3.141592653589793 / 3.0;
// The part of the curve's largest intensity below which a Guinier interval cannot start.
constexpr double largest_fraction = 0.1;
// The fewest points whose scatter the error factor is measured on, where the curve has them.
constexpr int fewest_judged_points = 5;
constexpr const char* implausible_interval =
    "No plausible Guinier interval: the Guinier estimate on the whole curve";

// The empirical tail factor of the inline volume, with its single-precision coefficients.
double tail_factor(double d) {
  const double a = static_cast<float>(0.3998), b = static_cast<float>(0.2185);
  const double c = static_cast<float>(0.0217);
  return a + b * std::fabs(d) - c * d * d;
}

// Drops the points before the 1-based point `first`.
void drop_before(Curve& curve, int first) {
  const int drop = std::min(first - 1, curve.n());
  if (drop <= 0) return;
  for (std::vector<double>* v : {&curve.s, &curve.intensity, &curve.sigma}) {
    v->erase(v->begin(), v->begin() + drop);
  }
}

struct Estimate {
  double rg = 0, i0 = 0, quality = -1;
};

Estimate guinier_estimate(const Curve& c) {
  Estimate e;
  int nrg = 0;
  double rg_sigma = 0, i0_sigma = 0;
  estrg(c.n(), c.s, c.intensity, c.sigma, nrg, guinier_globular, e.rg, rg_sigma, e.i0, i0_sigma,
        e.quality);
  return e;
}

// The background K of porodfit over the points from `first` (0-based), with unit weights.
double porod_background(const Curve& c, int first) {
  const int count = c.n() - first;
  const std::vector<double> ones(static_cast<std::size_t>(count), 1.0);
  double k = 0;
  int status = 0;
  porodfit(std::span(c.intensity).subspan(first), ones, std::span(c.s).subspan(first), count, k,
           status);
  return k;  // subtracted whatever the status
}

// V = 2π² I(0) E(D) / Q with Q the trapezoid integral of s²I.
double inline_volume(std::span<const double> s, std::span<const double> intensity, double i0,
                     double first_i, double last_i) {
  std::vector<double> s2i(s.size());
  for (std::size_t j = 0; j < s.size(); ++j) s2i[j] = s[j] * s[j] * intensity[j];
  const double q = trap(static_cast<int>(s.size()), s, s2i);
  const double d = std::log10(std::fabs(first_i) / std::fabs(last_i));
  return two_pi_squared * i0 * tail_factor(d) / q;
}

double sphere_radius_of_volume(double v) { return std::cbrt(v / four_pi_over_3); }

// The invariant routine's Porod volume of the curve I, or, when the routine refused its Guinier
// fit (volume 0) for a χ² probability of 0, the Porod volume of that fit (rg and i0, which the
// routine leaves in place): the probability tells of a common factor of the errors as much as
// of the curve (errors ten times below the scatter lose about half the curves' volumes), while
// the fit itself stands. A fit that failed outright (Rg 0) or rose (a negative Rg) leaves 0.
double porod_volume_of_guinier_fit(std::span<const double> i, const Curve& c, double rg,
                                   double i0, double volume) {
  if (volume != 0 || !(rg > 0)) return volume;
  getvol(i, c.s, c.n(), rg, i0, volume);
  return volume;
}

Preliminaries guinier_route(const Curve& c, const Estimate& e, double program_rg) {
  const int n = c.n();
  const double r_g = e.quality > 0 ? e.rg / root_three_fifths : 0.0;
  const double v_inl = inline_volume(c.s, c.intensity, e.i0, e.i0, c.intensity[n - 1]);
  const double r_inl = sphere_radius_of_volume(v_inl);
  const double k = porod_background(c, 0);
  std::vector<double> sub(c.intensity);
  for (double& v : sub) v -= k;
  double rg_i = 0, v_i = 0, i0_i = 0;
  invexp(sub, c.s, c.sigma, n, rg_i, v_i, i0_i);
  v_i = porod_volume_of_guinier_fit(sub, c, rg_i, i0_i, v_i);
  const double r_sub = rg_i / root_three_fifths;
  outdnum(screen, "Average sphere equivalent radius (Guinier)", r_g);
  outdnum(screen, "Average sphere equivalent radius (Volinl)", r_inl);
  outdnum(screen, "Average sphere equivalent radius (Volsub)", r_sub);
  outdnum(screen, "Average equivalent volume (Volinl)", v_inl);
  outdnum(screen, "Average equivalent volume (Volsub)", v_i);
  outdnum(screen, "I(0) using ESTRG plot", e.i0);
  outdnum(screen, "I(0) using SUBS4-INVEXP plot ", i0_i);
  Preliminaries p;
  p.radius = program_rg / root_three_fifths;
  p.rg_fit = rg_i > 0 ? rg_i : program_rg;
  p.target_volume = v_i;
  // The invariant routine gives no volume when its Guinier fit fails; a zero target would make
  // the volume residual infinite at every point, so that the fit never starts.
  if (!(v_i > 0 && std::isfinite(v_i))) {
    p.target_volume =
        v_inl > 0 && std::isfinite(v_inl) ? v_inl : four_pi_over_3 * std::pow(p.radius, 3);
    outdnum(screen, "Target volume instead of (Volsub)", p.target_volume);
  }
  p.start_scale = 0;
  return p;
}

// The Gaussian I(0) exp(−x2 s²) over the window from the largest intensity, fitted by NL2SOL.
Preliminaries gaussian_route(FitContext& context, const Curve& c) {
  const int n = c.n();
  std::vector<double> sorted(c.intensity), index(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) index[j] = j + 1;
  sort2(sorted, index);
  const int o = static_cast<int>(index[n - 1]);  // 1-based point of the largest intensity
  int l = n + 1;
  for (int j = o; j <= n; ++j) {
    if (c.intensity[j - 1] < 0.1 * c.intensity[0]) {
      l = j;
      break;
    }
  }
  const int np = l - o;
  write_list_directed(screen, {"np-ns-Indstart ", np, n, o});
  if (np < fewest_window_points) fail(too_small_window);

  std::vector<double> x = {c.intensity[o - 1], 10.0};
  context.gaussian_mode = true;
  context.window_start = o;
  write_list_directed(screen, {"Before"});
  fit_with_nl2sol(context, x, np, 100000000, {std::fabs(x[0]), 1});
  write_list_directed(screen, {"After"});
  context.gaussian_mode = false;

  const double rg_g = std::sqrt(3 * std::fabs(x[1]));
  const double i0_g = x[0];
  const double radius = rg_g / root_three_fifths;
  const double v_sph = four_pi_over_3 * radius * radius * radius;
  outdnum(screen, "Rg   using Gaussian fit", rg_g);
  outdnum(screen, "I(0) using Gaussian fit", i0_g);

  const int first = o - 1;
  const double k = porod_background(c, first);
  std::vector<double> sub(c.intensity.begin() + first, c.intensity.end());
  for (double& value : sub) value -= k;
  const std::span<const double> s_window = std::span(c.s).subspan(first);
  const double v_g = inline_volume(s_window, sub, i0_g, sub.front(), sub.back());
  const double r_gi = sphere_radius_of_volume(v_g);
  outdnum(screen, "Average sphere equivalent radius (Gaussian)", radius);
  outdnum(screen, "Average sphere equivalent radius (Gauss-inline)", r_gi);
  outdnum(screen, "Average equivalent volume (Gaussian)", v_sph);
  outdnum(screen, "Average equivalent volume (Gauss-inline)", v_g);
  Preliminaries p;
  p.radius = radius;
  p.rg_fit = rg_g;
  p.target_volume = v_g;
  p.start_scale = i0_g / (four_pi_over_3 * four_pi_over_3 * std::pow(radius, 6));
  return p;
}

}  // namespace

std::vector<std::string> guinier_command(const std::string& program, const std::string& file,
                                         const std::string& result) {
  return {program, significant_text(file), "-f", "ssv", "-o", result};
}

namespace {

// The first record of a temp.rg text, or nothing when there is none or it does not read.
std::optional<GuinierRecord> parsed_guinier_record(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return std::nullopt;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0;
  int first = 0;
  if (read_list_directed(line, {&rg, &rg_sigma, &i0, &i0_sigma, &first}) != 0) return std::nullopt;
  return GuinierRecord{rg, rg_sigma, first};
}

}  // namespace

GuinierRecord read_guinier_record(const std::string& text) {
  return parsed_guinier_record(text).value_or(GuinierRecord{});
}

GuinierRecord run_guinier_program(const std::string& file) {
  // The run's own result file: another run in the folder writes its own.
  const std::string result = run_scratch_file(result_file);
  delete_files(std::vector<std::string>{result});
  const int status = run_suite_program(guinier_command(guinier_program, file, result),
                                       significant_text(getargstr(0)));
  std::ifstream in(result);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  delete_files(std::vector<std::string>{result});
  const std::optional<GuinierRecord> record = parsed_guinier_record(text.str());
  if (status >= killed_status) fail(no_guinier_result, status);
  // guinfit ends with status 1 and writes no record when it finds no Guinier interval: the
  // fits then start from the Gaussian route. Any other end without a record is a failure.
  if (!record && status == guinier_found_no_interval) return GuinierRecord{};
  if (!record) fail(no_guinier_result, status);
  return *record;
}

int fit_point_count(const Curve& curve, double rg) {
  const double s_max = 4 * 3.141592653589793 / (3 * rg);
  int count = 0;
  for (double s : curve.s) {
    if (s <= s_max) ++count;
  }
  count = std::min(count, curve.n());
  return count < 4 ? 3 : count;
}

double error_scatter_factor(const Curve& curve, int points) {
  const int n = curve.n();
  const int last = std::min(n, std::max(points, fewest_judged_points + 4));
  const std::vector<double>& s = curve.s;
  double sum = 0;
  int judged = 0;
  for (int j = 2; j + 2 < last; ++j) {
    const int nodes[] = {j - 2, j - 1, j + 1, j + 2};
    double deviation = curve.intensity[j];
    double variance = curve.sigma[j] * curve.sigma[j];
    for (int a : nodes) {
      double l = 1;  // the Lagrange weight of node a at s_j
      for (int b : nodes) {
        if (b != a) l *= (s[j] - s[b]) / (s[a] - s[b]);
      }
      deviation -= l * curve.intensity[a];
      variance += l * l * curve.sigma[a] * curve.sigma[a];
    }
    const double z2 = deviation * deviation / variance;
    if (!std::isfinite(z2)) continue;
    sum += z2;
    ++judged;
  }
  const double k = judged > 0 ? std::sqrt(sum / judged) : 1;
  return k > 0 && std::isfinite(k) ? k : 1;
}

bool implausible_guinier(const Curve& curve, const GuinierRecord& guinier) {
  if (guinier.first < 1 || guinier.first > curve.n()) return guinier.first != 0;
  if (!(std::fabs(guinier.rg) > std::fabs(guinier.rg_sigma))) return true;
  const double largest = *std::max_element(curve.intensity.begin(), curve.intensity.end());
  return curve.intensity[guinier.first - 1] < largest_fraction * largest;
}

Preliminaries prepare_fit(FitContext& context, Curve& curve, const GuinierRecord& guinier) {
  Preliminaries p;
  bool gaussian = true;
  Estimate estimate;
  double rg = guinier.rg;
  if (guinier.first != 0 && implausible_guinier(curve, guinier)) {
    // The curve keeps its low-angle rows, and the library's Guinier estimate on the whole
    // curve stands in for the program's Rg. The Gaussian fit to the points down to a tenth of
    // I(0) is no Guinier law for an elongated body (a tube R 30 Å, h 200 Å gives Rg 52 against
    // 64): its range and its starts lead the fits of such bodies into a short one.
    write_list_directed(screen, {implausible_interval});
    estimate = guinier_estimate(curve);
    rg = estimate.rg;
    gaussian = estimate.quality == -1 || !(rg > 0);
  } else if (guinier.first != 0) {
    drop_before(curve, guinier.first);
    if (curve.n() < fewest_curve_points) fail(too_few_points);
    estimate = guinier_estimate(curve);
    gaussian = estimate.quality == -1 || guinier.rg == 0;
  }
  context.s = curve.s;
  context.sigma = curve.sigma;
  context.intensity = curve.intensity;
  context.intensity.push_back(0.0);  // the slot behind the points for Vt²
  p = gaussian ? gaussian_route(context, curve) : guinier_route(curve, estimate, rg);
  p.fit_points = fit_point_count(curve, p.rg_fit);
  context.error_factor = error_scatter_factor(curve, p.fit_points);
  return p;
}

}  // namespace pelmo::bodyfit
