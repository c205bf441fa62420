// The contrast rules against their cases (coefficients of the kinds, symmetry words and their
// combination, weights), the curve sums of moved subunits against the Debye sum of the moved
// atoms, the kind interpolation against the neutron driver at an intermediate D2O fraction,
// the fit against exactly known scale and constant, and the resolution tables per curve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "../rigidfit/rigid_fixtures.hpp"
#include "console_capture.hpp"
#include "contrast_fit.hpp"
#include "contrast_model.hpp"
#include "num/dense.hpp"
#include "resolution_sets.hpp"
#include "sasdata/amplitude_motion.hpp"
#include "sasdata/curve_conditioning.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/resolution.hpp"
#include "subunit_amplitudes.hpp"

namespace pelmo::rigidfitcv {
namespace {

namespace rt = rigidfit::testing;

TEST(ContrastRules, KindCoefficientsOfTheSamples) {
  const double eps = 1e-18;
  struct Row {
    double x, d;
    std::optional<double> xray, h2o, d2o, deuterated;
  };
  const Row rows[] = {
      {0.4, 0.0, {}, 0.6, 0.4, {}},      // 0.6·H2O + 0.4·D2O
      {0.0, 1.0, {}, {}, {}, 1.0},       // the deuterated set alone (t = 0 skipped)
      {1.0, 1.0, {}, -1.0, 1.0, 1.0},    // t = −1
      {-1.0, 1.0, 1.0, {}, {}, {}},      // X-rays never take the neutron kinds
      {0.0, 0.0, {}, 1.0, {}, {}},       // protonated in H2O
  };
  for (const Row& r : rows) {
    const std::optional<double> got[] = {
        kind_coefficient(xray_kind, r.x, r.d, eps), kind_coefficient(h2o_kind, r.x, r.d, eps),
        kind_coefficient(d2o_kind, r.x, r.d, eps),
        kind_coefficient(deuterated_kind, r.x, r.d, eps)};
    const std::optional<double> want[] = {r.xray, r.h2o, r.d2o, r.deuterated};
    for (int k = 0; k < kind_count; ++k) {
      ASSERT_EQ(got[k].has_value(), want[k].has_value()) << r.x << " " << r.d << " kind " << k;
      if (want[k]) {
        EXPECT_NEAR(*got[k], *want[k], 1e-15) << r.x << " " << r.d << " kind " << k;
      }
    }
  }
  // The kinds a subunit needs follow the curves that hold it.
  std::vector<CurveInfo> curves(3);
  curves[0].d2o = -1;
  curves[1].d2o = 0.42;
  curves[2].d2o = 1.0;
  CrossDependencies cross;
  cross.value = {{0.0, -1.0}, {0.0, 1.0}, {-1.0, 0.0}};
  EXPECT_EQ(needed_kinds(curves, cross, 0, eps), (std::array<bool, 4>{true, true, true, false}));
  EXPECT_EQ(needed_kinds(curves, cross, 1, eps), (std::array<bool, 4>{false, true, true, true}));
}

TEST(ContrastRules, SymmetryWords) {
  struct Row {
    const char *answer, *symbol;
    int fold, dihedral, positions;
  };
  for (const Row& r : {Row{"P1", "P1  ", 1, 1, 1}, Row{"p2", "P2  ", 2, 1, 2},
                       Row{"P22", "P22 ", 2, 2, 4}, Row{"P62", "P62 ", 6, 2, 12},
                       Row{"PICO", "PICO", 5, 2, 60}, Row{"P23", "P23 ", 2, 2, 12},
                       Row{"P432", "P432", 4, 2, 24}}) {
    Symmetry s;
    ASSERT_TRUE(decode_global_symmetry(r.answer, s)) << r.answer;
    EXPECT_EQ(s.symbol, r.symbol);
    EXPECT_EQ(s.fold, r.fold);
    EXPECT_EQ(s.dihedral, r.dihedral);
    EXPECT_EQ(s.positions, r.positions);
  }
  for (const char* refused : {"P7", "P12", "Q2", "P23X"}) {
    Symmetry s;
    EXPECT_FALSE(decode_global_symmetry(refused, s)) << refused;
  }
  EXPECT_EQ(normalise_curve_symmetry("P3", "P32 "), "P3  ");
  EXPECT_EQ(normalise_curve_symmetry("P4", "P32 "), "P1  ");
  EXPECT_EQ(normalise_curve_symmetry("PICO", "P1  "), "P1  ");
  EXPECT_EQ(normalise_curve_symmetry("pico", "PICO"), "PICO");
  EXPECT_EQ(normalise_curve_symmetry("p32", "P32 "), "P32 ");
  EXPECT_EQ(normalise_curve_symmetry("P32", "P3  "), "P3  ");
  EXPECT_EQ(effective_symmetry("P32 ", "P3  ", "P32 "), "P3  ");
  EXPECT_EQ(effective_symmetry("P3  ", "P32 ", "P32 "), "P3  ");
  EXPECT_EQ(effective_symmetry("P2  ", "P3  ", "P32 "), "P1  ");
  Symmetry global;
  ASSERT_TRUE(decode_global_symmetry("P32", global));
  SubunitInfo u;
  subunit_symmetry("p32", global, u);
  EXPECT_EQ(u.copies, 6);
  subunit_symmetry("P3", global, u);
  EXPECT_EQ(u.symmetry, "P3  ");
  EXPECT_EQ(u.copies, 3);
  subunit_symmetry("P9", global, u);  // refused: the global word
  EXPECT_EQ(u.symmetry, "P32 ");
  EXPECT_EQ(u.copies, 6);
  EXPECT_EQ(cv_ordinal(1), "1-st");
  EXPECT_EQ(cv_ordinal(2), "2-nd");
  EXPECT_EQ(cv_ordinal(3), "3-rd");
  EXPECT_EQ(cv_ordinal(11), "11-th");
  EXPECT_EQ(cv_ordinal(13), "13-th");
  EXPECT_EQ(cv_ordinal(21), "21-st");
  EXPECT_EQ(cv_ordinal(100), "100-th");
}

// A subunit whose copies are icosahedral or cubic mates (its own word "PICO" under another
// global word, or a refused word replaced by a global "PICO", "P23" or "P432") has as many
// bodies as mates: all of them are placed, each at the subunit's distance from the centre.
TEST(ContrastRules, IcosahedralAndCubicSubunitsHaveABodyPerMate) {
  struct Row {
    const char *global, *word, *symbol;
    int copies;
  };
  for (const Row& r : {Row{"P1", "PICO", "PICO", 60}, Row{"P2", "pico", "PICO", 60},
                       Row{"PICO", "P7", "PICO", 60}, Row{"P23", "P7", "P23 ", 12},
                       Row{"P432", "P9", "P432", 24}}) {
    ContrastModel model;
    ASSERT_TRUE(decode_global_symmetry(r.global, model.global));
    SubunitInfo info;
    subunit_symmetry(r.word, model.global, info);
    EXPECT_EQ(info.symmetry, r.symbol) << r.global << " " << r.word;
    ASSERT_EQ(info.copies, r.copies) << r.global << " " << r.word;
    model.units.push_back(info);
    rigidfit::Subunit unit;
    unit.ca_atom = {0};
    unit.ca_frame = {0, 0, 0};
    const rigidfit::Bodies b =
        contrast_bodies(model, {unit}, {SubunitPose{0, 0, 0, {3.0, 4.0, 12.0}}});
    ASSERT_EQ(b.count, r.copies);
    for (int body = 1; body <= b.count; ++body) {
      const double* p = b.slot(body);
      EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 13.0, 1e-9)
          << r.global << " " << r.word << " body " << body;
      EXPECT_EQ(b.subunit[body - 1], 1);
    }
  }
}

TEST(ContrastRules, SymmetricContributionsKeepTheirHarmonics) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> u(-1, 1);
  AmplitudeSet a(amplitude_order, 3), work;
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= a.stride(); ++j) a(j, k) = Complex(u(random), u(random));
  }
  // "P3" under "P32": factor 3, m multiples of 3, imaginary parts kept; "P32": factor 6, real
  // parts only; "P1": everything once.
  struct Row {
    const char* word;
    int n;
    double factor;
    bool imaginary;
  };
  for (const Row& r : {Row{"P3  ", 3, 3, true}, Row{"P32 ", 3, 6, false}, Row{"P1  ", 1, 1, true}}) {
    AmplitudeSet sum(amplitude_order, 3);
    add_contribution(sum, a, 0.5, r.word, work);
    for (int k = 1; k <= 3; ++k) {
      for (int l = 0; l <= amplitude_order; ++l) {
        for (int m = 0; m <= l; ++m) {
          const Complex want = m % r.n != 0 ? Complex(0, 0)
                                             : Complex(0.5 * r.factor * a.lm(l, m, k).real(),
                                                       r.imaginary ? 0.5 * r.factor * a.lm(l, m, k).imag() : 0.0);
          EXPECT_EQ(sum.lm(l, m, k), want) << r.word << " " << l << " " << m;
        }
      }
    }
  }
}

