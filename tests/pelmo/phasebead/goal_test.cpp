// The multiphase goal: the phase-pair functions against a Debye sum, the incremental update
// against a full computation after random moves, the scale-factor rules and the penalties.
#include "goal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "annealing.hpp"
#include "num/random.hpp"
#include "phase_fixture.hpp"
#include "sasdata/curve_rebinning.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::phasebead;
using namespace pelmo::phasebead::test;

// Three contrasts on a 2-setting-free run: one control file with three curves of a ball.
void write_inputs(int phases, const std::string& graphs = "1 1 1 1",
                  const std::string& volumes = "20000 30000 10000 0") {
  std::vector<double> s, i;
  for (int k = 0; k < 40; ++k) {
    s.push_back(0.005 + 0.005 * k);
    i.push_back(1e8 * std::exp(-s.back() * s.back() * 150.0));
  }
  write_curve("a.dat", s, i);
  write_curve("b.dat", s, i);
  write_curve("c.dat", s, i);
  write_text("run.ctl",
             "none.res 1\nname\nBall at three contrasts\n40\n"
             "a.dat 1 0 0.5 0 1 0 1\nb.dat 0 1 0 0 2 0 1\nc.dat 1 1 1 0 0 0 2\n");
  write_text("run.mst", "master\n" + volumes + "\n0 0 0 0\n" + graphs + "\nrun.ctl 0\n");
  (void)phases;
}

double debye(const DummyAtomModel& m, const std::vector<double>& state_contrast, double v,
             double s) {
  double sum = 0.0;
  for (int a = 0; a < m.count; ++a) {
    const double ca = state_contrast[m.code(a)];
    if (ca == 0) continue;
    for (int b = 0; b < m.count; ++b) {
      const double cb = state_contrast[m.code(b)];
      if (cb == 0) continue;
      const double dx = m.xyz[3 * a] - m.xyz[3 * b], dy = m.xyz[3 * a + 1] - m.xyz[3 * b + 1],
                   dz = m.xyz[3 * a + 2] - m.xyz[3 * b + 2];
      const double x = s * std::sqrt(dx * dx + dy * dy + dz * dz);
      sum += ca * cb * (x < 1e-12 ? 1.0 : std::sin(x) / x);
    }
  }
  return sum * v * v;
}

TEST(PhasebeadGoal, PhasePairCurvesAreTheDebyeSumOfTheContrasts) {
  // Three phases drawn at random; the curve of contrasts (c1, c2, c3) from B_ij must equal
  // Σ_ab c_a c_b v² sin(s r_ab)/(s r_ab) (the order 14 expansion is exact well inside s·Rmax ≈ 8).
  Workspace w;
  write_ball_model("ball.pdb", 16.0, 3.0, 3);
  write_inputs(3);
  Answers a;
  a.order = "20";
  Prepared p = prepare(a);
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  phasebead::Run& run = *p.run;
  ASSERT_EQ(run.phases, 3);
  PhaseAmplitudes amplitudes;
  compute_amplitudes(run, amplitudes);
  const std::array<double, max_phases> contrast = {1.0, -0.6, 2.5, 0.0};
  const std::vector<double> curve = contrast_curve(amplitudes, run.phases, contrast);
  const std::vector<double> by_state = {0.0, 1.0, -0.6, 2.5};
  for (int k : {0, 40, 80, 120}) {
    const double s = run.knots[k];
    const double expected = debye(run.model, by_state, run.atom_volume, s);
    EXPECT_NEAR(curve[k], expected, 1e-6 * debye(run.model, by_state, run.atom_volume, 0.0))
        << "knot " << k << " s " << s;
  }
}

