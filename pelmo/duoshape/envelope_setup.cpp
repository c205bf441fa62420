// The first half of the envelope stage's set-up: the desired volume from the ellipsoids, the
// start shape (a coefficient file or a sphere of a symmetry with an anisometry seed), the
// orders, the interface layer, the reference envelopes of the best ellipsoids, the radius
// scale and the dimer geometry.
#include <algorithm>
#include <cmath>

#include "envelope_geometry.hpp"         // for envpar
#include "sasdata/geometry.hpp"          // for agrid
#include "sasdata/multipole_tables.hpp"  // for cfact, indxlm
#include "shape_coefficients.hpp"
#include "stages.hpp"
#include "sys/captions.hpp"      // for outdnum
#include "sys/dialogue.hpp"      // for askans, asknam, askinum, askdnum, askyon
#include "sys/fixed_text.hpp"    // for trimmed_text
#include "sys/format.hpp"        // for write_formatted
#include "sys/line_input.hpp"    // for i05wsl
#include "sys/messages.hpp"      // for i05mes
#include "sys/number_format.hpp" // for r02i2c1
#include "sys/strings.hpp"       // for case_converted
#include "sys/units.hpp"         // for console_output_unit

namespace pelmo::duoshape {
namespace {

void blank_line() { write_formatted(console_output_unit, "()"); }
void caption(std::string_view label, double value) { outdnum(console_output_unit, label, value); }

std::string integer_text(int n) {
  std::string text(12, ' ');
  int length = 0, status = 0;
  r02i2c1(n, text, length, status);
  return std::string(trimmed_text(text));
}

// The start shape from a coefficient file, with an optional change of symmetry.
void start_from_file(RunState& run, const std::string& name) {
  std::string file = name;
  loflms("READ", 11, file, run.shape);
  // The file decides the order, and no question about it follows on this route.
  run.order = run.shape.order;
  char change = 'N';
  askyon("Change the symmetry?", "N", change);
  if (change != 'Y') return;
  std::string symmetry(question_line_length, ' ');
  askans("Symmetry [P1/P2/P222/Pmmm]", "P1", symmetry);
  const ShapeCoefficients grown =
      genflm(trimmed_text(symmetry), run.v_des, run.order, run_stamp(run));
  // The new symmetry's free flags pair with the combined mask in walking order.
  run.shape.switches = grown.switches;
  run.shape.series_count = grown.series_count;
  run.shape.r0 = grown.r0;
  int count = 0;
  for (int l = 0; l <= run.order; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      if (grown.active[j] == 1 && run.shape.active[j] != 1) {
        run.shape.active[j] = 1;
        // The m = 0 coefficient of a real envelope is real, so its seed has no imaginary part.
        run.shape.f[j] = m == 0 ? Complex(0.001, 0.0) : Complex(0.001, 0.001);
      }
      count += run.shape.active[j] == 1;
    }
  }
  // Recounted over the union, since neither source's own count fits it: 9 entries from the file
  // plus 4 new ones make 13.
  run.shape.count = count;
}

// The start shape of a symmetry: the sphere of V_des with its seeds and an anisometry.
void start_from_symmetry(RunState& run) {
  std::string answer(question_line_length, ' ');
  askans("Symmetry [P1/P2/P222/Pmmm/P3]", "P1", answer);
  // Upper case lets the comparisons with "P3" and the prefix tests below accept lower-case
  // answers.
  const std::string symmetry = case_converted(trimmed_text(answer), case_upper);
  // Orders beyond the tables (0..20) are asked again.
  do {
    askinum("Max. harmonic order for shape", run.order);
  } while (run.order < 0 || run.order > 20);
  run.shape = genflm(symmetry, run.v_des, run.order, run_stamp(run));
  const int free = free_part_count(run.shape);
  // The two widths add in quadrature: 6 and 8 give 10, hence 15 + 6 = 21 parameters. Exceeding the
  // budget only prints a warning, and the run goes on.
  const int budget =
      static_cast<int>(1.5 * std::sqrt(run.mono.width * run.mono.width +
                                       run.dimer.width * run.dimer.width)) + 6;
  if (free > budget) {
    i05mes("> WARNING! Number of model parameters (" + integer_text(free) +
           ") exceeds maximum value (" + integer_text(budget) + ")");
    i05mes("> The user should restart with smaller max. harmonic order.");
  }
  blank_line();
  int status = 0;
  i05wsl(console_output_unit, "Specify the shape anysometry:", status);
  i05wsl(console_output_unit, "   S - spherical particle;", status);
  i05wsl(console_output_unit, "   O - oblate;", status);
  // Prefix tests, so P222 counts as axial along with P2 and gets oblate as its default, while P1
  // and Pmmm get the sphere.
  const bool axial = symmetry.rfind("P2", 0) == 0 || symmetry.rfind("P3", 0) == 0;
  std::string shape_answer(question_line_length, ' ');
  askans("   P - prolate", axial ? "O" : "S", shape_answer);
  const std::string word = case_converted(trimmed_text(shape_answer), case_lower);
  // Seeds above the chosen order are dropped: with order 2 the P3 choice sets (2, 0) but not (3,
  // 3).
  auto set = [&](int l, int m, double value) {
    if (l <= run.order) run.shape.f[indxlm(l, m) - 1] = Complex(value, 0.0);
  };
  std::string shape_word = "sphere";
  if (!word.empty() && word[0] == 'o') {
    if (symmetry == "P3") {
      set(2, 0, -0.333333);
      set(3, 3, 0.333333);
    } else {
      set(2, 0, -0.5);
    }
    shape_word = "oblate";
  } else if (!word.empty() && word[0] == 'p') {
    // Without a threefold axis the long axis lies in the xy plane. A negative (2, 0) flattens the
    // body along z, and (2, 2), which counts twice for ±m, stretches it along x: the two terms add
    // about 0.54 along x, −0.23 along y and −0.32 along z. For P3 a positive (2, 0) stretches it
    // along z instead.
    if (symmetry == "P3") {
      set(2, 0, 0.333333);
      set(3, 3, 0.333333);
    } else {
      set(2, 0, -0.5);
      set(2, 2, 0.5);
    }
    shape_word = "prolate";
  }
  run.start_shape = (shape_word + " " + symmetry + ", L = " + integer_text(run.order)).substr(0, 40);
}

// The reference envelope of one curve's best ellipsoid (Pmmm coefficients scaled to
// F_00 = √(4π)) with its volume and Rg.
void reference_envelope(RunState& run, CurveState& curve, const ShapeCoefficients& pmmm,
                        bool monomer) {
  // The copy brings the Pmmm mask and series length along; the coefficients of even l and m are
  // then replaced by projections of the ellipsoid's radius.
  ShapeCoefficients ref = pmmm;
  const double a = curve.a, b = curve.b, c = curve.c;
  for (int l = 0; l <= run.order; l += 2)
    for (int m = 0; m <= l; m += 2)
      ref.f[indxlm(l, m) - 1] =
          flmproj(l, m, [=](double u, double phi) { return ellrad(u, phi, a, b, c); }) /
          curve.bsc_ell;
  // Multiplying the coefficients by t and dividing the radius scale by t leaves the envelope
  // itself unchanged. With F_00 = 3.0 and a scale of 20, t is about 1.18 and the new scale about
  // 16.9; the product stays 60.
  const double t = sqrt_four_pi / ref.f[0].real();
  for (auto& value : ref.f) value *= t;
  curve.bsc_ell_flm = curve.bsc_ell / t;
  ref.r0 = curve.bsc_ell_flm;
  PowerCoefficients fp(ref.series_count);
  fp.set_shape(ref);
  wigrid(run.three_j, run.order, run.li, run.shape.active);
  powflm(fp, run.order, run.li, run.shape.active, run.three_j);
  const EnvelopeParameters p = envpar(fp, curve.bsc_ell_flm, 0.0);
  // Kept as the default for the monomer Rg question in complexity_target.
  curve.rg_env = p.sharp.rg;
  curve.v_env = p.sharp.volume;
  // Needed later by reference_intensities and by the ellipsoid penalty, which compares the model's
  // coefficients with these.
  curve.ell_flm = ref;
  if (run.expert) {
    blank_line();
    i05mes(monomer ? "> Integral parameters from the MONOMER ELLIPSOID Flms:"
                   : "> Integral parameters from the DIMER ELLIPSOID Flms:");
    caption(monomer ? "> Monomer BscEllM" : "> BscEllD", curve.bsc_ell);
    caption(monomer ? "> Monomer BscEllFlmM" : "> BscEllFlmD", curve.bsc_ell_flm);
    caption("> Rg", curve.rg_env);
    caption("> Envelope volume", curve.v_env);
    write_reference_file(run, curve, monomer);
  }
}

// I_ell and I_ellFlm of one curve on its working grid.
void reference_intensities(RunState& run, CurveState& curve, const ShapeCoefficients& pmmm) {
  // Computes the same ellipsoid twice, directly through ellint and through the harmonic series
  // with a sharp boundary, so the two curves show what the truncated expansion changes. Needs
  // ell_flm and bsc_ell_flm from reference_envelope and a 3j table built for the Pmmm mask.
  const int n = curve.points();
  curve.i_ell.assign(n, 0.0);
  curve.i_ell_flm.assign(n, 0.0);
  ellint(run.ellipsoid_table, curve.a, curve.b, curve.c, n, curve.ws, -1.0, curve.i_ell);
  PowerCoefficients fp(curve.ell_flm.series_count);
  fp.set_shape(curve.ell_flm);
  powflm(fp, run.order, run.li, pmmm.active, run.three_j);
  AmplitudeSet amp(envelope_max_order, n);
  envint(fp, run.li, curve.bsc_ell_flm, 0.0, fp.powers(), curve.ws, n, amp, curve.i_ell_flm);
}

}  // namespace

