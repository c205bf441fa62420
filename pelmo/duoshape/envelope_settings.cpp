// The second half of the envelope stage's set-up: the weighting rule and complexity target,
// the multiplier regions where the scale factors are fitted, the point weights, the parameter
// vector with its optional distance and fraction, the penalty weights and optimiser settings.
#include <algorithm>
#include <cmath>

#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/nl2sol_control.hpp"     // for nl_control
#include "shape_coefficients.hpp"     // for flmpack
#include "stages.hpp"
#include "sys/captions.hpp"     // for outdnum
#include "sys/dialogue.hpp"     // for askinum, askdnum, i05ask
#include "sys/failure.hpp"      // for InputEnded
#include "sys/fixed_text.hpp"   // for trimmed_text
#include "sys/format.hpp"       // for write_formatted
#include "sys/messages.hpp"     // for i05mes
#include "sys/number_text.hpp"  // for r02c2r1
#include "sys/units.hpp"        // for read_line, console_out

namespace pelmo::duoshape {
namespace {

void blank_line() { write_formatted(console_output_unit, "()"); }

// A question without a default: the prompt, then the first non-empty line that holds a number.
double read_plain_number(std::string_view prompt) {
  // Blank lines are skipped without repeating the prompt, text that isn't a number asks the
  // question again, and the end of the input throws InputEnded, so the loop can't spin on a closed
  // console.
  for (;;) {
    i05ask(prompt, 60);
    console_out().flush();
    std::string line;
    do {
      if (read_line(console_input_unit, line) != 0) throw InputEnded();
    } while (trimmed_text(line).empty());
    int status = 0;
    const double value = r02c2r1(trimmed_text(line), status);
    if (status == 0) return value;
  }
}

// Sets run.c_des, the level above which evaluate_envelope penalises complexity. The defaults
// offered here read run.v_des and the rg_env of the reference ellipsoids, so setup_envelope_model
// has to run first.
void complexity_target(RunState& run) {
  if (run.expert) {
    blank_line();
    i05mes(" Specify the I(s) weighting rule:");
    i05mes(" 0 :: [ Ie(s)-Ic(s) ] * [ Ie(s)*s^2/err(s) ];");
    i05mes(" 1 :: [ Ie(s)-Ic(s) ] / err(s);");
    i05mes(" 2 :: log[Ie(s)] - log[Ic(s)]");
    do {
      // Reset on each pass, so a rejected answer doesn't carry over as the starting value of the
      // next question.
      run.weighting = 0;
      askinum("I(s) weighting  [ 0 / 1 / 2 ]", run.weighting);
    } while (run.weighting < 0 || run.weighting > 2);
    askinum("Curvature type [ 0:S*Rg/V; 1:d(Fom)/dr ]", run.complexity_type);
    run.complexity_usage = 0;
    askinum("Curvature usage  [ 0:minimize; 1:adjust-to-desired ]", run.complexity_usage);
  } else {
    run.weighting = 0;
    run.complexity_type = 0;
    run.complexity_usage = 1;
  }
  // With a target of 0 the whole positive complexity is penalised. The mass and Rg questions only
  // serve the other usage, and run.mw and run.rg_des stay untouched here.
  if (run.complexity_usage == 0) {
    run.c_des = 0.0;
    return;
  }
  blank_line();
  i05mes("The next two questions prompt for parameters");
  i05mes("requred for protein shape smoothness constrains.");
  // The default is in kDa, while run.mw is kept in Da: a volume of 50000 gives 30, stored as
  // 30000.
  double mw = 6e-4 * run.v_des;
  if (run.expert) {
    askdnum("Enter the molecular weight in kDa", mw);
  } else {
    mw = read_plain_number("Enter the molecular weight in kDa");
  }
  run.mw = mw * 1000.0;
  double rg = run.mono.present ? run.mono.rg_env : 0.81 * run.dimer.rg_env;
  if (run.expert) {
    askdnum("Enter the monomer Rg in angsroms", rg);
  } else {
    rg = read_plain_number("Enter the monomer Rg in angsroms");
  }
  run.rg_des = rg;
  // The factor grows with the shape order, and orders outside 2..6 take 3.0. With Rg = 20, order 4
  // and a mass of 30000 the target is 8000·2.12/30000, about 0.565.
  const double kappa = run.order == 2   ? 1.2
                       : run.order == 3 ? 1.5
                       : run.order == 4 ? 2.12
                       : run.order == 5 ? 2.38
                       : run.order == 6 ? 2.68
                                        : 3.0;
  run.c_des = rg * rg * rg * kappa / run.mw;
  if (run.expert) askdnum("Enter the desired curvature value", run.c_des);
}

// Picks the points over which curve_residuals fits the scale factor. The range starts on the
// rising side of the peak of ws2·wi, at the first point that reaches half its height, and lo and
// hi are 1-based and inclusive.
void multiplier_region(RunState& run, CurveState& curve, bool monomer) {
  const int n = curve.points();
  int imax = 1;
  for (int i = 1; i <= n; ++i)
    if (curve.ws2[i - 1] * curve.wi[i - 1] > curve.ws2[imax - 1] * curve.wi[imax - 1]) imax = i;
  const double half = 0.5 * curve.ws2[imax - 1] * curve.wi[imax - 1];
  // Stays at the peak itself when no earlier point reaches half height.
  int lo = imax;
  for (int i = 1; i < imax; ++i)
    if (curve.ws2[i - 1] * curve.wi[i - 1] >= half) {
      lo = i;
      break;
    }
  const double s_hi = curve.ws[lo - 1] + 3.0 * curve.channel;
  int hi = 1;
  // The search stops at four times the peak's index, so a peak at point 12 never gives a range
  // past point 48 here.
  for (int i = 1; i <= std::min(n, 4 * imax); ++i)
    if (curve.ws[i - 1] < s_hi) hi = i;
  // Widens a short range to ten points where the curve is long enough: lo = 5 and hi = 9 become
  // 5..14.
  if (hi - lo + 1 < 10) hi = std::min(n, lo + 9);
  curve.lo = lo;
  curve.hi = hi;
  if (run.expert) {
    if (monomer) blank_line();
    write_formatted(console_output_unit, "( A, G10.3, A, G10.3, A, I4, A, I4, A )",
                    {monomer ? " > S for multiplier (MONOMER): [" : " > S for multiplier (DIMER):   [",
                     curve.ws[lo - 1], ":", curve.ws[hi - 1], "], points [", lo, ":", hi, "]"});
  }
}

// The weight multiplies the difference of the intensities. For I = 200, s² = 0.01 and an error of
// 2, rule 0 gives 1.0 and the other rules 0.5. Rule 2 leaves the weight out of its logarithmic
// residuals, but the scale factor still uses it.
void point_weights(RunState& run, CurveState& curve, bool monomer) {
  const int n = curve.points();
  curve.weight.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    const double sigma = curve.wsigma[i];
    if (curve.errors_usable && sigma == 0.0) {
      outdnum(console_output_unit,
              monomer ? "> DUOSHAPE -W- ZERO ERROR ESTIMATE AT S ="
                      : (run.weighting == 0 ? "> DUOSHAPE -W- Zero error estimate at s ="
                                            : " > DUOSHAPE -W- Zero error estimate at s ="),
              curve.ws[i]);
      // Only rule 0 goes on past a zero error, dividing by run.eps in its place.
      if (run.weighting != 0) stop(" > FATAL ERROR.");
    }
    if (run.weighting == 0) {
      curve.weight[i] =
          curve.errors_usable ? curve.wi[i] * curve.ws2[i] / std::max(sigma, run.eps) : curve.ws2[i];
    } else {
      curve.weight[i] = curve.errors_usable ? 1.0 / std::max(sigma, run.eps) : curve.ws2[i];
    }
  }
}

[[noreturn]] void too_many_parameters(int p) {
  write_formatted(console_output_unit, "( A, I4, A, I4, A )",
                  {" > DUOSHAPE -E- NUMBER OF VARIABLES [", p, "] OUT OF RANGE [", max_parameters, "]"});
  stop(" > EXECUTION FAILED.");
}

}  // namespace