TEST(PhasebeadGoal, IncrementalUpdateEqualsFullComputation) {
  for (const std::string symmetry : {"P1", "P3"}) {
    SCOPED_TRACE(symmetry);
    Workspace w;
    write_ball_model("ball.pdb", 15.0, 2.5, 3, symmetry == "P3" ? "P3  " : "P1  ");
    write_inputs(3);
    Answers a;
    a.symmetry = symmetry;
    Prepared p = prepare(a);
    ASSERT_EQ(p.exit_status, 0) << p.screen;
    phasebead::Run& run = *p.run;
    ASSERT_EQ(run.equivalent, symmetry == "P3" ? 3 : 1);
    compute_amplitudes(run, run.amplitudes);
    for (int move = 0; move < 30; ++move) {
      PhaseAmplitudes trial = run.amplitudes;
      std::vector<MoveEntry> list;
      const int length = dammove(run.model, 1, list, run.random_state, run.mates);
      ASSERT_GT(length, 0);
      list.resize(length);
      ASSERT_EQ(length, run.equivalent) << "the picked atom and its mates";
      std::vector<int> atoms, old_b, new_b;
      for (const MoveEntry& e : list) {
        atoms.push_back(e.atom);
        old_b.push_back(e.old_index);
        new_b.push_back(e.new_index);
        run.model.current[e.atom - 1] = e.new_index;
      }
      damupd(run.phases, run.polar, run.model.phases, 1, atoms, old_b, new_b, run.atom_volume,
             run.order, run.knots, 256, run.bessel, trial, run.symbol, run.main_order,
             run.symmetry_weight);
      run.amplitudes = trial;
    }
    PhaseAmplitudes full;
    compute_amplitudes(run, full);
    // With P3 a move counts the picked atom three times for its orbit, while the full sum
    // takes the mates as read: coordinates of three decimals make the images exact only to
    // 5·10⁻⁴ Å, a relative 3·10⁻⁶ of I(0) at these s; P1 agrees to rounding.
    const double tolerance = symmetry == "P3" ? 2e-5 : 1e-9;
    for (std::size_t k = 0; k < full.intensity.size(); ++k) {
      for (int m : {0, 50, 100, 200}) {
        EXPECT_NEAR(run.amplitudes.intensity[k][m], full.intensity[k][m],
                    tolerance * std::abs(full.intensity[0][0]) + 1e-9)
            << "pair column " << k << " knot " << m;
      }
    }
  }
}

// A random one-atom move of the states (the picked atom first, then its mates), applied.
std::vector<MoveEntry> apply_random_move(phasebead::Run& run) {
  std::vector<MoveEntry> list;
  list.resize(dammove(run.model, 1, list, run.random_state, run.mates));
  for (const MoveEntry& e : list) run.model.current[e.atom - 1] = e.new_index;
  return list;
}

// The trial of the move taken back with the probability `undo` (the states as before), accepted
// otherwise; true when accepted.
bool accept_or_undo(phasebead::Run& run, const std::vector<MoveEntry>& list, double undo) {
  if (ran1(run.random_state) < undo) {
    for (const MoveEntry& e : list) run.model.current[e.atom - 1] = e.old_index;
    return false;
  }
  run.trial.accept(run);
  return true;
}

void expect_smeared_as_aigrid(const phasebead::Run& run, const Setting& setting, const Curve& c,
                              const PhaseAmplitudes* amplitudes = nullptr) {
  const std::vector<double> knot_curve =
      contrast_curve(amplitudes != nullptr ? *amplitudes : run.amplitudes, run.phases, c.contrast);
  std::vector<double> values(static_cast<std::size_t>(resolution_stride) * setting.n, 0.0);
  aigrid(static_cast<int>(run.knots.size()), run.knots, knot_curve, setting.nodes, setting.n,
         setting.nfold, values);
  std::vector<double> model(setting.n);
  coldot(setting.n, setting.nfold, values, setting.weights, resolution_stride, model);
  EXPECT_EQ(c.model, model) << c.file;
}

