// The stage routines on prepared run states: the ellipsoid stage's residuals and stops, the
// envelope stage's parameter limit, multiplier regions and residual count, and the clipping
// of the distance and the monomer fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "prepared_run.hpp"
#include "stages.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::duoshape {
namespace {

// Console output and error of a call that may stop; `stopped` tells whether it did.
struct Outcome {
  std::string out, err;
  bool stopped = false;
};

template <class F>
Outcome outcome_of(const std::string& input, F&& f) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome o;
  {
    ConsoleRedirect redirect(in, out, err);
    try {
      f();
    } catch (const Failure&) {
      o.stopped = true;
    }
  }
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(EllipsoidStage, ResidualsAnisometryAndSigns) {
  RunState run = testdata::envelope_run("P1", 2, true, false);
  CurveState& c = run.mono;
  c.porod_volume = 30000.0;
  std::vector<double> x(3), r(101);
  int p = 0, n = 0;
  outcome_of("", [&] { setup_ellipsoid_stage(run, c, true, p, n, x); });
  ASSERT_EQ(p, 3);
  ASSERT_EQ(n, c.n_ell + 1);
  // The true axes fit exactly; the anisometry residual is 0 below ratio 5 and grows by 0.01
  // per unit beyond it; X and −X are the same ellipsoid.
  struct Case {
    std::vector<double> x;
    double anisometry;
  };
  const Case cases[] = {{{30, 20, 15}, 0.0}, {{-30, 20, -15}, 0.0}, {{50, 5, 5}, 0.05},
                        {{60, 6, 10}, 0.05}};
  for (const Case& k : cases) {
    const double f = evaluate_ellipsoid(run, c, k.x, r, false);
    EXPECT_NEAR(r[c.n_ell], k.anisometry, 1e-15) << k.x[0];
    double sum = 0.0;
    for (int i = 0; i <= c.n_ell; ++i) sum += r[i] * r[i];
    EXPECT_NEAR(f, 0.5 * sum, 1e-15);
    if (k.anisometry == 0.0) {
      EXPECT_NEAR(c.ell_factor, 1.0, 1e-12);
      EXPECT_LT(f, 1e-20);
    }
  }
}

TEST(EllipsoidStage, ErrorFloorsOfTheTwoCurves) {
  // σ = 1e-9·I passes the monomer's test (machine precision) but stops the dimer's (1e-8).
  for (bool monomer : {true, false}) {
    RunState run = testdata::envelope_run("P1", 2, monomer, !monomer);
    CurveState& c = monomer ? run.mono : run.dimer;
    c.porod_volume = 30000.0;
    for (int i = 0; i < c.points(); ++i) c.wsigma[i] = 1e-9 * c.wi[i];
    std::vector<double> x(3);
    int p = 0, n = 0;
    const Outcome o = outcome_of("", [&] { setup_ellipsoid_stage(run, c, monomer, p, n, x); });
    EXPECT_EQ(o.stopped, !monomer);
    EXPECT_EQ(o.err, monomer ? "" : "STOP  > TOO SMALL OR ZERO ERROR ESTIMATE.\n");
  }
  // Without usable errors every weight is 1/‖I_ell‖.
  RunState run = testdata::envelope_run("P1", 2, true, false);
  run.mono.errors_usable = false;
  run.mono.porod_volume = 30000.0;
  std::vector<double> x(3);
  int p = 0, n = 0;
  outcome_of("", [&] { setup_ellipsoid_stage(run, run.mono, true, p, n, x); });
  double norm = 0.0;
  for (int i = 0; i < run.mono.n_ell; ++i) norm += run.mono.wi[i] * run.mono.wi[i];
  for (double w : run.mono.w_ell) EXPECT_DOUBLE_EQ(w, 1.0 / std::sqrt(norm));
}

TEST(EnvelopeSetup, StartShapesOfTheSymmetries) {
  struct Case {
    const char* symmetry;
    const char* anisometry;
    double f20, f22, f33;
    const char* name;
  };
  const Case cases[] = {
      {"P3", "o", -0.333333, 0.0, 0.333333, "oblate P3, L = 4"},
      {"P3", "P", 0.333333, 0.0, 0.333333, "prolate P3, L = 4"},
      {"P1", "o", -0.5, 0.001, 0.001, "oblate P1, L = 4"},
      {"P1", "p", -0.5, 0.5, 0.001, "prolate P1, L = 4"},
      {"p222", "", -0.5, 0.001, 0.0, "oblate P222, L = 4"},  // default "O" for P2...
      {"Pmmm", "", 0.001, 0.001, 0.0, "sphere PMMM, L = 4"},  // default "S"
  };
  for (const Case& k : cases) {
    RunState run = testdata::envelope_run("P1", 4, true, false);
    const Outcome o = outcome_of(std::string("\n") + k.symmetry + "\n\n" + k.anisometry + "\n",
                                 [&] { setup_envelope_model(run); });
    ASSERT_FALSE(o.stopped) << o.err;
    EXPECT_EQ(run.start_shape, k.name);
    EXPECT_EQ(run.shape.f[indxlm(2, 0) - 1].real(), k.f20) << k.name;
    EXPECT_EQ(run.shape.f[indxlm(2, 2) - 1].real(), k.f22) << k.name;
    EXPECT_EQ(run.shape.f[indxlm(3, 3) - 1].real(), k.f33) << k.name;
    // Orders and the desired volume: the 3 Å layer scales V_des by at most 1.1.
    EXPECT_EQ(run.li, 9);
    EXPECT_EQ(run.ltr, 14);
    EXPECT_NEAR(run.v_des, std::min(1.1, 33.0 * 23.0 * 18.0 / (30.0 * 20.0 * 15.0)) * run.mono.v_ell,
                1e-6 * run.v_des);
    // The radius scale gives the model the desired volume.
    EXPECT_NEAR(std::pow(run.shape.r0, 3) * 1.1816359006036774 * run.fp.at(3, 1).real(), run.v_des,
                1e-9 * run.v_des);
  }
}

TEST(EnvelopeSettings, ParameterLimit) {
  // P2 of order 15 has 1 + Σ_l (1 + 2⌊l/2⌋) = 128 free parts: accepted alone, refused with
  // the dimer distance as the 129th.
  struct Case {
    bool dimer;
    bool stops;
    int parameters;
  };
  for (const Case& k : {Case{false, false, 128}, Case{true, true, 129}}) {
    RunState run = testdata::envelope_run("P2", 15, true, k.dimer);
    run.shape.r0 = 20.0;
    std::vector<double> x(max_parameters);
    int p = 0;
    const Outcome o = outcome_of("30\n17\n", [&] { setup_fit_settings(run, p, x); });
    EXPECT_EQ(o.stopped, k.stops);
    if (k.stops) {
      EXPECT_NE(o.out.find(" > DUOSHAPE -E- NUMBER OF VARIABLES [ 129] OUT OF RANGE [ 128]\n"),
                std::string::npos);
      EXPECT_EQ(o.err, "STOP  > EXECUTION FAILED.\n");
    } else {
      EXPECT_EQ(p, k.parameters);
      EXPECT_EQ(x[0], 20.0);  // Bsc in place of Re F_00 with the volume adjusted
      EXPECT_EQ(run.re_f00, sqrt_four_pi);
    }
  }
}

TEST(EnvelopeSettings, MultiplierRegions) {
  RunState run = testdata::envelope_run("Pmmm", 2, true, true);
  // Monomer: the ellipsoid curve; dimer: a curve whose s²·I falls from its first point, and a
  // channel so narrow that three of them hold fewer than ten points.
  for (int i = 0; i < run.dimer.points(); ++i) run.dimer.wi[i] = 1.0 / std::pow(run.dimer.ws[i], 3);
  run.dimer.channel = 0.0025;
  std::vector<double> x(max_parameters);
  int p = 0;
  const Outcome o = outcome_of("30\n17\n", [&] { setup_fit_settings(run, p, x); });
  ASSERT_FALSE(o.stopped) << o.err;
  EXPECT_EQ(run.dimer.lo, 1);
  EXPECT_EQ(run.dimer.hi, 10);
  // The monomer: s²I peaks, the region starts at half the peak and spans three channels.
  int imax = 0;
  for (int i = 0; i < 100; ++i)
    if (run.mono.ws2[i] * run.mono.wi[i] > run.mono.ws2[imax] * run.mono.wi[imax]) imax = i;
  EXPECT_LT(run.mono.lo, imax + 1);
  EXPECT_GE(run.mono.ws2[run.mono.lo - 1] * run.mono.wi[run.mono.lo - 1],
            0.5 * run.mono.ws2[imax] * run.mono.wi[imax]);
  EXPECT_LT(run.mono.ws[run.mono.hi - 1], run.mono.ws[run.mono.lo - 1] + 3.0 * run.mono.channel);
  EXPECT_GE(run.mono.hi - run.mono.lo + 1, 10);
  // One common norm: Σ (w I)² over both curves is 1.
  double q = 0.0;
  for (const CurveState* c : {&run.mono, &run.dimer})
    for (int i = 0; i < c->points(); ++i) q += std::pow(c->weight[i] * c->wi[i], 2);
  EXPECT_NEAR(q, 1.0, 1e-12);
}

TEST(EnvelopeTarget, ResidualCountAndClipping) {
  RunState run = testdata::envelope_run("Pmmm", 4, true, true);
  const std::string dir = "stage_settings_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  run.output_name = dir + "/model.flm";
  run.base = dir + "/model.";
  std::vector<double> x(max_parameters), r(max_residuals);
  int p = 0, n = 0;
  outcome_of("30\n17\n", [&] { setup_fit_settings(run, p, x); });
  run.shape.r0 = x[0];
  ASSERT_EQ(p, 6 + 1);  // Pmmm of order 4 and the half-distance
  outcome_of("", [&] { evaluate_envelope(run, x, n, r, true); });
  // Default weights: three centre residuals, negativity and complexity.
  EXPECT_EQ(n, 100 + 100 + 5);
  EXPECT_TRUE(std::filesystem::exists(dir + "/model.flm"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/model.fim"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/model.fid"));
  // The half-distance is clipped to [0, 3·Bsc]; the fraction is |x| up to 1.
  struct Case {
    double half_distance, expected;
  };
  for (const Case& k : {Case{1e6, 3.0 * x[0]}, Case{-5.0, 0.0}, Case{17.0, 17.0}}) {
    x[run.p_distance - 1] = k.half_distance;
    int m = n;
    outcome_of("", [&] { evaluate_envelope(run, x, m, r, false); });
    EXPECT_DOUBLE_EQ(run.half_distance, k.expected);
  }
  run.p_fraction = run.parameters + 1;
  run.parameters += 1;
  for (const Case& k : {Case{1.5, 1.0}, Case{-0.25, 0.25}, Case{-3.0, 1.0}}) {
    x[run.p_fraction - 1] = k.half_distance;
    int m = n;
    outcome_of("", [&] { evaluate_envelope(run, x, m, r, false); });
    EXPECT_DOUBLE_EQ(run.fraction, k.expected);
  }
  // Rule 2: logarithmic residuals, not weighted; a value of 0 is floored at 1e-7·I(1).
  run.weighting = 2;
  run.mono.wi[49] = 0.0;
  int m = n;
  outcome_of("", [&] { evaluate_envelope(run, x, m, r, false); });
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(std::isfinite(r[i])) << i;
  const CurveState& c = run.mono;
  EXPECT_NEAR(r[10], std::log(c.wi[10]) - std::log(c.scale * c.calculated[10]), 1e-12);
  EXPECT_NEAR(r[49], std::log(1e-7 * c.wi[0]) - std::log(c.scale * c.calculated[49]), 1e-12);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pelmo::duoshape