// Lays out the optimiser's vector as evaluate_envelope reads it back: the free coefficient parts,
// then the half distance, then the monomer fraction. p_distance and p_fraction are 1-based
// positions, with 0 for a value that isn't fitted.
void setup_fit_settings(RunState& run, int& p, std::span<double> x) {
  complexity_target(run);
  if (run.mono.present) multiplier_region(run, run.mono, true);
  if (run.dimer.present) multiplier_region(run, run.dimer, false);
  double q = 0.0;
  for (auto [curve, monomer] : {std::pair{&run.mono, true}, std::pair{&run.dimer, false}}) {
    if (!curve->present) continue;
    point_weights(run, *curve, monomer);
    for (int i = 0; i < curve->points(); ++i) q += std::pow(curve->weight[i] * curve->wi[i], 2);
  }
  // One norm serves both curves and so keeps their relative weight. Afterwards the squares of
  // weight·intensity sum to 1 over all points, which is also the data sum a zero model would give
  // under rules 0 and 1.
  q = std::sqrt(q);
  for (CurveState* curve : {&run.mono, &run.dimer})
    for (double& w : curve->weight) w /= q;
  // The free parts first; the vector is checked for room before anything is written into it.
  if (free_part_count(run.shape) > max_parameters) too_many_parameters(free_part_count(run.shape));
  p = flmpack(run.shape, x, "PUT");
  run.p_distance = run.p_fraction = 0;
  // The first slot carries the radius scale instead of Re F_00. Both set the overall size, so F_00
  // is remembered in re_f00 and put back at every evaluation.
  if (run.adjust_volume == 'Y') {
    run.re_f00 = x[0];
    x[0] = run.shape.r0;
  }
  if (run.dimer.present && run.adjust_distance == 'Y') {
    // Counted before the check, so the message names the number needed and nothing is written
    // beyond the limit.
    if (++p > max_parameters) too_many_parameters(p);
    x[p - 1] = run.half_distance;
    run.p_distance = p;
  }
  if (run.dimer.present && run.adjust_fraction == 'Y') {
    if (++p > max_parameters) too_many_parameters(p);
    x[p - 1] = run.fraction;
    run.p_fraction = p;
  }
  run.parameters = p;
  run.lambda_d = run.dimer.present ? 0.0001 : 0.001;
  // Filled by the first evaluation, which asks for a reference per order when the harmonic penalty
  // is on.
  run.w_ref.assign(run.order + 1, 0.0);
  blank_line();
  if (run.expert) {
    askdnum("Enter the distance penalty weight", run.lambda_d);
    askdnum("Enter the harmonic penalty weight", run.lambda_h);
    if (run.mono.present) askdnum("Enter the ellipsoid penalty weight", run.lambda_e);
    askdnum("Enter the volume penalty weight", run.lambda_v);
    askdnum("Enter the curvature penalty weight", run.lambda_c);
    askinum("Maximum number of iterations", run.iteration_limit);
    run.iteration_limit = std::max(run.iteration_limit, 1);
  }
  run.mono.scale = run.dimer.scale = 1.0;
  NlControl& control = nl_control();
  control.outLevel = 0;
  control.maxIter = run.iteration_limit;
  control.fdStep = 1e-7;
  control.stepBound = 0.001;
  // The bar for the first result: evaluate_envelope writes its files whenever the target falls
  // below run.best.
  run.best = x02rmdc(4);
  console_out().flush();
}

}  // namespace pelmo::duoshape
