// The Guinier panel's core: the line rules of the curve loader, the restart cut, the
// aggregation test, the inflection point of an exact cubic through the library entry, and
// the evaluation against independent truth: synthetic Guinier curves, a uniform sphere
// (Rg = √(3/5)·R) and the measured conalbumin curve refitted by the test's own line fit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <tuple>
#include <utility>

#include "curve_loading.hpp"
#include "interval_evaluation.hpp"
#include "num/polynomial_fit.hpp"

namespace pelmo::guinfitpanel {
namespace {

// SERIESCOEF as the outside library exports it, over the numerical library's seriescoef
// (whose x starts at the window).
void series_coef_entry(const int* k, const int* m, const double* x, const double* y,
                       const double* sig, double* coef, double* work) {
  const int count = 2 * *k + 1, first = *m - *k - 1;
  std::vector<double> xs(x + first, x + first + count), ys(y, y + first + count),
      sigs(sig, sig + first + count);
  pelmo::seriescoef(*k, *m - 1, xs, ys, sigs, std::span<double>(coef, 4),
                    std::span<double>(work, 16));
}

class FakeLibrary : public SeriesCoefLibrary {
 public:
  bool present = true;
  bool has_entry = true;
  int loads = 0, releases = 0;
  bool load() override {
    ++loads;
    return present;
  }
  SeriesCoefEntry entry() override { return has_entry ? series_coef_entry : nullptr; }
  void release() override { ++releases; }
};

TEST(CurveLines, WordsPointsAndComments) {
  struct Case {
    std::string line;
    int points;  // points the line gives (0 or 1)
    double sigma;
    bool comment;
    const char* why;
  } cases[] = {
      {"0.01 2.5 0.1", 1, 0.1, false, "three numbers"},
      {"  0.01\t2.5\t0.1", 1, 0.1, false, "tabs between the words"},
      {"0.01 2.5", 1, -1.0, false, "two numbers: no σ"},
      {"0.01 2.5 0.1 7", 1, 0.1, false, "the fourth number is not used"},
      {"0.01 2.5 0.1 7 8", 1, -1.0, false, "five numbers (an .int line): no σ"},
      {"0.01 2.5 0.1 7 8 9", 0, 0, true, "six words: a comment"},
      {"0.01 2.5\t0.1", 0, 0, true, "a blank then a tab: the first word runs to the tab"},
      {"0.01 -2.5 0.1", 0, 0, false, "a second number not above 0 is skipped"},
      {"0.01 0 x", 0, 0, false, "skipped even with a word that is no number"},
      {"0.01 2.5 0", 1, -1.0, false, "σ of 0 counts as no σ"},
      {"s I sigma", 0, 0, true, "a header line"},
      {"", 0, 0, true, "an empty line goes to the comments"},
  };
  for (const Case& c : cases) {
    const ParsedLines parsed = parse_curve_lines({c.line});
    ASSERT_EQ(static_cast<int>(parsed.points.size()), c.points) << c.why;
    if (c.points) {
      EXPECT_EQ(parsed.points[0].sigma, c.sigma) << c.why;
    }
    EXPECT_EQ(parsed.comments.size(), c.comment ? 1u : 0u) << c.why;
  }
}

TEST(CurveLines, RestartCutDropsThePointBeforeTheRestart) {
  std::vector<CurvePoint> points = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {2.5, 1}, {3.5, 1}};
  cut_at_restart(points);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points.back().s, 3);
}

std::vector<CurvePoint> curve_of(const std::function<double(double)>& intensity, double s_low,
                                 double s_high, int n) {
  std::vector<CurvePoint> curve;
  for (int k = 0; k < n; ++k) {
    const double s = s_low + (s_high - s_low) * k / (n - 1);
    curve.push_back({s, intensity(s), -1.0});
  }
  return curve;
}

TEST(Aggregation, LevelOfAnUpturn) {
  // A Guinier decay: log I falls as a downward parabola in s, above its chord: no upturn.
  const auto guinier = curve_of([](double s) { return std::exp(-s * s * 900 / 3); }, 0.0, 0.05, 50);
  EXPECT_EQ(aggregationlevel(guinier, 0, 49), 0);
  // A power-law upturn sags below the chord.
  const auto upturn = curve_of([](double s) { return 1.0 / (s * s); }, 0.01, 0.05, 50);
  EXPECT_GT(aggregationlevel(upturn, 0, 49), 0);
  EXPECT_EQ(aggregationlevel(upturn, 0, 3), 0);  // four points are too few
  // A flat chord through equal blocks: level 0, not a division by zero.
  const auto flat = curve_of([](double) { return 2.0; }, 0.01, 0.05, 50);
  EXPECT_EQ(aggregationlevel(flat, 0, 49), 0);
}

