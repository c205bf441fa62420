// Instrument smearing. The resampled 257-point distributions with a stride that grows as s·r
// falls keep one smeared element between 65 and 257 kernel interpolations per distribution.
#include "smearing.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "num/interpolation.hpp"  // for trap, simps
#include "sys/fixed_text.hpp"     // for trimmed_text
#include "sys/format.hpp"         // for write_formatted, read_list_directed
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"          // for console_output_unit
#include "sys/word_parser.hpp"    // for nwords

namespace pelmo::pdis {

namespace {

// Turns the wavelength spread, slit shape or beam profile of an instrument into averages of the
// kernel fp, and fills the design matrix with them. ask_instrument collects the settings of one
// run in a Smearing; finish_distributions then normalises the wavelengths, resamples tables and
// picks the case code on which ak switches. pticrd fills its rows through ak, for slits, and
// pticrf through ak2, for a radial beam profile. The tables carry part of the quadrature (unit or
// half area, a halved first height weight), so the setters, finish_distributions and the two
// kernels have to be changed together.
constexpr double pi_as_written = 3.1415926;
// The reciprocal of pi_as_written, not of π itself, so the two cancel in ak2 and a point beam
// gives back fp.
constexpr double inverse_pi = 0.31830989161357204;
constexpr double quarter_pi_as_written = 0.78539815;
// With 256 intervals, strides of 1, 2, 4 and 8 all end exactly on the last point.
constexpr int resampled_intervals = resampled_points - 1;

// Trapezoid integral of y over x.
double trapezoid(std::span<const double> x, std::span<const double> y) {
  return trap(static_cast<int>(x.size()), x, y);
}

// Resamples (x, y) to 257 points from x_1 to x_m; returns the step.
double resample(std::vector<double>& x, std::vector<double>& y) {
  const double x0 = x.front(), step = (x.back() - x.front()) / resampled_intervals;
  std::vector<double> nx(resampled_points), ny(resampled_points);
  // The source table is equidistant too (slits, FWHM and file wavelengths all are).
  const double source_step = (x.back() - x.front()) / (x.size() - 1);
  for (int i = 0; i < resampled_points; ++i) {
    nx[i] = x0 + i * step;
    // A one-point or zero-width table makes source_step NaN or zero; both fail the test, and the
    // first weight fills the whole table.
    ny[i] = source_step > 0 ? extlin(x0, source_step, 1 / source_step, y, nx[i]) : y[0];
  }
  x = std::move(nx);
  y = std::move(ny);
  return step;
}

// wavnor: average wavelength 1 and unit area over the relative wavelengths.
void normalise_wavelengths(Smearing& sm) {
  std::vector<double>& l = sm.lambda;
  std::vector<double>& wt = sm.lambda_weight;
  const double area = trapezoid(l, wt);
  double average = 0;
  // Each interval is credited to its right-hand node, so the first weight is left out. For the
  // triangle of set_wavelengths that weight is zero up to rounding.
  for (std::size_t i = 1; i < l.size(); ++i) average += l[i] * wt[i] * (l[i] - l[i - 1]);
  average /= area;
  for (double& v : l) v /= average;
  // Dividing the wavelengths by their average has divided the area by it too, so the area is taken
  // again before the weights are scaled.
  const double scaled_area = trapezoid(l, wt);
  for (double& v : wt) v /= scaled_area;
  double spread = 0;
  for (std::size_t i = 1; i < l.size(); ++i) {
    spread += (1 - l[i]) * (1 - l[i]) * wt[i] * (l[i] - l[i - 1]);
  }
  sm.average_wavelength = average;
  // Root of the weighted mean square deviation from 1, which is the average after the scaling
  // above.
  sm.wavelength_spread = std::sqrt(spread);
}

void write_pairs(int unit, std::string_view title, std::span<const double> x,
                 std::span<const double> y) {
  write_formatted(unit, "(/10X,A/)", {title});
  // The format takes x and y alternately, so the two tables are interleaved; its group of four
  // pairs repeats for longer tables.
  std::vector<FormatValue> items;
  for (std::size_t i = 0; i < x.size(); ++i) {
    items.emplace_back(x[i]);
    items.emplace_back(y[i]);
  }
  write_formatted(unit, "(4(F10.4,E10.3))", items);
}

// Σ over every stride-th resampled point of weight·f(point), the first at half weight when
// `half_first`.
template <class F>
double strided_sum(std::span<const double> weight, int stride, bool half_first, F f) {
  // The sum carries no step: the caller multiplies by stride times the table step. At stride 4 the
  // points are 0, 4, ..., 256, which makes 65 terms.
  double sum = 0;
  for (int k = 0; k < resampled_points; k += stride) {
    const double wk = (k == 0 && half_first) ? 0.5 * weight[0] : weight[k];
    sum += wk * f(k);
  }
  return sum;
}

}  // namespace

// Unit-area trapezoid made by folding boxes of widths b and c: 1/b up to (b - c)/2, then a linear
// fall to zero at (b + c)/2. For 4 and 2 it is 0.25 below 1, 0.125 at 2 and zero from 3 on. With
// one width zero the two limits coincide, so the division by b·c is not reached.
double w(double b, double c, double x) {
  if (b < c) std::swap(b, c);
  const double a = std::fabs(x);
  if (a < (b - c) / 2) return 1 / b;
  if (a < (b + c) / 2) return ((b + c) / 2 - a) / (b * c);
  return 0;
}

// Unit-area triangle around 1 with half-width a and peak 1/a. For a = 0 the comparison fails
// first, so nothing is divided by zero.
double g0(double a, double lambda) {
  const double d = std::fabs(lambda - 1);
  return d < a ? (a - d) / (a * a) : 0.0;
}

double simps_integral(int n, double h, std::span<const double> f) { return simps(n, h, f); }

// Linear interpolation that extends the first or last segment beyond the table, which needs at
// least two entries. With x0 = 0, step 0.5 and table 1, 3, 4, x = 1.5 gives position 3, the index
// is held at 1, and the result is 3 + 1·(1.5 - 0.5)·2 = 5.
double extlin(double x0, double step, double inverse_step, std::span<const double> table,
              double x) {
  const int n = static_cast<int>(table.size());
  const double position = (x - x0) * inverse_step;
  int i = position < 0 ? 0 : position < n - 2 ? static_cast<int>(position) : n - 2;
  if (std::isnan(position)) i = 0;
  const double t0 = table[i];
  return t0 + (table[i + 1] - t0) * (x - x0 - i * step) * inverse_step;
}

// Gives 4 for x below 156, 2 from there to below 294, and 1 above. For x = 200, h is 100, the
// logarithmic term truncates to 7, j is 1 and the stride 2. Capping h at 256 keeps the conversion
// to int in range and j from going below zero.
int smearing_stride(double x) {
  const int h = x / 2 >= 256 ? 256 : static_cast<int>(x / 2);
  const int j = h <= 15 ? 4 : 8 - static_cast<int>(1.5847860538827259 * std::log(h) + 0.1);
  return std::min(1 << std::max(j, 0), 4);
}

void set_wavelengths(Smearing& sm, double fwhm) {
  sm.lambda.clear();
  sm.lambda_weight.clear();
  if (fwhm == 0) {
    sm.lambda = {1.0};
    sm.lambda_weight = {1.0};
    return;
  }
  // Eleven points from 1 - fwhm to 1 + fwhm, the peak at k = 5. The first wavelength stays
  // positive only for fwhm below 1, which ask_instrument enforces.
  for (int k = 0; k <= 10; ++k) {
    const double lambda = (1 - fwhm) + k * 0.2 * fwhm;
    sm.lambda.push_back(lambda);
    sm.lambda_weight.push_back(g0(fwhm, lambda));
  }
}

void set_slit_height(Smearing& sm, double ah, double lh, double s_max) {
  // A negative value for either length selects a slit of height s_max with no second width.
  if (ah < 0 || lh < 0) {
    ah = s_max;
    lh = 0;
  }
  sm.height.clear();
  sm.height_weight.clear();
  // Empty tables mean no height smearing; they are cleared first so that a repeated call leaves
  // nothing behind.
  if (ah == 0 && lh == 0) return;
  for (int k = 0; k < slit_points; ++k) {
    const double t = k * (ah + lh) / 60;
    sm.height.push_back(t);
    sm.height_weight.push_back(w(ah, lh, t));
  }
  const double area = trapezoid(sm.height, sm.height_weight);
  // Only t ≥ 0 is tabulated, so the area is set to one half; the factor 2 in ak supplies the
  // mirror half.
  for (double& v : sm.height_weight) v *= 0.5 / area;
}

void set_slit_width(Smearing& sm, double aw, double lw) {
  sm.width.clear();
  sm.width_weight.clear();
  if (aw == 0 && lw == 0) return;
  for (int k = 0; k < slit_points; ++k) {
    // Unlike the heights, the widths are tabulated on both sides of zero (k = 15 gives u = 0), so
    // their area is 1 and ak applies no factor 2 for them.
    const double u = -(aw + lw) / 2 + k * (aw + lw) / 30;
    sm.width.push_back(u);
    sm.width_weight.push_back(w(aw, lw, u));
  }
  const double area = trapezoid(sm.width, sm.width_weight);
  for (double& v : sm.width_weight) v /= area;
  sm.width_step = (aw + lw) / 30;
}

void finish_distributions(Smearing& sm) {
  // Normalising has to come first: rescaling the wavelengths after resampling would leave
  // lambda_step in the old units.
  if (sm.has_wavelengths()) {
    normalise_wavelengths(sm);
    sm.lambda_step = resample(sm.lambda, sm.lambda_weight);
  }
  if (sm.has_height()) {
    // The trapezoid end weight is taken from the source table but stored after resampling. Halving
    // it beforehand would also pull down the resampled points between the first two slit points.
    const double first = 0.5 * sm.height_weight[0];
    sm.height_step = resample(sm.height, sm.height_weight);
    sm.height_weight[0] = first;
    sm.height_squared.resize(sm.height.size());
    for (std::size_t i = 0; i < sm.height.size(); ++i) {
      sm.height_squared[i] = sm.height[i] * sm.height[i];
    }
  }
  // Tested from three effects down to one; a single-effect test placed earlier would hide the
  // combinations. The widths are not resampled, so ak walks the slit points themselves.
  const bool l = sm.has_wavelengths(), h = sm.has_height(), u = sm.has_width();
  sm.case_code = l && h && u ? smear_all
                 : h && u    ? smear_height_width
                 : l && u    ? smear_wavelength_width
                 : l && h    ? smear_wavelength_height
                 : u         ? smear_width
                 : h         ? smear_height
                 : l         ? smear_wavelength
                             : smear_none;
}

// Smeared kernel for one s and r: fp averaged over the distributions that case_code names. A
// height t and a width u move the scattering vector to sqrt((s - u)² + t²), and a relative
// wavelength λ divides it. The strided sums are bare, so each case multiplies by the steps of its
// own integrals.
double ak(const Smearing& sm, const KernelTable& table, double s, double r) {
  const double x = s * r;
  const int stride = smearing_stride(x);
  const auto& lw = sm.lambda_weight;
  const auto& hw = sm.height_weight;
  auto over_wavelengths = [&](double q, int step) {
    return strided_sum(lw, step, false, [&](int k) { return fp(table, q * r / sm.lambda[k]); });
  };
  switch (sm.case_code) {
    case smear_wavelength:
      return stride * sm.lambda_step * over_wavelengths(s, stride);
    case smear_height:
      return 2 * stride * sm.height_step * strided_sum(hw, stride, false, [&](int h) {
               return fp(table, std::sqrt(s * s + sm.height_squared[h]) * r);
             });
    case smear_width: {
      double sum = 0;
      for (int j = 0; j < slit_points; ++j) {
        // The absolute value keeps the argument from going negative where u exceeds s.
        sum += sm.width_weight[j] * fp(table, std::fabs(s - sm.width[j]) * r);
      }
      return sm.width_step * sum;
    }
    case smear_wavelength_height:
      // stride enters twice, once for each of the two nested strided sums.
      return 2.0 * stride * stride * sm.lambda_step * sm.height_step *
             strided_sum(hw, stride, false, [&](int h) {
               return over_wavelengths(std::sqrt(s * s + sm.height_squared[h]), stride);
             });
    case smear_wavelength_width: {
      double sum = 0;
      for (int j = 0; j < slit_points; ++j) {
        sum += sm.width_weight[j] * over_wavelengths(std::fabs(s - sm.width[j]), stride);
      }
      return stride * sm.lambda_step * sm.width_step * sum;
    }
    case smear_height_width: {
      double sum = 0;
      for (int j = 0; j < slit_points; ++j) {
        const double d = s - sm.width[j];
        sum += sm.width_weight[j] * strided_sum(hw, stride, false, [&](int h) {
                 return fp(table, std::sqrt(d * d + sm.height_squared[h]) * r);
               });
      }
      return 2 * stride * sm.height_step * sm.width_step * sum;
    }
    case smear_all: {
      // The wavelength integral tabulated once on q, then the height and width integrals.
      const int step = 2 * stride;
      const double t_max = sm.height.back();
      // The table covers the q that the loops below ask for, from the smallest s - u (not below 0)
      // to the far corner of width and height. For s = 1, widths of ±0.5 and t_max = 2 it runs
      // from 0.5 to sqrt(1.5² + 2²) = 2.5.
      const double q0 = std::max(0.0, s - sm.width.back());
      const double d1 = s - sm.width.front();
      const double dq = (std::sqrt(d1 * d1 + t_max * t_max) - q0) / resampled_intervals;
      std::vector<double> g(resampled_points);
      for (int i = 0; i < resampled_points; ++i) {
        const double q = q0 + i * dq;
        g[i] = step * sm.lambda_step *
               strided_sum(lw, step, true, [&](int k) { return fp(table, q * r / sm.lambda[k]); });
      }
      // A q range of zero length has no usable step, so big_g then returns the single value g[0].
      const double inverse_dq = dq > 0 ? 1 / dq : 0;
      auto big_g = [&](double q) { return dq > 0 ? extlin(q0, dq, inverse_dq, g, q) : g[0]; };
      std::vector<double> m(slit_points);
      for (int j = 0; j < slit_points; ++j) {
        const double d = s - sm.width[j];
        // The first height weight is halved once, when the heights are resampled (a second
        // halving here would lose about 1 % of a unit kernel).
        const double sum = strided_sum(hw, step, false, [&](int h) {
          return h == 0 ? big_g(std::fabs(d)) : big_g(std::sqrt(d * d + sm.height_squared[h]));
        });
        m[j] = 2 * sm.height_step * step * sum * sm.width_weight[j];
      }
      return simps(slit_points, sm.width_step, m);
    }
    default:
      return fp(table, x);
  }
}

// Averages fp over rings around s, one ring per profile point, for each wavelength. The angle runs
// over half the circle, since the other half mirrors it, and inverse_pi turns that integral into a
// mean. The loop starts at m = 2 because the first profile point is a ring of radius zero.
double ak2(const Smearing& sm, const KernelTable& table, double s, double r, double delta) {
  const int nprof = static_cast<int>(sm.profile.size());
  double result = 0;
  for (std::size_t k = 0; k < sm.lambda.size(); ++k) {
    const double lambda = sm.lambda[k];
    double term = 0;
    if (nprof <= 1) {
      term = pi_as_written * fp(table, s * r / lambda);
    } else {
      for (int m = 2; m <= nprof; ++m) {
        // Profile points lie 0.75 pixel apart, matching the 4/3 bins per pixel in avbeam; delta is
        // one pixel in units of s.
        const double rho = (m - 1) * 0.75 * delta;
        // Larger rings get more angles. A value of 10 gives 8 inner angles π/9 apart besides the
        // two ends at half weight; up to 4, three inner angles π/4 apart are used.
        const int big_m = std::min(static_cast<int>(3 * rho * r / lambda), 42);
        const int a_m = big_m <= 4 ? 3 : big_m - 2;
        const double dphi = big_m <= 4 ? quarter_pi_as_written : pi_as_written / (big_m - 1);
        double ring = 0.5 * (fp(table, std::fabs(s - rho) * r / lambda) +
                             fp(table, (s + rho) * r / lambda));
        for (int i = 1; i <= a_m; ++i) {
          ring += fp(table, std::sqrt(s * s + rho * rho + 2 * s * rho * std::cos(i * dphi)) * r /
                                lambda);
        }
        // The half weight of the outermost ring matches the norm in avbeam; changing one without
        // the other would alter the overall scale.
        const double c_m = m == nprof ? 0.5 : 1.0;
        term += c_m * sm.profile[m - 1] * dphi * ring;
      }
    }
    result += sm.lambda_weight[k] * term * inverse_pi;
  }
  // Several wavelengths need their spacing as integration step; a single one has weight 1 and must
  // not be multiplied by a zero range.
  if (sm.lambda.size() >= 2) {
    result *= (sm.lambda.back() - sm.lambda.front()) / (sm.lambda.size() - 1);
  }
  return result;
}

void pticrd(std::span<double> a, std::span<const double> r, std::span<const double> s, int nu,
            int n, int power, int first, int run, const KernelTable& table,
            const RealSpaceGrid& grid, const Smearing& smearing) {
  write_formatted(console_output_unit, "(A)", {evaluating_matrix_text});
  // The runs may have different instruments, so each call fills one run's rows only: [0, first)
  // for run 1, [first, n) otherwise.
  const int row_begin = run == 1 ? 0 : first, row_end = run == 1 ? first : n;
  detail::fill_design_rows(a, n, row_begin, row_end, r, nu, power, grid,
                           [&](int i, int j) { return ak(smearing, table, s[i], r[j]); });
  write_formatted(console_output_unit, "()");
}

void pticrf(std::span<double> a, std::span<const double> r, std::span<const double> s, int nu,
            int n, int power, int first, int run, const KernelTable& table,
            const RealSpaceGrid& grid, const Smearing& smearing) {
  write_formatted(console_output_unit, "(A)", {evaluating_matrix_text});
  const int row_begin = run == 1 ? 0 : first, row_end = run == 1 ? first : n;
  // The spacing of the run's first two points serves for the whole run. With fewer than two points
  // it is zero, the rings shrink to s itself and the beam has no effect.
  const double s_step = row_end - row_begin >= 2 ? s[row_begin + 1] - s[row_begin] : 0.0;
  const double delta = s_step * smearing.profile_step;
  detail::fill_design_rows(a, n, row_begin, row_end, r, nu, power, grid, [&](int i, int j) {
    return ak2(smearing, table, s[i], r[j], delta);
  });
  write_formatted(console_output_unit, "()");
}

// Reduces an n × n beam image to ring weights around its centre of mass, smoothed and normalised
// for ak2. The image sum must not be zero, which reabm checks before calling.
std::vector<double> avbeam(int n, std::span<const double> profile) {
  std::vector<double> radial(n, 0.0);
  if (n < 2) {
    radial.assign(std::max(n, 1), 1.0);
    return radial;
  }
  double total = 0, xc = 0, yc = 0;
  auto value = [&](int i, int j) { return profile[static_cast<std::size_t>(i - 1) * n + j - 1]; };
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      total += value(i, j);
      xc += i * value(i, j);
      yc += j * value(i, j);
    }
  }
  xc /= total;
  yc /= total;
  std::vector<double> sums(max_profile_size + 1, 0.0);
  std::vector<int> counts(max_profile_size + 1, 0);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double distance = std::sqrt((i - xc) * (i - xc) + (j - yc) * (j - yc));
      // Rounds to the nearest 0.75 pixel, counting from 1: distance 0 falls in bin 1, 0.75 in bin
      // 2, 1.5 in bin 3. The limit keeps far corners inside the arrays.
      const int bin = std::min(static_cast<int>(1.3333333333333333 * distance + 1.501),
                               max_profile_size);
      sums[bin] += value(i, j);
      ++counts[bin];
    }
  }
  for (int k = 1; k <= n; ++k) {
    // Mean intensity times radius, because a ring's share grows with its circumference. Empty bins
    // stay zero, and bins beyond n are dropped.
    if (counts[k] > 0) radial[k - 1] = sums[k] / counts[k] * (k - 1);
  }
  const double four_thirds = static_cast<double>(1.3333f);
  std::vector<double> smoothed(n, 0.0);
  radial[0] = 0;
  if (n == 2) {
    smoothed[1] = four_thirds * (2 * radial[1] + radial[0]);
  } else {
    for (int k = 1; k + 1 < n; ++k) {
      // The weights 1, 2, 1 add up to 4. The last point has no right neighbour, so its weights 2
      // and 1 are scaled by 4/3 to reach the same total.
      smoothed[k] = static_cast<float>(radial[k - 1] + 2 * radial[k] + radial[k + 1]);
    }
    smoothed[n - 1] = four_thirds * (2 * radial[n - 1] + radial[n - 2]);
  }
  double norm = 0.5 * smoothed[n - 1];
  for (int k = 1; k + 1 < n; ++k) norm += smoothed[k];
  for (double& v : smoothed) v /= norm;
  smoothed[0] = 0;
  return smoothed;
}

