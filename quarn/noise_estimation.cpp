// The noise estimate follows the difference-table method of Hamming (Numerical Methods for
// Scientists and Engineers, ch. 13): the differences of order k of pure noise of deviation σ
// have the deviation σ·√((2k)!/(k!)²), and the order at which the signs stop following a smooth
// pattern shows where noise takes over.
#include "quarn/noise_estimation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "num/factorial.hpp"         // for s03fact
#include "quarn/array_io.hpp"        // for i5wra1
#include "quarn/free_vectors.hpp"    // for e4norm, e4step
#include "quarn/routine_support.hpp"  // for machine_limits, write_return_line
#include "sys/format.hpp"            // for write_formatted
#include "sys/units.hpp"             // for write_line

namespace pelmo::quarn {

namespace {

// The table: 14 values and their differences up to order 7.
constexpr int table_rows = 14;
// Column 1 holds the values and column c the differences of order c - 1, so column 8 has the
// seventh differences.
constexpr int table_columns = 8;
constexpr int table_room = table_rows * (table_rows + 1) / 2;
// Evaluations the step search may spend.
constexpr int step_search_evaluations = 30;
// Powers of the machine precision that bound an acceptable change of the function. Since the
// precision is below 1, the smaller exponent gives the upper bound: for 2.2e-16 the bounds are
// about 7.4e-4 and 1.1e-11, times |F| + 1.
constexpr float high_exponent = 0.2f;
constexpr float low_exponent = 0.7f;

constexpr std::string_view wrong_input_line = " E4ERR1 -E- WRONG INPUT DATA";
constexpr std::string_view step_correction_format =
    "(' E4ERR1 --- RELSTP =',1PE14.6,' .NE. RLSNEW =',E14.6,/,12X,'Step length correction...')";
constexpr std::string_view no_step_format =
    "(' E4ERR1 -E- NO ACCEPTABLE ARGUMENT STEP FOUND',/,12X,'after ',I3,' allowed function "
    "evaluations.',/,12X,'Initial function value =',10X,1PE14.6,/,12X,'Change in the function "
    "value =',4X,E14.6,/,12X,'Relative step length =',12X,E14.6)";
constexpr std::string_view direction_format =
    "(' E4ERR1 --- Norm of direction vector =',1PE14.6,/,12X,'Absolute step length     =',"
    "E14.6,/,12X,'Step length multiplier   =',E14.6,/,12X,'Machine precision        =',E14.6,/,"
    "12X,'Scaled direction vector:')";
constexpr std::string_view zero_column_format =
    "(' E4ERR1 -W- Zero norm of',I2,'-th column of',' differences table.')";
constexpr std::string_view noise_format =
    "(' E4ERR1 --- Absolute computational noise for the',' object',/,12X,'function has been "
    "estimated by using',I2,'-th',/,12X,'column of the differences table as',1PE14.6)";
constexpr std::string_view failed_format =
    "(12X,'ERROR ESTIMATING WAS FAILED TO FOUND.',/,12X,'Return with the value',13X,1PE14.6)";
constexpr std::string_view relative_format = "(12X,'REL/ABS value =',19X,1PE14.6)";
constexpr std::string_view table_title_format = "(12X,'Finite-difference table is as follows:')";
// A blank before every entry: a negative entry fills its whole E9.2 field.
constexpr std::string_view table_row_format = "(8(1X,E9.2))";
constexpr std::string_view no_initial_step_format =
    "(12X,'Initial argument step which is to be used by local',/,12X,'search was failed to "
    "found. So the step vector',/,12X,'is set as:')";
constexpr std::string_view linear_step_format =
    "(12X,'Linear estimation of initial argument step which',/,12X,'may be used by any local "
    "search routine is:')";
constexpr std::string_view quadratic_step_format =
    "(12X,'Quadratic estimation of initial argument step which',/,12X,'may be used by any "
    "local search routine is:')";
constexpr std::string_view f_tolerance_format =
    "(' E4TOL1 --- Relative function tolerance has been',/,12X,'estimated as',1PE14.6)";
constexpr std::string_view x_tolerance_format =
    "(' E4TOL1 --- relative argument tolerance has been',/,12X,'estimated as:')";
constexpr std::string_view multiplied_format =
    "(' E4TOL1 --- Estimated absolute tolerances have been',' multiplied',/,12X,'by the "
    "factor',1PE13.7)";
constexpr std::string_view conventional_line = " E4TOL1 --- Conventional tolerance estimation.";
constexpr std::string_view absolute_format =
    "(12X,'absolute function tolerance:',1PE14.6,/,12X,'absolute',' argument tolerance:')";

void list_vector(const DataSet& data, std::span<const double> v) {
  int status = 0;
  i5wra1(data.dwUnit, v, 1, 1, data.nVar(), "", status);
}

bool incomplete(const DataSet& data) {
  return data.nVar() == 0 || data.stat(st::free_variables) == 0 ||
         data.stat(st::x_start_defined) == 0;
}

// The difference table of e4err1 and its analysis.
class NoiseEstimate {
 public:
  NoiseEstimate(Objective& objective, std::span<double> x, double& F)
      : objective_(objective), data_(objective.data()), x_(x), F_(F), c_(machine_limits()) {}