TEST(Inflection, ExactCubicThroughTheLibraryEntry) {
  // ln I = c1·x³ + c2·x² + c3·x + c4 in x = s²: the inflection is -c2 / (3·c1).
  const double c1 = -2.0e6, c2 = 3.0e4, c3 = -100.0, c4 = 1.0;
  const auto curve = curve_of([&](double s) {
    const double x = s * s;
    return std::exp(((c1 * x + c2) * x + c3) * x + c4);
  }, 0.01, 0.12, 41);
  FakeLibrary library;
  PanelView view;
  EXPECT_NEAR(inflection(curve, 5, 25, library, view), -c2 / (3 * c1), 1e-9);
  EXPECT_EQ(library.releases, 1);
  EXPECT_TRUE(view.boxes.empty());
  // A window that would pass the last point is narrowed until it fits.
  EXPECT_NEAR(inflection(curve, 30, 40, library, view), -c2 / (3 * c1), 1e-9);
}

TEST(SeriesCoefLibrary, ExactCubicFromTheSharedLibrary) {
  SharedSeriesCoefLibrary library(std::string(PELMO_PROGRAM_DIR) + "/libseriescoef.so");
  ASSERT_TRUE(library.load());
  const SeriesCoefEntry entry = library.entry();
  ASSERT_NE(entry, nullptr);
  // y = 2x³ - 3x² + 0.5x + 7 at 9 points; the window is the points 2 to 8 (M = 5, K = 3).
  std::vector<double> x, y, sig(9, 0.01);
  for (int p = 0; p < 9; ++p) {
    x.push_back(0.1 * p);
    y.push_back(((2.0 * x.back() - 3.0) * x.back() + 0.5) * x.back() + 7.0);
  }
  y[0] = y[8] = 1e6;  // outside the window (points 1 and 9): they must not count
  const int k = 3, m = 5;
  double coef[4], work[16];
  entry(&k, &m, x.data(), y.data(), sig.data(), coef, work);
  EXPECT_NEAR(coef[0], 2.0, 1e-8);
  EXPECT_NEAR(coef[1], -3.0, 1e-8);
  EXPECT_NEAR(coef[2], 0.5, 1e-8);
  EXPECT_NEAR(coef[3], 7.0, 1e-8);
  library.release();
  // inflection through the real library: -c2 / (3·c1).
  const auto curve = curve_of([](double s) {
    const double x = s * s;
    return std::exp(((-2.0e6 * x + 3.0e4) * x - 100.0) * x + 1.0);
  }, 0.01, 0.12, 41);
  PanelView view;
  EXPECT_NEAR(inflection(curve, 5, 25, library, view), 3.0e4 / 6.0e6, 1e-9);
  // A bare name is never searched for.
  SharedSeriesCoefLibrary bare("libseriescoef.so");
  EXPECT_FALSE(bare.load());
}

TEST(Inflection, MissingLibraryOrEntry) {
  const auto curve = curve_of([](double s) { return std::exp(-s); }, 0.01, 0.1, 30);
  struct Case {
    bool present, has_entry;
    std::string box;
    int releases;
  } cases[] = {{false, true, "ERROR: unable to load seriescoef.dll", 0},
               {true, false, "ERROR: unable to find SERIESCOEF function in seriescoef.dll", 1}};
  for (const Case& c : cases) {
    FakeLibrary library;
    library.present = c.present;
    library.has_entry = c.has_entry;
    PanelView view;
    EXPECT_EQ(inflection(curve, 0, 20, library, view), 0.0);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "Error");
    EXPECT_EQ(view.boxes[0].text, c.box);
    EXPECT_EQ(library.releases, c.releases);
  }
}

std::vector<std::string> lines_of(const std::vector<CurvePoint>& curve, bool with_sigma) {
  std::vector<std::string> lines = {"synthetic curve", "s I sigma"};
  for (const CurvePoint& p : curve) {
    char text[100];
    if (with_sigma) {
      std::snprintf(text, sizeof text, "%.8e %.8e %.8e", p.s, p.intensity, p.sigma);
    } else {
      std::snprintf(text, sizeof text, "%.8e %.8e", p.s, p.intensity);
    }
    lines.push_back(text);
  }
  return lines;
}