// Returns false only when the file cannot be opened, which makes ask_instrument ask again.
// Unusable contents count as an answer: the beam becomes a point, a warning is shown and the
// result is true.
bool reabm(const std::string& path, Smearing& sm) {
  std::ifstream file(path);
  if (!file) return false;
  note_run_input(path);
  auto point_beam = [&] {
    sm.profile = {1.0};
    sm.profile_step = 1;
    write_formatted(console_output_unit, "(A)", {beam_warning_text});
    return true;
  };
  std::string line;
  if (!std::getline(file, line)) return point_beam();
  int n = 0;
  double step = 1;
  // The pixel step is optional; with a single item on the line it stays 1.
  const int items = nwords(line);
  const int status = items >= 2 ? read_list_directed(line, {&n, &step})
                                : read_list_directed(line, {&n});
  if (status != io_success || n < 1 || n > max_profile_size) return point_beam();
  std::vector<double> values(static_cast<std::size_t>(n) * n);
  for (int i = 0; i < n; ++i) {
    if (!std::getline(file, line)) return point_beam();
    std::vector<FormatTarget> row;
    for (int j = 0; j < n; ++j) row.emplace_back(&values[static_cast<std::size_t>(i) * n + j]);
    if (read_list_directed(line, std::span<const FormatTarget>(row)) != io_success) {
      return point_beam();
    }
  }
  double sum = 0;
  for (double v : values) sum += v;
  // Written as a negation so that a NaN sum is refused as well.
  if (!(sum > 0)) return point_beam();
  sm.profile = avbeam(n, values);
  sm.profile_step = step;
  // A nonzero FWHM takes precedence: set_wavelengths has then already stored eleven points, and
  // the wavelengths in the file are not read.
  if (sm.lambda.size() <= 1) {
    // The optional wavelength part: a title line, then m, λ1, Δλ and m weights.
    sm.lambda = {1.0};
    sm.lambda_weight = {1.0};
    std::string title, head;
    int m = 0;
    double first = 0, delta = 0;
    // A missing or malformed wavelength part is no error; the single wavelength set above remains.
    if (std::getline(file, title) && std::getline(file, head) &&
        read_list_directed(head, {&m, &first, &delta}) == io_success && m >= 1 &&
        m <= resampled_points) {
      // The weights may run over several lines, so the remainder of the file is read as one text.
      std::stringstream rest;
      rest << file.rdbuf();
      std::vector<double> weights(m);
      std::vector<FormatTarget> targets;
      for (double& v : weights) targets.emplace_back(&v);
      if (read_list_directed(rest.str(), std::span<const FormatTarget>(targets)) == io_success) {
        sm.lambda.clear();
        for (int k = 0; k < m; ++k) sm.lambda.push_back(first + k * delta);
        sm.lambda_weight = weights;
      }
    }
  }
  return true;
}

