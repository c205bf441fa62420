// Bracketing by golden-ratio expansion, then Brent's minimisation without derivatives (R. P.
// Brent, Algorithms for Minimization without Derivatives, 1973, ch. 5) on the abstract argument
// t, with the tolerances of the package's noise estimate at the best point.
#include "quarn/linear_search.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "quarn/free_vectors.hpp"      // for e4step, e4relchg
#include "quarn/noise_estimation.hpp"  // for e4tol1
#include "quarn/routine_support.hpp"   // for machine_limits
#include "sys/format.hpp"              // for write_formatted
#include "sys/units.hpp"               // for write_line

namespace pelmo::quarn {

namespace {

// Growth factor of the bracketing steps: a first step of 1 that keeps improving leads to trials at
// t = 1, 2.618 and 5.236.
constexpr double golden_ratio = 1.618033988749895;
constexpr double golden_section = 0.3819660112501051;

constexpr std::string_view clipped_format =
    "(' E4SRH1',' -W- Step length decreasing from',1PE14.6,' to',E14.6)";
constexpr std::string_view unbounded_format =
    "(' E4SRH1',' -E- No interval bounded the minimum can be',' found.')";
constexpr std::string_view too_many_format =
    "(' E4SRH1',' -E- Too many search steps has been made:',I3)";
constexpr std::string_view not_finite_format =
    "(' E4SRH1',' -E- The function value is not finite at the step',1PE14.6,'.')";
constexpr std::string_view bad_direction_format =
    "(' E4SRH1',' -E- The direction or the initial step is not finite.')";
constexpr std::string_view initial_format =
    "(' E4SRH1',' --- Initial step =',1PE14.6,',  bound =',E14.6)";
constexpr std::string_view debug_format =
    "(' E4SRH1',' --- Linear search debug message:',/,12X,'A     =',1PE14.6,',  FA     =',E14.6,"
    "/,12X,'B     =',E14.6,',  FB     =',E14.6,/,12X,'XMIN  =',E14.6,',  FXMIN  =',E14.6,/,12X,"
    "'XL    =',E14.6,',  FXL    =',E14.6,/,12X,'XSL   =',E14.6,',  FXSL   =',E14.6,/,12X,"
    "'XTEST =',E14.6,',  FXTEST =',E14.6,/,12X,'E     =',E14.6,/,12X,'AXTOL =',E14.6,"
    "',  AFTOL  =',E14.6)";
constexpr std::string_view degenerate_format =
    "(' E4SRH1',' -E- Linear search message:',/,12X,'XMIN - XL =',1PE14.6,',  XMIN - XSL =',"
    "E14.6,/,12X,'XL - XSL  =',E14.6,',  Q          =',E14.6,/,12X,'Division by zero at the "
    "parabolation step.')";
constexpr std::string_view parabolic_format =
    "(' E4SRH1',' --- Parabolic interpolation with the step =',1PE14.6)";
constexpr std::string_view golden_format =
    "(' E4SRH1',' --- Golden section step length            =',1PE14.6)";
constexpr std::string_view smallest_step_format =
    "(12X,'Step length to be made                =',1PE14.6)";
constexpr std::string_view too_small_format =
    "(' E4SRH1',' -W- Argument step is too small for',' the search to be continued.')";
constexpr std::string_view multimodal_format =
    "(' E4SRH1',' -W- Multimodality with dX =',1PE12.4,', dF =',E12.4)";
constexpr std::string_view failure_format =
    "(12X,'Linear search has failed to normally ','terminate.',/,12X,'Last function value  =',"
    "1PE14.6,/,12X,'at ABSTRACT argument =',E14.6,/,12X,'Least function ','value =',E14.6,/,12X,"
    "'at ABSTRACT argument =',E14.6,/,12X,'here ','\"ABSTRACT argument\"',' means the linear "
    "search ','path',/,12X,'measured in fractions of the euclidean',' norm of',/,12X,'the "
    "direction vector.',/,12X,'Return ','with the best point after',I3,' performed steps.')";

// One search along d.
class LineSearch {
 public:
  // The vectors and the settings are held as views or references, so they must outlive the search.
  // The square root of the largest number limits arguments and values, since the product of two
  // numbers below it cannot overflow.
  LineSearch(Objective& objective, std::span<const double> x0, std::span<double> x,
             std::span<const double> d, std::span<double> tol, int n,
             const LinearSearchSettings& s)
      : objective_(objective), x0_(x0), x_(x), d_(d), tol_(tol), n_(n), s_(s),
        root_overflow_(std::sqrt(machine_limits().largest)) {}