  // Looks for a multiplier t whose function change lies between lo and hi, takes t / 13 as the
  // table's step, fills the table and reads the noise from it. Every way out stores FrlErr;
  // without a usable table it comes from the fallback value.
  int run() {
    DataSet& d = data_;
    const int n = d.nVar();
    const int start_count = d.stat(st::evaluations);
    // Counted against the search's allowance, since start_count was read before. F_ refers to the
    // caller's variable, which receives the value.
    if (start_count == 0 || d.stat(st::f_start_defined) == 0) F_ = objective_.e4fun1(x_);
    fs_ = std::abs(F_) + 1;
    set_direction(n);
    const double hi = std::pow(c_.eps, static_cast<double>(high_exponent)) * fs_;
    const double lo = std::pow(c_.eps, static_cast<double>(low_exponent)) * fs_;
    double t = 1, f1 = 0, change = 0, f1_step = 0;
    bool evaluate = true;
    bool table_built = false;
    int ierr = estimate_done;
    for (;;) {
      if (evaluate) {
        f1 = value_at(t);
        f1_step = t;
        change = std::abs(f1 - F_);
      }
      const double before = t;
      // The factors multiply to 0.77, so a step that overshoots does not return to where it was:
      // 1, then 11, then 0.77.
      if (change > hi) t *= 0.07;
      if (change < lo) t *= 11;
      if (t != before) {
        if (d.stat(st::evaluations) - start_count <= step_search_evaluations) {
          if (d.stat(st::message_level) >= 1)
            write_formatted(d.dwUnit, step_correction_format, {t, before});
          evaluate = true;
          continue;
        }
        // With the allowance used up the search does not stop: the changed t goes on to the table
        // without having been evaluated. From here on each pass makes t smaller, even after a
        // growth by 11 because of the division by 13, so the loop ends with a table or at the
        // range check below.
        write_formatted(d.dwUnit, no_step_format, {step_search_evaluations, F_, change, t});
      }
      // Makes the accepted step the thirteenth table point, so that f1 can serve as f(13). The
      // reuse needs 13 * t to round back exactly to f1_step; if it does not, the value is
      // evaluated again.
      t /= 13;
      if (t < c_.smallest || t > c_.largest) {
        write_formatted(d.dwUnit, no_step_format, {step_search_evaluations, F_, change, t});
        break;
      }
      if (d.stat(st::message_level) >= 4) {
        write_formatted(d.dwUnit, direction_format, {norm_, scale_, t, c_.eps});
        list_vector(d, direction());
      }
      const double too_large = fill_table(t, hi, f1, f1_step);
      if (too_large >= 0) {
        change = too_large;  // back to the step adjustment with the table's largest change
        evaluate = false;
        continue;
      }
      table_built = true;
      step_ = t;
      break;
    }
    double sigma = 0;
    if (!table_built || !analyse(sigma)) {
      sigma = std::sqrt(static_cast<double>(n)) * c_.eps * fs_;
      ierr = estimate_fallback;
      if (d.stat(st::message_level) >= 1) write_formatted(d.dwUnit, failed_format, {sigma});
    }
    d.FrlErr = std::max(c_.eps, sigma / fs_);
    if (d.stat(st::message_level) >= 1) write_formatted(d.dwUnit, relative_format, {d.FrlErr});
    ++d.stat(st::noise_defined);
    if (table_built && (d.stat(st::message_level) >= 4 ||
                        (d.stat(st::message_level) >= 1 && ierr != estimate_done)))
      write_table();
    // Done last, because it needs the table's values and the direction, and done even if the noise
    // analysis fell back. An xStep already defined is left alone.
    if (table_built && d.stat(st::x_step_defined) == 0) set_initial_steps(n);
    return ierr;
  }