double label_rg(const PanelView& view) {
  std::string log;
  for (const std::string& line : view.log) log += line + "\n";
  EXPECT_TRUE(!view.label3.empty() && std::isdigit(static_cast<unsigned char>(view.label3[0])))
      << view.label3 << "\n" << log;
  return std::atof(view.label3.c_str());
}

TEST(Evaluation, SyntheticGuinierCurvesGiveTheirRg) {
  struct Case {
    double rg, noise;
    double tolerance;  // relative; measured: 0, -0.7 % and -1.6 % (seed 7)
  } cases[] = {{20.0, 0.0, 0.002}, {30.0, 0.01, 0.02}, {45.0, 0.02, 0.04}};
  for (const Case& c : cases) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    auto curve = curve_of([&](double s) { return 1000.0 * std::exp(-s * s * c.rg * c.rg / 3); },
                          0.002, 3.0 / c.rg, 200);
    for (CurvePoint& p : curve) {
      p.sigma = c.noise > 0 ? c.noise * p.intensity : 0.001 * p.intensity;
      p.intensity *= 1.0 + c.noise * normal(random);
    }
    FakeLibrary library;
    PanelState state;
    PanelView view;
    ASSERT_TRUE(loadcurve(lines_of(curve, true), "/data/guinier.dat", {}, library, state, view));
    EXPECT_NEAR(label_rg(view), c.rg, c.tolerance * c.rg) << "Rg " << c.rg << " noise " << c.noise;
    EXPECT_EQ(view.log.front(), "LOG> guinier.dat loaded");
    EXPECT_FALSE(view.aggregated_shown);
  }
}

// A uniform sphere's curve at 250 points from s = 0.001 to s_high, with relative noise and
// errors of that size.
std::vector<CurvePoint> noisy_sphere(double radius, double s_high, double noise, unsigned seed) {
  auto curve = curve_of([&](double s) {
    const double x = s * radius;
    const double f = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    return 1e4 * f * f;
  }, 0.001, s_high, 250);
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (CurvePoint& p : curve) {
    p.sigma = noise * p.intensity;
    p.intensity *= 1.0 + noise * normal(random);
  }
  return curve;
}

TEST(Evaluation, UniformSphere) {
  const double radius = 50.0;
  // With 0.3 % noise: the evaluation accepts only intervals whose residuals change sign, as
  // those of measured data do.
  const auto curve = noisy_sphere(radius, 0.08, 0.003, 11);
  FakeLibrary library;
  PanelState state;
  PanelView view;
  ASSERT_TRUE(loadcurve(lines_of(curve, true), "sphere.dat", {}, library, state, view));
  // ln I of a sphere is -s²R²/5 - s⁴R⁴/350 + ...: the s⁴ term steepens the line towards
  // s·Rg = 1.3, so the Guinier Rg lies above √(3/5)·R = 38.73 (39.24 here, +1.3 %).
  EXPECT_NEAR(label_rg(view), std::sqrt(0.6) * radius, 0.02 * std::sqrt(0.6) * radius)
      << view.label3;
  EXPECT_GT(label_rg(view), std::sqrt(0.6) * radius);
}

