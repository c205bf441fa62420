// peak's computations: axes, ranges, the fit, the table, the files and the calibration line.
#include "peak_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "num/interpolation.hpp"     // for trap
#include "num/nl2sol.hpp"
#include "num/sorting.hpp"  // for minmax
#include "plot/windows/tick_marks.hpp"  // for j06rtic
#include "sys/fixed_text.hpp"  // for padded_text, is_blank_char
#include "sys/format.hpp"

namespace pelmo::peak {

namespace {

// Turns clicks on a measured curve into fitted peaks and prepares the text of the result files.
// pick_range gives 1-based point indices, and a PeakRange filled with points goes through
// fit_range, which takes the area and start values from the data, runs NL2SOL and replaces the
// ordinates with the model curve. parameter_table and fit_file_records read the ranges afterwards,
// so the fit has to come first. The axis labels and the calibration line are separate computations
// that share no state with the fit.
double truncated(double v) { return std::trunc(v); }

// The quotient of a span by its step, guarded against the last bit of a sum of steps (1.0 /
// 0.2 may come out as 4.999...): the label count is a whole number of steps.
double whole_steps(double span, double step) { return std::trunc(span / step + 1e-9); }

}  // namespace

AxisTicks axisscale(double& a, double& b, int iexp) {
  // The tick step and the first and last ticks are those of the window back end's j06rtic;
  // the label format below is peak's own (whole labels for steps of ten and more).
  AxisTicks out;
  // The ticks are computed before a and b are scaled, so they stay in the units the caller passed
  // in.
  const TickStep step = j06rtic(a, b);
  for (int i = 0; i < step.count && i < 30; ++i) out.ticks.push_back(step.first + i * step.step);

  const double scale = static_cast<float>(std::pow(10.0, iexp));
  a *= scale;
  b *= scale;
  double la = a, lb = b;
  // For exponents beyond ±2 the label layout is worked out on the unscaled values; smaller
  // exponents are written into the labels themselves.
  if (std::abs(iexp) > 2) {
    la /= std::pow(10.0, iexp);
    lb /= std::pow(10.0, iexp);
  }
  const double d = lb - la;
  const double ld = std::log10(d);
  // Subtracting 1 before truncating rounds a negative logarithm downwards. A span of exactly 1
  // also lands one decade lower, at m = -1. The span must be positive or the logarithm has no
  // usable value.
  const int m = ld > 0 ? static_cast<int>(truncated(ld)) : static_cast<int>(truncated(ld - 1));
  double big_d = std::pow(10.0, m);
  // Doubling or halving the decade leaves room for two to five label steps. A span of 0.6 starts
  // from 0.1, holds six steps, and so gets 0.2; a span of 30 keeps 10.
  if (d / big_d >= 5) {
    big_d *= 2;
  } else if (d / big_d < 2) {
    big_d /= 2;
  }
  double l0 = truncated(la / big_d) * big_d;
  // Truncation moves towards zero, which for a positive start lies at or below la, so one step
  // brings the first label inside the axis. For a negative start truncation already lands inside.
  if (la > 0) l0 += big_d;
  const int labels = static_cast<int>(whole_steps(lb - l0, big_d) + 1);
  const double llast = l0 + (labels - 1) * big_d;
  int k = llast == 0 ? 0 : static_cast<int>(truncated(std::log10(std::abs(llast))));
  // The width must suit the longer end label, which on a negative axis can be the first one.
  if (std::abs(l0) > std::abs(llast)) k = static_cast<int>(truncated(std::log10(std::abs(l0))));
  if (m > 0) {
    out.width = std::abs(k) + 3;
    out.decimals = 0;
  } else {
    // For 0 to 0.6 with iexp 0, m is -1 and k is 0, giving 2 decimals and a width of 1 + 2 + 0 + 3
    // = 6, hence (F6.2).
    out.decimals = std::abs(m) + 1;
    out.width = std::abs(m) + out.decimals + k + 3;
  }
  out.format = "(F" + std::to_string(out.width) + "." + std::to_string(out.decimals) + ")";
  return out;
}

RangeIndices pick_range(std::span<const double> x, double x1, double x2, RangeIndices previous) {
  if (x1 > x2) std::swap(x1, x2);
  RangeIndices r = previous;
  const int n = static_cast<int>(x.size());
  // An empty curve yields first > last, the form of an empty range, instead of the previous
  // indices.
  if (n == 0) return {1, 0};
  for (int k = 1; k + 1 <= n; ++k) {
    // Pair k spans the 1-based points k and k + 1, so the left click takes the right end and the
    // right click the left end. On abscissae 1, 2, 3, 4, clicks at 1.5 and 3.2 give first = 2 and
    // last = 3. Two clicks strictly inside one interval give first = last + 1, an empty range.
    if (x[k - 1] <= x1 && x1 <= x[k]) r.first = k + 1;
    if (x[k - 1] <= x2 && x2 <= x[k]) r.last = k;
  }
  double xmin = 0, xmax = 0;
  minmax(x, xmin, xmax);
  if (x2 > xmax) r.last = n;
  if (x1 < xmin) r.first = 1;
  // Ends beyond the curve on the other side clamp to it too, so no stale index survives.
  if (x1 > xmax) r.first = n;
  if (x2 < xmin) r.last = 1;
  return r;
}

double peak_model(const PeakParameters& p, double s) {
  // Width enters only as a square, so its sign has no effect, but it must not be zero because it
  // divides.
  const double width = p[4];
  const double t = s - p[3];
  return p[0] + p[1] * s + p[2] * std::exp(-t * t / (2.0 * width * width));
}

PeakParameters start_values(std::span<const double> s, std::span<const double> y,
                            std::size_t& maximum_index) {
  const std::size_t n = s.size();
  double lowest = 0, highest = 0;
  minmax(y, lowest, highest);
  // The line through the end points serves as the starting baseline. At least two points are
  // needed, with different first and last abscissae.
  const double slope = (y[n - 1] - y[0]) / (s[n - 1] - s[0]);
  // Both branches compute the intercept of that same line at s = 0, from the last point when it
  // falls and from the first otherwise.
  const double background =
      slope < 0 ? y[n - 1] + std::abs(slope) * s[n - 1] : y[0] - std::abs(slope) * s[0];
  maximum_index = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (y[k] == highest) maximum_index = k;
  const double su = s[maximum_index];
  // Amplitude is the height of the maximum above the baseline at su. With ends (0, 2) and (10, 4)
  // and a maximum of 9 at 5, the slope is 0.2, the background 2, the amplitude 6 and the width 2.
  const double amplitude = slope < 0 ? highest - background + std::abs(slope) * su
                                     : highest - background - std::abs(slope) * su;
  return {background, slope, amplitude, su, 0.2 * (s[n - 1] - s[0])};
}

double range_area(std::span<const double> s, std::span<const double> y, bool logarithmic) {
  // The conversion to absolute intensity works on a copy, because the fit still needs the
  // ordinates in their stored scale.
  std::vector<double> values(y.begin(), y.end());
  if (logarithmic)
    for (double& v : values) v = std::pow(10.0, v);
  const std::size_t n = s.size();
  const double integral = trap(static_cast<int>(n), s, values);
  // The area under the chord is the span times the mean of the end values; stretches of the curve
  // below the chord reduce the result.
  return integral - (s[n - 1] - s[0]) * 0.5 * (values[0] + values[n - 1]);
}

void peak_dfault(int* iv, double* v) {
  // IV and V are 1-based in NL2SOL's numbering.
  auto IV = [iv](int i) -> int& { return iv[i - 1]; };
  auto V = [v](int i) -> double& { return v[i - 1]; };
  const double eps = std::numeric_limits<double>::epsilon();
  const double big = std::numeric_limits<double>::max();
  // NL2SOL reads 12 here as a fresh start with the defaults already filled in, so this table must
  // be written before the solver is called.
  IV(1) = 12;
  IV(14) = 0;
  IV(15) = 1;
  IV(16) = 1;
  // IV(17) limits the function evaluations and IV(18) the iterations; a fit stopped by either does
  // not count as converged.
  IV(17) = 10000;
  IV(18) = 50;
  IV(19) = 0;
  IV(20) = 1;
  IV(21) = 0;
  IV(22) = 1;
  IV(23) = 1;
  IV(24) = 1;
  IV(25) = 0;
  V(19) = 0.1;
  V(20) = -0.1;
  V(21) = 0.1;
  V(22) = 0.5;
  V(23) = 2.0;
  V(24) = 0.1;
  V(25) = 4.0;
  V(26) = 0.1;
  V(27) = 1e-4;
  V(28) = 0.75;
  V(29) = 0.5;
  V(30) = 0.75;
  // With double precision eps squared is far below 1e-20, so the floor applies; likewise V(32)
  // becomes 1e-10 and V(43) 1e-7.
  V(31) = eps > 1e-10 ? eps * eps : std::max(eps * eps, 1e-20);
  V(32) = std::max(1e-10, std::pow(std::cbrt(eps), 2));
  V(33) = std::sqrt(0.999 * eps);
  V(34) = 10.0 * eps;
  V(35) = 1.0;
  V(36) = std::sqrt(0.999 * eps);
  V(37) = 1.0;
  V(38) = 0.0;
  V(39) = 1e-6;
  V(40) = std::cbrt(eps);
  V(41) = 0.6;
  V(42) = std::sqrt(0.999 * big);
  V(43) = std::max(1e-7, 100.0 * eps);
  V(44) = std::sqrt(0.999 * eps);
  V(45) = 1.5;
}

// The 12 stored before a run and the initial 0 of a PeakRange both lie outside this interval, so
// an unfitted range never counts as converged.
bool converged(int solver_code) { return solver_code >= 3 && solver_code <= 6; }

int fit_range(PeakRange& range, bool logarithmic) {
  const int n = static_cast<int>(range.s.size());
  // Area and start values must be taken before the ordinates are overwritten below. A second call
  // on the same range would work on the model curve, not on the measurement.
  range.area = range_area(range.s, range.y, logarithmic);
  range.start = start_values(range.s, range.y, range.maximum_index);
  PeakParameters x = range.start;
  constexpr int p = 5;
  std::vector<int> iv(nl2sol_iv_length(p), 0);
  std::vector<double> v(nl2sol_v_length(n, p), 0.0);
  peak_dfault(iv.data(), v.data());
  const std::vector<double>& s = range.s;
  const std::vector<double>& y = range.y;
  const NlResidualRoutine residuals = [&](int count, int, const double* q, int& nf, double* r,
                                          int*, double*, NlUserRoutine, const int*) {
    // NL2SOL takes nf = 0 as a refusal of the trial parameters; a nonzero value accepts every
    // trial.
    nf = 1;
    PeakParameters at{q[0], q[1], q[2], q[3], q[4]};
    for (int k = 0; k < count; ++k) r[k] = y[k] - peak_model(at, s[k]);
  };
  // nl2sno estimates derivatives by finite differences, so the residuals suffice. It replaces x
  // with the solution and leaves its return code in iv[0].
  nl2sno(n, p, x.data(), residuals, iv.data(), v.data());
  range.solver_code = iv[0];
  range.parameters = x;
  PeakParameters model = x;
  model[4] = std::abs(model[4]);
  // The ordinates are replaced whatever the return code, so callers must check it before relying
  // on the curve. The stored width keeps the solver's sign.
  for (int k = 0; k < n; ++k) range.y[k] = peak_model(model, range.s[k]);
  return range.solver_code;
}

// The factor 0.0795... is 1/(4π), so w times a position is the sine of half the scattering angle,
// and delta is the spread of that half angle across position ± width. With wavelength 4π, position
// 0.5 and width 0.1, delta is asin 0.6 - asin 0.4, about 0.232. Width should be positive: zero
// makes delta zero, which divides below.
DerivedQuantities derived_quantities(double wavelength, double position, double width) {
  DerivedQuantities q;
  const double w = wavelength * 0.07957747154594767;
  // Both arguments are kept inside [−1, 1]: the lower one can fall below −1 for a wide peak.
  const double a1 = std::clamp(w * (position + width), -1.0, 1.0);
  const double a2 = std::clamp(w * (position - width), -1.0, 1.0);
  q.delta = std::asin(a1) - std::asin(a2);
  const double ws = 1.0 - (w * width) * (w * width);
  const double c = ws >= 0 ? std::sqrt(ws) : 1.0;
  q.order_length = (wavelength / q.delta) / c;
  q.spacing = two_pi / std::abs(position);
  q.interaction_radius = wavelength * 1.5791367041742972 / q.delta;
  q.disorder = std::sqrt(q.delta * q.spacing / wavelength) * 0.3183098861837907;
  return q;
}

namespace {

// A labelled record of ten values a line; further values continue under a blank label.
template <typename Value>
void labelled_records(std::vector<std::string>& out, std::string_view label,
                      const std::vector<Value>& values, std::string_view field) {
  std::string line = padded_text(label, 25);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A full line is written only when another value follows, so ten values give one record and
    // eleven give two.
    if (i > 0 && i % 10 == 0) {
      out.push_back(line);
      line = std::string(25, ' ');
    }
    line += format_text(field, {values[i]});
  }
  out.push_back(line);
}

}  // namespace

