// The curve plotter's library routines: tick labels at the origin and in powers of ten, the
// guessed search against std::upper_bound on random tables both ways, the list removal and
// its refusals, the file-specification check, tabs to blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "plotter_library.hpp"
#include "sys/units.hpp"

namespace pelmo::curveplot {
namespace {

std::string trimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

TEST(CurveplotLibrary, TickLabels) {
  struct Case {
    int i, p;
    double first, step;
    int d;
    double value;
    const char* label;
  } cases[] = {
      // Format code −2: fixed form with trailing fraction zeros dropped.
      {4, 0, -0.6, 0.2, 2, 0.0, "0"},    // the sum alone leaves about 1.1e-16
      {2, 3, 2000, 500, 3, 2500, "2.5"},  // shown 2.5 with d − 1 = 2 decimals
      {1, 3, 500, 500, 1, 500, "0.5"},    // shown 0.5 with d = 1 decimal (0 below 1 would drop it)
  };
  for (const Case& c : cases) {
    double value = -1;
    std::string label(20, ' ');
    int length = 0, status = 0;
    j06ctic(c.i, value, label, length, c.p, c.first, c.step, c.d, status);
    EXPECT_EQ(value, c.value) << c.label;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(trimmed(label), c.label);
    EXPECT_EQ(length, static_cast<int>(std::string(c.label).size()));
  }
}

TEST(CurveplotLibrary, GuessedSearchAgainstUpperBound) {
  const std::vector<double> table = {1, 2, 3, 4};
  for (int guess : {1, 2, 3, 4, 0, 9}) {
    int k = guess;
    m01bsrc2(table, 4, 2.5, k);
    EXPECT_EQ(k, 2) << guess;
  }
  int k = 3;
  m01bsrc2(table, 4, 0.5, k);
  EXPECT_EQ(k, 1);
  m01bsrc2(table, 4, 4.0, k);
  EXPECT_EQ(k, 4);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(0.0, 100.0);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> x(2 + trial % 40);
    for (double& v : x) v = uniform(random);
    std::sort(x.begin(), x.end());
    const int n = static_cast<int>(x.size());
    std::vector<double> descending(x.rbegin(), x.rend());
    for (int probe = 0; probe < 20; ++probe) {
      const double v = uniform(random);
      int guess = 1 + probe % n;
      m01bsrc2(x, n, v, guess);
      const int expected_up = std::clamp(
          static_cast<int>(std::upper_bound(x.begin(), x.end(), v) - x.begin()), 1, n);
      EXPECT_EQ(guess, expected_up) << v;
      guess = 1 + (probe * 7) % n;
      m01bsrc2(descending, n, v, guess);
      const int expected_down = std::clamp(
          static_cast<int>(std::upper_bound(descending.begin(), descending.end(), v,
                                            std::greater<>()) - descending.begin()), 1, n);
      EXPECT_EQ(guess, expected_down) << v;
    }
  }
}

TEST(CurveplotLibrary, ListRemovalAndItsRefusals) {
  std::vector<std::string> list = {"a", "b", "c"};
  int n = 3, status = 0;
  m01rmch1(list, n, 1, status);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list, (std::vector<std::string>{"b", "c", "c"}));
  std::vector<std::string> one = {"x"};
  n = 1;
  m01rmch1(one, n, 1, status);
  EXPECT_EQ(n, 0);
  std::ostringstream out;
  {
    ConsoleRedirect redirect(std::cin, out);
    n = 2;
    m01rmch1(list, n, 0, status);
    EXPECT_EQ(status, -1);
    m01rmch1(list, n, 3, status);
  }
  EXPECT_EQ(n, 2);
  EXPECT_NE(out.str().find("M01RMCH1 ---E- Wrong array index: n =    2, i = 0"), std::string::npos)
      << out.str();
}

TEST(CurveplotLibrary, SpecificationCheckAndTabs) {
  std::string spec = "C:\\data\\run.dat";
  spec.resize(40, ' ');
  int status = -99;
  r02ckfs(spec, "FAT32", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trimmed(spec), "C:\\data\\run.dat");
  struct Case {
    std::string text;
    int t;
    std::string after;
    int length;
  } cases[] = {
      {"a\tb   ", 1, "a b   ", 3},
      {"a\tb   ", 3, "a   b ", 5},
      {"a\tb\tc", 4, "a b c", 5},  // no room: every tab one blank
      {"a\tbc  ", 4, "a    b", 6},  // pushed past the end: lost
  };
  for (Case c : cases) {
    EXPECT_EQ(r02t2s1(c.text, c.t), c.length) << c.after;
    EXPECT_EQ(c.text, c.after);
  }
}

}  // namespace
}  // namespace pelmo::curveplot
