// The Guinier-type and Porod analyses: exact radii of noise-free curves, the measured
// conalbumin curve against numpy's weighted line and scipy's probability, the polydisperse
// sphere of sasmodels with a background, the drawn calls and texts, and every stop in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "data_dialog.hpp"
#include "desk_analyses.hpp"
#include "recording_desk_windows.hpp"
#include "recording_window_services.hpp"
#include "sasdata/guinier_porod.hpp"
#include "console_capture.hpp"
#include "subprocess.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;

RowCurve curve_of(int n, double step, const std::function<double(double)>& intensity,
                  double relative_error = 0.01) {
  RowCurve c;
  for (int j = 1; j <= n; ++j) {
    const double s = j * step;
    c.s.push_back(s);
    c.intensity.push_back(intensity(s));
    c.sigma.push_back(relative_error * std::abs(intensity(s)));
  }
  c.count = n;
  c.columns = 3;
  return c;
}

std::string fixture(const char* name) { return (fs::path(PELMO_SOURCE_DIR) / "examples" / name).string(); }

TEST(GuinierAnalysis, NoiseFreeRadiiOfTheThreeTypesAndARisingCurve) {
  const double rg = 25.0, rc = 12.0, t = 8.0;
  const struct {
    int type;
    std::function<double(double)> intensity;
    double radius;  // analytic: the curve's own parameter
  } cases[] = {
      {guinier_globular, [=](double s) { return 7.0 * std::exp(-s * s * rg * rg / 3); }, rg},
      {guinier_rod, [=](double s) { return std::exp(-s * s * rc * rc / 2) / s; }, rc},
      {guinier_flat, [=](double s) { return std::exp(-s * s * t * t) / (s * s); }, t},
      // ln I rising with s²: the same radius with a minus sign.
      {guinier_globular, [=](double s) { return 7.0 * std::exp(s * s * rg * rg / 3); }, -rg},
  };
  for (const auto& c : cases) {
    const RowCurve curve = curve_of(100, 0.001, c.intensity);
    const AnalysisResult r = guinier_analysis(curve, 3, 40, c.type);
    ASSERT_FALSE(r.stop) << c.type;
    EXPECT_NEAR(r.rg / c.radius, 1.0, 1e-10) << c.type;
    if (c.type == guinier_globular) {
      EXPECT_NEAR(r.i0 / 7.0, 1.0, 1e-10);
    }
    EXPECT_NEAR(r.fidelity, 1.0, 1e-12);  // χ² = 0
  }
}

// Points 17 to 37 of the measured conalbumin curve: estrg's line equals numpy's weighted fit
// of ln I against s² with weights (I/σ)², its fidelity scipy's gammaincc((m - 2)/2, χ²/2).
TEST(GuinierAnalysis, ConalbuminAgainstNumpyAndScipy) {
  const RowCurve curve = load_row_curve(fixture("conalbumin_sans.dat"));
  ASSERT_EQ(curve.status, 0);
  const AnalysisResult r = guinier_analysis(curve, 17, 37, guinier_globular);
  ASSERT_FALSE(r.stop);
  EXPECT_GT(r.rg, 0.0);
  char got[256];
  std::snprintf(got, sizeof got, "%.17g %.17g %.17g %.17g %.17g", r.rg, r.rg_sigma, r.i0, r.i0_sigma,
                r.fidelity);
  const std::string script =
      "import numpy as np, sys\n"
      "from scipy.special import gammaincc\n"
      "d = np.loadtxt('" + fixture("conalbumin_sans.dat") + "', skiprows=2)[16:37]\n"
      "x, y, w = d[:, 0]**2, np.log(d[:, 1]), d[:, 1] / d[:, 2]\n"
      "(b, a), cov = np.polyfit(x, y, 1, w=w, cov='unscaled')\n"
      "chi2 = np.sum(((y - a - b * x) * w)**2)\n"
      "rg = np.sqrt(-3 * b)\n"
      "i0 = np.exp(a)\n"
      "want = [rg, np.sqrt(cov[0, 0]) * 1.5 / rg, i0, np.sqrt(cov[1, 1]) * i0,"
      " gammaincc((len(x) - 2) / 2, chi2 / 2)]\n"
      "got = [float(v) for v in '" + std::string(got) + "'.split()]\n"
      "rel = max(abs(g - w) / abs(w) for g, w in zip(got, want))\n"
      "sys.exit(0 if rel <= 1e-9 else 'got %s want %s rel %g' % (got, want, rel))\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors << run.output;
}