 private:
  // The direction lives in aux2 and the trial points in aux1, so an estimate overwrites both work
  // vectors of the data set.
  std::span<double> direction() { return std::span<double>(data_.aux2).first(at(data_.nVar())); }

  // Step 3 and 4: the direction from xStep or the point, scaled to the length T.
  void set_direction(int n) {
    DataSet& d = data_;
    const bool steps = d.stat(st::x_step_defined) != 0;
    double s = 0;
    for (int i = 0; i < n; ++i) {
      double& di = d.aux2[at(i)];
      if (d.iFixer[at(i)] == 0) {
        di = 0;
        continue;
      }
      di = steps && d.xStep[at(i)] != 0 ? std::abs(d.xStep[at(i)]) : std::abs(x_[at(i)]) + 1;
      const double xi = std::abs(x_[at(i)]) + 1;
      s += 4 * xi * xi * std::pow(c_.eps / fs_, 0.66666);
    }
    double sq = 0;
    norm_ = e4norm(d.aux2, n, sq, d.iFixer);
    // Example: all variables free at 0 and F = 0 give s = 4n·eps^0.66666 and a length of about
    // 52·eps^(1/3), near 3.1e-4 for a precision of 2.2e-16.
    scale_ = 26 * std::sqrt(s / n);
    for (int i = 0; i < n; ++i) {
      if (d.iFixer[at(i)] == 0) continue;
      d.aux2[at(i)] = norm_ > 0 ? d.aux2[at(i)] * scale_ / norm_ : scale_ / std::sqrt(double(n));
    }
  }

  double value_at(double t) {
    int same = 0;
    e4step(x_, data_.aux1, data_.aux2, data_.nVar(), 1.0, t, same, data_.iFixer);
    return objective_.e4fun1(data_.aux1);
  }

  // Step 9: the values f(0..13); the largest change when it reaches hi before f(12), else -1.
  double fill_table(double t, double hi, double f1, double f1_step) {
    table_[0] = F_;
    double largest = 0;
    for (int k = 1; k <= 12; ++k) {
      table_[at(k)] = value_at(k * t);
      largest = std::max(largest, std::abs(table_[at(k)] - F_));
      if (k <= 11 && largest >= hi) return largest;
    }
    // f(13) is the step search's last value when it was taken at 13 t; after a search that
    // ran out of evaluations the step changed after it, and the value is taken afresh.
    table_[13] = f1_step == 13 * t ? f1 : value_at(13 * t);
    return -1;
  }

  // Rows and columns count from 1. Column 1 is table_[0..13], so entry(1, 2) is table_[14].
  double& entry(int p, int c) { return table_[at(e4quad(p, c, table_rows) - 1)]; }

  // Step 10: the noise from the first column whose signs no longer follow each other.
  bool analyse(double& sigma) {
    DataSet& d = data_;
    for (int c = 2; c <= table_columns; ++c) {
      columns_ = c;
      const int entries = table_rows + 1 - c;
      double q = 0, largest = 0;
      int pairs_alike = 0;
      for (int p = 1; p <= entries; ++p) {
        const double v = entry(p + 1, c - 1) - entry(p, c - 1);
        entry(p, c) = v;
        q += v * v;
        largest = std::max(largest, std::abs(v));
        if (p > 1 && (entry(p - 1, c) >= 0) == (v >= 0)) ++pairs_alike;
      }
      // A column of zeros shows no noise to measure, and all later columns would be zero too; the
      // caller then uses the fallback.
      if (q == 0) {
        if (d.stat(st::message_level) >= 1) write_formatted(d.dwUnit, zero_column_format, {c});
        return false;
      }
      // Differences of a smooth function tend to keep their sign, those of noise tend to
      // alternate. Column 2 has 12 neighbouring pairs and is taken when at most 3 are alike. The
      // last column is taken regardless of its signs, so the loop ends in a return.
      if (double(pairs_alike) / (table_rows - c) <= 0.25 || c == table_columns) {
        const int k = c - 1;
        int status = 0;
        const double kf = s03fact(k, status), k2f = s03fact(2 * k, status);
        // The inverse of the noise's growth factor, applied to the column's largest entry: for k =
        // 1 it is sqrt(1/2) = 0.707, for k = 2 sqrt(4/24) = 0.408. Taking the largest entry rather
        // than a mean leans towards a larger estimate.
        sigma = largest * std::sqrt(kf * kf / k2f);
        if (d.stat(st::message_level) >= 1) write_formatted(d.dwUnit, noise_format, {c, sigma});
        return true;
      }
    }
    return false;
  }

