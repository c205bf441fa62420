// The adaptive intervals follow the forward-difference interval search of Gill, Murray, Saunders
// and Wright (Computing forward-difference intervals for numerical optimization, SIAM J. Sci.
// Stat. Comput. 4 (1983) 310): trial intervals grow or shrink until the cancellation error of
// the second difference lies in a band, and the first-derivative interval 2√(ε_A/|f''|) follows.
#include "quarn/finite_differences.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "quarn/array_io.hpp"         // for i5wra1
#include "quarn/free_vectors.hpp"     // for e4norm
#include "quarn/monitor.hpp"          // for e04mes
#include "quarn/noise_estimation.hpp" // for e4err1, e4relerr
#include "quarn/routine_support.hpp"  // for machine_limits, write_return_line
#include "sys/format.hpp"             // for write_formatted
#include "sys/units.hpp"              // for write_line

namespace pelmo::quarn {

namespace {

// Bounds the trials after the starting row, so one variable costs at most five table rows of two
// evaluations each before the optimum step.
constexpr int most_trials = 4;
// Upper limit on both one-sided cancellation errors for a row whose first derivatives may serve as
// a fallback.
constexpr double well_conditioned = 0.1;
// The starting row is accepted up to 0.2, while the rows tried after it must come below band_top.
constexpr double first_band_top = 0.2;
constexpr double band_top = 0.1;
// With a steady second derivative the error goes as 1/h², so a tenfold interval divides it by 100.
// The band from 0.001 to 0.1 is just as wide, and a growing search therefore does not normally
// jump over it.
constexpr double band_bottom = 0.001;
// Multiplies the error by about 156 when the second derivative is steady: a row at 0.0005 moves to
// about 0.078, inside the band, while one at 0.001 moves to about 0.156 and overshoots it.
constexpr double shrink_factor = 0.08;
// An absolute bound on the derivative error, not scaled by the size of the derivative.
constexpr double accepted_error = 0.5;

// The fields are filled by position from the list in e4fdtab, K first and the noise last, so both
// must change together.
constexpr std::string_view row_format =
    "(12X,'K      = ',I3,' ,',11X,'STEP   =',1PE14.6,/,12X,'FFORW  =',E14.6,',  FBACK  =',E14.6,"
    "/,12X,'FDF    =',E14.6,',  RCEFDF =',E14.6,/,12X,'FDB    =',E14.6,',  RCEFDB =',E14.6,/,"
    "12X,'SDC    =',E14.6,',  RCESDC =',E14.6,/,12X,'FERROR =',E14.6)";
constexpr std::string_view variable_format =
    "(' E4FDA1 ',20('-'),' data for',I3,' variable ',21('-'))";
constexpr std::string_view optimum_format =
    "(12X,'HOPTIM =',1PE14.6,/,12X,'FDFOPT =',E14.6,',  FDC    =',E14.6,/,12X,'SUMERR =',E14.6,"
    "',  DIFERR =',E14.6)";
constexpr std::string_view attempt_format =
    "(' E4FDA1 -W- ',I2,' ATTEMPT OF OPTIMUM',' FINITE-DIFFERENCE INTERVAL',/,12X,'ESTIMATION "
    "FOR',I3,'-TH VARIABLE WAS FAILED.')";
constexpr std::string_view indented_format = "(12X,A)";
constexpr std::string_view value_format = "(12X,A,1PE14.6)";
constexpr std::string_view no_optimum_reason = "The reason: NO OPTIMUM STEP FOR THE SECOND DERIVATIVE";
constexpr std::string_view cause_line = "CAN BE FOUND. Cause diagnostics:";
constexpr std::string_view constant_diagnosis = "f(x) is likely to be constant.";
constexpr std::string_view linear_diagnosis = "f(x) is likely to be either odd or nearly linear.";
constexpr std::string_view growing_diagnosis_1 = "second derivative is likely to be fast-growing with";
constexpr std::string_view growing_diagnosis_2 = "the decreasing the step length.";
constexpr std::string_view analytic_title = "E4FDA1 --- Analytically computed gradient is:";
constexpr std::string_view fixed_title = "E4FDA1 --- Fixed-difference gradient is:";
constexpr std::string_view intervals_title =
    "E4FDA1 --- REL/ABS finite-difference intervals produced:";
constexpr std::string_view gradient_title = "           Resultant gradient vector is:";
constexpr std::string_view steps_title = "           Revised vector of initial search steps:";
constexpr std::string_view diagonal_title = "           Hessian diagonal obtained:";
constexpr std::string_view attention_format =
    "(' E4FDA1',' -W- ATTENTION: the function seems to have ','serious problems with',/,12X,"
    "'computational accuracy! The minimization ','will proceed',/,12X,'with NO WARRANTY!',/,12X,"
    "'The following REL/ABS error estimates are too ','different:',/,12X,"
    "'finite-difference-table error:                ',1PE14.6,/,12X,"
    "'error due to argument roundoff:               ',E14.6)";
constexpr std::string_view wrong_analytic = "E4GRD1 -E- SOMETHING WRONG WITH ANALYTICAL GRADIENT CODE.";
constexpr std::string_view using_differences = "E4GRD1 -W- Finite-difference gradient scheme will be used.";
constexpr std::string_view gradient_listing_title = "E4GRD1 --- Produced gradient vector is:";
constexpr std::string_view gmode_format = "(' E4GRD1 --- GMODE =',I2,', METHOD =',I2,', EPSK =',1PE14.6)";
constexpr std::string_view adaptive_format =
    "(' E4GRD1 --- Finite-difference adaptive procedure for',I3,' variable:',/,12X,'GMODE =',I2,"
    "', METHOD =',I2,', STEP =',1PE14.6)";
constexpr std::string_view fixed_format =
    "(' E4GRD1 --- Non-adaptive procedure with',/,12X,'GMODE =',I2,', METHOD =',I2,', STEP =',"
    "1PE14.6)";

int level(const DataSet& d) { return d.stat(st::message_level); }

// The array writer puts one blank before the title, so titles are held without it.
void list(const DataSet& d, std::string_view title, std::span<const double> v) {
  int status = 0;
  i5wra1(d.dwUnit, v, 1, 1, d.nVar(), title, status);
}

// The value of F at x + h·e_j, x(j) restored exactly.
double value_along(Objective& objective, std::span<double> x, int j, double h) {
  // The old value is kept and written back, since (x + h) - h can differ from x by rounding and
  // the error would build up over many evaluations.
  const double kept = x[at(j)];
  x[at(j)] = kept + h;
  const double f = objective.e4fun1(x);
  x[at(j)] = kept;
  return f;
}

// What the interval search settles on for one variable.
struct VariableResult {
  // optimum() fills these by position, so their order matters. sdc_change is set by run() after
  // either way of finishing.
  double h = 0, forward = 0, central = 0, sdc = 0, error = 0, sdc_change = 0;
  bool failed = false;
};

// The interval search of one free variable j.
class IntervalSearch {
 public:
  // F must be the value at x as passed in, and noise the absolute noise of F. x is the caller's
  // own vector, changed for the length of each evaluation.
  IntervalSearch(Objective& objective, std::span<double> x, double F, int j, double noise)
      : objective_(objective), d_(objective.data()), x_(x), F_(F), j_(j), noise_(noise),
        m_(machine_limits()) {}

