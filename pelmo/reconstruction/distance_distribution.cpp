// The curve of the distance-distribution file: the last run's header values and tables, the
// angular unit, the portion to fit, the equally spaced computation grid from s = 0 and the
// regularised intensity on it from P(R).
#include <cmath>

#include "num/sorting.hpp"            // for last_at_or_below
#include "reconstruction.hpp"
#include "sasdata/guinier_porod.hpp"  // for pr2int
#include "sys/captions.hpp"           // for outdnum, outinum
#include "sys/dialogue.hpp"           // for askinum, askdnum
#include "sys/line_input.hpp"         // for note_refused_answer
#include "sys/units.hpp"              // for close_unit

namespace pelmo::reconstruction {
namespace {

constexpr double pi = 3.141592653589793;
constexpr int min_rows = 10;
constexpr const char* too_few_rows = " ERROR: Number of data points too small";
constexpr const char* few_points = " ** WARNING: number of points is too small **";

// Question 5: 1 (1/Å) or 2 (1/nm); other answers are asked again.
int ask_unit(double dmax) {
  const int offered = dmax <= 30.0 ? 2 : 1;
  to_screen(" Angular units in the input file :   ");
  to_screen(" 4*pi*sin(theta)/lambda [1/angstrom] (1)");
  for (;;) {
    int unit = offered;
    askinum("4*pi*sin(theta)/lambda [1/nm      ] (2)", unit);
    if (unit == 1 || unit == 2) return unit;
  }
}

// Question 7: the knot count; Expert answers outside 2..256 are asked again. False when the
// count from the curve is below 2 (no grid step).
bool ask_knots(Run& run) {
  const int offered = std::min(max_knots, static_cast<int>(5 * run.shannon + 0.5));
  run.knots = offered;
  if (run.expert) {
    for (;;) {
      run.knots = offered;
      askinum("Number of knots in the curve to fit ", run.knots);
      if (run.knots >= 2 && run.knots <= max_knots) break;
    }
  } else {
    outinum(screen, "Number of knots in the curve to fit ", run.knots);
  }
  outinum(log_unit, "Number of knots in the curve to fit ", run.knots);
  if (run.knots < 2) {
    to_both(" ERROR: Number of knots in the curve to fit is below 2");
    return false;
  }
  return true;
}

// Says why the file does not serve; the file question comes again, and the input ending
// there ends the run with this reason.
bool refused(const std::string& reason) {
  to_both(reason);
  note_refused_answer(reason);
  return false;
}

}  // namespace

bool read_distance_distribution(Run& run) {
  PdisOutCaptions captions;
  captions.raw_file = "Raw data file name";
  captions.title = "Data set title";
  captions.rg = "Radius of gyration              ";
  captions.text_captions = true;
  run.out = read_pdis_out(file_unit, captions, log_unit, PdisDistanceHeading::p_of_r);
  close_unit(file_unit);
  const PdisOutStatus status = run.out.status;
  if (status == PdisOutStatus::no_run || status == PdisOutStatus::not_finite) {
    return refused(pdis_out_fault_text(run.out, run.input));
  }
  run.rows = static_cast<int>(run.out.s.size());
  if (run.rows < min_rows) {
    return refused(too_few_rows);
  }
  if (status != PdisOutStatus::complete) {
    return refused(pdis_out_fault_text(run.out, run.input));
  }
  run.dmax = run.out.dmax;
  run.rg = run.out.rg;
  run.unit_code = ask_unit(run.dmax);
  const double factor = run.unit_code == 2 ? 0.1 : 1.0;
  if (run.unit_code == 2) {
    for (double& s : run.out.s) s *= factor;
    real_to_both("Angular units multiplied by", factor);
    run.dmax /= factor;
    real_to_both("Maximum diameter divided by", factor);
  }
  const std::vector<double>& s = run.out.s;
  real_to_both("Maximum s value [1/angstrom] ", s[run.rows - 1]);
  run.shannon = run.dmax * s[run.rows - 1] / pi;
  real_to_both("Number of Shannon channels ", run.shannon);
  double portion = 1.0;
  askdnum("Portion of the curve to be fitted", portion);
  run.used = run.rows;
  if (portion > 0.0 && portion < 1.0) {
    run.used = std::max(1, last_at_or_below(s, portion * s[run.rows - 1]));
    real_to_both("Reduced s maximum  ", s[run.used - 1]);
    run.shannon = run.dmax * s[run.used - 1] / pi;
    real_to_both("Reduced number of Shannon channels", run.shannon);
  }
  if (run.used < 2 * run.shannon) to_both(few_points);
  if (!ask_knots(run)) return false;
  const double top = s[run.used - 1] + run.grid_margin;
  run.grid_s.resize(run.knots);
  for (int k = 0; k < run.knots; ++k) run.grid_s[k] = k * top / (run.knots - 1);
  for (double& r : run.out.r) r /= factor;
  run.ireg.assign(run.knots, 0.0);
  pr2int(static_cast<int>(run.out.r.size()), run.out.r, run.out.p, run.knots, run.grid_s,
         run.ireg);
  for (double& v : run.ireg) v *= factor;
  return true;
}

}  // namespace pelmo::reconstruction