TEST(ContrastRules, WeightsDividedByTheirSumOnce) {
  std::vector<CurveInfo> c(3);
  c[0].weight = 1;
  c[1].weight = 1;
  c[2].weight = 2;
  const auto w = normalised_weights(c);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<double>{0.25, 0.25, 0.5}));
  c[2].weight = -2;
  EXPECT_FALSE(normalised_weights(c));
  for (CurveInfo& x : c) x.weight = 0;
  EXPECT_FALSE(normalised_weights(c));
}

TEST(ContrastRules, CentreCountsTheCoordinatesTheOwnAxisKeeps) {
  std::vector<SubunitInfo> units(3);
  units[1].fold = 3;
  units[1].copies = 3;
  units[2].dihedral = 2;
  units[2].copies = 2;
  const std::vector<int> atoms{10, 20, 30};
  std::vector<SubunitPose> poses(3);
  poses[0].shift = {1, 2, 3};
  poses[1].shift = {4, 5, 6};
  poses[2].shift = {7, 8, 9};
  const double all = 10 + 20 * 3 + 30 * 2;
  const std::array<double, 3> c = contrast_centre(units, atoms, poses);
  EXPECT_DOUBLE_EQ(c[0], 10 * 1 / all);
  EXPECT_DOUBLE_EQ(c[1], (10 * 2 + 2 * 30 * 8) / all);
  EXPECT_DOUBLE_EQ(c[2], (10 * 3 + 3 * 20 * 6) / all);
}

