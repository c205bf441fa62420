// The goal function's own terms: the anisometry measures of ideal bodies, the peripheral value,
// the curve weights of each mode and the fixed scale, and the penalties kept with the states.
#include "goal_function.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "annealing.hpp"
#include "bead_run_fixture.hpp"
#include "sasdata/dummy_atom_contacts.hpp"
#include "search_volume.hpp"

namespace pelmo::beadshape {
namespace {

// The OpenMP threads of this scope (when n > 0 and the build has OpenMP), restored after.
class ThreadCount {
 public:
  explicit ThreadCount(int n) {
#ifdef _OPENMP
    if (n > 0) {
      before_ = omp_get_max_threads();
      omp_set_num_threads(n);
    }
#else
    (void)n;
#endif
  }
  ~ThreadCount() {
#ifdef _OPENMP
    if (before_ > 0) omp_set_num_threads(before_);
#endif
  }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  int before_ = 0;
};

// Particle atoms on the lattice points inside an ellipsoid of semi-axes a, b, c.
DummyAtomModel ellipsoid(double a, double b, double c) {
  std::vector<double> xyz;
  for (int i = -30; i <= 30; ++i)
    for (int j = -30; j <= 30; ++j)
      for (int k = -30; k <= 30; ++k) {
        const double x = i, y = j, z = k;
        if (x * x / (a * a) + y * y / (b * b) + z * z / (c * c) <= 1)
          xyz.insert(xyz.end(), {x, y, z});
      }
  DummyAtomModel m;
  m.resize(static_cast<int>(xyz.size() / 3));
  m.xyz = xyz;
  for (int i = 0; i < m.count; ++i) {
    m.allowed[i] = 2;
    m.phases[i] = {0, 1, 0, 0, 0};
    m.current[i] = 2;
  }
  return m;
}

TEST(GoalFunction, AnisometryOfIdealBodies) {
  struct Case {
    double a, b, c;
    bool prolate_zero, oblate_zero;
    const char* source;
  };
  const Case cases[] = {
      {8, 8, 20, true, false, "prolate: λ1 = λ2 > λ3, no non-prolateness"},
      {20, 20, 8, false, true, "oblate: λ1 > λ2 = λ3, no non-oblateness"},
  };
  for (const Case& c : cases) {
    const Anisometry general = damani(ellipsoid(c.a, c.b, c.c));
    EXPECT_GT(general.shape, 0.2) << c.source;
    if (c.prolate_zero) {
      EXPECT_NEAR(general.non_prolate, 0.0, 1e-3) << c.source;
      EXPECT_GT(general.non_oblate, 0.1) << c.source;
    }
    if (c.oblate_zero) {
      EXPECT_NEAR(general.non_oblate, 0.0, 1e-3) << c.source;
      EXPECT_GT(general.non_prolate, 0.1) << c.source;
    }
  }
  // About z: a rod along z is not oblate along z, a disc in x–y is not prolate along z.
  const Anisometry rod = damanz(ellipsoid(8, 8, 20), 1);
  EXPECT_EQ(rod.non_prolate, 0.0);
  const Anisometry sphere = damani(ellipsoid(10, 10, 10));
  EXPECT_NEAR(sphere.shape, 0.0, 1e-3);
  // No particle atom: the warning and zeros.
  DummyAtomModel empty = ellipsoid(3, 3, 3);
  for (int& s : empty.current) s = 1;
  EXPECT_EQ(damani(empty).shape, 0.0);
}

TEST(GoalFunction, WeightsAndScale) {
  test::PreparedRun p = test::prepare(pelmo::test::sphere_fixture(30.0), "goal");
  BeadRun& run = *p.run;
  const std::vector<double>& s = run.curve.knots;
  const std::vector<double>& in = run.curve.intensity;
  // Mode 1 (the default): I·s² at its largest knot k*, 0.5·(W*/I + s²) up to it, s² after it.
  std::size_t top = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (in[k] * s[k] * s[k] > in[top] * s[top] * s[top]) top = k;
  }
  const double w_top = in[top] * s[top] * s[top];
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double expected = k <= top ? 0.5 * (w_top / in[k] + s[k] * s[k]) : s[k] * s[k];
    EXPECT_DOUBLE_EQ(run.goal.weights[k], expected) << k;
  }
  // The scale is the weighted least-squares factor unless fixed; fixed, it stays.
  const Score free = evaluate(run, run.amplitudes, run.eps);
  double top_sum = 0, bottom = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double w2 = std::pow(run.goal.weights[k], 2), m = run.amplitudes.intensity[0][k];
    top_sum += w2 * m * in[k];
    bottom += w2 * m * m;
  }
  EXPECT_NEAR(free.kappa, top_sum / bottom, 1e-12 * free.kappa);
  run.goal.kappa_fixed = true;
  run.goal.kappa = 2.0 * free.kappa;
  EXPECT_EQ(evaluate(run, run.amplitudes, run.eps).kappa, 2.0 * free.kappa);
  EXPECT_GT(evaluate(run, run.amplitudes, run.eps).r2, free.r2) << "a worse scale fits worse";
  // The peripheral value of the whole search volume as the particle: the mean r²/R² of a
  // uniform ball, 3/5 (the lattice's surface keeps it a little off).
  DummyAtomModel all = run.volume.model;
  for (int& state : all.current) state = 2;
  EXPECT_NEAR(phaserg2(all, run.volume.polar, run.volume.radius), 0.6, 0.03);
}