TEST(Evaluation, ConalbuminIntervalRefittedByTheTest) {
  std::vector<std::string> lines;
  ASSERT_TRUE(read_file_lines(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat", lines));
  FakeLibrary library;
  PanelState state;
  PanelView view;
  ASSERT_TRUE(loadcurve(lines, "conalbumin_sans.dat", {}, library, state, view));
  std::smatch match;
  ASSERT_TRUE(std::regex_match(view.label_points, match, std::regex(R"(Points (\d+) to (\d+) \((\d+)\))")))
      << view.label_points;
  const int first = std::stoi(match[1]), last = std::stoi(match[2]);
  // The test's own weighted line fit of ln I against s² over those points (from 1).
  const ParsedLines parsed = parse_curve_lines(lines);
  double w = 0, wx = 0, wy = 0, wxx = 0, wxy = 0;
  for (int k = first - 1; k <= last - 1; ++k) {
    const CurvePoint& p = parsed.points[k];
    const double x = p.s * p.s, y = std::log(p.intensity), weight = std::pow(p.intensity / p.sigma, 2);
    w += weight, wx += weight * x, wy += weight * y, wxx += weight * x * x, wxy += weight * x * y;
  }
  const double slope = (w * wxy - wx * wy) / (w * wxx - wx * wx);
  const double rg = std::sqrt(-3.0 * slope);
  EXPECT_NEAR(label_rg(view), rg, 0.005 + 1e-12) << view.label3;
  EXPECT_NE(view.label3.find(" \u00B1"), std::string::npos);
  EXPECT_EQ(view.label_points.rfind("Points ", 0), 0u);
  EXPECT_EQ(view.label_quality.rfind("Quality: ", 0), 0u);
  EXPECT_EQ(view.series.at(best_fit_series).size(), 2u);
}

// Rg and its deviation from the log line "Rg=…, sigma=…" of the last evaluation.
std::pair<double, double> logged_rg_and_sigma(const PanelView& view) {
  for (auto line = view.log.rbegin(); line != view.log.rend(); ++line) {
    std::smatch match;
    if (std::regex_match(*line, match, std::regex(R"(LOG> Rg=(\S+), sigma=(\S+))")))
      return {std::stod(match[1]), std::stod(match[2])};
  }
  ADD_FAILURE() << "no Rg in the log";
  return {0, 0};
}

// The same measurement with s in 1/Å and in 1/nm (ten times the numbers) is one result: Rg and
// its deviation ten times smaller in nm, their ratio and the quality the same, on the measured
// conalbumin curve and on a noisy sphere.
TEST(Evaluation, DeviationAndQualityDoNotDependOnTheUnitOfS) {
  std::vector<std::string> conalbumin;
  ASSERT_TRUE(read_file_lines(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat",
                              conalbumin));
  const std::pair<const char*, ParsedLines> curves[] = {
      {"conalbumin", parse_curve_lines(conalbumin)},
      {"sphere", parse_curve_lines(lines_of(noisy_sphere(40.0, 0.1, 0.01, 5), true))}};
  for (const auto& [name, parsed] : curves) {
    double rg[2], sigma[2], quality[2];
    for (int unit = 0; unit < 2; ++unit) {
      std::vector<CurvePoint> curve = parsed.points;
      if (unit == 1)
        for (CurvePoint& p : curve) p.s *= 10;
      FakeLibrary library;
      PanelState state;
      PanelView view;
      ASSERT_TRUE(loadcurve(lines_of(curve, true), "curve.dat", {}, library, state, view)) << name;
      std::tie(rg[unit], sigma[unit]) = logged_rg_and_sigma(view);
      quality[unit] = state.quality;
    }
    EXPECT_NEAR(rg[1] * 10, rg[0], 1e-6 * rg[0]) << name;
    EXPECT_GT(sigma[0], 0) << name;
    EXPECT_LT(sigma[0], rg[0]) << name;
    EXPECT_NEAR(sigma[1] / rg[1], sigma[0] / rg[0], 0.01 * sigma[0] / rg[0]) << name;
    EXPECT_GT(quality[0], 0) << name;
    EXPECT_NEAR(quality[1], quality[0], 0.01 * quality[0]) << name;
  }
}

TEST(Evaluation, TooFewPoints) {
  const auto curve = curve_of([](double s) { return std::exp(-s * s * 100); }, 0.01, 0.1, 20);
  FakeLibrary library;
  PanelState state;
  PanelView view;
  EXPECT_FALSE(loadcurve(lines_of(curve, false), "C:\\data\\short.dat", {}, library, state, view));
  EXPECT_EQ(view.label3, "[No proper data recognized]");
  EXPECT_EQ(view.log, (std::vector<std::string>{"LOG> short.dat could not be properly loaded"}));
  EXPECT_FALSE(view.recalculate_enabled);
}

TEST(Evaluation, RanksAndFilter) {
  EXPECT_EQ(rankvalues({3, 5, 5, 1}), (std::vector<double>{2.0 / 3, 0, 0, 1}));
  EXPECT_EQ(rankvalues({7}), (std::vector<double>{0}));
  std::vector<IntervalRow> table(3);
  table[0].sign_fraction = 0.23;
  table[1].sign_fraction = 0.5;
  table[2].sign_fraction = 0.24;
  table[1].first = 1;
  table[2].first = 2;
  filterintervals(table);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, 1);
  EXPECT_EQ(table[1].first, 2);
}

TEST(Evaluation, RecalculateShowsTheSameQuality) {
  const auto curve = curve_of([](double s) { return 100.0 * std::exp(-s * s * 625 / 3); },
                              0.002, 0.1, 150);
  FakeLibrary library;
  PanelState state;
  PanelView view;
  ASSERT_TRUE(loadcurve(lines_of(curve, false), "g.dat", {}, library, state, view));
  const std::string first = view.label_quality;
  evaluaterg({}, state, view);
  EXPECT_EQ(view.label_quality, first);
}

}  // namespace
}  // namespace pelmo::guinfitpanel