  void write_table() {
    DataSet& d = data_;
    write_formatted(d.dwUnit, table_title_format, {});
    for (int r = 1; r <= table_rows; ++r) {
      std::vector<FormatValue> row;
      for (int c = 1; c <= std::min(table_rows + 1 - r, columns_); ++c) row.emplace_back(entry(r, c));
      write_formatted(d.dwUnit, table_row_format, std::span<const FormatValue>(row));
    }
  }

  // Step 14: initial steps from the curvature at both ends of the table, or its spread.
  void set_initial_steps(int n) {
    DataSet& d = data_;
    const double t = step_;
    auto f = [&](int k) { return table_[at(k)]; };
    // Keeps the sign but moves a vanishing curvature off zero, as the slopes below are divided by
    // it.
    auto guarded = [&](double v) {
      return std::abs(v) < c_.smallest ? std::copysign(c_.smallest, v) : v;
    };
    const double c1 = guarded((f(2) - 2 * f(1) + f(0)) / (t * t));
    const double c2 = guarded((f(13) - 2 * f(12) + f(11)) / (t * t));
    const bool talk = d.stat(st::message_level) >= 1;
    double a = scale_;
    bool linear = false;
    if (c1 * c2 > 0) {
      // Newton steps -f'/f'' along the direction, from central differences at points 1 and 12. For
      // f = (u - 5)² and t = 0.1 they are 4.9 and 3.8, and a becomes 4.35.
      const double s1 = -((f(2) - f(0)) / (2 * t)) / c1;
      const double s2 = -((f(13) - f(11)) / (2 * t)) / c2;
      // The two estimates must agree in sign and within a factor of ten, otherwise the function is
      // not close enough to a parabola over the table.
      if (s1 / s2 > 0.1 && s1 / s2 < 10) {
        a = (s1 + s2) / 2;
        if (talk) write_formatted(d.dwUnit, quadratic_step_format, {});
      } else {
        linear = true;
      }
    } else if (talk) {
      write_formatted(d.dwUnit, quadratic_step_format, {});
    }
    if (linear) {
      int high = 0, low = 0;
      for (int k = 1; k < table_rows; ++k) {
        if (f(k) > f(high)) high = k;
        if (f(k) < f(low)) low = k;
      }
      const double spread = (f(high) - f(low)) / fs_;
      if (spread == 0) {
        if (talk) write_formatted(d.dwUnit, no_initial_step_format, {});
      } else {
        // The multiple of t over which a straight line would change the function by 0.1·fs_. With
        // the extremes at points 0 and 13 and a spread of 0.026 it is 13 · 0.1 / 0.026 = 50.
        a = std::clamp(std::abs(high - low) * 0.1 / spread, 0.001, 1000.0) * t;
        if (talk) write_formatted(d.dwUnit, linear_step_format, {});
      }
    }
    for (int i = 0; i < n; ++i) {
      if (d.iFixer[at(i)] == 0) {
        d.xStep[at(i)] = 0;
        continue;
      }
      const double v = std::abs(a * d.aux2[at(i)]), s = std::abs(x_[at(i)]) + 1;
      // Outside 0.0001 to 10 times |x| + 1 the estimate is dropped for a tenth of |x| + 1: at x =
      // 0 a step of 20 becomes 0.1.
      d.xStep[at(i)] = v > 0.0001 * s && v < 10 * s ? v : 0.1 * s;
    }
    // From now on set_direction takes its proportions from these steps, and later estimates leave
    // them as they are.
    d.stat(st::x_step_defined) = 1;
    if (talk) list_vector(d, d.xStep);
  }