TEST(PhasebeadGoal, KeptPenaltiesAndTrialAmplitudesEqualAFullRecomputationAfterRandomMoves) {
  // The annealing's pattern: a move, its evaluation, and a third of the moves taken back; the
  // goal from the penalties taken alongside the columns is the one taken after them.
  for (const std::string symmetry : {"P1", "P3"}) {
    SCOPED_TRACE(symmetry);
    Workspace w;
    write_ball_model("ball.pdb", 15.0, 2.5, 3, symmetry == "P3" ? "P3  " : "P1  ");
    write_inputs(3);
    Answers a;
    a.symmetry = symmetry;
    Prepared p = prepare(a);
    ASSERT_EQ(p.exit_status, 0) << p.screen;
    phasebead::Run& run = *p.run;
    compute_amplitudes(run, run.amplitudes);
    for (int move = 1; move <= 600; ++move) {
      const std::vector<MoveEntry> list = apply_random_move(run);
      const int picked = std::min<int>(1, list.size());
      // The knots shared among one to four threads, the penalties of the moved states taken
      // meanwhile on a thread of their own (the teams chosen by the timings after a few moves).
      set_knot_team(move <= 24 ? 1 + move % 4 : 0);
      phasebead::PenaltyTerms terms;
      const PhaseAmplitudes& trial =
          run.trial.update(run, list, picked, [&run, &terms] { terms = penalty_terms(run); });
      // The trial's columns, summed without writing a set, are those of the move applied in
      // place to the current amplitudes, to the last bit.
      PhaseAmplitudes in_place = run.amplitudes;
      std::vector<int> atoms, old_b, new_b;
      for (const MoveEntry& e : list) {
        atoms.push_back(e.atom);
        old_b.push_back(e.old_index);
        new_b.push_back(e.new_index);
      }
      damupd(run.phases, run.polar, run.model.phases, picked, atoms, old_b, new_b, run.atom_volume,
             run.order, run.knots, 256, run.bessel, in_place, run.symbol, run.main_order,
             run.symmetry_weight);
      ASSERT_EQ(trial.intensity, in_place.intensity) << "move " << move;
      const double value = evaluate(run, trial, terms).f;
      ASSERT_EQ(evaluate(run, trial).f, value) << "move " << move;
      if (accept_or_undo(run, list, 0.33)) {
        ASSERT_EQ(run.amplitudes.intensity, in_place.intensity) << "move " << move;
      }
      if (move % 150 != 0) continue;
      SCOPED_TRACE(move);
      std::vector<double> values;
      int count = 0, kept_count = 0;
      const double loose =
          phaseloose(run.neighbours, run.model, 0.0, run.preference, values, count);
      // The looseness, centres and radii are exact sums kept with the states, rounded once:
      // a full computation's to rounding, and a fresh reset's on the same states to the bit.
      const double kept_loose = kept_looseness(run, kept_count);
      EXPECT_NEAR(kept_loose, loose, 1e-14 * loose);
      EXPECT_EQ(kept_count, count);
      const PhaseMeasures full = measure_phases(run), kept = kept_measures(run);
      EXPECT_EQ(kept.count, full.count);
      for (int p = 0; p < run.phases; ++p) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(kept.centre[p][k], full.centre[p][k], 1e-14 * run.model.max_radius);
        }
        EXPECT_NEAR(kept.rg[p], full.rg[p], 1e-13 * full.rg[p]);
      }
      {
        DummyAtomPenalties fresh;
        fresh.reset(run.neighbours, run.model);
        std::swap(fresh, run.penalties);
        int fresh_count = 0;
        EXPECT_EQ(kept_looseness(run, fresh_count), kept_loose);
        const PhaseMeasures again = kept_measures(run);
        EXPECT_EQ(again.centre, kept.centre);
        EXPECT_EQ(again.rg, kept.rg);
        std::swap(fresh, run.penalties);
      }
      EXPECT_EQ(kept.graphs, full.graphs);
      EXPECT_EQ(kept.own, full.own);
      EXPECT_EQ(kept.all, full.all);
      EXPECT_GT(full.graphs[0] + full.graphs[1] + full.graphs[2], 3) << "graphs split and merge";
      // Each curve's model is its knot curve regridded and summed as aigrid and coldot do.
      evaluate(run, run.amplitudes);
      for (const Setting& setting : run.settings) {
        for (const Curve& c : setting.curves) {
          expect_smeared_as_aigrid(run, setting, c);
        }
      }
    }
  }
  set_knot_team(0);
}