int ask_idet(ParameterTable& table) {
  int invalid = 0;
  while (true) {
    const std::string answer = table.ctable("IDET", invalid);
    int idet = -1;
    // Only the first character counts, so "12" is taken as 1. An empty answer becomes a blank,
    // which is refused before the numeric read.
    const std::string digit = answer.empty() ? std::string(" ") : answer.substr(0, 1);
    if (digit != " " && read_formatted(digit, "(I1)", {&idet}) == io_success && idet >= 0 &&
        idet <= 2) {
      return idet;
    }
    invalid = 1;
  }
}

// Asks for one run's settings and returns them ready for the kernels. The wavelengths are set
// before the beam file is read, because reabm looks at them, and finish_distributions comes last,
// once the tables are complete.
Smearing ask_instrument(ParameterTable& table, int run, int idet, int job_type, double s_max,
                        int result_unit) {
  Smearing sm;
  sm.lambda = {1.0};
  sm.lambda_weight = {1.0};
  if (idet == 0) return sm;
  const bool first = run == 1;
  write_formatted(result_unit, "(/10X,A/10X,A)",
                  {first ? "Experimental conditions for the first run"
                         : "Experimental conditions for the second run",
                   std::string(first ? 41 : 42, '-')});
  int invalid = 0;
  double fwhm = 0;
  // A relative width of 1 or more would give wavelengths of 0 or below.
  while (true) {
    fwhm = table.rtable(first ? "FWHM1" : "FWHM2", invalid);
    if (fwhm >= 0 && fwhm < 1) break;
    invalid = 1;
  }
  set_wavelengths(sm, fwhm);
  if (idet == 1) {
    const double ah = table.rtable(first ? "AH1" : "AH2", invalid);
    const double lh = table.rtable(first ? "LH1" : "LH2", invalid);
    set_slit_height(sm, ah, lh, s_max);
    // Written before resampling, so the result file lists the slit points and not the 257
    // resampled ones.
    if (sm.has_height()) {
      write_pairs(result_unit, "Normalized slit-height distribution", sm.height, sm.height_weight);
    }
    const double aw = table.rtable(first ? "AW1" : "AW2", invalid);
    const double lw = table.rtable(first ? "LW1" : "LW2", invalid);
    set_slit_width(sm, aw, lw);
    if (sm.has_width()) {
      write_pairs(result_unit, "Normalized slit-width  distribution", sm.width, sm.width_weight);
    }
  } else if (idet == 2 && job_type != job_arbitrary_polydisperse) {
    while (true) {
      const std::string name(trimmed_text(table.ctable(first ? "SPOT1" : "SPOT2", invalid)));
      // An empty name ends the question without reading a profile; ak2 treats a profile of at most
      // one point as a point beam.
      if (name.empty()) break;
      if (reabm(name, sm)) {
        write_formatted(result_unit, "(/20X,'Beam profile is read from file  ',A)", {name});
        write_formatted(result_unit, "(20X,'Radially averaged and normalized profile')");
        write_formatted(result_unit, "(20X,'with the step equal to  ',F10.3,'  of Delta(s)')",
                        {0.75 * sm.profile_step});
        // A blank before every value: a negative value (a beam file with its background
        // taken off) fills its whole E10.3 field.
        std::vector<FormatValue> radial(sm.profile.begin(), sm.profile.end());
        write_formatted(result_unit, "(8(1X,E10.3))", radial);
        break;
      }
      invalid = 1;
    }
  }
  finish_distributions(sm);
  return sm;
}