// The looseness and the peripheral value kept with the states through moves, some taken back:
// damloose's and phaserg2's values over the whole model but for the rounding of their running
// sums, the same bits as counted afresh from the states, and after a re-centring the
// peripheral value of the new distances.
TEST(GoalFunction, KeptPenaltiesFollowTheMovesAndTheRecentring) {
  test::PreparedRun p = test::prepare(pelmo::test::sphere_fixture(30.0), "follow");
  BeadRun& run = *p.run;
  SearchVolume& v = run.volume;
  const auto expect_whole_model_values = [&](const Score& s, const char* where) {
    std::vector<double> terms;
    int particles = 0;
    const double los = damloose(run.goal.neighbours, v.model, terms, particles);
    EXPECT_EQ(s.particles, particles) << where;
    EXPECT_NEAR(s.los, los, 1e-14) << where;
    const double per = phaserg2(v.model, v.polar, v.radius);
    EXPECT_NEAR(s.per, per, 1e-14 * per) << where;
  };
  Trial trial;
  for (int step = 0; step < 300; ++step) {
    trial.amplitude_entries = dammut59(v, 1, trial.list, run.random_state);
    evaluate_trial(run, trial, run.eps);
    if (step % 3 == 0) {
      apply_states(run, trial.list, false);
    } else {
      std::swap(run.amplitudes, trial.amplitudes);
    }
  }
  const Score moved = evaluate(run, run.amplitudes, run.eps);
  expect_whole_model_values(moved, "after the moves");
  run.penalties.reset(run.goal.neighbours, v.model);
  const Score afresh = evaluate(run, run.amplitudes, run.eps);
  EXPECT_EQ(afresh.los, moved.los);
  EXPECT_EQ(afresh.per, moved.per);
  v.origin = {4.0, -2.0, 1.0};
  compute_polar(v);
  const Score recentred = evaluate(run, run.amplitudes, run.eps);
  expect_whole_model_values(recentred, "after the re-centring");
  EXPECT_GT(std::fabs(recentred.per - moved.per), 1e-3 * moved.per) << "the distances changed";
}

// The annealing's trials score the move from the intensity columns alone and add it to the
// amplitude sets only when accepted: the same bits as the whole trial amplitudes written for
// every trial, for one moved atom (P1) and for an orbit (P4), taken or not in turn; and for a
// Slow run, whose trials take their penalties on a second thread while the columns are summed,
// with two threads and with one.
TEST(GoalFunction, TrialsWithoutSetsScoreAndAcceptAsWholeTrialAmplitudes) {
  struct Case {
    const char* symmetry;
    char mode;
    double s_max;
    int threads;  // 0: as the environment gives
  };
  const Case cases[] = {
      {"P1", 'F', 0.3, 0}, {"P4", 'F', 0.3, 0}, {"P1", 'S', 0.785, 2}, {"P1", 'S', 0.785, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symmetry) + " " + c.mode + " threads " + std::to_string(c.threads));
    const ThreadCount threads(c.threads);
    test::PreparedRun p =
        test::prepare(pelmo::test::sphere_fixture(30.0, c.mode == 'S' ? 200 : 120, c.s_max),
                      "columns", c.symmetry, c.mode, 11);
    BeadRun& run = *p.run;
#ifdef _OPENMP
    if (c.threads > 0) {
      EXPECT_EQ(trial_team(run), c.threads) << "the trials' team";
    }
#endif
    PhaseAmplitudes whole = run.amplitudes;  // the current amplitudes as whole trials build them
    Trial trial, full;
    for (int step = 0; step < 60; ++step) {
      trial.amplitude_entries = dammut59(run.volume, 1, trial.list, run.random_state);
      // The whole trial amplitudes of the same move from the same current ones.
      full.list = trial.list;
      full.amplitude_entries = trial.amplitude_entries;
      std::swap(run.amplitudes, whole);
      evaluate_trial(run, full, run.eps);
      apply_states(run, full.list, false);
      std::swap(run.amplitudes, whole);
      score_trial(run, trial, run.eps);
      ASSERT_EQ(trial.columns, full.amplitudes.intensity) << "step " << step;
      ASSERT_EQ(trial.score.f, full.score.f) << "step " << step;
      if (step % 2 == 0) {
        apply_states(run, trial.list, false);
        continue;
      }
      accept_trial(run, trial);
      std::swap(whole, full.amplitudes);
      for (std::size_t k = 1; k <= run.curve.knots.size(); ++k) {
        const AmplitudeSet& a = run.amplitudes.amplitude[0];
        const AmplitudeSet& b = whole.amplitude[0];
        ASSERT_TRUE(std::equal(a.point(k), a.point(k) + packed_count(run.curve.order), b.point(k)))
            << "step " << step << " point " << k;
      }
      ASSERT_EQ(run.amplitudes.intensity, whole.intensity) << "step " << step;
    }
  }
}

// Outside Expert mode the values Expert mode would ask are shown with their captions, in the
// order of the questions.
TEST(GoalFunction, FastModeShowsTheExpertValues) {
  test::PreparedRun p = test::prepare(pelmo::test::sphere_fixture(30.0), "shown");
  const auto at = [&](const std::string& text) {
    std::string line = " " + text + " ";
    line.resize(57, '.');
    return p.screen.find(line + " : ");
  };
  const char* captions[] = {"Number of knots in the curve to fit",
                            "Zero for automatic subtraction",
                            "Maximum order of harmonics",
                            "Radius of 1st coordination sphere",
                            "Looseness penalty weight",
                            "Disconnectivity penalty weight",
                            "Peripheral penalty weight",
                            "Weight: 0=s^2, 1=Emphas.s->0, 2=Log",
                            "Initial scale factor",
                            "Initial R^2 factor"};
  std::size_t previous = 0;
  for (const char* c : captions) {
    const std::size_t here = at(c);
    ASSERT_NE(here, std::string::npos) << c << "\n" << p.screen;
    EXPECT_GT(here, previous) << c;
    previous = here;
  }
}

}  // namespace
}  // namespace pelmo::beadshape