TEST(GuinierAnalysis, StopsInTheirOrder) {
  const RowCurve curve = curve_of(100, 0.001, [](double s) { return std::exp(-s * s * 100.0); });
  const struct {
    int nbeg, nend;
    std::string text;
    bool box;
  } cases[] = {
      {30, 30, " iLast should be .GT. iFirst -- please reenter", false},
      {31, 30, " iLast should be .GT. iFirst -- please reenter", false},
      {10, 13, "For successful evaluation for the radius of gyration the data must have at least 5(!) data points", true},  // four points
      {97, 200, "For successful evaluation for the radius of gyration the data must have at least 5(!) data points", true},  // cut to 97..100
      // Eight points exist from point 93: too few for the estimate.
      {93, 100, " Rg cannot be evaluated ", false},
  };
  for (const auto& c : cases) {
    const AnalysisResult r = guinier_analysis(curve, c.nbeg, c.nend, guinier_globular);
    ASSERT_TRUE(r.stop) << c.nbeg;
    EXPECT_EQ(r.stop->text, c.text) << c.nbeg;
    EXPECT_EQ(r.stop->box, c.box) << c.nbeg;
  }
  EXPECT_FALSE(guinier_analysis(curve, 10, 14, guinier_globular).stop);  // five points
}

// A range of 300 points: 250 of them fitted (the desk's cap, with the estimate's warning),
// the fitted line and the bars over all 300.
TEST(GuinierAnalysis, TheDeskCapOf250Points) {
  const RowCurve curve = curve_of(320, 0.0005, [](double s) { return std::exp(-s * s * 300.0 + 0.1 * s); });
  AnalysisResult r;
  const std::string console = pelmo::testing::console_text_of([&] { r = guinier_analysis(curve, 1, 300, 0); });
  ASSERT_FALSE(r.stop);
  EXPECT_NE(console.find(" ESTRG -W- : Nrg = 300 estimated, 250  taken"), std::string::npos) << console;
  int nrg = 250;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
  estrg(320, curve.s, curve.intensity, curve.sigma, nrg, 0, rg, rg_sigma, i0, i0_sigma, p);
  EXPECT_EQ(r.rg, rg);
  EXPECT_EQ(r.plot.curves[1].x.size(), 300u);
  EXPECT_EQ(r.plot.curves[7].x[0], curve.s[299] * curve.s[299]);
  EXPECT_EQ(r.plot.curves[5].x.size(), 303u);
}

// The residual band's level and the region's lower limit by the sign of the line's lower end.
TEST(GuinierAnalysis, ResidualBandBelowPositiveNegativeAndZeroLines) {
  const struct {
    double i0, slope;  // ln I = ln i0 + slope·s²
    double level, low;  // as factors of ylo; for ylo = 0 both are 0
  } cases[] = {{1e3, -300.0, 0.9, 0.85}, {1e-3, -300.0, 1.1, 1.15}, {1.0, 300.0, 0.0, 0.0}};
  for (const auto& c : cases) {
    const RowCurve curve = curve_of(50, 0.001, [&](double s) { return c.i0 * std::exp(c.slope * s * s); });
    const AnalysisResult r = guinier_analysis(curve, 1, 40, 0);
    ASSERT_FALSE(r.stop);
    const double ylo = std::min(r.plot.curves[0].y[0], r.plot.curves[0].y[1]);
    EXPECT_NEAR(r.plot.curves[4].y[0], c.level == 0.0 ? 0.0 : c.level * ylo, 1e-9) << c.i0;
    EXPECT_NEAR(r.plot.ymin, c.low == 0.0 ? 0.0 : c.low * ylo, 1e-9) << c.i0;
  }
}

