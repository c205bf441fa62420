// The moves of the linker annealing: rigid turns of a segment, fixed residues, and the
// difference updates against a recomputation of the whole model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "domainlink_annealing.hpp"
#include "domainlink_moves.hpp"
#include "num/random.hpp"
#include "sys/format.hpp"

namespace pelmo::domainlink {
namespace {

// A CA helix of about 3.8-Å bonds, its points moved a little so that no pseudo-angle sits on
// an edge of the penalty's bins (the exact helix has 90° angles: a rigid turn's rounding would
// move them across the edge), centred at the origin.
std::vector<double> helix(int n) {
  std::vector<double> xyz;
  double c[3] = {0, 0, 0};
  for (int i = 1; i <= n; ++i) {
    const double p[3] = {(std::cos(1.7627825445142729 * i) - 1) * 2.2564540400194275 +
                             0.3 * std::sin(2.1 * i),
                         std::sin(1.7627825445142729 * i) * 2.2564540400194275 +
                             0.3 * std::cos(1.3 * i),
                         1.5211147084244692 * i + 0.2 * std::sin(0.7 * i)};
    for (int k = 0; k < 3; ++k) {
      xyz.push_back(p[k]);
      c[k] += p[k] / n;
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) xyz[3 * i + k] -= c[k];
  }
  return xyz;
}

// 30 residues: a tail 1–4, domain 5–12, linker 13–18, domain 19–26, tail 27–30; each domain's
// amplitudes those of its own residues about its centre. Two curves: the whole chain and
// residues 15–30, drawn from a slightly different model.
LinkModel small_model(const std::vector<int>& codes, const char* symbol = "P1",
                      double smax = 0.3) {
  LinkModel m;
  std::vector<double> s;
  for (int j = 0; j < 21; ++j) s.push_back(smax * j / 20);
  m.theory = make_theory(s, 10, decode_symmetry_symbol(symbol));
  set_form_factors(m.theory, 'A', 1.0);
  m.used_points = m.theory.ns;
  m.weight_floor = 1e-20;
  m.chain = make_chain(helix(30), codes, std::vector<int>(30, 8));
  m.form_type.assign(30, averaged_type);
  for (const domainlink::Run& run : m.chain.domains) {
    Domain d;
    d.run = run;
    d.pose.centre = mean_position(m.chain, run);
    std::vector<double> local;
    for (int i = run.first; i <= run.last; ++i) {
      for (int k = 0; k < 3; ++k) local.push_back(m.chain.at(i)[k] - d.pose.centre[k]);
    }
    d.reference = AmplitudeSet(m.theory.order, m.theory.ns);
    // Unselected amplitudes: dralm of P1 already holds every harmonic.
    Theory plain = m.theory;
    plain.symmetry = HarmonicSymmetry{};
    plain.mask.assign(plain.mask.size(), 1);
    dralm(plain, local, std::vector<int>(run.count(), averaged_type), d.reference);
    m.domains.push_back(std::move(d));
  }
  for (const auto& [first, last] : {std::pair{1, 30}, std::pair{15, 30}}) {
    CurveState c;
    c.construct = make_construct(m.chain, first, last);
    m.curves.push_back(std::move(c));
  }
  evaluate_model(m);
  for (CurveState& c : m.curves) {
    std::vector<double> intensity;
    used_intensity(m, c.amplitudes, intensity);
    for (int j = 1; j < m.theory.ns; ++j) {
      c.curve.s.push_back(m.theory.s[j]);
      const double v = intensity[j] * (1 + 0.3 * m.theory.s[j]);
      c.curve.intensity.push_back(v);
      c.curve.weight.push_back(1 / std::pow(0.01 * v, 2));
    }
    c.curve.first_point = 1;
    c.curve.last_point = m.theory.ns;
  }
  evaluate_model(m);
  return m;
}

std::vector<int> standard_codes() {
  std::vector<int> codes(30, code_dummy);
  for (int i = 5; i <= 12; ++i) codes[i - 1] = code_domain;
  for (int i = 19; i <= 26; ++i) codes[i - 1] = code_domain;
  return codes;
}

double distance(const std::vector<double>& xyz, int i, int j) {
  double r2 = 0;
  for (int k = 0; k < 3; ++k) r2 += std::pow(xyz[3 * (i - 1) + k] - xyz[3 * (j - 1) + k], 2);
  return std::sqrt(r2);
}

TEST(LinkerMoves, TurnsKeepDistancesAndFixedResiduesStay) {
  std::vector<int> codes = standard_codes();
  codes[1] = code_fixed;   // a fixed dummy residue in the N-terminal tail
  codes[15] = code_fixed;  // and one in the linker
  LinkModel m = small_model(codes);
  const AxisGrid axes = pivot_axes();
  std::int32_t seed = -4711;
  ran1(seed);
  Trial trial;
  int pivots = 0, cranks = 0;
  for (long e = 1; e <= 200; ++e) {
    const std::optional<Move> move = draw_move(m, axes, 20 * 0.017453292519943295, e, seed,
                                               draw_limit(m.chain.n));
    ASSERT_TRUE(move.has_value());
    (move->kind == MoveKind::pivot ? pivots : cranks) += 1;
    make_trial(m, *move, trial);
    ASSERT_TRUE(trial.valid);
    const domainlink::Run seg = move->segment;
    for (int i = 1; i <= 30; ++i) {
      for (int j = i + 1; j <= 30; ++j) {
        if (seg.holds(i) == seg.holds(j)) {
          EXPECT_NEAR(distance(trial.xyz, i, j), distance(m.chain.xyz, i, j), 1e-9);
        }
      }
      if (codes[i - 1] == code_fixed) {
        EXPECT_FALSE(seg.holds(i));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(trial.xyz[3 * (i - 1) + k], m.chain.xyz[3 * (i - 1) + k]);
      }
    }
    // The pivot stays where it is.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(trial.xyz[3 * (move->pivot - 1) + k], m.chain.xyz[3 * (move->pivot - 1) + k]);
    accept_trial(m, trial);
  }
  EXPECT_GT(pivots, 50);
  EXPECT_GT(cranks, 50);
}

// The draws of a move, replayed from the same seed: ω first, then the residue (again until it
// is a free dummy residue), for a pivot move the side and the axis, for a crankshaft move the
// second residue; a segment holding a fixed residue starts the residue choice again. The
// generators' states must agree afterwards, so no draw is added or lost.
TEST(LinkerMoves, DrawOrderOfAMove) {
  std::vector<int> tails_fixed = standard_codes();
  tails_fixed[1] = code_fixed;
  tails_fixed[15] = code_fixed;
  std::vector<int> last_fixed = standard_codes();
  last_fixed.back() = code_fixed;
  std::vector<int> first_fixed = standard_codes();
  first_fixed.front() = code_fixed;
  const AxisGrid axes = pivot_axes();
  const double step = 0.35;
  for (const std::vector<int>& codes : {standard_codes(), tails_fixed, last_fixed, first_fixed}) {
    const LinkModel m = small_model(codes);
    const int n = m.chain.n;
    for (long e = 1; e <= 120; ++e) {
      // A negative seed restarts the generator, shuffle table and all, on its first draw.
      std::int32_t seed = static_cast<std::int32_t>(-100 - e), replay = seed;
      const std::optional<Move> move = draw_move(m, axes, step, e, seed, draw_limit(n));
      ASSERT_TRUE(move.has_value());
      const double omega = ran1(replay) * step;
      const bool pivot = e % 2 == 1 && !(codes.front() == code_fixed && codes.back() == code_fixed);
      const auto draw_free = [&] {
        int k = 0;
        do k = static_cast<int>(ran1(replay) * n) + 1;
        while (codes[k - 1] != code_dummy);
        return k;
      };
      int lo = 0, hi = 0;
      domainlink::Run segment;
      double theta = 0, phi = 0;
      while (true) {
        const int k = draw_free();
        if (pivot) {
          if (k == 1 || k == n) continue;
          const bool up = ran1(replay) > 0.5 && codes.back() != code_fixed;
          segment = up || codes.front() == code_fixed ? domainlink::Run{k + 1, n}
                                                      : domainlink::Run{1, k - 1};
          const int g = static_cast<int>(ran1(replay) * axes.count);
          theta = axes.theta[g];
          phi = axes.phi[g];
          lo = k;
        } else {
          int k2 = 0;
          do k2 = draw_free();
          while (std::abs(k - k2) < 2 || std::abs(k - k2) == n - 1);
          lo = std::min(k, k2), hi = std::max(k, k2);
          segment = {lo + 1, hi - 1};
          double axis[3], r = 0;
          for (int c = 0; c < 3; ++c) axis[c] = m.chain.at(hi)[c] - m.chain.at(lo)[c];
          car2sph(axis, r, theta, phi);
        }
        bool fixed = false;
        for (int i = segment.first; i <= segment.last; ++i) fixed = fixed || codes[i - 1] == code_fixed;
        if (!fixed) break;
      }
      EXPECT_EQ(replay, seed) << e;
      EXPECT_EQ(move->kind, pivot ? MoveKind::pivot : MoveKind::crankshaft);
      EXPECT_EQ(move->pivot, lo);
      if (!pivot) {
        EXPECT_EQ(move->hi, hi);
      }
      EXPECT_EQ(move->segment, segment);
      double a = 0, b = 0, g = 0;
      axiseul(theta, phi, omega, a, b, g);
      EXPECT_EQ((std::array<double, 3>{move->alpha, move->beta, move->gamma}),
                (std::array<double, 3>{a, b, g}));
      for (int c = 0; c < 3; ++c) EXPECT_EQ(move->point[c], m.chain.at(lo)[c]);
    }
  }
}

TEST(LinkerMoves, DifferenceUpdatesEqualARecomputation) {
  for (const char* symbol : {"P1", "P2", "P32"}) {
    LinkModel m = small_model(standard_codes(), symbol);
    // A contacts condition between the two tails keeps that penalty in the updates.
    rigidfit::ContactCondition condition;
    condition.distance = 8.0;
    condition.pairs.push_back({1, 1, 4, symbol[1] == '1' ? 1 : 2, 27, 30});
    m.conditions = {condition};
    m.conditions_on = true;
    evaluate_model(m);
    const AxisGrid axes = pivot_axes();
    std::int32_t seed = -1234;
    ran1(seed);
    Trial trial;
    int accepted = 0;
    for (long e = 1; e <= 60; ++e) {
      const std::optional<Move> move = draw_move(m, axes, 0.6, e, seed, draw_limit(m.chain.n));
      ASSERT_TRUE(move.has_value());
      make_trial(m, *move, trial);
      if (!trial.valid || !accept_change(trial.target - m.target, 1e6, 708, seed)) continue;
      accept_trial(m, trial);
      ++accepted;
      LinkModel fresh = m;
      evaluate_model(fresh);
      ASSERT_NEAR(m.target, fresh.target, 1e-9) << symbol << " after move " << e;
      const Penalties& a = m.penalties;
      const Penalties& b = fresh.penalties;
      for (const auto& [x, y] : {std::pair{a.ang, b.ang}, std::pair{a.dih, b.dih},
                                 std::pair{a.cross, b.cross}, std::pair{a.shift, b.shift},
                                 std::pair{a.cont, b.cont}}) {
        EXPECT_NEAR(x, y, 1e-12);
      }
      for (std::size_t l = 0; l < a.linker.size(); ++l) {
        EXPECT_NEAR(a.linker[l].ext, b.linker[l].ext, 1e-12);
        EXPECT_NEAR(a.linker[l].dist, b.linker[l].dist, 1e-12);
      }
      for (std::size_t c = 0; c < m.curves.size(); ++c) {
        double worst = 0, largest = 0;
        for (int k = 1; k <= m.theory.ns; ++k) {
          for (int j = 1; j <= packed_count(m.theory.order); ++j) {
            worst = std::max(worst, std::abs(m.curves[c].amplitudes(j, k) -
                                             fresh.curves[c].amplitudes(j, k)));
            largest = std::max(largest, std::abs(fresh.curves[c].amplitudes(j, k)));
          }
        }
        EXPECT_LT(worst, 1e-12 * largest) << "curve " << c;
        EXPECT_NEAR(m.curves[c].fit.chi2, fresh.curves[c].fit.chi2,
                    1e-9 * (1 + fresh.curves[c].fit.chi2));
      }
    }
    EXPECT_GT(accepted, 40) << symbol;
  }
}

// The returned model moved 45 Å from the expansion centre (order 10): the fits kept of it are
// those of a truncated expansion; fitted again about its own centre they are its scattering,
// the Debye sum of its 30 residues (the domains' amplitudes are those of their residues),
// within 1 %. To s = 0.3 1/Å the order holds the helix there; to 0.5 it does not, and the
// warning names the residue farthest from the centre.
TEST(ReturnedModel, FittedAboutItsOwnCentre) {
  for (double smax : {0.3, 0.5}) {
    LinkModel m = small_model(standard_codes(), "P1", smax);
    set_reach(m);
    BestModel best = best_of(m);
    const double move[3] = {27, -36, 0};  // 45 Å
    for (std::size_t i = 0; i < best.xyz.size(); ++i) best.xyz[i] += move[i % 3];
    for (DomainPose& pose : best.poses) {
      for (int k = 0; k < 3; ++k) pose.centre[k] += move[k];
    }
    for (int k = 0; k < 3; ++k) best.centre[k] += move[k];
    LinkModel far = m;
    far.chain.xyz = best.xyz;
    for (std::size_t d = 0; d < far.domains.size(); ++d) far.domains[d].pose = best.poses[d];
    evaluate_model(far);  // about the centre of the start
    best.fits.clear();
    for (const CurveState& c : far.curves) best.fits.push_back(c.fit);
    const CurveFit truncated = best.fits[0];
    const std::vector<std::string> warnings = refit_best(m, best);
    // The Debye sum of the residues on the curve's points.
    const Curve& curve = m.curves[0].curve;
    const std::vector<double>& f = m.theory.form_factor[averaged_type - 1];
    const auto relative_departure = [&](const std::vector<double>& fitted) {
      double worst = 0, first = 0;
      for (std::size_t e = 0; e < curve.s.size(); ++e) {
        double sum = 0;
        for (int i = 1; i <= 30; ++i) {
          for (int j = 1; j <= 30; ++j) {
            const double r = distance(best.xyz, i, j), x = curve.s[e] * r;
            sum += x == 0 ? 1.0 : std::sin(x) / x;
          }
        }
        const double ratio = fitted[e] / (f[e + 1] * f[e + 1] * sum);
        if (e == 0) first = ratio;
        worst = std::max(worst, std::abs(ratio / first - 1));
      }
      return worst;
    };
    EXPECT_GT(relative_departure(truncated.fitted), 0.05) << smax;
    if (smax < 0.4) {
      EXPECT_LT(relative_departure(best.fits[0].fitted), 0.01);
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 2u);
      EXPECT_NE(warnings[0].find(" DOMAINLINK --W- Residue"), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[1].find("harmonics to order 10 hold up to s ="), std::string::npos)
          << warnings[1];
    }
    double chi2 = 0;
    for (const CurveFit& fit : best.fits) chi2 += fit.chi2 / best.fits.size();
    EXPECT_NEAR(best.target, chi2 + best.penalty, 1e-12 * best.target);
  }
}

TEST(LinkerMoves, FixedEndsLeaveCrankshaftsAndNoFreeResidueNoMove) {
  std::vector<int> codes = standard_codes();
  codes.front() = code_fixed;
  codes.back() = code_fixed;
  LinkModel m = small_model(codes);
  const AxisGrid axes = pivot_axes();
  std::int32_t seed = -99;
  ran1(seed);
  for (long e = 1; e <= 40; ++e) {
    const std::optional<Move> move = draw_move(m, axes, 0.3, e, seed, draw_limit(30));
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->kind, MoveKind::crankshaft);
    EXPECT_GE(move->hi - move->pivot, 2);
  }
  // Every dummy residue fixed: the bounded draw gives up instead of looping.
  for (int& c : m.chain.code) {
    if (c == code_dummy) c = code_fixed;
  }
  EXPECT_FALSE(draw_move(m, axes, 0.3, 1, seed, draw_limit(30)).has_value());
  EXPECT_FALSE(draw_move(m, axes, 0.3, 2, seed, draw_limit(30)).has_value());
}