// Two lysozyme copies, each with its direct amplitudes about its centre, moved to their poses
// and summed as a curve does: the intensity is the Debye sum of the two moved atom sets.
TEST(ContrastSums, MovedSubunitsGiveTheDebyeSumOfTheirAtoms) {
  cfact(MaxOrder::order20);
  const rt::Atoms atoms = rt::lysozyme();
  const std::array<double, 3> centre = rt::centre_of(atoms);
  const std::vector<double> grid = subunit_grid(0.25);
  const AmplitudeSet direct = rt::direct_amplitudes(atoms, centre, grid, amplitude_order);
  AmplitudeSet origin(amplitude_order, grid_points);
  for (int k = 1; k <= grid_points; ++k) {
    for (int j = 1; j <= origin.stride(); ++j) origin(j, k) = direct(j, k);
  }
  const std::vector<int> mask(packed_count(amplitude_order), 1);
  SubunitPose p1, p2;
  p1.shift = {-10, 4, 3};
  p2 = {0.7, 1.2, 2.1, {12, -5, -2}};
  AmplitudeSet a1(amplitude_order, grid_points), a2(amplitude_order, grid_points), work;
  ampmovs(origin, amplitude_order, mask, grid, grid_points, p1.alpha, p1.beta, p1.gamma, p1.shift, a1);
  ampmovs(origin, amplitude_order, mask, grid, grid_points, p2.alpha, p2.beta, p2.gamma, p2.shift, a2);
  AmplitudeSet sum(amplitude_order, grid_points);
  add_contribution(sum, a1, 1.0, "P1  ", work);
  add_contribution(sum, a2, 1.0, "P1  ", work);
  std::vector<double> intensity(grid_points);
  intsum(sum, 0, amplitude_order, grid_points, intensity);
  const rt::Atoms both =
      rt::joined(rt::placed(atoms, centre, p1.alpha, p1.beta, p1.gamma, p1.shift),
                 rt::placed(atoms, centre, p2.alpha, p2.beta, p2.gamma, p2.shift));
  std::vector<double> s;
  for (int k = 0; k < grid_points; k += 10) s.push_back(grid[k]);
  const std::vector<double> truth = rt::debye(both, s);
  for (std::size_t k = 0; k < s.size(); ++k) {
    // The expansion to order 14 holds to about 1 % where the pair's size limits it (s ≤ 0.25).
    EXPECT_NEAR(intensity[10 * k] / truth[k], 1.0, 0.01) << s[k];
  }
}