// The drawing of the globular plot: pens, markers, modes and spans in their order, the
// residual band under the data, the interval bars and the five 35-character lines.
TEST(GuinierAnalysis, GlobularDrawingAndTexts) {
  const RowCurve curve = curve_of(100, 0.001, [](double s) { return 50.0 * std::exp(-s * s * 300.0); });
  const AnalysisResult r = guinier_analysis(curve, 0, 30, guinier_globular);
  ASSERT_FALSE(r.stop);
  const AnalysisPlot& p = r.plot;
  struct Pen {
    int style, colour;
    std::string marker;
    int mode;
    std::size_t points;
    bool bars;
  };
  const std::vector<Pen> want = {{3, 2, " ", 0, 2, false},    {-1, 12, " ", 1, 30, false},
                                 {-1, 2, "o", -1, 30, false}, {-1, 2, " ", 1, 30, false},
                                 {-1, 13, " ", 1, 30, false}, {-1, 9, "", -1, 33, true},
                                 {3, 12, " ", 1, 2, false},   {3, 12, " ", 1, 2, false}};
  ASSERT_EQ(p.curves.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    const AnalysisCurve& c = p.curves[k];
    EXPECT_EQ(c.style, want[k].style) << k;
    EXPECT_EQ(c.colour, want[k].colour) << k;
    EXPECT_EQ(c.marker, want[k].marker) << k;
    EXPECT_EQ(c.mode, want[k].mode) << k;
    EXPECT_EQ(c.x.size(), want[k].points) << k;
    EXPECT_EQ(!c.e.empty(), want[k].bars) << k;
  }
  // ln I0 = ln 50 > 0 at s = 0 and the line's end above 0 too: band level 0.9·ylo, region
  // from 0.85·ylo; a noise-free residual lies on the base line.
  const double ylo = std::log(50.0) - 300.0 * 33e-3 * 33e-3;
  EXPECT_NEAR(p.ymin, 0.85 * ylo, 1e-9);
  EXPECT_NEAR(p.ymax, std::log(50.0), 1e-9);
  EXPECT_NEAR(p.curves[2].y[5], 0.9 * ylo, 1e-9);
  EXPECT_NEAR(p.curves[4].y[0], 0.9 * ylo, 1e-12);
  EXPECT_EQ(p.xmax, p.curves[5].x.back());
  EXPECT_EQ(p.x_title, "s**2");
  EXPECT_EQ(p.y_title, "ln I");
  EXPECT_EQ(p.corner, "GUINIER");
  // The bars: a quarter of the line's span on either side of the fit at the interval ends.
  EXPECT_DOUBLE_EQ(p.curves[6].x[0], 1e-6);
  EXPECT_NEAR(p.curves[6].y[0] - p.curves[6].y[1], (p.ymax - ylo) / 2, 1e-9);
  EXPECT_DOUBLE_EQ(p.curves[7].x[0], 9e-4);
  ASSERT_EQ(p.block.size(), 5u);
  for (const std::string& line : p.block) EXPECT_EQ(line.size(), 35u) << line;
  EXPECT_EQ(p.block[0], " Particle type = 0                 ");
  // The row's own nBeg, not the point the fit began at.
  EXPECT_EQ(p.block[1].substr(0, 24), " Points 0 to 30 fidel = ");
  EXPECT_EQ(p.block[3].substr(0, 12), " Rg       = ");
  EXPECT_EQ(p.block[4].substr(0, 12), " I0       = ");
  EXPECT_NE(p.block[3].find("  +- "), std::string::npos);
}

TEST(GuinierAnalysis, RodAndFlatDrawWithoutTheBand) {
  const RowCurve curve = curve_of(60, 0.002, [](double s) { return std::exp(-s * s * 50.0) / s; });
  for (int type : {guinier_rod, guinier_flat}) {
    const AnalysisResult r = guinier_analysis(curve, 5, 40, type);
    ASSERT_FALSE(r.stop);
    EXPECT_EQ(r.plot.curves.size(), 5u);
    EXPECT_EQ(r.plot.ymin, std::min(r.plot.curves[0].y[0], r.plot.curves[0].y[1]));
    EXPECT_EQ(r.plot.corner, type == guinier_rod ? "ROD" : "FLAT");
    EXPECT_EQ(r.plot.block[0].substr(0, 18), " Particle type = " + std::to_string(type));
  }
}