TEST(LinkerMoves, AxisTurnAsEulerAngles) {
  // axiseul's angles turn vectors as the axis rotation does (Rodrigues' formula).
  struct Case { double theta, phi, omega; };
  const Case cases[] = {{0.3, 1.2, 0.5}, {1.5, 4.0, 2.9}, {0, 0, 1.0}, {2.8, 0.1, 0.01}};
  for (const Case& c : cases) {
    double a = 0, b = 0, g = 0;
    axiseul(c.theta, c.phi, c.omega, a, b, g);
    const double n[3] = {std::sin(c.theta) * std::cos(c.phi), std::sin(c.theta) * std::sin(c.phi), std::cos(c.theta)};
    const double v[3] = {0.3, -1.1, 2.0};
    const double dot = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    const double cr[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
    double got[3];
    rotvec(v, a, b, g, got);
    for (int k = 0; k < 3; ++k) {
      const double want = v[k] * std::cos(c.omega) + cr[k] * std::sin(c.omega) + n[k] * dot * (1 - std::cos(c.omega));
      EXPECT_NEAR(got[k], want, 1e-12);
    }
  }
}


TEST(LinkerMoves, TrialsBeyondTheBesselTableAreInvalid) {
  // The table holds j_l(x) up to x = 400.04·s_max: at every s of the grid it covers the
  // residues within 400.04 Å of the origin, whatever the grid's last s.
  struct Case {
    double smax, distance;
    bool valid;
  };
  const Case cases[] = {{0.3, 399.9, true}, {0.3, 400.2, false}, {0.01, 120.0, true},
                        {0.01, 399.9, true}, {0.01, 400.2, false}};
  for (const Case& c : cases) {
    LinkModel m = small_model(standard_codes(), "P1", c.smax);
    // The chain moved so that residue 1 lies at the distance on the X axis.
    const std::array<double, 3> shift = {c.distance - m.chain.at(1)[0], -m.chain.at(1)[1],
                                         -m.chain.at(1)[2]};
    for (int i = 1; i <= m.chain.n; ++i) {
      for (int k = 0; k < 3; ++k) m.chain.at(i)[k] += shift[k];
    }
    for (Domain& d : m.domains) {
      for (int k = 0; k < 3; ++k) d.pose.centre[k] += shift[k];
    }
    evaluate_model(m);
    // Residue 1 turned by nothing about residue 2: it stays where it is.
    Move move;
    move.kind = MoveKind::pivot;
    move.pivot = 2;
    move.segment = {1, 1};
    for (int k = 0; k < 3; ++k) move.point[k] = m.chain.at(2)[k];
    Trial trial;
    make_trial(m, move, trial);
    EXPECT_EQ(trial.valid, c.valid) << c.smax << " " << c.distance;
  }
}

struct AnnealRun {
  std::vector<StepState> steps;
  std::vector<double> best_targets;
  std::string screen;
  double start = 0, end = 0;
};

AnnealRun anneal_small(AnnealSettings settings, std::vector<int> codes = standard_codes()) {
  LinkModel m = small_model(codes);
  AnnealRun r;
  r.start = m.target;
  BestModel best = best_of(m);
  std::int32_t seed = -11;
  ran1(seed);
  rigidfit::RunReport report;
  r.screen = testing::console_text_of([&] {
    anneal(m, settings, 708, seed, best, report, [&](const StepState& s, const BestModel& b) {
      r.steps.push_back(s);
      r.best_targets.push_back(b.target);
    });
  });
  r.end = m.target;
  return r;
}

TEST(LinkerAnnealing, StepsEndingsAndZeroTemperature) {
  AnnealSettings s;
  s.step = 0.3;
  s.start_temperature = 0.0;
  s.max_iterations = 200;
  s.max_successes = 20;
  s.min_successes = 0;
  s.max_steps = 3;
  // At T = 0 only improvements are accepted: the current target never rises.
  AnnealRun r = anneal_small(s);
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_LE(r.end, r.start);
  EXPECT_LE(r.best_targets.back(), r.best_targets.front());
  EXPECT_EQ(r.steps.back().temperature, 0.0);
  // A step with no more successes than the minimum ends the annealing.
  s.min_successes = 1000;
  r = anneal_small(s);
  EXPECT_EQ(r.steps.size(), 1u);
  // No iteration at all: the step's output once, then the message.
  s.max_iterations = 0;
  r = anneal_small(s);
  EXPECT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.screen, " All atoms are fixed. Nothing to mutate\n");
  // No free dummy residue: the bounded draw ends the annealing with the same message.
  std::vector<int> codes = standard_codes();
  for (int& c : codes) {
    if (c == code_dummy) c = code_fixed;
  }
  s.max_iterations = 50;
  r = anneal_small(s, codes);
  EXPECT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.screen, " All atoms are fixed. Nothing to mutate\n");
  // The temperature falls by the factor from step to step.
  s.start_temperature = 2.0;
  s.factor = 0.5;
  s.min_successes = 0;
  r = anneal_small(s);
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_EQ(r.steps[1].temperature, 1.0);
  EXPECT_EQ(r.steps[2].temperature, 0.5);
  // Evaluations count on over the steps.
  EXPECT_LT(r.steps[0].evaluations, r.steps[1].evaluations);
  EXPECT_LT(r.steps[1].evaluations, r.steps[2].evaluations);
}

