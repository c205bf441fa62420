// volestim's volume series and the combination of its two curves by the Guinier quality.
#include "volume_series.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "automatic_runs.hpp"         // for run_automatic
#include "num/sorting.hpp"            // for locate
#include "sasdata/guinier_porod.hpp"  // for getvol
#include "sys/format.hpp"             // for write_list_directed
#include "sys/units.hpp"              // for console units

namespace pelmo::volestim {

namespace {

// The series starts with curves of at least 10 points, so every volume has a tail.
constexpr int least_points = 10;

}  // namespace

// Estimates the particle volume by cutting a regularised curve at successive upper ends and
// averaging the volumes of the pieces. run_volestim gets the curves from run_automatic and passes
// them to volume_series, which for each cut calls subs4reg repeatedly on a private copy and then
// getvol. subs4reg changes the intensities in place and reports through its status whether another
// pass makes sense. combined_volume finally weighs the averages of the two curves by the Guinier
// quality.
void subs4reg(std::span<double> y, std::span<const double> s, int n, double& c, int& status) {
  status = subs4reg_done;
  c = 0;
  double smallest = *std::min_element(y.begin(), y.begin() + n);
  // Lifts a curve with negative points above zero: a minimum of -3 adds 6 everywhere, and the new
  // minimum is 3. The shift stays in y even when a later step gives up.
  if (smallest < 0) {
    for (int i = 0; i < n; ++i) y[i] += 2 * std::fabs(smallest);
    smallest = std::fabs(smallest);
  }
  auto s2i = [&](int i) { return s[i] * s[i] * y[i]; };
  int k_max = 0;  // 1-based; 0 when every s²I is ≤ 0
  for (int i = 0; i < n; ++i) {
    if (s2i(i) > 0 && (k_max == 0 || s2i(i) > s2i(k_max - 1))) k_max = i + 1;
  }
  if (k_max == 0) {
    status = subs4reg_no_porod_range;
    return;
  }
  const int tenth = static_cast<int>(0.9 * n);
  int k0 = std::min(2 * k_max, n);
  // The fit has to start within the first 90 % of the points. With n = 100 a maximum at 30 starts
  // it at 60, but one at 50 would start it at 100, so the first local maximum is tried instead.
  if (k0 > tenth) {
    k_max = 1;
    while (k_max < n && s2i(k_max) >= s2i(k_max - 1)) ++k_max;  // the first local maximum
    k0 = std::min(2 * k_max, n);
    if (k0 > tenth) {
      status = subs4reg_no_porod_range;
      return;
    }
  }
  // Multiplied by s⁴ the law reads s⁴I = K + C·s⁴, a straight line in x = s⁴, so C is the
  // least-squares slope over points k0 to n.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const int m = n - k0 + 1;
  for (int i = k0 - 1; i < n; ++i) {
    const double x = std::pow(s[i], 4), v = x * y[i];
    sx += x;
    sy += v;
    sxx += x * x;
    sxy += x * v;
  }
  c = (m * sxy - sx * sy) / (m * sxx - sx * sx);
  // Written as a negation so that a NaN slope is refused too.
  if (!(c > 0)) {
    status = subs4reg_no_constant;
    return;
  }
  // The cap keeps positive intensities positive: with a smallest value of 2 a slope of 3 becomes
  // 1.98 and leaves 0.02.
  if (c > 0.99 * smallest) {
    c = 0.99 * smallest;
    status = subs4reg_clipped;
  }
  for (int i = 0; i < n; ++i) y[i] -= c;
}

VolumeSeries volume_series(std::span<const double> s, std::span<const double> y, double rg,
                           double i0) {
  const int n = static_cast<int>(s.size());
  int j = 0;
  locate(s, 8 / rg, j);
  VolumeSeries series;
  series.minimum = 1e12;
  double sum = 0, squares = 0;
  // A curve of fewer than 10 points gives no pass: count and average stay 0 and minimum stays
  // 1e12.
  for (int k = std::max(j, least_points); k <= n; ++k) {
    std::vector<double> work(y.begin(), y.begin() + k);
    double previous = 0, c = 0;
    int status = subs4reg_done;
    bool first = true;
    while (status == subs4reg_done) {
      subs4reg(work, s, k, c, status);
      if (status != subs4reg_done) break;
      // Stops once the constants fade: after 5 and 1, a third of 0.05 is below 0.1 and ends the
      // loop, already subtracted.
      if (!first && c < 0.1 * previous) break;
      previous = c;
      first = false;
    }
    double v = 0;
    getvol(work, s, k, rg, i0, v);
    series.minimum = std::min(series.minimum, v);
    series.maximum = std::max(series.maximum, v);
    sum += v;
    squares += v * v;
    ++series.count;
  }
  if (series.count > 0) {
    series.average = sum / series.count;
    // Rounding can make the difference slightly negative when the volumes agree, hence the floor
    // at 0.
    series.sigma = std::sqrt(std::max(0.0, squares / series.count - series.average * series.average));
  }
  write_list_directed(console_output_unit,
                      {"VolMin = ", series.minimum, " VolMax = ", series.maximum});
  write_list_directed(console_output_unit, {"VolAve = ", series.average, " VolSig = ", series.sigma});
  return series;
}

double combined_volume(double quality, double j_average, double i_average) {
  // The weights add up to 1: quality 0.8 with averages 100 and 120 gives 60 + 48 = 108. The -1
  // marks a fit that does not count.
  const double from_fit = quality > 0.5 ? (2 * quality - 1) * j_average : -1.0;
  return from_fit > 0 ? from_fit + 2 * (1 - quality) * i_average : i_average;
}

int run_volestim(const std::vector<std::string>& arguments) {
  pdis::AutomaticResult found;
  const int status = pdis::run_automatic(arguments, true, found);
  if (status != 0 || !found.found) return status;
  const pdis::JobResult& run = found.final_run;
  double j_average = 0;
  // Same threshold as in combined_volume, which ignores j_average at or below it.
  if (found.quality > 0.5) {
    write_list_directed(console_output_unit, {"Jreg approach"});
    j_average = volume_series(run.s, run.j_reg, found.rg, found.i0).average;
  }
  write_list_directed(console_output_unit, {"Ireg approach"});
  const VolumeSeries i = volume_series(run.s_reg, run.i_reg, run.rg_reciprocal, run.i0_reciprocal);
  const double ultimate = combined_volume(found.quality, j_average, i.average);
  write_list_directed(console_output_unit,
                      {"Ultimate volume = ", ultimate, " Expected MW = ", ultimate / 1.6});
  return 0;
}

}  // namespace pelmo::volestim