TEST(PorodAnalysis, StopsBackgroundAndDrawing) {
  // A sphere of radius 20 (Rg = √(3/5)·20) on a background of 0.05.
  const RowCurve curve = curve_of(200, 0.005, [](double s) {
    const double x = 20.0 * s, amplitude = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    return 1e3 * amplitude * amplitude + 0.05;
  });
  EXPECT_EQ(porod_analysis(curve, 50, 50).stop->text, " iLast should be .GT. iFirst -- please reenter");
  const AnalysisResult ten = porod_analysis(curve, 11, 20);
  ASSERT_TRUE(ten.stop);
  EXPECT_EQ(ten.stop->text, "It is required more than 10 points for Porod asymtotic evaluation");
  EXPECT_TRUE(ten.stop->box);
  EXPECT_FALSE(porod_analysis(curve, 10, 20).stop);  // eleven points
  // nBeg below 1 counts from the first point.
  const AnalysisResult r = porod_analysis(curve, -5, 200);
  ASSERT_FALSE(r.stop);
  EXPECT_NEAR(r.background, 0.05, 0.05 * 0.2);
  // The sphere bends away from the Guinier law towards s·Rg = 1.3: within 3 %.
  EXPECT_NEAR(r.rg, std::sqrt(0.6) * 20.0, 0.03 * 20.0);
  const AnalysisPlot& p = r.plot;
  ASSERT_EQ(p.curves.size(), 1u);
  EXPECT_EQ(p.curves[0].marker, "c");
  EXPECT_EQ(p.curves[0].colour, 12);
  EXPECT_EQ(p.curves[0].mode, 1);
  EXPECT_EQ(p.curves[0].x.size(), 200u);
  EXPECT_EQ(p.block[0], " Porod assymptotics                ");
  EXPECT_EQ(p.block[1], " Points -5 to 200                  ");
  EXPECT_EQ(p.block[3].substr(0, 13), " Volume    = ");
  EXPECT_EQ(p.corner, "POROD");
  // The limits span points 1 to min(n, nEnd + 3), the curve only the interval.
  const AnalysisResult late = porod_analysis(curve, 40, 100);
  EXPECT_EQ(late.plot.xmin, curve.s[0]);
  EXPECT_EQ(late.plot.xmax, curve.s[102]);
  EXPECT_EQ(late.plot.curves[0].x.front(), curve.s[39]);
}

TEST(PorodAnalysis, NoFitRangeLeavesTheCurveAndAFailedGuinierShowsZero) {
  // s²I largest at the last points: porodfit finds no range; K = 0.
  const RowCurve rising = curve_of(20, 0.01, [](double s) { return 1.0 + s; });
  const AnalysisResult r = porod_analysis(rising, 1, 20);
  ASSERT_FALSE(r.stop);
  EXPECT_EQ(r.background, 0.0);
  EXPECT_DOUBLE_EQ(r.plot.curves[0].y[0], std::pow(0.01, 4) * 1.01);
  // The rising start fails the automatic Guinier estimate and so the volume.
  EXPECT_EQ(r.rg, 0.0);
  EXPECT_EQ(r.i0, 0.0);
  EXPECT_EQ(r.volume, 0.0);
}

// The sphere of sasmodels (R = 30 Å, 10 % Gaussian polydispersity) up to s·Rg = 8 plus a
// background B: the Porod background against B and the Porod volume against 4πR³/3.
TEST(PorodAnalysis, PolydisperseSphereOfSasmodels) {
  const std::string script =
      "import os\n"
      "os.environ['SAS_OPENCL'] = 'none'\n"
      "import numpy as np\n"
      "from sasmodels.core import load_model\n"
      "from sasmodels.direct_model import call_kernel\n"
      "model = load_model('sphere', dtype='double', platform='dll')\n"
      "rg = np.sqrt(3 / 5) * 30\n"
      "q = np.linspace(0.002, 8 / rg, 500)\n"
      "kernel = model.make_kernel([q])\n"
      "i = call_kernel(kernel, dict(radius=30, radius_pd=0.1, radius_pd_type='gaussian',"
      " radius_pd_n=35, radius_pd_nsigma=3, background=0, scale=1))\n"
      "b = 0.002 * i[0]\n"
      "np.savetxt('sphere.dat', np.column_stack([q, i + b, 0.01 * (i + b)]), fmt='%.12e',"
      " header='sphere\\n s I e')\n"
      "open('background.txt', 'w').write('%.17g' % b)\n";
  const auto made = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  ASSERT_EQ(made.exit_status, 0) << made.errors;
  const RowCurve curve = load_row_curve("sphere.dat");
  ASSERT_EQ(curve.count, 500);
  double b = 0;
  std::ifstream("background.txt") >> b;
  const AnalysisResult r = porod_analysis(curve, 1, 500);
  ASSERT_FALSE(r.stop);
  const double volume = 4.0 / 3.0 * M_PI * 30.0 * 30.0 * 30.0;
  std::printf("Porod sphere: K/B = %.4f, V/(4piR^3/3) = %.4f, Rg = %.3f\n", r.background / b,
              r.volume / volume, r.rg);
  EXPECT_NEAR(r.background / b, 1.0, 0.05);
  EXPECT_NEAR(r.volume / volume, 1.0, 0.3);
  fs::remove("sphere.dat");
  fs::remove("background.txt");
}

}  // namespace
}  // namespace pelmo::curvedesk