TEST(PhasebeadGoal, CurvesMadeOnTheKnotTeamAreThoseOfTheirColumnsAtEveryTeamSize) {
  // The knot curves formed by blocks of knots and the models smeared by parts of the s points
  // on the threads that sum a trial's columns are the curves regridded and summed as aigrid and
  // coldot do from those columns, and the goal is the one a plain evaluation gives; moves that
  // leave a curve's knot curve keep its model, and a setting with no usable plan is smeared
  // after the team.
  Workspace w;
  write_ball_model("ball.pdb", 15.0, 2.5, 3);
  write_inputs(3);
  Prepared p = prepare(Answers{});
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  phasebead::Run& run = *p.run;
  compute_amplitudes(run, run.amplitudes);
  for (int move = 1; move <= 48; ++move) {
    SCOPED_TRACE(move);
    if (move == 40) {
      // An abscissa out of the knots' range: no plan for the first setting.
      run.settings[0].nodes[0] = 10.0 * run.knots.back();
    }
    const std::vector<MoveEntry> list = apply_random_move(run);
    const int picked = std::min<int>(1, list.size());
    set_knot_team(1 + move % 4);
    phasebead::PenaltyTerms terms;
    const PhaseAmplitudes& trial =
        run.trial.update(run, list, picked, [&run, &terms] { terms = penalty_terms(run); },
                         synthesis_follow_up(run, run.trial.values()));
    const double value = evaluate(run, trial, terms).f;
    for (const Setting& setting : run.settings) {
      for (const Curve& c : setting.curves) {
        expect_smeared_as_aigrid(run, setting, c, &trial);
        if (setting.plan.usable) {
          EXPECT_EQ(c.knot_model, contrast_curve(trial, run.phases, c.contrast)) << c.file;
        }
      }
    }
    ASSERT_EQ(evaluate(run, trial).f, value);
    accept_or_undo(run, list, 0.5);
  }
  EXPECT_FALSE(run.settings[0].plan.usable);
  set_knot_team(0);
}

TEST(PhasebeadGoal, NewAbscissaeAreSmearedAnew) {
  // The same states evaluated again after the setting's abscissae and weights changed: every
  // curve is smeared with the new ones, though its knot curve is the one behind its model.
  Workspace w;
  write_ball_model("ball.pdb", 14.0, 3.0, 2);
  write_inputs(2);
  Prepared p = prepare(Answers{});
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  phasebead::Run& run = *p.run;
  compute_amplitudes(run, run.amplitudes);
  evaluate(run, run.amplitudes);
  Setting& setting = run.settings[0];
  const std::vector<double> before = setting.curves[0].model;
  setting.nfold = 20;
  for (int i = 0; i < setting.n; ++i) {
    for (int j = 0; j < 20; ++j) {
      setting.nodes[20 * i + j] = setting.s[i] * (0.995 + 0.01 * j / 19.0);  // within the knots
      setting.weights[20 * i + j] = 1.0 / 20.0;
    }
  }
  testing::internal::CaptureStdout();
  evaluate(run, run.amplitudes);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no abscissa outside the knots";
  EXPECT_NE(setting.curves[0].model, before);
  for (const Curve& c : setting.curves) expect_smeared_as_aigrid(run, setting, c);
}