std::vector<std::string> parameter_table(std::string_view data_file, int scale,
                                         std::span<const PeakRange> ranges, double wavelength) {
  std::vector<std::string> out;
  out.push_back("     Data file  " + padded_text(data_file, 80));
  out.push_back(padded_text(scale == 1 ? "Logarithmic scale " : "Absolute scale ", 60));
  std::vector<int> numbers;
  std::vector<double> rows[12];
  for (std::size_t a = 0; a < ranges.size(); ++a) {
    const PeakRange& r = ranges[a];
    numbers.push_back(static_cast<int>(a + 1));
    const double sigma = std::abs(r.parameters[4]);
    const DerivedQuantities q = derived_quantities(wavelength, r.parameters[3], sigma);
    // The order must match the labels below. Each range needs at least one point for front and
    // back.
    const double values[12] = {r.s.front(), r.s.back(), r.parameters[0], r.parameters[1],
                               r.parameters[2], r.parameters[3], sigma, q.order_length,
                               q.spacing, q.interaction_radius, q.disorder, r.area};
    for (int i = 0; i < 12; ++i) rows[i].push_back(values[i]);
  }
  labelled_records(out, "Peak numbers ", numbers, "(I10)");
  static constexpr const char* labels[12] = {
      "Smin            : ", "Smax            : ", "Background      : ", "Slope           : ",
      "Peak Amplitude  : ", "Peak Position   : ", "Peak Width      : ", "Long range order: ",
      "Bragg spacing d : ", "Interaction R   : ", "delta/d         : ", "Area under peak : "};
  // Up to ten ranges give sixteen records in all; eleven to twenty add a continuation line to each
  // of the thirteen labelled rows.
  for (int i = 0; i < 12; ++i) labelled_records(out, labels[i], rows[i], "(F10.4)");
  out.push_back(list_directed_text({" "}));
  return out;
}