// The program's rule (1 − x)·A_H2O + x·A_D2O for a protonated subunit gives the neutron
// driver at that D2O fraction: exactly at s = 0, within 0.2 % of A_00(0) beyond (the driver's
// own terms are not all linear in x there). Swapped coefficients miss by far more.
TEST(ContrastSums, KindInterpolationIsTheDriverAtTheFraction) {
  SubunitInfo unit;
  unit.opened = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
  AmplitudeSet h2o(amplitude_order, grid_points), d2o(amplitude_order, grid_points),
      direct(amplitude_order, grid_points), sum(amplitude_order, grid_points), work;
  std::ostringstream screen;
  {
    ConsoleRedirect quiet(std::cin, screen);
    compute_kind(unit, h2o_kind, 0.3, h2o);
    compute_kind(unit, d2o_kind, 0.3, d2o);
    almneut(unit.opened, 0.3, 0.42, 0.0, direct);
  }
  for (int kind : {h2o_kind, d2o_kind}) {
    const auto f = kind_coefficient(kind, 0.42, 0.0, 1e-18);
    ASSERT_TRUE(f);
    add_contribution(sum, kind == h2o_kind ? h2o : d2o, *f, "P1  ", work);
  }
  double largest = 0;
  for (int k = 1; k <= grid_points; ++k) largest = std::max(largest, std::abs(direct(1, k)));
  for (int k = 1; k <= grid_points; k += 10) {
    for (int j = 1; j <= packed_count(amplitude_order); ++j) {
      EXPECT_NEAR(std::abs(sum(j, k) - direct(j, k)), 0.0, (k == 1 ? 1e-9 : 2e-3) * largest)
          << j << " " << k;
    }
  }
}

// linlsq gives back a and c of data a·M + c exactly; without the constant flag c stays 0.
TEST(ContrastFit, ScaleAndConstantOfAnExactModel) {
  ContrastModel model;
  model.neutron_grid = subunit_grid(0.3);
  ContrastCurve c;
  c.info.d2o = 0;
  c.info.constant = true;
  AmplitudeSet sum(amplitude_order, grid_points);
  for (int k = 1; k <= grid_points; ++k) {
    const double s = model.neutron_grid[k - 1];
    sum(1, k) = Complex(100 * std::exp(-s * s * 40), 0);
  }
  std::vector<double> i_grid(grid_points);
  intsum(sum, 0, amplitude_order, grid_points, i_grid);
  rigidfit::Curve data;
  for (int p = 0; p < 40; ++p) data.s.push_back(0.005 + 0.007 * p);
  data.points = 40;
  std::vector<double> m(40);
  regrid(grid_points, model.neutron_grid, i_grid, 40, data.s, m);
  for (int p = 0; p < 40; ++p) {
    data.intensity.push_back(0.37 * m[p] + 12.5);
    data.weight.push_back(1.0 / std::pow(0.01 * data.intensity.back(), 2));
  }
  FitWork work;
  std::vector<double> fitted;
  double scale = 0, constant = 0;
  const double chi2 = fit_contrast_curve(model, c, data, sum, 1e-18, fitted, scale, constant, work);
  EXPECT_NEAR(scale, 0.37, 1e-10);
  EXPECT_NEAR(constant, 12.5, 1e-8);
  EXPECT_NEAR(chi2, 0.0, 1e-12);
  c.info.constant = false;
  fit_contrast_curve(model, c, data, sum, 1e-18, fitted, scale, constant, work);
  EXPECT_EQ(constant, 0.0);
  EXPECT_GT(scale, 0.37);
}