// Trials that would take a residue the order holds out of its reach are refused and counted
// over the whole annealing: order 10 holds the helix's residues to 20 Å from the centre at
// s = 0.5 1/Å, so pivots of its ends are refused there, and none at 0.05 1/Å (200 Å). The run
// closes with the count and the advice; a run with none refused prints nothing of it.
TEST(LinkerAnnealing, TrialsRefusedForTheReachAreCountedAndSaid) {
  AnnealSettings settings;
  settings.step = 0.5;
  settings.start_temperature = 0.0;
  settings.max_iterations = 300;
  settings.max_successes = 300;
  settings.min_successes = 0;
  settings.max_steps = 2;
  for (const double smax : {0.5, 0.05}) {
    LinkModel m = small_model(standard_codes(), "P1", smax);
    set_reach(m);
    BestModel best = best_of(m);
    std::int32_t seed = -11;
    ran1(seed);
    rigidfit::RunReport report;
    StepState last;
    testing::console_text_of([&] {
      last = anneal(m, settings, 708, seed, best, report, [](const StepState&, const BestModel&) {});
    });
    EXPECT_EQ(last.evaluations, 600) << smax;
    const std::vector<std::string> lines = refused_reach_lines(last.refused_for_reach, 10);
    if (smax > 0.1) {
      EXPECT_GT(last.refused_for_reach, 10);
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[0], " DOMAINLINK --W- " + format_text("(I10)", {last.refused_for_reach}) +
                              " trials were refused: they took a residue");
      EXPECT_EQ(lines[1],
                " DOMAINLINK --W- or domain beyond what harmonics to order 10 hold;");
      EXPECT_EQ(lines[2], " DOMAINLINK --W- amplitudes of a higher order would let them be taken");
    } else {
      EXPECT_EQ(last.refused_for_reach, 0);
      EXPECT_TRUE(lines.empty());
    }
  }
}

}  // namespace
}  // namespace pelmo::domainlink