std::string output_file_name(std::string_view data_file, std::size_t kept, std::string_view suffix) {
  std::string name(data_file.substr(0, kept));
  std::size_t last = 0;  // the count up to the last significant character
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!is_blank_char(name[i])) last = i + 1;
  }
  name.resize(last);
  // Fewer than three significant characters: the replacement would write before the name.
  if (last < 3) return name + "." + std::string(suffix);
  // The last three characters go whether or not they are an extension: sample.dat becomes
  // sample.fit, while a name cut to longsample01 becomes longsamplfit.
  return name.substr(0, last - 3) + std::string(suffix);
}

std::vector<std::string> fit_file_records(std::span<const double> x, std::span<const double> y,
                                          std::span<const PeakRange> ranges, int scale) {
  std::vector<std::string> out;
  out.push_back(list_directed_text({"Exp. data and", static_cast<int>(ranges.size()),
                                    "  fit curves", scale == 1 ? " (Log scale)" : " (Abs scale)"}));
  std::vector<FormatValue> values;
  for (std::size_t j = 0; j < x.size(); ++j) {
    values.clear();
    values.emplace_back(x[j]);
    values.emplace_back(y[j]);
    for (const PeakRange& r : ranges) {
      // Range points are listed from the first record on, not beside the matching abscissa of the
      // curve; once a range runs out, its columns hold zeros.
      const bool inside = j < r.s.size();
      values.emplace_back(inside ? r.s[j] : 0.0);
      values.emplace_back(inside ? r.y[j] : 0.0);
    }
    for (std::string& record : format_records("(2F8.3,5F8.3,5F8.3)", values).records)
      out.push_back(std::move(record));
  }
  return out;
}

