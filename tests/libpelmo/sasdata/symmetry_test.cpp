// Symmetry symbols and mates: the table of valid and invalid symbols, and the number of
// distinct images of a general point with closure of the set under the group's generators.
#include "sasdata/symmetry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/geometry.hpp"
#include "sys/fixed_text.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

// In each row the order is the product of the two decoded numbers, for example 9 · 2 = 18 for "P92
// ". An invalid row expects 1, 1, 1, the values that belong to P1.
TEST(SymmetrySymbols, DecodingTable) {
  struct Row {
    const char* symbol;
    int a, b, order;
    bool valid;
  };
  const Row rows[] = {
      {"P1  ", 1, 1, 1, true},   {"p5  ", 5, 1, 5, true},   {"P12 ", 12, 1, 12, true},
      {"P19 ", 19, 1, 19, true}, {"P10 ", 10, 1, 10, true}, {"P22 ", 2, 2, 4, true},
      {"P92 ", 9, 2, 18, true},  {"P102", 10, 2, 20, true}, {"P122", 12, 2, 24, true},
      {"P222", 2, 2, 4, true},   {"P21 ", 1, 1, 1, false},  {"P20 ", 1, 1, 1, false},
      {"P132", 1, 1, 1, false},  {"P23 ", 1, 1, 1, false},  {"P432", 1, 1, 1, false},
      {"PICO", 1, 1, 1, false},  {"Q2  ", 1, 1, 1, false},  {"P   ", 1, 1, 1, false},
      {"P2 2", 1, 1, 1, false},  {"P0  ", 1, 1, 1, false},  {"P112", 11, 2, 22, true},
  };
  for (const Row& r : rows) {
    // symind rewrites the symbol in place, so it gets a copy and the row keeps the original text
    // for the comparison and the failure messages.
    std::string symbol = r.symbol;
    std::ostringstream out;
    std::istringstream in;
    // No row expects 0, so a match also shows that symind has set the value.
    int a = 0, b = 0, order = 0;
    {
      ConsoleRedirect redirect(in, out);
      symind(symbol, a, b, order);
    }
    EXPECT_EQ(a, r.a) << r.symbol;
    EXPECT_EQ(b, r.b) << r.symbol;
    EXPECT_EQ(order, r.order) << r.symbol;
    if (r.valid) {
      EXPECT_EQ(symbol, r.symbol);
      EXPECT_EQ(out.str(), "");
    } else {
      EXPECT_EQ(symbol, "P1  ");
      EXPECT_EQ(out.str(), " --W: Symmetry symbol is not valid, P1 assumed\n") << r.symbol;
    }
  }
}

TEST(SymmetrySymbols, EveryCyclicAndDihedralOrder) {
  // Pn for n = 2..19 and Pn2 for n = 2..12 are valid; Pn2 beyond 12 exceeds order 24.
  for (int n = 2; n <= 19; ++n) {
    for (bool dihedral : {false, true}) {
      std::string symbol = "P";
      // The number is written without padding and the blanks come last: n = 5 gives "P5  " or "P52
      // ", while n = 12 with the dihedral 2 fills the four characters as "P122".
      symbol += std::to_string(n);
      if (dihedral) symbol += '2';
      symbol = padded_text(symbol, 4);
      std::ostringstream out;
      std::istringstream in;
      int a = 0, b = 0, order = 0;
      {
        ConsoleRedirect redirect(in, out);
        symind(symbol, a, b, order);
      }
      const bool valid = !dihedral || n <= 12;
      EXPECT_EQ(out.str().empty(), valid) << symbol;
      // A refused symbol falls back to P1 and so to order 1: "P122" gives 24, but "P132" would
      // need 26 and gives 1.
      EXPECT_EQ(order, valid ? n * (dihedral ? 2 : 1) : 1) << symbol;
    }
  }
}

// Number of distinct points (tolerance 1e-8) and closure under the given generator matrices.
int distinct_points(const std::vector<double>& xyz, int count) {
  int distinct = 0;
  for (int i = 0; i < count; ++i) {
    bool seen = false;
    // dist2 is a squared distance, so 1e-16 stands for 1e-8 in length. A point counts when no
    // earlier one coincides with it.
    for (int j = 0; j < i && !seen; ++j) seen = dist2(&xyz[3 * i], &xyz[3 * j]) < 1e-16;
    if (!seen) ++distinct;
  }
  return distinct;
}

// Turns each point by g and looks for the result in the same set. Coinciding points do not disturb
// this test, so the number of distinct points has to be checked separately.
bool closed_under(const std::vector<double>& xyz, int count, const Matrix3& g) {
  for (int i = 0; i < count; ++i) {
    double image[3];
    apply_matrix(g, &xyz[3 * i], image);
    bool found = false;
    for (int j = 0; j < count && !found; ++j) found = dist2(image, &xyz[3 * j]) < 1e-16;
    if (!found) return false;
  }
  return true;
}