namespace pelmo::curvedesk {
namespace {

using testing::RecordingDeskWindows;

// The analyses run through the dialog's buttons and spinners on a recording desk, drawing
// into recording window services.
struct DeskAnalysisRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  test::RecordingServices services;
  test::InstalledServices installed{&services};
  fs::path start = fs::current_path();
  void SetUp() override {
    const fs::path own = start / ("desk_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(own);
    fs::current_path(own);
    fs::copy_file(fixture("conalbumin_sans.dat"), "con.dat");
    fs::copy_file(fixture("lysozyme_saxs.dat"), "lys.dat");
  }
  void TearDown() override { fs::current_path(start); }
  void activate(int r, const std::string& name, int nbeg = 1, int nend = 9999) {
    SlotRow& row = state.row(r);
    row.active = true;
    row.file_name = name;
    row.path = (fs::current_path() / name).string();
    row.nbeg = nbeg;
    row.nend = nend;
  }
  std::string command_text() const { return windows.text_of(command_unit); }
  std::size_t drawn(const std::string& text) const {
    return static_cast<std::size_t>(std::count(services.texts.begin(), services.texts.end(), text));
  }
};

TEST_F(DeskAnalysisRun, GuinierButtonThenSpinnerStepsRedraw) {
  activate(2, "con", 17, 37);
  activate(5, "lys.dat");
  saxsanalysis(state, windows);
  windows.click(11014);
  EXPECT_EQ(state.plot_mode, guinier_plot_mode);
  EXPECT_EQ(state.row(2).file_name, "con.dat");
  EXPECT_EQ(state.plot_title1, "Guinier Plot: globular particle");
  EXPECT_EQ(state.plot_title2, "File name: con.dat");
  EXPECT_EQ(command_text(), " Gunier: define radius of gyration\n");
  const RowCurve con = load_row_curve("con.dat");
  const AnalysisResult want = guinier_analysis(con, 17, 37, guinier_globular);
  for (const std::string& line : want.plot.block) EXPECT_EQ(drawn(line), 1u) << line;
  EXPECT_EQ(drawn("GUINIER"), 1u);
  EXPECT_EQ(windows.with("dialog-close 101").size(), 1u);
  // Each spinner step refits and redraws: rows 5 to 8 follow the new interval.
  windows.spin_to(nbeg_spinner(2), 18);
  windows.spin_to(nend_spinner(2), 36);
  const AnalysisResult stepped = guinier_analysis(con, 18, 36, guinier_globular);
  for (std::size_t k = 1; k < 5; ++k) {
    EXPECT_NE(stepped.plot.block[k], want.plot.block[k]) << k;
    EXPECT_EQ(drawn(stepped.plot.block[k]), 1u) << stepped.plot.block[k];
  }
  EXPECT_EQ(drawn("GUINIER"), 3u);
  EXPECT_TRUE(state.sync_beg_armed && state.sync_end_armed);
  EXPECT_EQ(windows.with("dialog-close 101").size(), 1u);  // the redraw keeps the dialog
}

TEST_F(DeskAnalysisRun, TheOutputRowAloneIsAnalysedLikeAnInput) {
  activate(13, "con", 17, 37);
  saxsanalysis(state, windows);
  windows.click(11022);
  EXPECT_EQ(state.plot_title2, "File name: con.dat");
  EXPECT_EQ(drawn("FLAT"), 1u);
}

TEST_F(DeskAnalysisRun, AFileWithoutErrorsGetsEstimatedOnes) {
  {
    std::ofstream two("two.dat");
    two << "two columns\n s I\n";
    for (int j = 1; j <= 60; ++j) two << j * 1e-3 << " " << 5.0 * std::exp(-j * j * 1e-6 * 200.0) << "\n";
  }
  activate(1, "two.dat", 2, 40);
  saxsanalysis(state, windows);
  windows.click(11014);
  EXPECT_EQ(drawn("GUINIER"), 1u);
  EXPECT_EQ(services.windows_opened, 1);
}

TEST_F(DeskAnalysisRun, RodFlatAndPorodButtonsAndTheirRedraws) {
  activate(1, "lys.dat", 5, 9999);
  saxsanalysis(state, windows);
  windows.click(11023);
  EXPECT_EQ(state.plot_mode, rod_plot_mode);
  EXPECT_EQ(state.row(1).nend, 430);
  EXPECT_EQ(state.row(1).npts, 426);
  EXPECT_EQ(drawn("ROD"), 1u);
  windows.spin_to(nbeg_spinner(1), 6);
  EXPECT_EQ(drawn("ROD"), 2u);
  windows.click(11022);
  EXPECT_EQ(state.plot_mode, flat_plot_mode);
  EXPECT_EQ(state.plot_title1, "Guinier Plot: flat particle");
  windows.spin_to(nbeg_spinner(1), 7);
  EXPECT_EQ(drawn("FLAT"), 2u);
  windows.click(11019);
  EXPECT_EQ(state.plot_mode, porod_plot_mode);
  EXPECT_EQ(state.plot_title1, "Porod assymptotics");
  EXPECT_EQ(drawn("POROD"), 1u);
  EXPECT_EQ(drawn(" Points 7 to 430                   "), 1u);
  windows.spin_to(nend_spinner(1), 400);
  EXPECT_EQ(drawn(" Points 7 to 400                   "), 1u);
  EXPECT_NE(command_text().find(" Porod: define radius of gyration, porod volume\n"), std::string::npos);
}

TEST_F(DeskAnalysisRun, StopsOfTheDeskRoutines) {
  saxsanalysis(state, windows);
  windows.click(11014);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"No active data\""));
  EXPECT_EQ(state.plot_mode, guinier_plot_mode);  // set before the checks
  EXPECT_EQ(services.windows_opened, 0);
  // More points than the Guinier plots read.
  {
    std::ofstream big("big.dat");
    big << "big\n s I e\n";
    for (int j = 1; j <= 1100; ++j) big << j * 1e-3 << " " << 1.0 / j << " 0.01\n";
  }
  activate(3, "big.dat");
  dodialog(state, windows);  // the dialog shows the changed rows
  windows.click(11014);
  EXPECT_NE(command_text().find(" Error opening/reading file\n"), std::string::npos);
  EXPECT_EQ(state.row(3).nend, 1024);
  // The Porod plot reads it; row 13's unit code 4 is no particle type.
  state.row(13).units = 4;
  dodialog(state, windows);
  windows.click(11019);
  EXPECT_NE(command_text().find(" Wrong particle type -- please reenter\n"), std::string::npos);
  state.row(13).units = 3;
  activate(3, "lys.dat", 10, 13);
  dodialog(state, windows);
  windows.click(11014);
  EXPECT_TRUE(windows.has(
      "box \"CURVEDESK\" \"For successful evaluation for the radius of gyration the data must have at least 5(!) data points\""));
  state.row(3).nend = 19;
  dodialog(state, windows);
  windows.click(11019);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"It is required more than 10 points for Porod asymtotic evaluation\""));
  state.row(3).nend = 10;
  dodialog(state, windows);
  windows.click(11019);
  EXPECT_NE(command_text().find("  iLast should be .GT. iFirst -- please reenter\n"), std::string::npos);
  {
    std::ofstream big("bigger.dat");
    big << "bigger\n s I e\n";
    for (int j = 1; j <= 2400; ++j) big << j * 1e-4 << " " << 1.0 / j << " 0.01\n";
  }
  state.row(3).active = false;
  activate(4, "bigger.dat");
  dodialog(state, windows);
  windows.click(11019);
  EXPECT_NE(command_text().find(" Porod: Error opening/reading file\n"), std::string::npos);
  EXPECT_EQ(services.windows_opened, 0);
}

}  // namespace
}  // namespace pelmo::curvedesk