std::optional<CalibrationLine> calibration_line(std::span<const double> positions,
                                                std::span<const double> corrections,
                                                std::span<const int> orders, double spacing,
                                                int count) {
  const int n = std::min(count, calibration_peaks);
  // This also turns away a zero or negative count before it is used as a vector size.
  if (n < 2) return std::nullopt;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    y[i] = orders[i] / spacing;
    x[i] = positions[i] + corrections[i];
  }
  CalibrationLine line;
  // Two points define the line exactly. Orders 1 and 2 at channels 100 and 200 with spacing 50
  // give y = 0.02 and 0.04, so c = 0.0002 and b = 0.
  if (n == 2) {
    if (x[1] == x[0]) return std::nullopt;
    line.c = (y[1] - y[0]) / (x[1] - x[0]);
    line.b = y[1] - line.c * x[1];
    return line;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  // This determinant of the normal equations vanishes when all positions coincide, where no slope
  // exists.
  const double delta = n * sxx - sx * sx;
  if (delta == 0) return std::nullopt;
  line.c = (n * sxy - sx * sy) / delta;
  line.b = (sxx * sy - sx * sxy) / delta;
  return line;
}

std::string axis_file_line(double channel, const CalibrationLine& line) {
  // The factor 2π turns order / spacing into the scale on which derived_quantities takes
  // positions, where spacing is 2π / position.
  return format_text("(E14.6,A1,E14.6)", {channel, " ", two_pi * (line.b + line.c * channel)});
}

}  // namespace pelmo::peak
