// The layouts bodyfit writes and reads: the summary line and the data rows of its result files,
// the output stem, the command-line forms, the range selection with its unit factors, the
// Guinier program's argument vector and record, the fit range and the error factor.
#include <gtest/gtest.h>

#include <cmath>

#include "bodyfit.hpp"

namespace pelmo::bodyfit {
namespace {

TEST(ResultLayout, SummaryLinesByteForByte) {
  struct Row {
    BodyResult result;
    const char* line;
  } rows[] = {
      {{body_cylind, 14.25, 14.25, 14.82, 0, 0.038, 9500, 199, 8942, {}},
       "cylind:  r=  14.25 r=  14.25 h=  14.82 N= 199Ve= 0.89E+04Vc= 0.95E+04 Chi= 0.038"},
      {{body_ellips, 54.62, 21.11, 21.12, 0, 1.168, 1.02e5, 115, 84600, {}},
       "ellips:  a=  54.62 b=  21.11 c=  21.12 N= 115Ve= 0.85E+05Vc= 0.10E+06 Chi= 1.168"},
      {{body_cylell, 19.7, 20.3, 80, 0, 0.856, 1e5, 115, 84600, {}},
       "cylell:  a=  19.70 b=  20.30 h=  80.00 N= 115Ve= 0.85E+05Vc= 0.10E+06 Chi= 0.856"},
      {{body_cylhol, 19.94, 1.17, 79.85, 0, 0.897, 9.9e4, 115, 84600, {}},
       "cylhol:  r=  19.94 x=   1.17 h=  79.85 N= 115Ve= 0.85E+05Vc= 0.99E+05 Chi= 0.897"},
      {{body_holsph, 24, 0.04, 0, 0, 36.628, 5.8e4, 115, 84600, {}},
       "holsph:  a=  24.00 b=   0.04 c=   0.00 N= 115Ve= 0.85E+05Vc= 0.58E+05 Chi=36.628"},
      // A chi beyond F6.3 is written in exponent form, not as asterisks.
      {{body_cylind, 20.73, 20.73, 55.15, 0, 487.61, 7.4e4, 63, 0, {}},
       "cylind:  r=  20.73 r=  20.73 h=  55.15 N=  63Ve= 0.00E+00Vc= 0.74E+05 Chi= 0.488E+03"},
      {{body_cylind, 20, 20, 50, 0, 99.9996, 7.4e4, 63, 7e4, {}},
       "cylind:  r=  20.00 r=  20.00 h=  50.00 N=  63Ve= 0.70E+05Vc= 0.74E+05 Chi= 0.100E+03"},
      {{body_cylind, 20, 20, 50, 0, 99.9994, 7.4e4, 63, 7e4, {}},
       "cylind:  r=  20.00 r=  20.00 h=  50.00 N=  63Ve= 0.70E+05Vc= 0.74E+05 Chi=99.999"},
  };
  for (const Row& row : rows) EXPECT_EQ(summary_line(row.result), row.line);
}

TEST(ResultLayout, DataRowsAndStem) {
  Curve curve;
  curve.s = {0.02005, 0.1};
  curve.intensity = {0.0112201, 2.5};
  curve.sigma = {0.105925, 1.58114};
  BodyResult a, b;
  a.model = {0.00346524, 1.0};
  b.model = {1e-20, -2.0};
  const std::vector<std::string> rows = data_rows(curve, {a, b});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], " 0.02005   0.112201E-01   0.105925E+00   0.346524E-02   0.100000E-19");
  EXPECT_EQ(rows[1], " 0.10000   0.250000E+01   0.158114E+01   0.100000E+01  -0.200000E+01");
  struct Stem {
    const char *file, *stem;
  } stems[] = {{"lyz.dat", "lyz"},          {"lyz.d", "lyz"},
               {"data/lyz", "data/lyz"},     {"./data.v2/curve.txt", "./data.v2/curve"},
               {"a.b.dat", "a.b"},           {"noext", "noext"}};
  for (const Stem& s : stems) EXPECT_EQ(output_stem(s.file), s.stem) << s.file;
}

TEST(CommandLine, FormsOfTheCommandLine) {
  struct Row {
    std::vector<std::string> words;
    bool batch, file_given, type_given, range_given;
    std::string file;
  } rows[] = {
      {{}, false, false, false, false, ""},
      {{"/b"}, true, false, false, false, ""},
      {{"lyz.dat"}, false, true, false, false, "lyz.dat"},
      {{"lyz.dat", "/b"}, true, true, false, false, "lyz.dat"},
      {{"lyz.dat", "x"}, false, true, false, false, "lyz.dat"},
      {{"lyz.dat", "/b", "2"}, false, false, false, false, ""},  // three words: the dialogue
      {{"a", "b", "c", "d", "e", "f", "g"}, false, false, false, false, ""},
      {{"lyz.dat", "/b", "2", "1", "9999", "0"}, true, true, true, true, "lyz.dat"},
  };
  for (const Row& row : rows) {
    const CommandLine c = parse_command_line(row.words);
    SCOPED_TRACE(row.words.size());
    EXPECT_EQ(c.batch, row.batch);
    EXPECT_EQ(c.file_given, row.file_given);
    EXPECT_EQ(c.type_given, row.type_given);
    EXPECT_EQ(c.range_given, row.range_given);
    EXPECT_EQ(c.file, row.file);
  }
  const CommandLine six = parse_command_line({"lyz.dat", "/b", "3", "4", "50", "7"});
  EXPECT_EQ(six.unit_code, 3);
  EXPECT_EQ(six.first_point, 4);
  EXPECT_EQ(six.last_point, 50);
  EXPECT_EQ(six.type, 7);
}