TEST(PhasebeadGoal, SmearingByThePlanEqualsTheRegriddingForAnyPointCountAndFold) {
  // Point counts that leave one to three points of a last block of four, folds of one to
  // twenty abscissae, and weights changed alone after a smearing: every model has the bits of
  // aigrid and coldot with the setting's abscissae and weights of the moment.
  Workspace w;
  write_ball_model("ball.pdb", 14.0, 3.0, 2);
  write_inputs(2);
  Prepared p = prepare(Answers{});
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  phasebead::Run& run = *p.run;
  compute_amplitudes(run, run.amplitudes);
  struct Case {
    int n, nfold;
    bool new_weights;
  };
  for (const Case c : {Case{37, 20, false}, Case{38, 7, false}, Case{39, 1, false},
                       Case{40, 3, false}, Case{37, 20, true}}) {
    SCOPED_TRACE(testing::Message() << c.n << " points, fold " << c.nfold);
    Setting& setting = run.settings[0];
    setting.n = c.n;
    setting.nfold = c.nfold;
    for (int i = 0; i < c.n; ++i) {
      for (int j = 0; j < c.nfold; ++j) {
        const double at = c.nfold > 1 ? j / (c.nfold - 1.0) : 0.5;
        setting.nodes[20 * i + j] = setting.s[i] * (0.995 + 0.01 * at);
        setting.weights[20 * i + j] = 1.0 / c.nfold;
      }
    }
    evaluate(run, run.amplitudes);
    if (c.new_weights) {
      const std::vector<double> before = setting.curves[0].model;
      for (int i = 0; i < c.n; ++i) {
        for (int j = 0; j < c.nfold; ++j) {
          setting.weights[20 * i + j] = 2.0 * (j + 1) / (c.nfold * (c.nfold + 1.0));
        }
      }
      evaluate(run, run.amplitudes);
      EXPECT_NE(setting.curves[0].model, before) << "the new weights are used";
    }
    for (const Curve& curve : setting.curves) {
      ASSERT_EQ(static_cast<int>(curve.model.size()), c.n);
      expect_smeared_as_aigrid(run, setting, curve);
    }
  }
}

TEST(PhasebeadGoal, FixedOverallScaleIsTheWeightedMeanOfTheCurveFactors) {
  Workspace w;
  write_ball_model("ball.pdb", 14.0, 3.0, 2);
  write_inputs(2);
  Answers a;
  a.fix_overall = "Y";
  a.overall_extra = "2.5e-3\nN\n";
  Prepared p = prepare(a);
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  phasebead::Run& run = *p.run;
  ASSERT_TRUE(run.overall_fixed);
  ASSERT_FALSE(run.individual_fixed);
  compute_amplitudes(run, run.amplitudes);
  for (int t = 0; t < 5; ++t) {
    trial_value(run);
    double mean = 0.0;
    for (const Curve& c : run.settings[0].curves) mean += c.weight * c.k;
    EXPECT_NEAR(mean / run.weight_sum, 2.5e-3, 1e-15);  // weights 1, 1, 2
  }
  EXPECT_DOUBLE_EQ(run.weight_sum, 4.0);
}

TEST(PhasebeadGoal, DiscontiguityAndVolumeTerms) {
  Workspace w;
  write_ball_model("ball.pdb", 14.0, 3.0, 2);
  write_inputs(2, "1 3 0 0", "0 30000 0 0");
  Prepared p = prepare(Answers{});
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  phasebead::Run& run = *p.run;
  // G = 3 with 5 graphs adds 1 − e^(0.1·(1 − 5/3)); G = 1 adds the phase's own measure.
  PhaseMeasures m;
  m.all = 0.25;
  m.graphs = {4, 5};
  m.own = {0.125, 0.5};
  EXPECT_NEAR(discontiguity(run, m), 0.25 + 0.125 + (1.0 - std::exp(-0.0666666666666667)), 1e-12);
  // Phase 1 has desired volume 0: it enters neither the volume term nor N′; with every
  // particle atom in phase 2 the term is 0.
  for (int i = 0; i < run.model.count; ++i) run.model.current[i] = i % 2 == 0 ? 2 : 3;
  compute_amplitudes(run, run.amplitudes);
  EXPECT_EQ(evaluate(run, run.amplitudes).volume, 0.0);
  EXPECT_DOUBLE_EQ(run.desired_fraction[1], 1.0);
}

TEST(PhasebeadGoal, ColdotSumsEachColumn) {
  const std::vector<double> a = {1, 2, 3, 9, 4, 5, 6, 9};
  const std::vector<double> b = {1, 1, 2, 9, 0.5, 0.5, 1, 9};
  std::vector<double> out(2);
  coldot(2, 3, a, b, 4, out);
  EXPECT_DOUBLE_EQ(out[0], 1 + 2 + 6);
  EXPECT_DOUBLE_EQ(out[1], 2 + 2.5 + 6);
}

}  // namespace