  Objective& objective_;
  DataSet& data_;
  std::span<double> x_;
  double& F_;
  MachineLimits c_;
  double fs_ = 1, norm_ = 0, scale_ = 0, step_ = 0;
  int columns_ = 1;
  // The first 14 slots keep the function values through analyse, which writes the differences
  // behind them; set_initial_steps relies on that.
  std::array<double, table_room> table_{};
};

}  // namespace

void e4err1(Objective& objective, std::span<double> x, double& F, int& ierr,
            std::string_view caller) {
  DataSet& d = objective.data();
  if (incomplete(d)) {
    ierr = data_set_incomplete;
    write_line(d.dwUnit, wrong_input_line);
  } else {
    NoiseEstimate estimate(objective, x, F);
    ierr = estimate.run();
  }
  write_return_line(d, "E4ERR1", caller);
}

// Works in a fixed order: the noise, the relative tolerances from it, F, then the absolute
// tolerances. Relative values already marked as defined are kept. ierr may come back as
// estimate_fallback from e4err1, with the tolerances still set.
void e4tol1(Objective& objective, std::span<double> x, double& F, std::span<double> tolX,
            double& tolF, int& ierr, std::string_view caller) {
  DataSet& d = objective.data();
  const double eps = machine_limits().eps;
  ierr = estimate_done;
  if (incomplete(d)) {
    ierr = data_set_incomplete;
    write_return_line(d, "E4TOL1", caller);
    return;
  }
  const int n = d.nVar();
  const bool talk = d.stat(st::message_level) >= 1;
  if (d.stat(st::x_tolerance_defined) == 0 || d.stat(st::f_tolerance_defined) == 0) {
    if (d.stat(st::noise_defined) == 0) e4err1(objective, x, F, ierr, "E4TOL1");
    if (d.stat(st::f_tolerance_defined) == 0) {
      d.rFTol = d.FrlErr;
      d.stat(st::f_tolerance_defined) = 1;
      if (talk) write_formatted(d.dwUnit, f_tolerance_format, {d.rFTol});
    }
    if (d.stat(st::x_tolerance_defined) == 0) {
      for (int i = 0; i < n; ++i)
        d.rXTol[at(i)] = d.iFixer[at(i)] != 0 ? std::sqrt(d.FrlErr + eps) : 0.0;
      d.stat(st::x_tolerance_defined) = 1;
      if (talk) {
        write_formatted(d.dwUnit, x_tolerance_format, {});
        list_vector(d, d.rXTol);
      }
    }
  }
  if (d.stat(st::evaluations) == 0 || d.stat(st::f_start_defined) != 1) F = objective.e4fun1(x);
  const bool multiplied = d.stat(st::tolerance_multiplier) != 0;
  const double factor = multiplied ? d.tolScl + 1 : 1.0;
  tolF = (std::abs(F) + 1) * d.rFTol * factor;
  for (int i = 0; i < n; ++i)
    tolX[at(i)] = d.iFixer[at(i)] != 0 ? (std::abs(x[at(i)]) + 1) * d.rXTol[at(i)] * factor : 0.0;
  if (d.stat(st::message_level) >= 4) {
    if (multiplied)
      write_formatted(d.dwUnit, multiplied_format, {d.tolScl});
    else
      write_line(d.dwUnit, conventional_line);
    write_formatted(d.dwUnit, absolute_format, {tolF});
    list_vector(d, tolX);
  }
  write_return_line(d, "E4TOL1", caller);
}

void e4relerr(double a, double b, double& r) {
  const MachineLimits c = machine_limits();
  const double difference = std::abs(a - b);
  r = 0;
  if (difference == 0) return;
  auto ratio = [&](double divisor) {
    divisor = std::abs(divisor);
    if (difference < divisor) return difference / divisor;
    // The inverse quotient is tested first, so the division cannot overflow. For a = 3 and b = 0
    // the ratios are 1 and the largest number, and r is the latter.
    return divisor / difference > c.smallest ? difference / divisor : c.largest;
  };
  r = std::max(ratio(a), ratio(b));
}

void e4copy6(double a1, double a2, double a3, double a4, double a5, double a6, double& b1,
             double& b2, double& b3, double& b4, double& b5, double& b6) {
  b1 = a1;
  b2 = a2;
  b3 = a3;
  b4 = a4;
  b5 = a5;
  b6 = a6;
}

int e4quad(int p, int c, int n) {
  // Entries the columns before c fall short of n each, as every column is one shorter than the
  // last. For n = 14 column 3 starts at 28 + 1 - 1 = 28, after 14 + 13 = 27 entries.
  const int triangle = c < 2 ? 0 : (c - 2) * (c - 1) / 2;
  return (c - 1) * n + p - triangle;
}

}  // namespace pelmo::quarn