// Has to run before setup_fit_settings, which builds on the volume, shape and reference values set
// here. At least one curve must be present, as the number of curves divides the volume.
void setup_envelope_model(RunState& run) {
  int given = 0;
  if (run.mono.present) {
    blank_line();
    caption("> MONOMER Porod volume", run.mono.porod_volume);
    caption("> MONOMER ellipsoid volume", run.mono.v_ell);
    ++given;
  }
  if (run.dimer.present) {
    blank_line();
    caption("> DIMER Porod volume", run.dimer.porod_volume);
    caption("> DIMER ellipsoid volume", run.dimer.v_ell);
    ++given;
  }
  // The mean volume per monomer, with a dimer counted as two equal halves: 50000 for the monomer
  // and 110000 for the dimer give (50000 + 55000)/2 = 52500.
  run.v_des = ((run.mono.present ? run.mono.v_ell : 0.0) +
               (run.dimer.present ? 0.5 * run.dimer.v_ell : 0.0)) /
              given;
  if (run.expert) {
    blank_line();
    caption("> Desired MONOMER volume", run.v_des);
  }
  blank_line();
  write_formatted(console_output_unit, "( A, A )",
                  {" Enter initial approximation file", " or press CR to choose"});
  std::string name(file_question_length, ' ');
  asknam("a default starting particle shape", "flm", name);
  // The report shows 40 characters of the name; the file is read by its full name.
  const std::string start_file(trimmed_text(name));
  run.start_shape = start_file.substr(0, 40);
  cfact(MaxOrder::order20);
  if (!start_file.empty()) {
    start_from_file(run, start_file);
  } else {
    start_from_symmetry(run);
  }
  // The grid depends on the shape order, which is known only after either start route.
  agrid(run.order, 14);
  // Amplitudes need higher orders than the shape, because powers of r spread into them. Order 4
  // gives li = 9 and ltr = 14; from order 15 on both are held at 20, the most the coefficient
  // blocks store.
  run.li = std::min(run.order + 5, 20);
  run.ltr = std::min(run.order + 10, 20);
  if (run.expert) {
    askinum("Max. harmonic order for amplitudes", run.li);
    run.li = std::clamp(run.li, 0, 20);
    run.ltr = std::min(run.li + 5, 20);
  }
  run.layer = 3.0;
  if (run.expert) {
    blank_line();
    askdnum("Width of the interface layer, angstroms", run.layer);
  }
  if (run.layer > run.eps) {
    double factor = 1.1;
    if (run.mono.present) {
      const double b = run.layer;
      // The volume of the ellipsoid with each semi-axis lengthened by the layer, over the
      // unlayered one, and at most 1.1. Semi-axes of 100 with a layer of 3 give 1.03³, about
      // 1.093, while semi-axes of 20 would give 1.52 and are capped. A dimer alone takes 1.1.
      factor = std::min(1.1, (run.mono.a + b) * (run.mono.b + b) * (run.mono.c + b) *
                                 4.188790204786391 / run.mono.v_ell);
    }
    run.v_des *= factor;
  }
  run.adjust_volume = 'Y';
  if (run.expert) {
    askyon("Adjust the particle volume", "Y", run.adjust_volume);
    if (run.adjust_volume != 'Y') run.adjust_volume = 'N';
  }
  // Generated only now because it takes the desired volume, which the layer may just have
  // enlarged.
  const ShapeCoefficients pmmm = genflm("Pmmm", run.v_des, run.order, run_stamp(run));
  if (run.mono.present) reference_envelope(run, run.mono, pmmm, true);
  if (run.dimer.present) reference_envelope(run, run.dimer, pmmm, false);
  // powflm reads the table in the loop order of the mask it was built for, so the table is rebuilt
  // for the Pmmm mask that reference_intensities passes.
  wigrid(run.three_j, run.order, run.li, pmmm.active);
  if (run.mono.present) reference_intensities(run, run.mono, pmmm);
  if (run.dimer.present) reference_intensities(run, run.dimer, pmmm);
  apply_filters(run);
  run.amplitude_mask.assign(block_size, 0);
  // Every entry up to order li is switched on, whatever the shape's symmetry; li = 20 fills all
  // 231.
  for (int j = 1; j <= indxlm(run.li, run.li); ++j) run.amplitude_mask[j - 1] = 1;
  // Back to the shape's own mask. This table stays in place for the fit, where evaluate_envelope
  // calls powflm with the same mask.
  wigrid(run.three_j, run.order, run.li, run.shape.active);
  run.fp = PowerCoefficients(run.shape.series_count);
  run.fp.set_shape(run.shape);
  powflm(run.fp, run.order, run.li, run.shape.active, run.three_j);
  const double f3 = run.fp.at(3, 1).real();
  // The volume is a third of the integral of r³, and the factor is √(4π)/3. For a unit sphere the
  // (0, 0) entry of r³ is √(4π), which gives 4π/3. The series must therefore hold at least three
  // powers.
  run.v_mod = std::pow(run.shape.r0, 3) * 1.1816359006036774 * f3;
  // Volume goes with the cube of the scale, so a ratio of 1.331 enlarges it by 1.1.
  const double recommended = run.shape.r0 * std::cbrt(run.v_des / run.v_mod);
  double bsc = recommended;
  if (run.expert) {
    blank_line();
    caption("> Monomer particle volume", run.v_mod);
    caption("> Starting particle Bsc", run.shape.r0);
    caption("> Particle volume desired", run.v_des);
    caption("> Bsc recommended", recommended);
    askdnum("Enter new Bsc", bsc);
  }
  run.shape.r0 = bsc;
  if (run.expert) {
    caption("> Model volume in use", std::pow(bsc, 3) * 1.1816359006036774 * f3);
    caption("> Bsc in use (corrected)", bsc);
    if (run.mono.present) caption("> Vdesired^2 / Iexp(0) for monomer", run.v_des * run.v_des / run.mono.i0);
    if (run.dimer.present)
      caption("> Vdesired^2 / Iexp(0) for dimer", 4.0 * run.v_des * run.v_des / run.dimer.i0);
  }
  if (run.dimer.present) {
    blank_line();
    // Follows the radius scale just settled. Only half the distance is stored, as the translation
    // routine takes it: a scale of 20 offers 32 and stores 16.
    double distance = 1.6 * run.shape.r0;
    askdnum("Distance between dimer units (angstroms)", distance);
    run.half_distance = 0.5 * distance;
    askyon("Adjust the dimer distance", "Y", run.adjust_distance);
    // An unclear answer falls back to the default, which is to adjust the distance but to leave
    // the fraction fixed.
    if (run.adjust_distance != 'N') run.adjust_distance = 'Y';
    run.fraction = 0.0;
    askdnum("Monomer fraction in dimer sample [0:1]", run.fraction);
    run.fraction = std::clamp(run.fraction, 0.0, 1.0);
    askyon("Adjust the monomer fraction", "N", run.adjust_fraction);
    if (run.adjust_fraction != 'Y') run.adjust_fraction = 'N';
  }
}

}  // namespace pelmo::duoshape