namespace pelmo::guinfitpanel {
namespace {

// Guinier points of Rg = 30 between two s·Rg values, with residuals of alternating sign so
// that every interval changes sign at both ends.
GuinierPoints alternating_points(double srg_low, double srg_high, int n) {
  GuinierPoints points;
  for (int k = 0; k < n; ++k) {
    const double s = (srg_low + (srg_high - srg_low) * k / (n - 1)) / 30.0;
    points.x.push_back(s * s);
    points.y.push_back(5.0 - s * s * 300.0 + (k % 2 ? 0.002 : -0.002));
    points.w.push_back(1.0);
  }
  return points;
}

TEST(Evaluation, EdgeCasesOfTheIntervalTable) {
  struct Case {
    double srg_low, srg_high;
    int n, min_interval;
    std::string label3_start;
    bool weakened;
    const char* why;
  } cases[] = {
      {0.3, 1.2, 40, 10, "30", false, "plain data: Rg near 30 within the first limits"},
      {1.12, 1.6, 40, 10, "30", true, "only the third scan finds intervals: the limits weakened"},
      {0.3, 1.2, 10, 10, "[No Rg found]", false, "one interval of ten points: no Rg"},
  };
  for (const Case& c : cases) {
    PanelState state;
    state.points = alternating_points(c.srg_low, c.srg_high, c.n);
    PanelView view;
    PanelSettings settings;
    settings.min_interval = c.min_interval;
    evaluaterg(settings, state, view);
    if (c.label3_start == "30") {
      EXPECT_NEAR(std::atof(view.label3.c_str()), 30.0, 0.05) << c.why << ": " << view.label3;
    } else {
      EXPECT_EQ(view.label3, c.label3_start) << c.why;
    }
    EXPECT_EQ(view.srg_limits_red, c.weakened) << c.why;
    EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "LOG> sRg limits weakened"),
              c.weakened ? 1 : 0)
        << c.why;
    if (c.weakened) {
      // The quality is halved: the label shows half of what the unweakened formula gives.
      const double quality = std::stod(view.label_quality.substr(9));
      EXPECT_LE(quality, 50.0) << view.label_quality;
    }
  }
}

}  // namespace
}  // namespace pelmo::guinfitpanel

namespace pelmo::guinfitpanel {
namespace {

// Steps 3 to 11 of the evaluation on a table of two rows made by hand.
PanelView evaluate_table(IntervalRow a, IntervalRow b) {
  PanelState state;
  state.points = alternating_points(0.3, 1.2, 40);
  state.table = {a, b};
  state.evaluated = true;
  state.quality_after_scan = 100.0;
  PanelView view;
  evaluaterg({}, state, view);
  return view;
}

IntervalRow row(int first, int last, double rg, double length_rank, double msr_rank) {
  IntervalRow r;
  r.first = first;
  r.last = last;
  r.length = last - first + 1;
  r.rg = rg;
  r.intercept = 5.0;
  r.msr = 1e-6;
  r.length_rank = length_rank;
  r.msr_rank = msr_rank;
  return r;
}

TEST(Evaluation, ChoiceAndUncertaintyOfTheTable) {
  // The longer row with the larger residual scores 1.0·0 + 0.6·1 = 0.6; the other 1.0 is
  // above the threshold 0.533: no other row qualifies, so σRg = Rg and the quality loses 100.
  PanelView view = evaluate_table(row(0, 30, 30.0, 0, 0), row(2, 12, 31.0, 1, 1));
  EXPECT_EQ(view.label3, "30 \u00B130 (100%)");
  EXPECT_EQ(view.label_quality, "Quality: 0%");
  EXPECT_EQ(view.label_points, "Points 1 to 31 (31)");
  // Equal scores: the earlier row is chosen. Both score 0, so the other row's weight 1/0²
  // would be infinite: it alone gives the spread (33 - 29)², added in quadrature to the fit's
  // own deviation (small at msr 1e-6): σRg = √(16 + σfit²) ≈ 4, a length like Rg.
  view = evaluate_table(row(3, 20, 29.0, 0, 1), row(5, 22, 33.0, 0, 1));
  EXPECT_EQ(view.label_points, "Points 4 to 21 (18)");
  EXPECT_EQ(view.label3, "29 ±4 (14%)");
}

}  // namespace
}  // namespace pelmo::guinfitpanel
