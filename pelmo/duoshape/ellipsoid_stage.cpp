// The best-ellipsoid stages: the three half-axes fitted to the first Shannon channels of a
// working curve, with one residual that keeps the axis ratio below 5; the result gives the
// volume and the reference shapes of the envelope stage.
#include <algorithm>
#include <cmath>

#include "num/nl2sol_control.hpp"  // for nl_control
#include "stages.hpp"
#include "sys/captions.hpp"  // for outdnum
#include "sys/dialogue.hpp"  // for askdnum
#include "sys/format.hpp"    // for write_formatted
#include "sys/messages.hpp"  // for i05mes
#include "sys/units.hpp"     // for console_output_unit

namespace pelmo::duoshape {
namespace {

// Fits three half-axes to the start of a scattering curve, in three steps that share the
// CurveState. setup_ellipsoid_stage picks the points, weights, starting axes and solver settings;
// evaluate_ellipsoid returns the residuals and the target for a trial set of axes;
// report_ellipsoid stores and prints the final axes. Setup has to run first, because the
// evaluation takes its point count and weights from the curve. The scale factor that gets reported
// is the one left by the latest evaluation.
void blank_line() { write_formatted(console_output_unit, "()"); }

}  // namespace

void setup_ellipsoid_stage(RunState& run, CurveState& curve, bool monomer, int& p, int& n,
                           std::span<double> x) {
  blank_line();
  i05mes(monomer ? " SEARCH FOR THE BEST ELLIPSOID PARTICLE, MONOMER CASE."
                 : " SEARCH FOR THE BEST ELLIPSOID PARTICLE, DIMER CASE.");
  if (!curve.present) stop(monomer ? " > MONOMER DATA DO NOT EXIST!" : " > DIMER DATA DO NOT EXIST!");
  // The factor is (3/(4π))^(1/3), so r0 is the radius of the sphere with the Porod volume: 100000
  // gives 28.8. The starting axes multiply to 0.75·r0³ and have a ratio of about 2.1, well below
  // the limit of 5.
  const double r0 = 0.6203504908994 * std::cbrt(curve.porod_volume);
  p = 3;
  x[0] = 1.25 * r0;
  x[1] = r0;
  x[2] = 0.6 * r0;
  double channels = 4.0;
  if (run.expert) {
    blank_line();
    askdnum(monomer ? "No. of Shannon chann. for ell. search (MONOMER)"
                    : "No. of Shannon chann. for ell. search (DIMER)",
            channels);
  }
  const double smax = curve.channel * channels;
  const int np = curve.points();
  if (run.expert) {
    outdnum(console_output_unit,
            monomer ? "Smax for the MONOMER ELLIPSOID fitting region"
                    : "Smax for the DIMER ELLIPSOID fitting region",
            smax);
    outdnum(console_output_unit, "# of Shannon channels in the region taken",
            (smax - curve.ws[0]) / curve.channel);
  }
  int n_ell = np;
  if (np >= 2) {
    if (curve.ws[0] >= smax) {
      n_ell = 1;
    } else {
      n_ell = np;
      // The index is 1-based and the first point at or beyond smax is still included: for s = 0.1,
      // 0.15, 0.2, 0.25 and smax = 0.2, n_ell becomes 3. If no point gets that far, the whole
      // curve is used.
      for (int i = 2; i <= np; ++i)
        if (curve.ws[i - 1] >= smax) {
          n_ell = i;
          break;
        }
    }
  }
  curve.n_ell = n_ell;
  // This only warns; the fit goes on with the shorter range.
  if (n_ell >= 1 && curve.ws[n_ell - 1] < smax) {
    write_formatted(console_output_unit, "( A, A )",
                    {" > DUOSHAPE -W- Unsufficient Smax for ellipsoid", " search:"});
    write_formatted(console_output_unit, monomer ? "( 14X, E12.4, A, E12.4 )" : "( 14X, G12.4, A, G12.4 )",
                    {curve.ws[n_ell - 1], " instead of ", smax});
  }
  if (n_ell < 4) {
    write_formatted(console_output_unit, "( A, A )",
                    {" > DUOSHAPE -E- Unsufficient number of data", " points for the"});
    write_formatted(console_output_unit, "( 14X, A, I5 )", {"ellipsoid search:", n_ell});
    stop(" > EXECUTION FAILED.");
  }
  // One residual per point plus a last one for the axis ratio, so r needs n_ell + 1 elements.
  n = n_ell + 1;
  curve.w_ell.assign(n_ell, 0.0);
  double norm = 0.0;
  if (curve.errors_usable) {
    // An error below t times its intensity stops the run, since its weight 1/sigma would let one
    // point dominate the fit.
    const double t = monomer ? run.eps : 1e-8;
    for (int i = 0; i < n_ell; ++i) {
      if (curve.wsigma[i] < t * curve.wi[i]) stop(" > TOO SMALL OR ZERO ERROR ESTIMATE.");
      norm += std::pow(curve.wi[i] / curve.wsigma[i], 2);
    }
    norm = std::sqrt(norm);
    // Dividing by norm makes the squares of weight times intensity sum to 1, so fits of different
    // curves are comparable. Without errors, intensities 3 and 4 give norm 5 and a weight of 0.2,
    // and 0.36 + 0.64 = 1.
    for (int i = 0; i < n_ell; ++i) curve.w_ell[i] = 1.0 / (norm * curve.wsigma[i]);
  } else {
    for (int i = 0; i < n_ell; ++i) norm += curve.wi[i] * curve.wi[i];
    norm = std::sqrt(norm);
    std::fill(curve.w_ell.begin(), curve.w_ell.end(), 1.0 / norm);
  }
  // The settings are written through a reference into the solver's own control object, so they
  // have to be in place before the minimisation starts.
  NlControl& control = nl_control();
  control.maxIter = 100;
  control.stepBound = 3.0;
  control.fdStep = 2.0 * std::sqrt(run.eps);
  control.outLevel = run.expert ? -1 : 0;
}

double evaluate_ellipsoid(RunState& run, CurveState& curve, std::span<const double> x,
                          std::span<double> r, bool store_start) {
  // The solver may step to negative axes; their sign has no meaning, and report_ellipsoid drops it
  // in the same way.
  const double a = std::abs(x[0]), b = std::abs(x[1]), c = std::abs(x[2]);
  const int n = curve.n_ell;
  std::vector<double> ic(n);
  // The negative extent only asks for growth when needed; its size is not used.
  ellint(run.ellipsoid_table, a, b, c, n, curve.ws, -1.0, ic);
  double num = 0.0, den = 0.0;
  for (int i = 0; i < n; ++i) {
    const double w2 = curve.w_ell[i] * curve.w_ell[i];
    num += w2 * curve.wi[i] * ic[i];
    den += w2 * ic[i] * ic[i];
  }
  // The best scale for given axes has a closed form, so it is not a fourth parameter. With unit
  // weights, data 2, 4 and model 1, 2 give 10/5 = 2. A model that is zero everywhere gets the
  // factor 0.
  const double k = den > 0.0 ? num / den : 0.0;
  curve.ell_factor = k;
  curve.ell_intensity.resize(n);
  double f = 0.0;
  for (int i = 0; i < n; ++i) {
    curve.ell_intensity[i] = k * ic[i];
    r[i] = (curve.wi[i] - k * ic[i]) * curve.w_ell[i];
    f += r[i] * r[i];
  }
  const double ratio = std::max({a, b, c}) / std::min({a, b, c});
  // The penalty starts from zero at a ratio of 5, so the target has no jump there; a ratio of 7
  // gives a residual of 0.02 and adds 0.0002 to f.
  r[n] = ratio > 5.0 ? (ratio - 5.0) * 0.01 : 0.0;
  f = 0.5 * (f + r[n] * r[n]);
  if (store_start) curve.ell_start_f = f;
  ++run.evaluations;
  return f;
}

void report_ellipsoid(RunState& run, CurveState& curve, bool monomer, std::span<const double> x,
                      double f) {
  curve.a = std::abs(x[0]);
  curve.b = std::abs(x[1]);
  curve.c = std::abs(x[2]);
  // The radius of the sphere with the same volume: axes 40, 30 and 20 give about 28.8.
  curve.bsc_ell = std::cbrt(curve.a * curve.b * curve.c);
  curve.v_ell = 4.188790204786391 * curve.a * curve.b * curve.c;
  if (!run.expert) {
    blank_line();
    write_formatted(console_output_unit, "( A, 3G12.4 )",
                    {" > Half-axes of the best ellipsoid:", curve.a, curve.b, curve.c});
  } else {
    blank_line();
    write_formatted(console_output_unit, "( A, A )",
                    {" > Overall residuals for ellipsoid fit,", monomer ? " MONOMER case:" : " DIMER case:"});
    write_formatted(console_output_unit, "( A, G12.4 )",
                    {"                     starting value = ", curve.ell_start_f});
    write_formatted(console_output_unit, "( A, G12.4 )", {"                        final value = ", f});
    blank_line();
    write_formatted(console_output_unit, "( A, 3G12.4 )",
                    {"    Half-axes of the best ellipsoid = ", curve.a, curve.b, curve.c});
    blank_line();
    write_formatted(console_output_unit, "( A, G12.4 )",
                    {"              Bsc for the ellipsoid = ", curve.bsc_ell});
    // The stored factor scales the model to the data; the printed one is its inverse, which scales
    // the data to the model, with 0 standing in when there is no factor.
    write_formatted(console_output_unit, "( A, G12.4 )",
                    {"    Least Squares mult. for I(s)exp = ",
                     curve.ell_factor != 0.0 ? 1.0 / curve.ell_factor : 0.0});
  }
  write_ellipsoid_fit_file(run, curve, monomer);
}

}  // namespace pelmo::duoshape
