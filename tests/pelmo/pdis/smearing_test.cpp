// Instrument smearing of pdis: every case of the smeared kernel and the beam-profile kernel
// reduce to 1 for a kernel that is 1; simps is exact for cubics; the smeared matrix times a
// sphere's p(r) matches an independent quadrature of the smeared sphere curve (rectangular slit
// height, triangular wavelength spread); and the edge cases of the distributions and profiles.
#include "smearing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <numbers>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sphere_curve.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"
#include "sys/word_parser.hpp"

namespace {

using namespace pelmo::pdis;
using pelmo::testing::console_text_of;

// With a kernel of 1 throughout, interpolation between entries gives 1 as well, so a smeared value
// is just the sum of the weights and shows directly whether they are normalized. step and
// inverse_step must stay reciprocal.
KernelTable constant_table() {
  KernelTable table;
  table.length = 10;
  table.step = 10;
  table.inverse_step = 0.1;
  std::fill(table.values.begin(), table.values.begin() + 10, 1.0);
  return table;
}

// A width of 0 leaves that effect out. finish_distributions must come last, since it works on the
// distributions set before it; 0.3 is the largest s, which a negative AH takes as its height.
Smearing smearing_of(double fwhm, double ah, double lh, double aw, double lw) {
  Smearing sm;
  set_wavelengths(sm, fwhm);
  set_slit_height(sm, ah, lh, 0.3);
  set_slit_width(sm, aw, lw);
  finish_distributions(sm);
  return sm;
}

TEST(Smearing, EveryCaseOfAUnitKernelIsOne) {
  const KernelTable one = constant_table();
  // Codes 2, 3 and 4 are wavelength, slit height and slit width alone, 5 to 7 their pairs and 8
  // all three. The last case has a negative AH, which still counts as height smearing.
  struct Case {
    int code;
    double fwhm, ah, lh, aw, lw;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 0, 0, 0},        {2, 0.1, 0, 0, 0, 0},      {3, 0, 0.05, 0.02, 0, 0},
      {4, 0, 0, 0, 0.01, 0.004}, {5, 0.1, 0.05, 0.02, 0, 0}, {6, 0.1, 0, 0, 0.01, 0.004},
      {7, 0, 0.05, 0.02, 0.01, 0.004}, {8, 0.1, 0.05, 0.02, 0.01, 0.004}, {3, 0, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Smearing sm = smearing_of(c.fwhm, c.ah, c.lh, c.aw, c.lw);
    EXPECT_EQ(sm.case_code, c.code);
    for (double r : {5.0, 40.0, 2000.0}) {  // strides 4, 4 and 1 at s = 0.1... 0.3
      // At strides above 1 only some of the points enter the sum, so this also checks that the
      // thinned weights still add up to 1 within the quadrature error.
      EXPECT_NEAR(ak(sm, one, 0.15, r), 1.0, 2e-3) << "case " << c.code << " r " << r;
    }
  }
  // The beam-profile kernel: a 5 × 5 profile, with and without wavelengths.
  Smearing beam;
  // A single wavelength of weight 1 stands for no spread, so the first beam check needs neither
  // set_wavelengths nor finish_distributions.
  beam.lambda = {1.0};
  beam.lambda_weight = {1.0};
  std::vector<double> profile(25);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) profile[i * 5 + j] = std::exp(-((i - 2) * (i - 2) + (j - 2) * (j - 2)) / 2.0);
  }
  beam.profile = avbeam(5, profile);
  // No wavelength quadrature is involved yet, so the limit can be 1e-6; with the spread added
  // below it has to widen to 2e-3.
  EXPECT_NEAR(ak2(beam, one, 0.1, 30, 0.002), 1.0, 1e-6);
  set_wavelengths(beam, 0.1);
  finish_distributions(beam);
  EXPECT_NEAR(ak2(beam, one, 0.1, 30, 0.002), 1.0, 2e-3);
}