  // Tabulates a first row at h0, then moves the interval in one direction, up or down, until the
  // second difference's cancellation error is acceptable. An accepted row goes to optimum(), an
  // exhausted search to diagnose(). The direction never turns during a search.
  VariableResult run() {
    const double xbar = x_[at(j_)];
    // With x = 1 and FrlErr = 1e-12 this gives 10·2·1e-6 = 2e-5. The added 1 keeps the interval
    // positive at x = 0.
    const double h0 = 10 * (std::abs(xbar) + 1) * std::sqrt(d_.FrlErr);
    int k = 0;
    DifferenceRow current;
    e4fdtab(objective_, x_, F_, j_, k, h0, noise_, current);
    best_ = current;
    if (conditioned(current)) remember_conditioned(current);
    // A starting row inside the wider band ends the search without trials, and sdc_change_ then
    // stays 0.
    bool accepted = current.rcesdc > band_bottom && current.rcesdc < first_band_top;
    DifferenceRow last = current;
    // Too much cancellation means the interval is too small for the noise, so it grows tenfold per
    // trial, at most to 10000·h0.
    if (!accepted && current.rcesdc >= first_band_top) {
      while (k < most_trials && !accepted) {
        ++k;
        DifferenceRow row;
        e4fdtab(objective_, x_, F_, j_, k, 10 * current.h, noise_, row);
        note_trial(current, row);
        current = row;
        last = row;
        // The first conditioned row is kept here because later ones have larger intervals. The
        // shrinking branch overwrites instead, so both branches end with the smallest conditioned
        // interval.
        if (hs_ < 0 && conditioned(row)) remember_conditioned(row);
        // No lower limit is tested in this direction. A second difference below the noise but not
        // 0 is accepted too, and optimum() then keeps the row's own interval.
        if (row.rcesdc < band_top || (std::abs(row.sdc) < noise_ && row.sdc != 0)) accepted = true;
      }
    } else if (!accepted) {
      // Reached with an error at or below band_bottom: cancellation is negligible but the interval
      // may be too long for the local curvature, so it shrinks.
      while (k < most_trials && !accepted) {
        ++k;
        DifferenceRow trial;
        e4fdtab(objective_, x_, F_, j_, k, shrink_factor * current.h, noise_, trial);
        note_trial(current, trial);
        // Recorded before the test below, because last can be a row that never becomes current.
        last = trial;
        // The error went from below the band to above it in one step. The trial is too noisy, so
        // current stays at the previous, larger interval and that row is accepted.
        if (trial.rcesdc >= band_top) {
          accepted = true;  // the last larger interval
          break;
        }
        current = trial;
        if (conditioned(trial)) remember_conditioned(trial);
        if (trial.rcesdc > band_bottom && trial.rcesdc < band_top) accepted = true;
      }
    }
    // diagnose() also needs the last row, whose error tells which direction the search was
    // exhausted in.
    VariableResult result = accepted ? optimum(current) : diagnose(current, last, h0);
    result.sdc_change = sdc_change_;
    return result;
  }