  // Returns the mode; step, f and the best t are updated.
  int run(double& step, double& f) {
    // bracket returns true for an accepted trial as well as for a failure, so failed_ tells the
    // two apart. f already holds the best value when a failure is reported, and x is moved back to
    // xmin_ only if the last evaluation was at a point not accepted as best.
    const bool ended = bracket(step, f);
    if (!ended && !failed_) narrow(step, f);
    if (failed_) report_failure(f);
    if (!last_is_best_) move_to(xmin_);
    return failed_ ? search_failed : mode_;
  }
  double best() const { return xmin_; }

 private:
  double evaluate(double t) {
    move_to(t);
    last_is_best_ = false;
    return objective_.e4fun1(x_);
  }
  void move_to(double t) {
    int same = 0;
    e4step(x0_, x_, d_, n_, 1.0, t, same, objective_.data().iFixer);
  }
  // The trial t clipped to the bound, with the warning.
  double clipped(double t) {
    // A bound of 2 turns a trial at -3 into one at -2. clipped_ then stays set for the rest of the
    // search, and the next improving trial ends it.
    if (s_.bound > 0 && std::abs(t) > s_.bound) {
      const double to = std::copysign(s_.bound, t);
      write_formatted(s_.unit, clipped_format, {t, to});
      clipped_ = true;
      return to;
    }
    return t;
  }
  void fail() { failed_ = true; }

  // Phase 1: true when the search already ended (accepted trial or failure).
  bool bracket(double& step, double& f) {
    // u is the best argument so far, t the next step from it and third the point left behind, or
    // the first trial if that was worse. The loop breaks once u has a point no better than itself
    // on each side.
    double u = 0, fu = f, t = step;
    double third = 0, fthird = f;
    int evaluations = 0;
    for (;;) {
      xtest_ = clipped(u + t);
      fxtest_ = evaluate(xtest_);
      ++evaluations;
      n_eval_ = evaluations;
      // A trial whose value is not finite is never taken: the search ends on the best point.
      if (!std::isfinite(fxtest_)) {
        write_formatted(s_.unit, not_finite_format, {xtest_});
        xmin_ = u;
        f = fu;
        fail();
        return true;
      }
      // The finiteness test has to come first, because a NaN compares false here and would pass
      // this limit.
      if (std::abs(xtest_) > root_overflow_ || std::abs(fxtest_) > root_overflow_) {
        write_formatted(s_.unit, unbounded_format, {});
        xmin_ = u;
        f = fu;
        fail();
        return true;
      }
      if (evaluations >= s_.step_limit) {
        write_formatted(s_.unit, too_many_format, {evaluations});
        xmin_ = u;
        f = fu;
        fail();
        return true;
      }
      // A tie counts as an improvement, so a flat stretch is crossed instead of closing the
      // bracket.
      if (fxtest_ <= fu) {
        third = u;
        fthird = fu;
        u = xtest_;
        fu = fxtest_;
        if (s_.termination_mode == 5 || clipped_) {
          xmin_ = xtest_;
          f = fxtest_;
          last_is_best_ = true;
          return true;
        }
        t *= golden_ratio;
        continue;
      }
      // After a worse first trial there is no bracket yet, and the search turns round from t = 0.
      // With a first step of 1 the next trial is at -1.618, and if that is worse too, the bracket
      // is [-1.618, 1] around 0.
      if (evaluations > 1) break;
      third = xtest_;
      fthird = fxtest_;
      t = -golden_ratio * t;
    }
    xmin_ = u;
    f = fu;
    fxmin_ = fu;
    a_ = std::min(third, xtest_);
    b_ = std::max(third, xtest_);
    fa_ = a_ == third ? fthird : fxtest_;
    fb_ = a_ == third ? fxtest_ : fthird;
    if (fthird <= fxtest_) {
      xl_ = third, fxl_ = fthird, xsl_ = xtest_, fxsl_ = fxtest_;
    } else {
      xl_ = xtest_, fxl_ = fxtest_, xsl_ = third, fxsl_ = fthird;
    }
    // Equal xtest_ and xmin_ make narrow compute the tolerances in its first pass. They are taken
    // at x, so x must be back at the best point.
    xtest_ = xmin_;
    fxtest_ = fxmin_;
    move_to(xmin_);
    last_is_best_ = true;
    e_ = b_ - a_;
    step = b_ - a_;
    n_eval_ = 0;
    width_ = b_ - a_;
    return false;
  }