TEST(Smearing, SimpsIsExactForCubicsAndLines) {
  for (int n = 2; n <= 9; ++n) {
    const double h = 0.3;
    std::vector<double> f(n);
    const double b = (n - 1) * h;
    for (int i = 0; i < n; ++i) {
      const double x = i * h;
      // Two points determine only a line, so n = 2 is tested with 2x + 1. For n = 4, 6 and 8 the
      // number of intervals is odd, which the plain Simpson rule cannot cover, yet cubics must
      // still come out exactly.
      f[i] = n == 2 ? 2 * x + 1 : x * x * x - 2 * x * x + x + 1;
    }
    const double exact = n == 2 ? b * b + b : std::pow(b, 4) / 4 - 2 * std::pow(b, 3) / 3 + b * b / 2 + b;
    EXPECT_NEAR(simps_integral(n, h, f), exact, 1e-12) << n;
  }
}

TEST(Smearing, DistributionsAndStride) {
  Smearing sm;
  set_wavelengths(sm, 0.1);
  // Eleven wavelengths in steps of 0.02 from 0.9 to 1.1, with a triangle of weights that is 0 at
  // both ends. Its peak of 10 gives the area ½·0.2·10 = 1.
  ASSERT_EQ(sm.lambda.size(), 11u);
  EXPECT_DOUBLE_EQ(sm.lambda[0], 0.9);
  EXPECT_NEAR(sm.lambda[1], 0.92, 1e-15);
  EXPECT_NEAR(sm.lambda[10], 1.1, 1e-15);
  EXPECT_NEAR(sm.lambda_weight[0], 0.0, 1e-12);
  EXPECT_NEAR(sm.lambda_weight[10], 0.0, 1e-12);
  EXPECT_NEAR(sm.lambda_weight[5], 10.0, 1e-12);  // the triangle's peak 1/a
  set_slit_height(sm, -1, 0.5, 0.4);              // AH < 0: AH = s_max, LH = 0
  // Only half of the symmetric profile is stored, from 0 to half the height: s_max = 0.4 ends at
  // 0.2. The given LH of 0.5 is ignored.
  EXPECT_NEAR(sm.height.back(), 0.2, 1e-15);
  EXPECT_NEAR(sm.height_weight[3], sm.height_weight[20], 1e-12);  // rectangular
  EXPECT_DOUBLE_EQ(w(0.0, 0.4, 0.1), w(0.4, 0.0, 0.1));  // the larger width first
  EXPECT_DOUBLE_EQ(w(0.4, 0.2, 0.0), 1 / 0.4);
  EXPECT_DOUBLE_EQ(w(0.4, 0.2, 0.2), (0.3 - 0.2) / (0.4 * 0.2));
  // A larger argument takes a finer stride: 250 still uses every second point, while 300 already
  // uses each one.
  EXPECT_EQ(smearing_stride(30), 4);
  EXPECT_EQ(smearing_stride(600), 1);
  EXPECT_EQ(smearing_stride(250), 2);
  EXPECT_EQ(smearing_stride(300), 1);
  // A zero LH does not switch height smearing off; it only makes the profile rectangular.
  const Smearing height_only = smearing_of(0, 0.05, 0, 0, 0);
  EXPECT_EQ(height_only.case_code, smear_height);
}