TEST(CommandLine, RangeSelectionAndUnits) {
  auto curve_of = [] {
    Curve c;
    for (int j = 1; j <= 10; ++j) {
      c.s.push_back(j);
      c.intensity.push_back(10.0 * j);
      c.sigma.push_back(1);
    }
    return c;
  };
  struct Row {
    int unit, first, last;
    std::size_t kept;
    double first_s;
  } rows[] = {
      {1, 1, 9999, 10, 1.0},        // all points
      {2, 1, 9999, 10, 0.1},        // 1/nm
      {3, 3, 5, 3, 3 * 6.2831852},  // 2 sin θ/λ in 1/Å
      {4, 10, 20, 1, 10 * 0.62831852},
      {1, 11, 20, 0, 0},  // beyond the last point: none kept
      {1, 0, 4, 4, 1.0},  // a first point below 1 counts from the first
  };
  for (const Row& row : rows) {
    Curve c = curve_of();
    select_range(c, row.unit, row.first, row.last);
    ASSERT_EQ(c.s.size(), row.kept);
    ASSERT_EQ(c.intensity.size(), row.kept);
    if (row.kept > 0) {
      EXPECT_DOUBLE_EQ(c.s[0], row.first_s);
    }
  }
}

TEST(GuinierExchange, CommandAndRecord) {
  EXPECT_EQ(guinier_command("/opt/pelmo/guinfit", "my data.dat  ", "/tmp/run/temp.rg"),
            (std::vector<std::string>{"/opt/pelmo/guinfit", "my data.dat", "-f", "ssv", "-o",
                                      "/tmp/run/temp.rg"}));
  struct Row {
    const char* text;
    double rg;
    int first;
  } rows[] = {
      {"14.71 0.05 0.0119 0.0001 5 40 0.87 0 lyz.dat\n", 14.71, 5},
      {"0 0 0 0 0 -1 0 0 lyz.dat\n", 0, 0},
      {"", 0, 0},
      {"garbage\n", 0, 0},
  };
  for (const Row& row : rows) {
    const GuinierRecord r = read_guinier_record(row.text);
    EXPECT_DOUBLE_EQ(r.rg, row.rg) << row.text;
    EXPECT_EQ(r.first, row.first) << row.text;
  }
}

// The fit range: s <= 4π/(3 Rg), at least 3 points.
TEST(FitRange, PointsBelowTheLimit) {
  Curve c;
  for (int j = 1; j <= 100; ++j) c.s.push_back(0.01 * j);
  EXPECT_EQ(fit_point_count(c, 4 * 3.141592653589793 / (3 * 0.2005)), 20);
  EXPECT_EQ(fit_point_count(c, 1e6), 3);   // none below the limit: 3
  EXPECT_EQ(fit_point_count(c, 1e-6), 100);  // all of them
}

// The error factor on a cubic in s, where the cubic through each point's neighbours is exact:
// without noise it is 0; with noise +ε, −ε, +ε, … and σ = ε every judged point deviates by
// ε(1 + 2/6 + 8/6) against a variance ε²(1 + 2/36 + 32/36), so k = √(256/70); σ times c gives
// k/c; only the first `points` points count (at least 9), and points whose neighbours share an
// s are not judged (none judged: 1).
TEST(ErrorFactor, ScatterOfTheCurveAgainstItsErrors) {
  Curve c;
  for (int j = 0; j < 60; ++j) {
    const double s = 0.01 * (j + 1);
    c.s.push_back(s);
    c.intensity.push_back(100 - 300 * s + 50 * s * s - 7 * s * s * s);
    c.sigma.push_back(0.5);
  }
  EXPECT_LT(error_scatter_factor(c, 60), 1e-9);
  for (int j = 0; j < 30; ++j) c.intensity[j] += j % 2 == 0 ? 0.5 : -0.5;
  const double k = std::sqrt(256.0 / 70.0);
  EXPECT_NEAR(error_scatter_factor(c, 30), k, 1e-9);
  EXPECT_NEAR(error_scatter_factor(c, 3), k, 1e-9);  // the first 9 points
  EXPECT_LT(error_scatter_factor(c, 60), 0.9 * k);   // the quiet half counts too
  for (double& sigma : c.sigma) sigma *= 0.05;
  EXPECT_NEAR(error_scatter_factor(c, 30), k / 0.05, 1e-9 / 0.05);
  Curve same_s = c;
  for (double& s : same_s.s) s = 0.1;
  EXPECT_EQ(error_scatter_factor(same_s, 60), 1.0);
}

}  // namespace
}  // namespace pelmo::bodyfit
