// The amplitude tools' frame: the curve set-up rules of both generations (range cut, weights,
// unit codes, interactive answers), the order cut, the fit of a model and the amplitude
// window, the PDB name of a title, the subunit's radius of gyration, and the placing of a set
// without a shift.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "amplitude_fixtures.hpp"
#include "amplitude_input.hpp"
#include "console_capture.hpp"
#include "curve_comparison.hpp"
#include "curve_setup.hpp"
#include "num/machine_constants.hpp"
#include "placing.hpp"
#include "sasdata/guinier_porod.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/units.hpp"

namespace pelmo::amptools {
namespace {

// Ten points s = 0.1 … 1.0, I = 1/s, σ = 0.05.
void write_ten_points(const std::string& file) {
  std::ofstream out(file);
  out << "ten points\n";
  for (int k = 1; k <= 10; ++k) out << 0.1 * k << " " << 10.0 / k << " 0.05\n";
}

// The curve of ten points as read, σ kept.
ExperimentalCurve ten_points() {
  ExperimentalCurve c;
  for (int k = 1; k <= 10; ++k)
    c.s.push_back(0.1 * k), c.i.push_back(10.0 / k), c.w.push_back(0.05);
  c.w[2] = 0;
  c.count = 10;
  return c;
}

TEST(CurveRules, RangeCutAndWeightsOfBothGenerations) {
  const ExperimentalCurve c = ten_points();
  struct Row {
    double frac;
    int kept;
  };
  // 0.5 of s(10) = 1.0 is exactly the fifth point, which is dropped (a range of 1 or more is
  // not cut at all).
  for (const Row& r : std::vector<Row>{{0.5, 4}, {0.55, 5}, {0.95, 9}, {0.1, 0}}) {
    EXPECT_EQ(points_below_fraction(c, r.frac), r.kept) << r.frac;
  }
  const double tau = 0.01 * x02rmdc(2);
  for (const double floor : {1e-20, tau}) {
    ExperimentalCurve w = c;
    make_weights(w, floor);
    EXPECT_DOUBLE_EQ(w.w[0], 400.0);
    EXPECT_DOUBLE_EQ(w.w[2], 1 / floor);  // σ = 0: the floor, not an error
  }
  for (const auto& [code, value] :
       std::vector<std::pair<int, double>>{{1, 1.0}, {2, 0.1}, {3, 6.2831852}, {4, 0.62831852}}) {
    EXPECT_EQ(unit_multiplier(code), value) << code;
  }
  EXPECT_FALSE(unit_multiplier(5));
  EXPECT_FALSE(unit_multiplier(0));
}

TEST(CurveFit, ScaleAndChiOfBothGenerations) {
  ExperimentalCurve c = ten_points();
  c.w[2] = 0.05;
  make_weights(c, 1e-20);
  std::vector<double> s_amp, data_twice, zero(12, 0.0);
  for (int k = 0; k < 12; ++k) s_amp.push_back(0.1 * k);
  data_twice.push_back(0);  // s = 0, outside the curve
  for (int k = 1; k < 12; ++k) data_twice.push_back(20.0 / k);
  std::vector<double> work;
  double weighted_sum = 0;
  for (int k = 0; k < 10; ++k) weighted_sum += c.w[k] * c.i[k] * c.i[k];
  struct Row {
    bool less_one;
    int divisor;
  };
  for (const Row& r : std::vector<Row>{{true, 9}, {false, 10}}) {
    const CurveFit twice =
        fit_to_curve(s_amp, data_twice, 2, 11, c, FitRules{1e-20, r.less_one}, work);
    EXPECT_NEAR(twice.scale, 0.5, 1e-14);
    EXPECT_NEAR(twice.chi, 0.0, 1e-6);
    EXPECT_NEAR(twice.fitted[4], 2.0, 1e-14);
    // A model of zeros: k = 0 and chi the weighted root mean square of the data over D.
    const CurveFit none = scale_and_chi(s_amp, zero, 1, 12, c, FitRules{1e-20, r.less_one}, work);
    EXPECT_EQ(none.scale, 0.0);
    EXPECT_NEAR(none.chi, std::sqrt(weighted_sum / r.divisor), 1e-12);
  }
  std::vector<double> fixed{1, 2}, moving{3, 4}, cross{5, 6}, out(2);
  pair_intensity(fixed, moving, cross, 2.0, 0.5, 2, out);
  EXPECT_DOUBLE_EQ(out[0], 4 * 1 + 0.25 * 3 + 1 * 5);
}

TEST(AmplitudeChecks, OrderCutWindowAndTitles) {
  EXPECT_EQ(
      testing::console_text_of([] { EXPECT_EQ(cross_term_order(16, "PAIRAMP", "LmFix"), 14); }),
      " PAIRAMP --W- LmFix reduced to compute cross term\n");
  EXPECT_EQ(
      testing::console_text_of([] { EXPECT_EQ(cross_term_order(14, "HOMOAMP", "LMax"), 14); }), "");
  // The window: amplitudes on 0, 0.05, …, 0.6 cover the curve up to 0.6 − δ.
  std::vector<double> s_amp;
  for (int k = 0; k <= 12; ++k) s_amp.push_back(0.05 * k);
  ExperimentalCurve c = ten_points();
  const std::string lines = testing::console_text_of([&] {
    const AmplitudeWindow w = choose_amplitude_points(s_amp, 13, c, 0.0001);
    EXPECT_EQ(w.first, 2);
    EXPECT_EQ(w.last, 13);
  });
  EXPECT_EQ(c.count, 5);  // 0.1 … 0.5, below 0.6 − δ
  EXPECT_EQ(lines,
            " NEXP reduced to            5\n"
            " Theoretical  points from            2     to           13    used\n");
  struct Row {
    std::string title, pdb;
  };
  for (const Row& r : std::vector<Row>{{"dom.v2.pdb", "dom.v2.pdb"},
                                       {"../m/dom1.pdb   ", "../m/dom1.pdb"},
                                       {"lyso.ent", "lyso.pdb"},
                                       {"model", "model.pdb"},
                                       {"dir.x/model", "dir.x/model.pdb"}}) {
    EXPECT_EQ(pdb_file_of_title(r.title), r.pdb) << r.title;
  }
}

// Runs the curve set-up interactively on the answers; returns the screen text.
std::string interactive_setup(const std::string& answers, const CurveRules& rules,
                              ExperimentalCurve& curve) {
  std::istringstream in(answers);
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    ToolFrame frame({});
    curve = set_up_curve(frame, rules);
  }
  return out.str();
}

TEST(AmplitudeChecks, SubunitRadiusOfGyrationOfACube) {
  // Eight equal point atoms on the corners of a cube of half edge 5 Å (Rg = 5·√3 Å): the
  // estimate from the amplitudes' intensity is the Guinier estimate of their Debye sum with
  // errors of 1 %, within a few per cent of the true Rg.
  cfact(MaxOrder::order20);
  testing::PointAtoms cube;
  for (int corner = 0; corner < 8; ++corner) {
    for (int c = 0; c < 3; ++c) cube.xyz.push_back((corner >> c & 1) ? 5.0 : -5.0);
    cube.weight.push_back(6.0);
  }
  constexpr int points = 40;
  constexpr double step = 0.005;
  AmplitudeInput a;
  a.order = 12;
  for (int k = 1; k <= points; ++k) a.s.push_back(step * k);
  a.points = points;
  a.a = testing::direct_amplitudes(cube, a.s, a.order);
  double rg = 0;
  const std::string text = testing::console_text_of([&] { rg = report_subunit_rg(a); });
  EXPECT_EQ(text.rfind(" Radius of gyration of the subunit ...", 0), 0u) << text;

  const std::vector<double> debye_from_zero = testing::debye_on_steps(cube, step, points + 1);
  const std::vector<double> debye(debye_from_zero.begin() + 1, debye_from_zero.end());
  std::vector<double> sigma(debye.size());
  for (std::size_t k = 0; k < debye.size(); ++k) sigma[k] = 0.01 * debye[k];
  int nrg = 0;
  double debye_rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
  testing::console_text_of(
      [&] { estrg(points, a.s, debye, sigma, nrg, 0, debye_rg, rg_sigma, i0, i0_sigma, p); });
  EXPECT_NEAR(rg, debye_rg, 1e-6 * debye_rg);
  EXPECT_NEAR(rg, 5 * std::sqrt(3.0), 0.05 * 5 * std::sqrt(3.0));
}

TEST(CurveSetup, InteractiveUnitAndRangeAnswers) {
  write_ten_points("ten.dat");
  ExperimentalCurve curve;
  CurveRules later;
  later.guinier_report = false;
  // Code 5 leaves s alone without a line; a range of 0 and one that keeps a single point are
  // asked again; 0.55 keeps five points.
  std::string screen = interactive_setup("ten.dat\n5\n0\n0.15\n0.55\n", later, curve);
  EXPECT_EQ(curve.count, 5);
  EXPECT_DOUBLE_EQ(curve.s[4], 0.5);
  EXPECT_EQ(screen.find("Angular units multiplied by"), std::string::npos);
  EXPECT_NE(screen.find(" Number of points reduced to           5\n"), std::string::npos) << screen;
  // pairamp's rules: a range ≤ 0 keeps the whole curve; code 2 multiplies s by 0.1.
  CurveRules pair;
  pair.quiet_command_file = true;
  pair.guinier_report = false;
  screen = interactive_setup("ten.dat\n2\n-1\n", pair, curve);
  EXPECT_EQ(curve.count, 10);
  EXPECT_DOUBLE_EQ(curve.s[9], 0.1);
  EXPECT_NE(screen.find("Angular units multiplied by"), std::string::npos);
  EXPECT_NE(screen.find(" Number of experimental points           10\n"), std::string::npos)
      << screen;
}

TEST(Answers, NumbersThatAreNotFiniteAreRefused) {
  // From a command file: the answer's own message; interactively: asked again, the default
  // still the last good value.
  for (const char* word : {"nan", "inf", "-Infinity"}) {
    {
      std::ofstream out("finite.cmd");
      out << "2.5\n" << word << "\n";
    }
    ToolFrame frame({"finite.cmd"});
    EXPECT_EQ(frame.real("Step", 1.0, " Error reading step"), 2.5);
    try {
      frame.real("Step", 1.0, " Error reading step in command file");
      ADD_FAILURE() << word;
    } catch (const ToolFatal& stop) {
      EXPECT_EQ(std::string(stop.what()).substr(0, 35), " Error reading step in command file")
          << word;
    }
  }
  std::istringstream in("nan\ninf\n\n");
  std::ostringstream out;
  double value = 0;
  {
    ConsoleRedirect redirect(in, out);
    ToolFrame frame({});
    value = frame.real("Step", 4.0, " Error reading step in command file");
  }
  EXPECT_EQ(value, 4.0);
}

TEST(Placing, NoShiftTurnsAndCopiesWithoutTranslation) {
  cfact(MaxOrder::order20);
  AmplitudeSet fixed(20, 2), moving(20, 2), fixed_out(20, 2), moving_out(20, 2);
  const std::vector<double> s{0.05, 0.1};
  // Amplitudes of real densities: three point atoms, and two.
  testing::PointAtoms three{{1, 2, 3, -2, 1, 0.5, 0, -3, 1}, {6, 7, 8}};
  testing::PointAtoms two{{4, 0, 1, -1, -1, -1}, {8, 16}};
  const AmplitudeSet a3 = testing::direct_amplitudes(three, s, 4);
  const AmplitudeSet a2 = testing::direct_amplitudes(two, s, 2);
  almcpy(a3, 4, 2, fixed);
  almcpy(a2, 2, 2, moving);
  const std::vector<int> mask = full_mask();
  FrameTurnedPlacer placer;
  ASSERT_TRUE(placer.begin(fixed, 4, 2, mask, s, 2, {0, 0, 0}, fixed_out));
  placer.place(moving, rotation_of(0, 0, 0), mask, moving_out);
  EXPECT_EQ(placer.translation().builds(), 0);
  for (int j = 1; j <= packed_count(4); ++j) {
    EXPECT_NEAR(std::abs(fixed_out(j, 1) - fixed(j, 1)), 0.0, 1e-12) << j;
    // Orders above the moving set's own stay empty.
    const Complex want = j <= packed_count(2) ? moving(j, 2) : Complex(0, 0);
    EXPECT_NEAR(std::abs(moving_out(j, 2) - want), 0.0, 1e-12) << j;
  }
}

}  // namespace
}  // namespace pelmo::amptools