// The smeared sphere curve by an independent quadrature (composite Simpson on 4000 intervals).
template <class F>
double simpson(double a, double b, F f) {
  const int n = 4000;
  const double h = (b - a) / n;
  double sum = f(a) + f(b);
  // Interior points alternate the weights 4 and 2, starting and ending with 4, which is right only
  // while n is even.
  for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

TEST(Smearing, SmearedMatrixMatchesAQuadratureOfTheSmearedSphere) {
  using namespace pelmo::pdis::testing;
  const int n = 100;
  std::vector<double> s(n);
  // The points run from s·R = 0.1 to 10, so the comparison covers both the flat start of the curve
  // and its oscillations.
  for (int i = 0; i < n; ++i) s[i] = (10.0 / sphere_radius) * (i + 1) / n;
  const RealSpaceGrid grid = make_grid(101, 0, 2 * sphere_radius, end_fixed, end_fixed);
  const int nu = grid.unknowns();
  const std::vector<double> r = grid.unknown_knots();
  std::vector<double> p(nu);
  for (int j = 0; j < nu; ++j) p[j] = sphere_distribution(r[j]);
  const double i0 = sphere_volume * sphere_volume;
  struct Setting {
    const char* name;
    double fwhm, ah;
  };
  for (const Setting& setting : {Setting{"slit height", 0, -1}, Setting{"wavelength", 0.1, 0}}) {
    Smearing sm;
    set_wavelengths(sm, setting.fwhm);
    set_slit_height(sm, setting.ah, 0, s.back());
    // finish_distributions replaces the knots, but the expected value needs the slit profile as it
    // was set, so the copy must be taken before that call.
    const Smearing profile = sm;  // before resampling
    finish_distributions(sm);
    KernelTable table;
    // Smearing reads the kernel beyond s_max: a height t leads to √(s² + t²) and a wavelength of
    // 0.9 to s/0.9. The table length therefore comes from smeared_range, not from s_max alone.
    fill_kernel_table(table, job_monodisperse, 0, smeared_range(sm, s.back(), 0, 1) * grid.rmax);
    std::vector<double> a(static_cast<std::size_t>(n) * nu), smeared(n);
    console_text_of([&] { pticrd(a, r, s, nu, n, 0, n, 1, table, grid, sm); });
    pticr3(a, n, nu, p, smeared);
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      double expected = 0;
      if (setting.ah != 0) {
        // The half profile as built (31 weights, the last 0 at b/2, so a rectangle whose last
        // interval ramps down), read linearly between its knots.
        expected = 2 * simpson(0, profile.height.back(), [&](double t) {
                     const double position = t / (profile.height[1] - profile.height[0]);
                     // At the upper end position is 30, and k + 1 would run past the last of the
                     // 31 weights. Limiting k to 29 makes f = 1 there, which reads the last
                     // weight.
                     const int k = std::min(static_cast<int>(position), slit_points - 2);
                     const double f = position - k;
                     const double weight = (1 - f) * profile.height_weight[k] +
                                           f * profile.height_weight[k + 1];
                     return weight * sphere_intensity(std::sqrt(s[i] * s[i] + t * t));
                   });
      } else {
        // For a FWHM of 0.1 the triangle is nonzero only between 0.9 and 1.1. A wavelength l moves
        // the nominal point s to s/l.
        expected = simpson(0.9, 1.1, [&](double l) {
          return g0(0.1, l) * sphere_intensity(s[i] / l);
        });
      }
      // The difference is measured against I(0), not the local intensity, because the sphere's
      // curve has zeros at which a relative error would grow without limit.
      worst = std::max(worst, std::fabs(smeared[i] - expected) / i0);
    }
    EXPECT_LT(worst, 1e-3) << setting.name;
    RecordProperty(std::string(setting.name) + " worst", std::to_string(worst));
  }
}