TEST(SymmetryMates, CyclicAndDihedral) {
  std::vector<double> xyz(3 * 24, 0.0);
  xyz[0] = 1;
  gensymate("P3  ", 1, 24, xyz);
  // This fixes the sense and order of the turns, not just the set: the first image of (1, 0, 0) is
  // at −120°, about (−0.5, −0.866), and directly follows the original.
  EXPECT_NEAR(xyz[3], std::cos(2 * pi / 3), 1e-15);
  EXPECT_NEAR(xyz[4], -std::sin(2 * pi / 3), 1e-15);
  EXPECT_NEAR(xyz[6], std::cos(4 * pi / 3), 1e-15);
  EXPECT_NEAR(xyz[7], -std::sin(4 * pi / 3), 1e-15);
  struct Row {
    const char* symbol;
    int copies;
  };
  for (Row r : {Row{"P5  ", 5}, {"P62 ", 12}, {"P122", 24}, {"P222", 4}, {"P17 ", 17}}) {
    std::vector<double> p(3 * 24, 0.0);
    // The point lies off the symmetry axes, so no two images fall together; on the Z axis the five
    // images of P5 would be one point.
    p[0] = 0.3, p[1] = 0.7, p[2] = 0.2;
    gensymate(r.symbol, 1, 24, p);
    EXPECT_EQ(distinct_points(p, r.copies), r.copies) << r.symbol;
  }
}

TEST(SymmetryMates, CubicAndIcosahedralGroups) {
  struct Row {
    const char* symbol;
    int copies;
    bool icosahedral;
  };
  for (Row r : {Row{"P23 ", 12, false}, {"P432", 24, false}, {"PICO", 60, true}}) {
    std::vector<double> xyz(3 * 60, 0.0);
    xyz[0] = 0.31, xyz[1] = 0.77, xyz[2] = 0.19;
    std::string symbol = r.symbol;
    // Goes in as the number of atoms given and comes back as the number including the mates.
    int count = 1;
    if (r.icosahedral) {
      icosym(symbol, count, 60, xyz);
    } else {
      cubsym(symbol, count, 60, xyz);
    }
    EXPECT_EQ(count, r.copies);
    EXPECT_EQ(distinct_points(xyz, count), r.copies) << r.symbol;
    // Generators: the 2-fold turn about Y; for the cubic groups the 2-fold about Z, the 3-fold
    // about (1, 1, 1) and the 4-fold about Z for P432; the 5-fold about Z and the 3-fold of
    // icosym for the icosahedral group.
    std::vector<Matrix3> generators(1);
    // The arguments are the polar angle and azimuth of the axis, then the turn; π/2 and π/2 point
    // along Y.
    axisrot(pi / 2, pi / 2, pi, generators[0]);
    Matrix3 g;
    if (!r.icosahedral) {
      axisrot(0, 0, pi, g);
      generators.push_back(g);
    }
    if (r.icosahedral) {
      axisrot(0, 0, 2 * pi / 5, g);
      generators.push_back(g);
      axisrot(0.6523581397843682, 0.6283185307179586, 2 * pi / 3, g);
      generators.push_back(g);
    } else {
      // cos θ = 1/√3 and azimuth 45° give equal components: x = y = √(2/3) · √(1/2) = 1/√3.
      axisrot(std::acos(1 / std::sqrt(3.0)), pi / 4, 2 * pi / 3, g);
      generators.push_back(g);
      // The 4-fold turn belongs to P432 and not to P23, whose 12 points it would carry out of the
      // set.
      if (r.copies == 24) {
        axisrot(0, 0, pi / 2, g);
        generators.push_back(g);
      }
    }
    // A finite set closed under the generators is closed under their products too, so these few
    // turns stand for the whole group.
    for (const Matrix3& m : generators) EXPECT_TRUE(closed_under(xyz, count, m)) << r.symbol;
  }
  // Another symbol leaves the atoms as they are and returns "P1".
  std::vector<double> xyz(3 * 60, 0.5);
  std::string symbol = "P5  ";
  int count = 1;
  std::ostringstream out;
  std::istringstream in;
  {
    ConsoleRedirect redirect(in, out);
    cubsym(symbol, count, 60, xyz);
    // Runs on the symbol cubsym has already replaced, which is why its message names P1 and not
    // P5.
    icosym(symbol, count, 60, xyz);
  }
  EXPECT_EQ(symbol, "P1  ");
  EXPECT_EQ(count, 1);
  // Index 3 is where the first mate of the single atom would be stored.
  EXPECT_EQ(xyz[3], 0.5);
  EXPECT_EQ(out.str(),
            " CubSym --E-: Symmetry is not supported: P5  \n"
            " IcoSym --E-: Symmetry is not supported: P1  \n");
}

TEST(SymmetryMates, CapacityTooSmallForTheGroup) {
  struct Row {
    const char* symbol;
    bool icosahedral;
    const char* message;
  };
  for (Row r : {Row{"P432", false, " CubSym --E-: number of atoms exeeds"},
                {"P23 ", false, " CubSym --E-: number of atoms exeeds"},
                {"PICO", true, " IcoSym --E-: number of atoms exeeds"}}) {
    // The array itself has 100 places, so the refusal must come from the capacity argument of 23.
    std::vector<double> xyz(3 * 100, 0.5);
    std::string symbol = r.symbol;
    int count = 2;
    std::ostringstream out;
    std::istringstream in;
    {
      ConsoleRedirect redirect(in, out);
      // 2 atoms need 24, 48 or 120 places; 23 are given.
      if (r.icosahedral) {
        icosym(symbol, count, 23, xyz);
      } else {
        cubsym(symbol, count, 23, xyz);
      }
    }
    EXPECT_EQ(symbol, "P1  ") << r.symbol;
    EXPECT_EQ(count, 2);
    // Two atoms fill indices 0 to 5; an unchanged index 6 shows that no mate was written before
    // the refusal.
    EXPECT_EQ(xyz[6], 0.5);
    // rfind with position 0 can match just at the start, so this is a prefix test; the next check
    // finds the capacity at a line end.
    EXPECT_EQ(out.str().rfind(r.message, 0), 0u) << out.str();
    EXPECT_NE(out.str().find("23\n"), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace pelmo
