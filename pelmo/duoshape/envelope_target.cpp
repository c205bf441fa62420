// The envelope stage's target: for the optimiser's vector, the envelope's monomer and dimer
// curves scaled by least squares over their multiplier regions, the weighted residuals, the
// penalty residuals (centre, negativity, complexity and the optional harmonic, ellipsoid and
// volume terms), the progress line, and the result files at every new best.
#include <algorithm>
#include <cmath>

#include "dimer_scattering.hpp"    // for dimint
#include "envelope_geometry.hpp"   // for envpar, gridpar, surftri, surfcurv
#include "shape_coefficients.hpp"  // for flmpack, envrad
#include "stages.hpp"
#include "sys/captions.hpp"       // for outdnum
#include "sys/clock.hpp"          // for cpusec
#include "sys/dialogue.hpp"       // for askdnum
#include "sys/fixed_text.hpp"     // for trimmed_text
#include "sys/format.hpp"         // for write_formatted, format_text
#include "sys/number_format.hpp"  // for r02i2c1
#include "sys/units.hpp"          // for console_out

namespace pelmo::duoshape {
namespace {

void blank_line() { write_formatted(console_output_unit, "()"); }

constexpr const char* progress_header = " iter | //resid//|//penalt//| I(s)mult (mon/dim) |";

// Data residuals of one curve appended from r[k]; returns the new k.
int curve_residuals(RunState& run, CurveState& curve, std::span<double> r, int k) {
  // The scale comes from points lo..hi only, while residuals are formed for every point. It
  // minimises the sum of (w·(Ie − c·Ic))²: with unit weights, Ie = 10, 20 and Ic = 2, 4 give c =
  // 100/20 = 5.
  const int n = curve.points();
  double num = 0.0, den = 0.0;
  for (int i = curve.lo - 1; i < curve.hi; ++i) {
    const double wc = curve.weight[i] * curve.calculated[i];
    num += wc * curve.weight[i] * curve.wi[i];
    den += wc * wc;
  }
  // A model that vanishes over the whole range gets scale 0 instead of a division by zero.
  curve.scale = den > 0.0 ? num / den : 0.0;
  const double c = curve.scale;
  double u = 0.0;
  curve.sum_squares = 0.0;
  curve.residual.assign(n, 0.0);
  // Logarithms of values floored at 1e-7·I(1): a filtered curve or a scaled model may reach 0.
  const double floor = 1e-7 * std::abs(curve.wi[0]);
  for (int i = 0; i < n; ++i) {
    double d = curve.wi[i] - c * curve.calculated[i];
    if (run.weighting == 2)
      d = std::log(std::max(curve.wi[i], floor)) - std::log(std::max(c * curve.calculated[i], floor));
    // chi is judged against the measured errors, apart from the weighting that the optimiser's
    // residual uses.
    const double e = curve.errors_usable ? d / std::max(curve.wsigma[i], run.eps) : d;
    u += e * e;
    // The logarithmic rule goes in unweighted, since the logarithm already evens out the large
    // range of intensities.
    const double value = run.weighting == 2 ? d : d * curve.weight[i];
    r[k++] = value;
    curve.residual[i] = value;
    curve.sum_squares += value * value;
  }
  curve.chi = n > 1 ? std::sqrt(u / (n - 1)) : 0.0;
  curve.chi_relative = curve.norm > 0.0 ? 100.0 * curve.chi / curve.norm : 0.0;
  return k;
}

std::string integer_text(int n) {
  std::string text(12, ' ');
  int length = 0, status = 0;
  r02i2c1(n, text, length, status);
  return std::string(trimmed_text(text));
}

}  // namespace

// Works on the current state: run.fp must already hold the powers of run.shape, as it does after
// evaluate_envelope. A dimer curve also takes run.half_distance and run.fraction.
void envelope_intensity(RunState& run, bool dimer, std::span<const double> s,
                        std::span<double> intensity) {
  const int n = static_cast<int>(s.size());
  AmplitudeSet amp(envelope_max_order, n);
  const double b = run.layer / run.shape.r0;
  const int powers = run.fp.powers();
  envint(run.fp, run.li, run.shape.r0, b, powers, s, n, amp, intensity);
  if (!dimer) return;
  // Saved before dimint writes the dimer curve over it, because the mixture below needs both.
  std::vector<double> mono(intensity.begin(), intensity.begin() + n);
  // A local set, since these coefficients belong to the grid s; the set cached in run is for the
  // dimer's working grid.
  TranslationCoefficients translation;
  almgrz(run.li, run.amplitude_mask, s, n, run.half_distance, run.ltr, translation);
  AmplitudeSet bd(envelope_max_order, n);
  dimint(amp, run.li, run.amplitude_mask, n, bd, run.ltr, translation, intensity);
  if (run.fraction > run.eps)
    for (int i = 0; i < n; ++i)
      intensity[i] = (1.0 - run.fraction) * intensity[i] + run.fraction * mono[i];
}

// Returns half the sum of squares of everything put into r: the data residuals of the monomer,
// then the dimer, then the penalties. r needs room for the points of each present curve plus up to
// order + 7 penalty terms. n is written only on the set-up call, so the number of residuals must
// stay the same for the rest of the fit.
double evaluate_envelope(RunState& run, std::span<const double> x, int& n, std::span<double> r,
                         bool setup_call) {
  // 1. Unpack the vector.
  std::vector<double> values(x.begin(), x.begin() + run.parameters);
  flmpack(run.shape, values, "GET");
  // flmpack has just unpacked the radius from the first slot as if it were Re F_00, so the radius
  // is taken from x and the remembered coefficient goes back. This has to come before the powers
  // are formed.
  if (run.adjust_volume == 'Y') {
    run.shape.r0 = x[0];
    run.shape.f[0] = Complex(run.re_f00, 0.0);
  }
  // Trial values outside the physical range are folded back here, not in x. The upper limit uses
  // the radius scale set just above.
  if (run.p_distance > 0) run.half_distance = std::clamp(x[run.p_distance - 1], 0.0, 3.0 * run.shape.r0);
  // A fraction of −0.2 acts as 0.2, and 1.4 as 1.
  if (run.p_fraction > 0) run.fraction = std::min(std::abs(x[run.p_fraction - 1]), 1.0);
  // 2. Powers.
  run.fp.set_shape(run.shape);
  powflm(run.fp, run.order, run.li, run.shape.active, run.three_j);
  if (run.iteration == 1 && !run.stopwatch_started) {
    cpusec(0);
    run.stopwatch_started = true;
    run.stopwatch_evaluations = run.evaluations;
  }
  // 3. Intensities.
  const double b = run.layer / run.shape.r0;
  if (run.mono.present) {
    CurveState& m = run.mono;
    m.calculated.assign(m.points(), 0.0);
    AmplitudeSet amp(envelope_max_order, m.points());
    envint(run.fp, run.li, run.shape.r0, b, run.fp.powers(), m.ws, m.points(), amp, m.calculated);
  }
  if (run.dimer.present) {
    CurveState& d = run.dimer;
    const int np = d.points();
    d.calculated.assign(np, 0.0);
    AmplitudeSet amp(envelope_max_order, np);
    // Only amplitudes are needed at this point; dimint turns them into the dimer intensity.
    for (int l = 0; l <= run.li; ++l)
      for (int mm = 0; mm <= l; ++mm)
        ampserb(l, mm, run.fp, run.shape.r0, b, run.fp.powers(), d.ws, np, amp);
    // The translation coefficients are recomputed only when the half distance moves. The test
    // ignores the grid, the mask, li and ltr, so changing one of those during a run would also
    // require resetting translation_distance.
    if (run.half_distance != run.translation_distance) {
      almgrz(run.li, run.amplitude_mask, d.ws, np, run.half_distance, run.ltr, run.translation);
      run.translation_distance = run.half_distance;
    }
    AmplitudeSet bd(envelope_max_order, np);
    dimint(amp, run.li, run.amplitude_mask, np, bd, run.ltr, run.translation, d.calculated);
    if (run.fraction > run.eps) {
      std::vector<double> mono(np);
      // Overwrites amp, which is why it comes after dimint has used it.
      envint(run.fp, run.li, run.shape.r0, b, run.fp.powers(), d.ws, np, amp, mono);
      for (int i = 0; i < np; ++i)
        d.calculated[i] = (1.0 - run.fraction) * d.calculated[i] + run.fraction * mono[i];
    }
  }
  // 4.–5. Scale factors and data residuals.
  int k = 0;
  if (run.mono.present) k = curve_residuals(run, run.mono, r, k);
  if (run.dimer.present) k = curve_residuals(run, run.dimer, r, k);
  // 6. Geometry.
  const EnvelopeParameters body = envpar(run.fp, run.shape.r0, 0.0);
  // Volume and Rg are those of the sharp envelope, although the scattering above includes the
  // interface layer.
  run.volume = body.sharp.volume;
  run.rg = body.sharp.rg;
  run.xc = body.sharp.xc;
  run.yc = body.sharp.yc;
  run.zc = body.sharp.zc;
  std::vector<double> radius(grid_directions);
  envrad(run.shape, radius);
  const GridParameters grid = gridpar(radius);
  run.grid_volume = grid.volume;
  run.sort = grid.sort;
  run.negativity = grid.negativity;
  run.entropy = grid.entropy;
  run.rmax = grid.rmax;
  run.stri = surftri(radius);
  run.scur = surfcurv(radius);
  // 7. Complexity.
  auto complexity = [&] {
    // Rg·S/V doesn't depend on size and is √0.6·3, about 2.324, for a sphere. Subtracting 2.3 puts
    // a sphere near 0.02, and rougher or longer shapes lie above it.
    return run.complexity_type == 1 ? 3.0 * run.scur / run.shape.r0
                                    : run.rg * run.stri / run.volume - 2.3;
  };
  run.complexity = complexity();
  // 8. Expert report of the start envelope.
  if (setup_call && run.expert) {
    write_test_body_files(run);
    blank_line();
    write_formatted(console_output_unit, "( A )",
                    {" > Integral parameters for the current monomer envelope:"});
    auto caption = [](std::string_view label, double value) {
      outdnum(console_output_unit, label, value);
    };
    caption("> Bsc used", run.shape.r0);
    caption("> Width of border interface, angstroms", run.layer);
    caption("> Envelope volume", run.volume);
    caption("> Triangulated envelope surface Stri", run.stri);
    caption("> Estimate of surface curvature", run.scur);
    caption("> Orthogonalized envelope surface Sort", run.sort);
    caption("> Envelope enthropy", run.entropy);
    caption("> Envelope negativity", run.negativity);
    caption("> Rg from the center of mass", run.rg);
    caption("> Stri * RgT / V", run.rg * run.stri / run.volume);
    caption("> ( Stri - Sort ) / Stri", (run.stri - run.sort) / run.stri);
  }
  // 9. Penalties.
  double pen = 0.0;
  // Appends behind the data residuals and keeps the penalty sum in step with them.
  auto add = [&](double value) {
    r[k++] = value;
    pen += value * value;
  };
  // A weight of 1e-7 or less drops its terms from r altogether, so the penalty weights must not
  // change between the set-up call and the end of the fit.
  if (run.lambda_d > 1e-7) {
    add(run.lambda_d * run.xc);
    add(run.lambda_d * run.yc);
    add(run.lambda_d * run.zc);
  }
  if (run.lambda_n > 1e-7) add(run.lambda_n * run.negativity);
  run.complexity = complexity();
  // Only an excess over the target counts, yet a zero is still appended below it, which keeps the
  // number of residuals constant.
  if (run.lambda_c > 1e-7) add(run.lambda_c * std::max(run.complexity - run.c_des, 0.0));
  run.harmonic_power.assign(run.order + 1, 0.0);
  run.harmonic_deviation = 0.0;
  for (int l = 1; l <= run.order; ++l) {
    double power = 0.0;
    bool used = false;
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      if (run.shape.active[j] != 1) continue;
      used = true;
      // Coefficients with m > 0 count twice, for themselves and for their conjugate partner at −m.
      power += m == 0 ? std::pow(run.shape.f[j].real(), 2) : 2.0 * std::norm(run.shape.f[j]);
    }
    run.harmonic_power[l] = std::sqrt(power);
    if (!used || run.lambda_h <= 1e-7) continue;
    if (setup_call) askdnum("Enter " + integer_text(l) + "-th harmonic weight (reference)", run.w_ref[l]);
    // The floor keeps the division finite when no reference was given. A reference of 0.2 with a
    // power of 0.1 deviates by 0.5; a reference of 0 with 0.05 is measured against 0.01 and
    // deviates by −4.
    const double w = std::max(run.w_ref[l], 0.01);
    const double dev = (w - run.harmonic_power[l]) / w;
    run.harmonic_deviation += dev * dev;
    add(run.lambda_h * dev);
  }
  run.ellipsoid_deviation = 0.0;
  if (run.lambda_e > 1e-7 && run.mono.present) {
    const ShapeCoefficients& ref = run.mono.ell_flm;
    double e = 0.0;
    for (int l = 0; l <= run.order; ++l)
      for (int m = 0; m <= l; ++m) {
        const int j = indxlm(l, m) - 1;
        if (run.shape.active[j] != 1) continue;
        const Complex delta = ref.f[j] - run.shape.f[j];
        e += m == 0 ? delta.real() * delta.real() : 4.0 * std::norm(delta);
      }
    run.ellipsoid_deviation = e;
    // Taken relative to the ellipsoid's F_00, and as a root, since the squares are summed later.
    add(run.lambda_e * std::sqrt(e / std::pow(ref.f[0].real(), 2)));
  }
  // A relative error: 45000 against a desired 50000 gives 0.1 times the weight.
  if (run.lambda_v > 1e-7) add(run.lambda_v * (1.0 - run.volume / run.v_des));
  run.penalty = pen;
  // 10. Target.
  const double s_m = run.mono.present ? run.mono.sum_squares : 0.0;
  const double s_d = run.dimer.present ? run.dimer.sum_squares : 0.0;
  run.f = 0.5 * (s_m + s_d + pen);
  if (setup_call) n = k;
  run.residuals = k;
  // 11. Progress line.
  if (run.iteration > run.last_printed) {
    if (run.iteration % 10 == 0) write_formatted(console_output_unit, "( A )", {progress_header});
    write_formatted(console_output_unit, "( 1X, I4, 1X, A )",
                    {run.iteration, trimmed_text(run.status_text)});
    console_out().flush();
    run.last_printed = run.iteration;
    // Only a mark. The run ends further down, at a new best, after its files have been written.
    run.carry_on = run.iteration > run.iteration_limit ? 'N' : 'Y';
  }
  // 12. A new best.
  if (run.f < run.best) {
    run.best = run.f;
    if (run.expert) write_working_files(run);
    write_result_and_fits(run);
    // The table shows the factor that takes the data to the model, the inverse of the fitted
    // scale, or 0 for an absent curve or a zero scale.
    auto inverse = [](const CurveState& c) {
      return c.present && c.scale != 0.0 ? 1.0 / c.scale : 0.0;
    };
    run.status_text = format_text("( 4G11.3 )", {std::sqrt(s_m + s_d), std::sqrt(pen),
                                                 inverse(run.mono), inverse(run.dimer)});
    run.status_text.resize(75, ' ');
    if (setup_call) {
      blank_line();
      write_formatted(console_output_unit, "( A )", {progress_header});
      write_formatted(console_output_unit, "( A, A )", {" STRT ", trimmed_text(run.status_text)});
      console_out().flush();
    }
    // Placed after the output, so the last improvement is on disk before the run ends.
    if (run.carry_on == 'N') finish_normally();
  }
  // 13. Time estimate.
  if (run.iteration == 2 && !run.estimate_shown && run.stopwatch_started) {
    run.estimate_shown = true;
    const double t = cpusec(1);
    blank_line();
    if (run.expert) {
      const int count = std::max(run.evaluations - run.stopwatch_evaluations, 1);
      outdnum(console_output_unit, "CPU time for a single function evaluation", t / count);
    }
    outdnum(console_output_unit, "Elapsed CPU time expected (minutes)",
            t / 60.0 * (run.iteration_limit - 2));
    blank_line();
  }
  ++run.evaluations;
  return run.f;
}

}  // namespace pelmo::duoshape