// A subunit that no curve holds has no amplitudes; its trial angles are those the amplitude
// move gives for the same turn.
TEST(ContrastFit, TrialAnglesOfASubunitWithoutAmplitudes) {
  cfact(MaxOrder::order20);
  ContrastModel model;
  model.units.resize(1);
  model.neutron_grid = subunit_grid(0.3);
  rigidfit::RigidRun run;
  run.subunits.resize(1);
  run.subunits[0].pose = {0.4, 1.1, 2.5, {1, 2, 3}};
  ContrastUpdate update(model);
  SubunitPose trial = run.subunits[0].pose;
  const rigidfit::AxisTurn turn{0.7, 2.0, 0.3};
  update.move_amplitudes(run, 1, turn, trial);
  AmplitudeSet a(1, 1), out(1, 1);
  const std::vector<int> mask(packed_count(1), 1);
  const std::vector<double> s(1, 0.1);
  double theta = turn.theta, phi = turn.phi, omega = turn.omega;
  ampmove(a, 1, mask, s, 1, 0.4, 1.1, 2.5, theta, phi, omega, trial.shift, out);
  EXPECT_NEAR(trial.alpha, theta, 1e-12);
  EXPECT_NEAR(trial.beta, phi, 1e-12);
  EXPECT_NEAR(trial.gamma, omega, 1e-12);
  EXPECT_NE(trial.alpha, 0.4);
}

class ResolutionTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream("narrow.res") << "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                                   "0.1 0.001\n8 0.001\n0 0\n";
  }
  std::ostringstream screen_;
};

TEST_F(ResolutionTables, NodesFollowEachCurvesOwnPoints) {
  std::vector<double> s1, s2;
  for (int p = 0; p < 30; ++p) s1.push_back(0.01 + 0.008 * p);
  for (int p = 0; p < 25; ++p) s2.push_back(0.013 + 0.009 * p);
  const std::vector<double> grid = subunit_grid(0.3);
  std::vector<double> intensity(grid_points);
  for (int k = 0; k < grid_points; ++k) intensity[k] = std::exp(-grid[k] * grid[k] * 30);
  ConsoleRedirect quiet(std::cin, screen_);
  ResolutionSets sets;
  const int t1 = sets.build("narrow.res", 2, s1);
  const int t2 = sets.build("narrow.res", 2, s2);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(sets.build("narrow.res", 2, s1), t1);  // equal points share their table
  for (const auto& [t, s] : {std::pair{t1, s1}, std::pair{t2, s2}}) {
    // A per-curve resol on the curve's own points gives the same smeared model.
    int nfold = requested_nodes;
    std::vector<double> nodes(20 * s.size()), weights(20 * s.size());
    resol(resolution_unit, s, static_cast<int>(s.size()), "narrow.res", 2, nfold,
          static_cast<int>(s.size()), 20, nodes, weights);
    std::vector<double> model(s.size()), own(s.size());
    SmearWork work;
    smeared_model(sets.table(t), grid, intensity, model, work);
    for (std::size_t p = 0; p < s.size(); ++p) {
      double sum = 0, weighted = 0;
      for (int q = 0; q < nfold; ++q) {
        sum += weights[20 * p + q];
        double at = 0;
        regrid(grid_points, grid, intensity, 1, std::span<const double>(&nodes[20 * p + q], 1),
               std::span<double>(&at, 1));
        weighted += weights[20 * p + q] * at;
      }
      EXPECT_NEAR(model[p], weighted, 1e-12 * intensity[0]) << p;
      // A narrow set: each point is the model there times the weight sum (about 0.9973).
      double at = 0;
      regrid(grid_points, grid, intensity, 1, std::span<const double>(&s[p], 1),
             std::span<double>(&at, 1));
      EXPECT_NEAR(sum, 0.9973, 5e-4);
      EXPECT_NEAR(model[p], at * sum, 1e-4 * at) << s[p];
    }
  }
}

TEST_F(ResolutionTables, NoFileGivesTheResampledModel) {
  std::vector<double> s;
  for (int p = 0; p < 20; ++p) s.push_back(0.02 + 0.01 * p);
  const std::vector<double> grid = subunit_grid(0.3);
  std::vector<double> intensity(grid_points);
  for (int k = 0; k < grid_points; ++k) intensity[k] = 1.0 / (1 + grid[k] * grid[k] * 400);
  ConsoleRedirect quiet(std::cin, screen_);
  ResolutionSets sets;
  const int t = sets.build("absent.res", 1, s);
  EXPECT_EQ(sets.table(t).nfold, 1);
  std::vector<double> model(s.size()), resampled(s.size());
  SmearWork work;
  smeared_model(sets.table(t), grid, intensity, model, work);
  regrid(grid_points, grid, intensity, static_cast<int>(s.size()), s, resampled);
  EXPECT_EQ(model, resampled);
  EXPECT_NEAR(sets.largest_node(std::vector<int>{t}), s.back(), 1e-15);
}

}  // namespace
}  // namespace pelmo::rigidfitcv