 private:
  // Both sides must be reliable, since the remembered central value is the mean of the two
  // differences.
  static bool conditioned(const DifferenceRow& r) {
    return std::max(r.rcefdf, r.rcefdb) < well_conditioned;
  }
  void remember_conditioned(const DifferenceRow& r) {
    hs_ = r.h;
    hs_forward_ = r.fdf;
    hs_central_ = (r.fdf + r.fdb) / 2;
  }
  // Compares each new second difference with the one before it, leaving the latest relative change
  // in sdc_change_. best_ becomes the row whose forward and backward differences agree most
  // closely, whether or not the search accepts that row.
  void note_trial(const DifferenceRow& previous, const DifferenceRow& row) {
    e4relerr(previous.sdc, row.sdc, sdc_change_);
    if (std::abs(row.fdf - row.fdb) < std::abs(best_.fdf - best_.fdb)) best_ = row;
  }

  // Step 7 of an accepted row: the first-derivative interval, up to two attempts.
  VariableResult optimum(const DifferenceRow& accepted) {
    VariableResult result;
    DifferenceRow row = accepted;
    const double xbar = x_[at(j_)];
    for (int attempt = 1; attempt <= 2; ++attempt) {
      // This interval minimises |sdc|·h/2 + 2·noise/h. With noise 1e-12 and sdc 4 it is 1e-6, and
      // both terms are 2e-6. At or below the noise the second difference cannot be a divisor, so
      // the row's interval is used.
      const double hn = std::abs(row.sdc) > noise_ ? 2 * std::sqrt(noise_ / std::abs(row.sdc)) : row.h;
      // The floor grows with |x| so that x + hf still differs from x: with eps = 1e-15 and x =
      // 1000 it is 1e-6.
      const double hf = std::max(hn, std::pow(m_.eps, 0.6) * std::abs(xbar));
      const double f1 = value_along(objective_, x_, j_, hf);
      const double fdfopt = (f1 - F_) / hf;
      // Reuses the row's two values, so an attempt costs one new evaluation, the one at x + hf.
      const double fdc = (row.f_plus - row.f_minus) / (2 * row.h);
      const double sumerr = std::abs(row.sdc) * hf / 2 + 2 * noise_ / hf;
      // An independent check on the error model: the new forward derivative should agree with the
      // central one of the row.
      const double diferr = std::abs(fdfopt - fdc);
      if (level(d_) >= 6)
        write_formatted(d_.dwUnit, optimum_format, {hf, fdfopt, fdc, sumerr, diferr});
      result = {hf, fdfopt, fdc, row.sdc, sumerr, 0, false};
      if (std::max(sumerr, diferr) <= accepted_error) return result;
      if (level(d_) >= 5) write_formatted(d_.dwUnit, attempt_format, {attempt, j_ + 1});
      // After a second miss the values of that attempt are still returned, marked as failed.
      if (attempt == 2) result.failed = true;
      // The first attempt failed on the accepted row, so the second starts from the row with the
      // closest one-sided differences.
      row = best_;
    }
    return result;
  }