// Largest scattering vector the smearing reaches from s_max. For slits the order follows ak: half
// the width range is added, the height joins in quadrature, and the shortest wavelength divides.
// With s_max = 3, half-width 1, height 3 and wavelength 0.8 this gives 4, then 5, then 6.25.
double smeared_range(const Smearing& sm, double s_max, double last_s_step, int idet) {
  double a = s_max;
  if (idet == 2) {
    if (sm.has_wavelengths()) a /= sm.lambda.front();
    return a + static_cast<double>(sm.profile.size()) * sm.profile_step * last_s_step;
  }
  if (sm.has_width()) a += (sm.width.back() - sm.width.front()) / 2;
  if (sm.has_height()) a = std::sqrt(a * a + sm.height.back() * sm.height.back());
  if (sm.has_wavelengths()) a /= sm.lambda.front();
  return a;
}

// Call it after finish_distributions, which sets the average and the spread; the table written
// here is the resampled one.
void report_wavelengths(const Smearing& sm, int result_unit) {
  if (!sm.has_wavelengths()) return;
  write_formatted(result_unit, "(10X,'Average wavelength = ',E12.4/10X,' Second moment = ',E12.4)",
                  {sm.average_wavelength, sm.wavelength_spread});
  write_pairs(result_unit, "Normalized wavelength  distribution", sm.lambda, sm.lambda_weight);
}

}  // namespace pelmo::pdis
