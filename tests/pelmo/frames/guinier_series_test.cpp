// Fidelity and Guinier series: compar on identical frames and on two frames of counting noise
// from one curve (fixed seed), estrg on exact Guinier curves (Rg to 1e-4) and its point-count
// clamps, rgdet's series set of a 12-frame set read back, its one-frame report and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "guinier_series.hpp"
#include "kalep_set_files.hpp"  // for write_test_header, write_test_records
#include "sasdata/legacy_frames.hpp"

namespace pelmo::frames {
namespace {

using pelmo::testing::console_text_of;
using pelmo::testing::write_test_header;
using pelmo::testing::write_test_records;

TEST(Compar, IdenticalFramesAndTooFewChannels) {
  // Channel 2 has error 0 in both frames. It has to be left out, since a difference of 0 divided
  // by an error of 0 would turn χ² into NaN.
  const std::vector<float> a = {5, 6, 7, 8}, ea = {1, 0, 1, 2}, eb = {1, 0, 0.5f, 2};
  float chi = 9, fidelity = 9;
  compar(a, ea, a, eb, chi, fidelity);
  EXPECT_EQ(chi, 0.0f);
  EXPECT_EQ(fidelity, 1.0f);
  // χ² is divided by the number of usable channels less one, which is 0 here, so -1 in both
  // results stands for no comparison.
  const std::vector<float> zero = {0, 0, 0, 1};
  compar(a, zero, a, zero, chi, fidelity);  // one usable channel
  EXPECT_EQ(chi, -1.0f);
  EXPECT_EQ(fidelity, -1.0f);
}

TEST(Compar, CountingNoiseGivesTheExpectedChiSquare) {
  // Two frames of Poisson counts from one curve, errors sqrt(counts): χ² of their difference
  // is about m (mean m, deviation sqrt(2m)); the fidelity is Q(m/2, χ²/2), neither 0 nor 1.
  std::mt19937 rng(12345);
  // The means fall from 2100 counts at c = 0 to about 287 at c = 79, high enough for sqrt(counts)
  // to be a fair error in every channel. The standard fixes the mt19937 sequence but not how
  // poisson_distribution uses it, so counts may differ between standard libraries and the limits
  // below are wide bands.
  const int m = 80;
  std::vector<float> a, b, ea, eb;
  for (int c = 0; c < m; ++c) {
    std::poisson_distribution<int> counts(2000.0 * std::exp(-0.03 * c) + 100.0);
    a.push_back(static_cast<float>(counts(rng)));
    b.push_back(static_cast<float>(counts(rng)));
    ea.push_back(std::sqrt(a.back()));
    eb.push_back(std::sqrt(b.back()));
  }
  float chi = 0, fidelity = 0;
  compar(a, ea, b, eb, chi, fidelity);
  // compar returns sqrt(χ²/(m − 1)), so squaring it and multiplying by 79 gives χ² back. The band
  // is 3·sqrt(160), about 38, on either side of 80.
  const double chi2 = static_cast<double>(chi) * chi * (m - 1);
  EXPECT_NEAR(chi2, m, 3 * std::sqrt(2.0 * m));
  EXPECT_GT(fidelity, 0.01f);
  EXPECT_LT(fidelity, 0.99f);
  // A frame 5 % off is told apart.
  for (float& v : b) v *= 1.05f;
  // The errors stay as they were. A 5 % shift adds about 0.05²/2 times the summed means of some
  // 69500, roughly 87, to a χ² near 80, which pushes the fidelity far below the limit.
  compar(a, ea, b, eb, chi, fidelity);
  EXPECT_LT(fidelity, 1e-4f);
}

// The three vectors run in parallel, one entry per point: abscissa, intensity and error.
struct Curve {
  std::vector<float> s, i, e;
};

// I0 exp(−s² Rg² / 3) (type 0), or I0 exp(−s² Rc² / 2) / s (type 1), errors 1 %.
Curve guinier_curve(int n, float s_max, float rg, float i0, int type = 0) {
  Curve c;
  for (int k = 1; k <= n; ++k) {
    // k starts at 1, so the first point lies at s_max/n and the division by s for type 1 never
    // meets zero.
    const float s = s_max * static_cast<float>(k) / static_cast<float>(n);
    const double v = type == 0 ? i0 * std::exp(-s * s * rg * rg / 3.0)
                               : i0 * std::exp(-s * s * rg * rg / 2.0) / s;
    c.s.push_back(s);
    c.i.push_back(static_cast<float>(v));
    c.e.push_back(static_cast<float>(0.01 * v));
  }
  return c;
}

TEST(Estrg, ExactGuinierCurvesGiveTheirRadius) {
  struct Case {
    int type;
    float rg;
    const char* why;
  };
  for (const Case& c : std::vector<Case>{{0, 30.0f, "globular: slope −Rg²/3"},
                                         {0, 55.0f, "a larger particle"},
                                         {1, 12.0f, "rod: ln(s I) with slope −Rc²/2"}}) {
    const Curve curve = guinier_curve(300, 0.2f, c.rg, 1000.0f, c.type);
    // A count of 0 leaves the choice to estrg, which writes back the number of points it used. For
    // Rg = 55 the limit is s = 1.3/55 = 0.0236, so at most 35 points of the 0.2/300 step fit.
    int points = 0, type = c.type;
    GuinierEstimate g;
    console_text_of([&] { g = single::estrg(curve.s, curve.i, curve.e, points, type); });
    EXPECT_NEAR(g.rg, c.rg, 1e-4 * c.rg) << c.why;
    EXPECT_NEAR(g.i0, 1000.0f, 1e-2f) << c.why;
    // s·Rg <= 1.3 over the points used.
    EXPECT_LE(curve.s[static_cast<std::size_t>(points - 1)] * c.rg, 1.3f + 1e-4f) << c.why;
    EXPECT_GT(g.quality, 0.99f) << c.why;
  }
}

TEST(Estrg, PointCountsAreClampedWithAWarning) {
  // s·Rg reaches only 0.05 · 20 = 1.0 at the last point, so the 1.3 limit never shortens the range
  // and only the clamps to 5 and 100 points act.
  const Curve curve = guinier_curve(400, 0.05f, 20.0f, 10.0f);
  struct Case {
    int requested, taken;
    std::string warning;
  };
  for (const Case& c : std::vector<Case>{
           {3, 5, " ESTRG ==> Warning: NRG =   3 estimated,   5  taken\n"},
           {150, 100, " ESTRG ==> Warning: NRG = 150 estimated, 100  taken\n"},
           {40, 40, ""}}) {
    int points = c.requested, type = 0;
    const std::string screen =
        console_text_of([&] { single::estrg(curve.s, curve.i, curve.e, points, type); });
    EXPECT_EQ(points, c.taken);
    EXPECT_EQ(screen, c.warning);
  }
  // A rising start has no Guinier region; a type outside 0..1 is clamped and stored back.
  Curve rising = curve;
  // Only the intensities are reversed, so they grow with s. The slope of the logarithm is then
  // positive and would give a negative Rg².
  std::reverse(rising.i.begin(), rising.i.end());
  int points = 0, type = 7;
  const GuinierEstimate g = single::estrg(rising.s, rising.i, rising.e, points, type);
  // A quality of -1 marks the failed fit, and Rg and I0 are set to 0 rather than left over from an
  // earlier estimate.
  EXPECT_EQ(g.quality, -1.0f);
  EXPECT_EQ(g.rg, 0.0f);
  EXPECT_EQ(g.i0, 0.0f);
  EXPECT_EQ(type, 1);
}

// A reduced set of `frames` frames whose frame f has Rg = rg0 + f on the axis of rgdet.
void write_series_set(const std::string& header, int frames, float rg0, int channels,
                      const AxisPoints& points) {
  // The two known axis points fix a straight line that also extends outside them: (0.0105 −
  // 0.0005)/(111 − 11) = 0.0001 per channel puts channel 1 at −0.0005.
  const float step = (points.a2 - points.a1) / static_cast<float>(points.k2 - points.k1);
  std::vector<std::vector<float>> values, errors;
  for (int f = 1; f <= frames; ++f) {
    std::vector<float> v, e;
    for (int c = 1; c <= channels; ++c) {
      const float a = points.a1 + static_cast<float>(c - points.k1) * step;
      // rgdet scales its axis by the same factor, so the radius put in here is the one that comes
      // out of the fit.
      const float s = a * frames_two_pi;
      const float rg = rg0 + static_cast<float>(f);
      v.push_back(static_cast<float>(500.0 * std::exp(-s * s * rg * rg / 3.0)));
      e.push_back(0.01f * v.back());
    }
    values.push_back(v);
    errors.push_back(e);
  }
  // Index 5 is the last digit of the five-digit number, so the header's number has to end in 0:
  // A12000.SAB leads to A12001 for the data, A12002 for the calibration and A12003 for the errors.
  std::string data = header, error = header, calibration = header;
  data[5] = '1';
  calibration[5] = '2';
  error[5] = '3';
  write_test_records(data, values);
  write_test_records(error, errors);
  // A single record with the factor 1 for each frame, so the calibration does not alter I0.
  write_test_records(calibration, {std::vector<float>(static_cast<std::size_t>(frames), 1.0f)});
  write_test_header(header, "reduced",
                    {{channels, frames, 0, 1, data},
                     {frames, 1, 0, 1, calibration},
                     {channels, frames, 0, 0, error}});
}

TEST(Rgdet, TwelveFramesGiveASeriesSetThatReadsBack) {
  const AxisPoints points{11, 111, 0.0005f, 0.0105f};
  write_series_set("A12000.SAB", 12, 20.0f, 200, points);
  std::vector<float> axis;
  // With an empty axis and built false, rgdet computes the axis itself, writes it as the set
  // S12000.SAX and S12001.SAX and sets the flag.
  bool built = false;
  std::string axis_name = "S12000.SAX";
  GuinierSeries series;
  int guinier_points = 0;
  const std::string screen = console_text_of([&] {
    EXPECT_TRUE(rgdet(6, "A12000.SAB", guinier_points, 5, 150, axis, built, axis_name, points, 0,
                      series));
  });
  EXPECT_TRUE(built);
  // The axis through (11, 0.0005) and (111, 0.0105), then times 2 × 3.1415926.
  EXPECT_NEAR(axis[10], 0.0005f * frames_two_pi, 1e-8);
  EXPECT_TRUE(std::filesystem::exists("S12000.SAX") && std::filesystem::exists("S12001.SAX"));
  EXPECT_EQ(screen.find(" FILE "), std::string::npos);  // no lines for 12 frames
  // The S limits are printed before the 2π factor: channel 5 is 0.0005 − 6 · 0.0001 = −0.0001 and
  // channel 150 is 0.0005 + 139 · 0.0001 = 0.0144.
  EXPECT_NE(screen.find(" Range: Channels     5 -   150  -0.10000E-03 < S <  0.14400E-01\n"
                        " Number of points for extrapolation:     0\n"),
            std::string::npos)
      << screen;
  // The series set: header A12000.IZR, data A12001.IZR, 12 channels, 5 records.
  KalepHeader header;
  ASSERT_TRUE(read_kalep_header(7, "A12000.IZR", header));
  EXPECT_EQ(header.title, "    A12000.SAB I(0) and RG");
  EXPECT_EQ(header.data->file, "A12001.IZR");
  EXPECT_EQ(header.data->values_per_record(), 12);
  // Each record holds one quantity for all 12 frames; of the five, record 1 is I(0) and record 3
  // is Rg.
  EXPECT_EQ(header.data->records(), 5);
  std::vector<float> rg, i0;
  ASSERT_TRUE(read_kalep_record(7, "A12001.IZR", 12, 3, rg));
  ASSERT_TRUE(read_kalep_record(7, "A12001.IZR", 12, 1, i0));
  for (int f = 1; f <= 12; ++f) {
    // Frame f was written with Rg = 20 + f, so the record has to run from 21 to 32 in frame order.
    EXPECT_NEAR(rg[static_cast<std::size_t>(f - 1)], 20.0f + f, 1e-3 * (20.0f + f)) << f;
    EXPECT_NEAR(i0[static_cast<std::size_t>(f - 1)], 500.0f, 0.5f) << f;
  }
  // Exact equality is meant here: the floats are stored as they are, so the file and the returned
  // series must agree to the bit.
  EXPECT_EQ(rg, series.rg);
}

TEST(Rgdet, OneFrameIsReportedAndTheRefusals) {
  const AxisPoints points{1, 101, 0.0f, 0.01f};
  write_series_set("A13000.SAX", 1, 25.0f, 120, points);
  std::vector<float> axis;
  bool built = false;
  std::string axis_name = "S13000.SAX";
  GuinierSeries series;
  int guinier_points = 30;
  std::string screen = console_text_of([&] {
    EXPECT_TRUE(rgdet(6, "A13000.SAX", guinier_points, 2, 100, axis, built, axis_name, points, 0,
                      series));
  });
  // The only frame has Rg = 25 + 1 = 26, printed as 0.260E+02. One frame is reported on the screen
  // and no series set is written.
  EXPECT_NE(screen.find(" FILE A13000.SAX   0.260E+02"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists("A13000.IZX"));
  struct Case {
    AxisPoints points;
    int first, last;
    std::string header, message;
  };
  // The fourth number is 0 or 1 in the headers that are accepted; the 2 here is what rgdet must
  // refuse.
  write_test_header("A14000.SAX", "odd link", {{120, 3, 0, 2, "A13001.SAX"}});
  // The rows are refused in turn for two axis points on channel 5, which leave no channel distance
  // to divide by, for a range of only nine channels (20 to 28), and for the odd link, whose
  // message ends with the header's name.
  for (const Case& c : std::vector<Case>{
           {{5, 5, 0.0f, 0.1f}, 2, 100, "A13000.SAX", std::string(rgdet_same_axis_channel)},
           {points, 20, 28, "A13000.SAX", std::string(rgdet_short_range)},
           {points, 2, 100, "A14000.SAX", std::string(rgdet_bad_link) + "A14000.SAX"}}) {
    screen = console_text_of([&] {
      EXPECT_FALSE(rgdet(6, c.header, guinier_points, c.first, c.last, axis, built, axis_name,
                         c.points, 0, series));
    });
    EXPECT_EQ(screen, c.message + "\n");
  }
}

}  // namespace
}  // namespace pelmo::frames