  // Item 6's end: no accepted row after the trials.
  VariableResult diagnose(const DifferenceRow& current, const DifferenceRow& last, double h0) {
    // Chooses fallback values by the way the search failed and marks them as failed in all cases.
    // The printed reason follows the same branches, so a change to one should be matched in the
    // other.
    const bool talk = level(d_) >= 5;
    if (talk) {
      write_formatted(d_.dwUnit, indented_format, {no_optimum_reason});
      write_formatted(d_.dwUnit, indented_format, {cause_line});
    }
    VariableResult r;
    r.failed = true;
    // No row had two reliable one-sided differences, so the derivatives stay 0 with the starting
    // interval.
    if (hs_ < 0) {
      r.h = h0;
      if (talk) write_formatted(d_.dwUnit, indented_format, {constant_diagnosis});
    } else if (last.rcesdc >= band_top) {
      r.h = hs_;
      r.forward = hs_forward_;
      r.central = hs_central_;
      r.sdc = 0;
      r.error = r.h * std::abs(r.sdc) / 2 + 2 * noise_ / r.h;
      if (talk) write_formatted(d_.dwUnit, indented_format, {linear_diagnosis});
    } else {
      // Shrinking ran out with the error still at or below the band, so the smallest interval
      // tried supplies the values.
      r.h = current.h;
      r.forward = current.fdf;
      r.central = (current.fdf + current.fdb) / 2;
      r.sdc = current.sdc;
      r.error = r.h * std::abs(r.sdc) / 2 + 2 * noise_ / r.h;
      if (talk) {
        write_formatted(d_.dwUnit, indented_format, {growing_diagnosis_1});
        write_formatted(d_.dwUnit, indented_format, {growing_diagnosis_2});
      }
    }
    const double best_central = (best_.fdf + best_.fdb) / 2;
    // True when the chosen forward derivative lies strictly between the two one-sided differences
    // of best_. With 1.2 and 0.8 the centre is 1.0 and the half gap 0.2, so a value of 1.1 gives
    // way to best_ and 1.3 stays. If best_ is the chosen row itself, nothing changes.
    if (std::abs(r.forward - best_central) < std::abs(best_.fdf - best_.fdb) / 2) {
      r.h = best_.h;
      r.forward = best_.fdf;
      r.sdc = best_.sdc;
      r.central = best_central;
      r.error = r.h * std::abs(r.sdc) / 2 + 2 * noise_ / r.h;
    }
    return r;
  }