  bool stop_here(double axtol, double aftol) const {
    const double xm = (a_ + b_) / 2;
    // The test is met when the farther end is within 2·axtol of xmin_. For a = 0, b = 3, xmin_ = 1
    // and axtol = 1 the left side is 0.5 and the right 2 - 1.5 = 0.5, so it holds, the end 3 being
    // exactly 2 away.
    const bool on_argument = std::abs(xmin_ - xm) <= 2 * axtol - width_ / 2;
    const bool on_function = fxsl_ - fxmin_ <= aftol;
    switch (s_.termination_mode) {
      case 0: return on_argument;
      case 1: return on_function;
      case 2: return on_argument || on_function;
      case 3: return on_argument && on_function;
      // Modes 4 and 5 do not stop on tolerances; narrow ends them at an accepted trial.
      default: return false;
    }
  }

  // Phase 2: Brent's narrowing.
  void narrow(double& step, double& f) {
    double axtol = 0, aftol = 0;
    for (;;) {
      // True on entry and after each accepted trial. After a rejected one x is not at the best
      // point, so the tolerances found there earlier stay in force.
      if (xtest_ == xmin_) {
        int flag = 0;
        e4tol1(objective_, x_, f, tol_, aftol, flag, "E4SRH1");
        e4relchg(d_, tol_, n_, axtol, objective_.data().iFixer);
      }
      if (s_.level >= 8)
        write_formatted(s_.unit, debug_format,
                        {a_, fa_, b_, fb_, xmin_, fxmin_, xl_, fxl_, xsl_, fxsl_, xtest_, fxtest_,
                         e_, axtol, aftol});
      if (stop_here(axtol, aftol)) return;
      if (n_eval_ > s_.step_limit) {
        write_formatted(s_.unit, too_many_format, {n_eval_});
        return fail();
      }
      const double xm = (a_ + b_) / 2;
      double s = 0;
      // e_ holds the step before last, at first the bracket width; once it is down to the
      // tolerance, a golden-section step is taken without trying a parabola.
      bool golden = std::abs(e_) <= axtol;
      if (!golden) {
        // The vertex of the parabola through the three points lies p/q from xmin_. For points 1, 0
        // and 3 with values 0.25, 2.25 and 2.25, r = -2, qq = 4, p = 6 and q = 12, giving a step
        // of 0.5 to the vertex at 1.5.
        const double r = (xmin_ - xl_) * (fxmin_ - fxsl_);
        const double qq = (xmin_ - xsl_) * (fxmin_ - fxl_);
        double p = (xmin_ - xl_) * r - (xmin_ - xsl_) * qq;
        const double q = 2 * (qq - r);
        // Two equal points would make the divisor of curvature zero, so the search fails before
        // that division.
        if (xmin_ == xl_ || xmin_ == xsl_ || xl_ == xsl_) {
          write_formatted(s_.unit, degenerate_format, {xmin_ - xl_, xmin_ - xsl_, xl_ - xsl_, q});
          return fail();
        }
        if (q < 0) p = -p;
        const double aq = std::abs(q);
        const double curvature = q / ((xmin_ - xl_) * (xmin_ - xsl_) * (xl_ - xsl_));
        // The parabolic step is taken only if it is shorter than half of e_, stays strictly inside
        // the bracket and belongs to a parabola with a minimum. The tests are multiplied through
        // by aq, so q = 0 is rejected without dividing by it.
        if (std::abs(p) >= std::abs(e_ * aq / 2) || p <= (a_ - xmin_) * aq ||
            p >= (b_ - xmin_) * aq || curvature <= 0) {
          golden = true;
        } else {
          s = p / aq;
          if (xmin_ + s - a_ < 2 * axtol || b_ - (xmin_ + s) < 2 * axtol)
            s = std::copysign(axtol, xm - xmin_);
          // The previous step is saved before step gets the new one, which makes it the step
          // before last in the next pass.
          e_ = step;
          if (s_.level >= 4) write_formatted(s_.unit, parabolic_format, {s});
        }
      }
      if (golden) {
        // The step goes into the longer part: with a = 0, b = 10 and xmin_ = 3, e_ is 7 and the
        // trial falls at about 5.67.
        e_ = xmin_ < xm ? b_ - xmin_ : a_ - xmin_;
        s = golden_section * e_;
        if (s_.level >= 4) write_formatted(s_.unit, golden_format, {s});
      }
      if (std::abs(s) < axtol) {
        s = std::copysign(axtol, s);
        if (s_.level >= 4) write_formatted(s_.unit, smallest_step_format, {s});
      }
      step = s;
      const double next = clipped(xmin_ + s);
      // A step lost in rounding, or a trial clipped to the same bound again, would only repeat the
      // last evaluation.
      if (next == xtest_) {
        write_formatted(s_.unit, too_small_format, {});
        return fail();
      }
      xtest_ = next;
      fxtest_ = evaluate(xtest_);
      ++n_eval_;
      if (!std::isfinite(fxtest_)) {
        write_formatted(s_.unit, not_finite_format, {xtest_});
        return fail();
      }
      if (fxtest_ > fxmin_) {
        double& end = xtest_ >= xmin_ ? b_ : a_;
        double& fend = xtest_ >= xmin_ ? fb_ : fa_;
        const double old = fend;
        end = xtest_;
        fend = fxtest_;
        // A trial inside the bracket that exceeds the old end by aftol or more contradicts a
        // single minimum; the search goes on and only the mode reports it.
        if (fxtest_ - old >= aftol) {
          mode_ = search_multimodal;
          if (s_.level >= 1) write_formatted(s_.unit, multimodal_format, {s, fxtest_ - fxmin_});
        }
        // Keeps xl_ second best and xsl_ third best, replacing them also while they coincide with
        // a better point.
        if (fxtest_ <= fxl_ || xl_ == xmin_) {
          xsl_ = xl_, fxsl_ = fxl_, xl_ = xtest_, fxl_ = fxtest_;
        } else if (fxtest_ <= fxsl_ || xsl_ == xmin_ || xsl_ == xl_) {
          xsl_ = xtest_, fxsl_ = fxtest_;
        }
        width_ = b_ - a_;
        continue;
      }
      if (xtest_ < xmin_) {
        b_ = xmin_, fb_ = fxmin_;
      } else {
        a_ = xmin_, fa_ = fxmin_;
      }
      xsl_ = xl_, fxsl_ = fxl_;
      xl_ = xmin_, fxl_ = fxmin_;
      xmin_ = xtest_, fxmin_ = fxtest_;
      f = fxtest_;
      last_is_best_ = true;
      if (s_.termination_mode == 4 || (s_.termination_mode == 5 && n_eval_ > 0) || clipped_) return;
      width_ = b_ - a_;
    }
  }