TEST(BeamProfile, FilesAndRefusals) {
  const KernelTable one = constant_table();
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before reabm opens it.
  std::ofstream("beam-one.txt") << "1\n1.0\n";
  Smearing sm;
  sm.lambda = {1.0};
  sm.lambda_weight = {1.0};
  ASSERT_TRUE(reabm("beam-one.txt", sm));
  EXPECT_EQ(sm.profile.size(), 1u);
  KernelTable table;
  fill_kernel_table(table, job_monodisperse, 0, 30);
  // A 1 × 1 profile: the unsmeared kernel (up to 3.1415926/π).
  EXPECT_NEAR(ak2(sm, table, 0.1, 40, 0.01), fp(table, 4.0), 1e-7);
  // The first line holds the size and the step, then come the profile, a title, and three
  // wavelengths from 0.9 in steps of 0.1 with their weights; so the last wavelength is 0.9 + 2·0.1
  // = 1.1.
  std::ofstream("beam-three.txt") << "3 2.0\n0 1 0\n1 4 1\n0 1 0\ntitle\n3 0.9 0.1\n1 2 1\n";
  ASSERT_TRUE(reabm("beam-three.txt", sm));
  EXPECT_EQ(sm.profile.size(), 3u);
  EXPECT_DOUBLE_EQ(sm.profile_step, 2.0);
  EXPECT_EQ(sm.lambda.size(), 3u);  // no FWHM distribution: the file's wavelengths
  EXPECT_NEAR(sm.lambda[2], 1.1, 1e-15);
  EXPECT_NEAR(0.5 * sm.profile[2] + sm.profile[1], 1.0, 1e-12);
  // The first text ends before its profile, the second has values that sum to 0, and the third has
  // a word in place of a number. The fourth has a readable 2 × 2 beam but announces 300
  // wavelengths.
  for (const char* bad : {"22\n", "2\n1 1\n-1 -1\n", "2\n1 x\n1 1\n", "2 1\n1 1\n1 1\nt\n300 1 0.1\n"}) {
    std::ofstream("beam-bad.txt") << bad;
    Smearing refused;
    refused.lambda = {1.0};
    refused.lambda_weight = {1.0};
    std::string text;
    // Unreadable contents still return true, with a warning and a one-value profile in place of
    // the beam. Only the file that does not exist returns false, at the end of this test.
    text = console_text_of([&] { EXPECT_TRUE(reabm("beam-bad.txt", refused)); });
    if (std::string(bad).find("300") == std::string::npos) {
      EXPECT_EQ(text, " REABM --- Warning: error reading beam profile \n") << bad;
      EXPECT_EQ(refused.profile.size(), 1u) << bad;
    } else {
      EXPECT_EQ(refused.lambda.size(), 1u);  // too many wavelengths: wavelength 1
    }
  }
  Smearing missing;
  EXPECT_FALSE(reabm("no-such-beam.txt", missing));
}