  Objective& objective_;
  DataSet& d_;
  std::span<double> x_;
  double F_;
  int j_;
  double noise_;
  MachineLimits m_;
  DifferenceRow best_;
  // Intervals are positive, so a negative hs_ means that no conditioned row has been remembered.
  double hs_ = -1, hs_forward_ = 0, hs_central_ = 0;
  double sdc_change_ = 0;
};

void write_variable_results(const DataSet& d, double xbar, const VariableResult& r) {
  write_formatted(d.dwUnit, indented_format, {"Return with the values:"});
  const std::pair<std::string_view, double> lines[] = {
      {"Current argument value               =", xbar},
      {"Optimum finite-difference interval   =", r.h},
      {"Forward-difference first derivative  =", r.forward},
      {"Central-difference first derivative  =", r.central},
      {"Central-difference second derivative =", r.sdc},
      {"Summary error estimate in f'(x)      =", r.error},
      {"Relative error in second derivative  =", r.sdc_change},
  };
  for (const auto& [text, value] : lines) write_formatted(d.dwUnit, value_format, {text, value});
}

// Step 8: the noise against what rounding of the arguments alone would give.
void check_noise(DataSet& d, std::span<const double> x, double F, std::span<const double> g) {
  const double eps = machine_limits().eps;
  double largest = 0;
  for (int j = 0; j < d.nVar(); ++j) {
    if (d.iFixer[at(j)] == 0) continue;
    // With g = 100, x = 9 and F = 0 the estimate is 100·10·eps/1 = 1000·eps. It never falls below
    // eps.
    const double e = std::abs(g[at(j)]) < eps
                         ? eps
                         : std::max(eps, std::abs(g[at(j)]) * (std::abs(x[at(j)]) + 1) * eps /
                                             (std::abs(F) + 1));
    if (level(d) >= 5)
      write_formatted(d.dwUnit, value_format, {"Stewart's computational error        =", e});
    largest = std::max(largest, e);
  }
  if (level(d) >= 5)
    write_formatted(d.dwUnit, value_format, {"Re-estimated computational error     =", largest});
  if (1000 * largest < d.FrlErr) write_formatted(d.dwUnit, attention_format, {d.FrlErr, largest});
}

}  // namespace

// h must be positive, since it divides the differences and scales the error estimates. F is the
// value at the unshifted x, so a row costs two evaluations.
void e4fdtab(Objective& objective, std::span<double> x, double F, int j, int K, double h,
             double noise, DifferenceRow& row) {
  const double m = machine_limits().smallest;
  row.h = h;
  row.f_plus = value_along(objective, x, j, h);
  row.f_minus = value_along(objective, x, j, -h);
  row.fdf = (row.f_plus - F) / h;
  row.fdb = (F - row.f_minus) / h;
  // F is taken off f_plus before the rest is added, so nearly equal values cancel early. Dividing
  // by h twice avoids forming a tiny h·h as a divisor.
  row.sdc = (row.f_minus + ((row.f_plus - F) - F)) / h / h;
  // This is 2·noise/|f_plus - F|: with noise 1e-10 and a difference of 4e-9 it is 0.05. The floor
  // m prevents division by zero when the difference is 0 and gives a huge error instead.
  row.rcefdf = 1 / std::max(m, h * std::abs(row.fdf) / (2 * noise));
  row.rcefdb = 1 / std::max(m, h * std::abs(row.fdb) / (2 * noise));
  // Four noise units over the undivided second difference: noise 1e-4 against a difference of 0.04
  // gives 0.01, inside the band.
  row.rcesdc = 1 / std::max(m, h * h * std::abs(row.sdc) / (4 * noise));
  const DataSet& d = objective.data();
  if (level(d) >= 6)
    write_formatted(d.dwUnit, row_format,
                    {K, h, row.f_plus, row.f_minus, row.fdf, row.rcefdf, row.fdb, row.rcefdb,
                     row.sdc, row.rcesdc, noise});
}

void e4fda1(Objective& objective, std::span<double> x, double& F, std::span<double> finDif,
            std::span<double> g, std::span<double> Hdiag, int& ierr, std::string_view caller) {
  DataSet& d = objective.data();
  ierr = estimate_done;
  // Returns before any evaluation, leaving F, g, finDif and Hdiag as they were.
  if (d.nVar() == 0 || d.stat(st::free_variables) == 0 || d.stat(st::x_start_defined) == 0) {
    ierr = data_set_incomplete;
    write_return_line(d, "E4FDA1", caller);
    return;
  }
  if (d.stat(st::evaluations) == 0 || d.stat(st::f_start_defined) == 0) F = objective.e4fun1(x);
  // The noise must be known first, as each interval and error estimate below is scaled by it.
  if (d.stat(st::noise_defined) == 0) e4err1(objective, x, F, ierr, "E4FDA1");
  // Clears what e4err1 left in ierr, so the result speaks of the intervals alone.
  ierr = estimate_done;
  // Turns the relative noise into an absolute one: F = 99 and FrlErr = 1e-10 give 1e-8.
  const double noise = (std::abs(F) + 1) * d.FrlErr;
  const int scheme = d.stat(st::derivative_scheme);
  const int n = d.nVar();
  if (scheme == analytic_gradient) {
    e4grd1(objective, x, F, g);
    // Read again because e4grd1 switches the scheme to adaptive when the analytic gradient fails.
    // If it still stands, e4grd1 has already counted the estimation.
    if (d.stat(st::derivative_scheme) == analytic_gradient) {
      if (level(d) >= 1) list(d, analytic_title, g);
      return;
    }
  } else if ((scheme == forward_differences || scheme == central_differences) &&
             d.stat(st::fin_dif_defined) != 0) {
    e4grd1(objective, x, F, g);
    if (level(d) >= 1) list(d, fixed_title, g);
  } else {
    for (int j = 0; j < n; ++j) {
      if (d.iFixer[at(j)] == 0) {
        finDif[at(j)] = g[at(j)] = Hdiag[at(j)] = 0;
        continue;
      }
      if (level(d) >= 5) write_formatted(d.dwUnit, variable_format, {j + 1});
      const double xbar = x[at(j)];
      IntervalSearch search(objective, x, F, j, noise);
      const VariableResult r = search.run();
      if (level(d) >= 5) write_variable_results(d, xbar, r);
      g[at(j)] = r.central;
      Hdiag[at(j)] = r.sdc;
      // Stored relative to 1 + |x|: h = 2e-6 at x = 1 is kept as 1e-6.
      finDif[at(j)] = r.h / (1 + std::abs(xbar));
      // One bad variable does not end the loop; its fallback values from diagnose() or optimum()
      // are stored like the others.
      if (r.failed) ierr = interval_not_found;
      // |f'/f''| is the distance to the minimum of the local parabola, 3 for f' = 6 and f'' = 2.
      // It is used when both are nonzero and the second derivative has settled between trials;
      // otherwise xStep keeps its old value.
      if (r.forward != 0 && r.sdc != 0 && r.sdc_change < 0.5) {
        double step = std::abs(r.forward / r.sdc);
        if (d.stat(st::x_step_defined) != 0) {
          const double old = std::abs(d.xStep[at(j)]);
          // A step more than 100 times off the old one is drawn back to their geometric mean: old
          // 0.01 and new 4 give 0.2.
          if (step < 0.01 * old || step > 100 * old) step = std::sqrt(step * old);
        }
        d.xStep[at(j)] = step;
      }
    }
    if (level(d) >= 1) {
      list(d, intervals_title, finDif);
      list(d, gradient_title, g);
      list(d, steps_title, d.xStep);
      list(d, diagonal_title, Hdiag);
    }
    // e4grd1 reads Hdiag and finDif from the data set under these flags, and it passes those same
    // arrays when it calls this routine.
    d.stat(st::hdiag_defined) = 1;
    d.stat(st::fin_dif_defined) = 1;
  }
  check_noise(d, x, F, g);
  ++d.stat(st::gradient_estimations);
  ++d.stat(st::gradient_defined);
  write_return_line(d, "E4FDA1", caller);
}

// Picks a source for the gradient in order: the analytic code, adaptive steps from the last
// iteration's history, stored fixed intervals, or a full e4fda1 analysis. f must be the value at
// x, because forward differences subtract it without evaluating again.
void e4grd1(Objective& objective, std::span<double> x, double f, std::span<double> g) {
  DataSet& d = objective.data();
  const MachineLimits m = machine_limits();
  const double delta = 10 * m.eps, root_eps = std::sqrt(m.eps);
  const int n = d.nVar();
  if (d.stat(st::derivative_scheme) == analytic_gradient) {
    int error = 0;
    objective.e4tfg1(x, f, g, error);
    if (error == 0) {
      if (level(d) >= 4) list(d, gradient_listing_title, g);
      ++d.stat(st::gradient_estimations);
      d.stat(st::gradient_defined) = 1;
      return;
    }
    e04mes(d, wrong_analytic);
    e04mes(d, using_differences);
    // The switch is stored in the data set, so later calls do not try the analytic code again
    // unless the scheme is reset.
    d.stat(st::derivative_scheme) = adaptive_differences;
  }
  int scheme = d.stat(st::derivative_scheme);
  // Adaptive steps rely on Hdiag, deltaX, deltaF and gStart of the previous iteration, so they
  // need an earlier estimate and a run by the same method.
  const bool history = scheme == adaptive_differences && d.stat(st::gradient_estimations) != 0 &&
                       d.stat(st::hdiag_defined) != 0 &&
                       d.stat(st::method) == d.stat(st::method_executed);
  double eta = 0, epsk = 0;
  bool adaptive = history;
  if (history) {
    if (d.stat(st::noise_defined) == 0) {
      int error = 0;
      // A copy, since e4err1 takes the value by reference.
      double fx = f;
      e4err1(objective, x, fx, error, "E4GRD1");
    }
    eta = (std::abs(f) + 1) * d.FrlErr;
    double sq = 0;
    const double h_norm = e4norm(d.Hdiag, n, sq, d.iFixer);
    const double dx_norm = e4norm(d.deltaX, n, sq, d.iFixer);
    const double g_norm = e4norm(d.gStart, n, sq, d.iFixer);
    // A rough size of the last change in F. With a curvature norm of 2, step 0.1, gradient norm 1
    // and deltaF = -0.05 the three are 0.01, 0.05 and 0.1, so epsk is 0.1.
    epsk = std::max({0.5 * h_norm * dx_norm * dx_norm, std::abs(d.deltaF), g_norm * dx_norm});
    // Without a previous gradient the size estimate is weak, so this call uses central
    // differences. The scheme in the data set is not changed.
    if (g_norm == 0) {
      scheme = central_differences;
      adaptive = false;
    }
    if (level(d) >= 5) write_formatted(d.dwUnit, gmode_format, {scheme, 0, epsk});
  }
  // With neither history nor intervals the full analysis produces the gradient as well, and counts
  // it itself.
  if (!adaptive && d.stat(st::fin_dif_defined) == 0) {
    double fx = f;
    int error = 0;
    e4fda1(objective, x, fx, d.finDif, g, d.Hdiag, error, "E4GRD1");
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (d.iFixer[at(i)] == 0) {
      g[at(i)] = 0;
      continue;
    }
    const double a = std::abs(x[at(i)]);
    double h = 0;
    bool forward = false;
    if (adaptive) {
      // The floor keeps the forward step finite where the curvature is close to 0.
      const double h2 = std::max(std::abs(d.Hdiag[at(i)]), root_eps);
      // When F is expected to change little compared with the noise, the more exact central
      // difference is worth its second evaluation. With h2 = 2 and eta = 1e-10 the limit is 2e-5:
      // epsk = 1e-6 goes central, 1e-3 goes forward. The added smallest number keeps the limit
      // above 0.
      if (epsk < std::sqrt(2 * h2 * eta + m.smallest)) {
        // The cube root suits a central difference, whose truncation error goes as h². At x = 0
        // with eta = 1e-10 the step is about 6.7e-4.
        h = std::pow(std::max(3 * (std::abs(d.gStart[at(i)]) * a * m.eps + eta), 10 * m.eps * a),
                     0.333);
      } else {
        forward = true;
        // Balances curvature against noise: eta = 1e-10 and h2 = 2 give 1e-5. The second term
        // keeps the step visible next to a large |x|.
        h = std::max(std::sqrt(2 * eta / h2), 10 * m.eps * a);
      }
      if (level(d) >= 5)
        write_formatted(d.dwUnit, adaptive_format, {i + 1, scheme, forward ? 1 : 0, h});
    } else {
      // The adaptive scheme without usable history also comes here and is then treated as central.
      forward = scheme == forward_differences;
      h = std::abs((a + 0.1) * d.finDif[at(i)]);
      // Central differences bear a longer step. With |x| = 1 and finDif = 1e-6 the forward step is
      // 1.1e-6 and the central one 3.3e-6.
      if (!forward) h *= 3;
      if (level(d) >= 5) write_formatted(d.dwUnit, fixed_format, {scheme, forward ? 1 : 0, h});
    }
    // A stored interval can be 0, as e4fda1 sets it for fixed variables, and would otherwise
    // become a zero divisor once the variable is freed.
    h = std::max(h, delta);
    if (forward) {
      g[at(i)] = (value_along(objective, x, i, h) - f) / h;
    } else {
      const double down = value_along(objective, x, i, -h);
      const double up = value_along(objective, x, i, h);
      g[at(i)] = (up - down) / (2 * h);
    }
  }
  if (level(d) >= 4) list(d, gradient_listing_title, g);
  ++d.stat(st::gradient_estimations);
  d.stat(st::gradient_defined) = 1;
}

}  // namespace pelmo::quarn