  void report_failure(double f) {
    write_formatted(s_.unit, failure_format, {fxtest_, xtest_, f, xmin_, n_eval_});
  }

  Objective& objective_;
  std::span<const double> x0_;
  std::span<double> x_;
  std::span<const double> d_;
  std::span<double> tol_;
  int n_;
  const LinearSearchSettings& s_;
  double root_overflow_;
  double xmin_ = 0, fxmin_ = 0, xl_ = 0, fxl_ = 0, xsl_ = 0, fxsl_ = 0, xtest_ = 0, fxtest_ = 0;
  double a_ = 0, b_ = 0, fa_ = 0, fb_ = 0, e_ = 0, width_ = 0;
  int n_eval_ = 0;
  int mode_ = search_done;
  bool clipped_ = false, failed_ = false, last_is_best_ = true;
};

}  // namespace

void e4srh1(Objective& objective, std::span<const double> x0, std::span<double> x,
            std::span<const double> d, double& step, double& f, double& t_best, double& df,
            std::span<double> tol, int n, int& mode, const LinearSearchSettings& settings) {
  const double reference = f;  // the incoming value, also when f(x0) is evaluated here
  if (mode == 0) {
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = x0[static_cast<std::size_t>(i)];
    f = objective.e4fun1(x);
  }
  if (settings.level >= 6) write_formatted(settings.unit, initial_format, {step, settings.bound});
  // A direction or step that is not finite leads to no point: the search fails at once.
  bool finite = std::isfinite(step);
  for (int i = 0; i < n; ++i) finite = finite && std::isfinite(d[static_cast<std::size_t>(i)]);
  if (!finite) {
    write_formatted(settings.unit, bad_direction_format, {});
    // x still needs a definite point here, and x0 goes with the returned t_best = 0.
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = x0[static_cast<std::size_t>(i)];
    mode = search_failed;
    t_best = 0;
    df = f - reference;
    return;
  }
  LineSearch search(objective, x0, x, d, tol, n, settings);
  mode = search.run(step, f);
  t_best = search.best();
  df = f - reference;
  if (settings.level >= 6) {
    std::string line = " E4SRH1 --- Return to ";
    line += settings.caller;
    write_line(settings.unit, line);
  }
}

}  // namespace pelmo::quarn