// A beam measured with its background taken off: the outer part of its radial profile is
// negative, each such value fills its E10.3 field with the sign, and the profile in the result
// file still reads back as its numbers, by the list reader and by numpy.
TEST(BeamProfile, NegativeProfileValuesInTheResultFileStayApart) {
  constexpr int n = 16;
  {
    std::ofstream beam("beam-negative.txt");
    beam << n << " 1.0\n";
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double r2 = (i - 7.5) * (i - 7.5) + (j - 7.5) * (j - 7.5);
        // The centre lies between the cells, at 7.5. Subtracting 0.02 makes a value negative once
        // r² exceeds 8·ln 50 = 31.3, that is beyond about 5.6 cells.
        beam << " " << std::exp(-r2 / 8) - 0.02;
      }
      beam << "\n";
    }
  }
  ParameterTable table;
  std::istringstream in("2\n0\nbeam-negative.txt\n");
  std::ostringstream out;
  Smearing sm;
  {
    pelmo::ConsoleRedirect redirect(in, out);
    pelmo::open_unit(32, "beam.out", {});
    // ask_idet is an argument of this call, so it runs first and takes the 2; ask_instrument then
    // reads the 0 and the file name.
    sm = ask_instrument(table, 1, ask_idet(table), job_monodisperse, 0.3, 32);
    pelmo::close_unit(32);
  }
  ASSERT_EQ(sm.profile.size(), static_cast<std::size_t>(n)) << out.str();
  // Without a clearly negative value in the averaged profile the rest of the test would prove
  // nothing, so it stops here.
  ASSERT_LT(*std::min_element(sm.profile.begin(), sm.profile.end()), -1e-3);
  std::ifstream file("beam.out");
  std::string line;
  while (std::getline(file, line) && line.find("of Delta(s)") == std::string::npos) {
  }
  std::vector<double> read;
  std::string profile_lines;
  while (std::getline(file, line) && !line.empty()) {
    profile_lines += line + "\n";
    const int words = pelmo::nwords(line);
    std::vector<double> v(words);
    std::vector<pelmo::FormatTarget> targets;
    for (double& value : v) targets.emplace_back(&value);
    // Two numbers run together would count as one word and could not be read as a number, so this
    // read fails if a separating blank is lost.
    ASSERT_EQ(pelmo::read_list_directed(line, std::span<const pelmo::FormatTarget>(targets)),
              pelmo::io_success)
        << line;
    read.insert(read.end(), v.begin(), v.end());
  }
  ASSERT_EQ(read.size(), sm.profile.size());
  // Three significant digits round by at most 0.5% of the value, the worst case being a mantissa
  // near 0.100; hence the factor 5e-3.
  for (std::size_t k = 0; k < read.size(); ++k)
    EXPECT_NEAR(read[k], sm.profile[k], 5e-3 * std::abs(sm.profile[k])) << k;
  // Sixteen values: two whole lines of eight, a plain table for numpy.
  const long negative = std::count_if(read.begin(), read.end(), [](double v) { return v < 0; });
  // loadtxt raises an error on rows of unequal length or joined numbers, and a wrong shape or
  // count of negatives exits with a message; either way the exit status is not 0.
  const pelmo::testing::ProcessRun check = pelmo::testing::run_process(
      "/usr/bin/python3",
      {"-c",
       "import numpy as np, sys\n"
       "t = np.loadtxt(sys.stdin)\n"
       "ok = t.shape == (2, 8) and (t < 0).sum() == " + std::to_string(negative) + "\n"
       "sys.exit(0 if ok else 'profile %s' % t)\n"},
      {profile_lines});
  EXPECT_EQ(check.exit_status, 0) << check.errors << check.output;
  std::remove("beam.out");
  std::remove("beam-negative.txt");
}

}  // namespace

namespace {

TEST(Smearing, InstrumentQuestionsAndTheirTables) {
  ParameterTable table;
  // The 3 is refused as IDET and 1 is accepted, then 1.5 is refused as FWHM1 and 0.1 is accepted.
  // The -1 sets the slit height to s_max, and the empty lines take the defaults.
  std::istringstream in("3\n1\n1.5\n0.1\n-1\n\n\n\n");
  std::ostringstream out;
  Smearing sm;
  int idet = 0;
  {
    pelmo::ConsoleRedirect redirect(in, out);
    pelmo::open_unit(32, "instrument.out", {});
    idet = ask_idet(table);
    sm = ask_instrument(table, 1, idet, job_monodisperse, 0.3, 32);
    pelmo::close_unit(32);
  }
  EXPECT_EQ(idet, 1);
  EXPECT_EQ(sm.case_code, smear_wavelength_height);
  const std::string screen = out.str();
  EXPECT_NE(screen.find(" Invalid input parameter  IDET   \n"), std::string::npos);
  EXPECT_NE(screen.find(" Invalid input parameter  FWHM1  \n"), std::string::npos);
  std::ifstream file("instrument.out");
  std::stringstream text;
  text << file.rdbuf();
  // A rectangle of height s_max = 0.3: 1/0.3 scaled to the half area 0.5 of the 31 knots.
  const std::string expected = "\n          Experimental conditions for the first run\n          " +
                               std::string(41, '-') +
                               "\n\n          Normalized slit-height distribution\n\n"
                               "    0.0000 0.339E+01    0.0050 0.339E+01";
  // The half profile has a step of 0.005 and a last weight of 0, so its trapezoid area covers 29.5
  // steps, or 0.1475. Scaling that to 0.5 gives 0.5/0.1475 = 3.39 rather than 1/0.3 = 3.33.
  EXPECT_EQ(text.str().substr(0, expected.size()), expected);
  std::remove("instrument.out");
}

}  // namespace
