// The screen lines of autopdis and volestim on a small noise-free sphere curve (R = 20 Å, 100
// points up to sR = 10, σ 1 % of the envelope), byte for byte: each line must be the
// list-directed record of its texts and numbers, and each number lies near its value.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "subprocess.hpp"
#include "sys/format.hpp"

namespace {

namespace fs = std::filesystem;

std::string write_small_sphere(const fs::path& name) {
  const double radius = 20, volume = 4 * 3.14159265358979 * radius * radius * radius / 3;
  std::ofstream file(name);
  file << "Small sphere\n";
  for (int i = 1; i <= 100; ++i) {
    const double s = 10.0 / radius * i / 100, x = s * radius;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    file << pelmo::format_text("(3E16.8)", {s, volume * volume * phi * phi,
                                            0.01 * volume * volume / (1 + x * x * x * x / 9)})
         << "\n";
  }
  return name.string();
}

// One item of an expected line: a text, or a number with its relative tolerance.
struct Number {
  double value, tolerance;
};
using Item = std::variant<std::string, Number>;
using Line = std::vector<Item>;

// Checks the screen text line by line: the numbers read from each line, in order, must lie near
// the expected ones, and the list-directed record of the texts with the numbers read must be
// the line itself.
void expect_lines(const std::string& screen, const std::vector<Line>& expected) {
  std::istringstream text(screen);
  std::string actual;
  for (const Line& line : expected) {
    ASSERT_TRUE(std::getline(text, actual)) << screen;
    std::istringstream words(actual);
    std::vector<double> read;
    for (std::string word; words >> word;) {
      std::size_t used = 0;
      try {
        const double v = std::stod(word, &used);
        if (used == word.size()) read.push_back(v);
      } catch (const std::exception&) {
      }
    }
    std::vector<pelmo::FormatValue> items;
    std::size_t k = 0;
    for (const Item& item : line) {
      if (const auto* label = std::get_if<std::string>(&item)) {
        items.emplace_back(*label);
        continue;
      }
      const Number& n = std::get<Number>(item);
      ASSERT_LT(k, read.size()) << actual;
      EXPECT_NEAR(read[k], n.value, n.tolerance * std::max(std::fabs(n.value), 1e-300)) << actual;
      items.emplace_back(read[k++]);
    }
    EXPECT_EQ(k, read.size()) << actual;
    EXPECT_EQ(actual, pelmo::list_directed_text(items));
  }
  EXPECT_FALSE(std::getline(text, actual)) << "an extra line: " << actual;
}

TEST(AutomaticPrograms, ScreenLinesOnASmallSphere) {
  const fs::path dir = fs::current_path() / "small-sphere-lines";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string data = write_small_sphere(dir / "small.dat");
  // The search takes points 1 to 11 of these exact points (s·Rg up to 0.85), where the sphere's
  // s⁴ term reads Rg 0.83 % above √0.6·20 = 15.49 Å: 15.620645 Å, as a weighted straight line
  // through ln I of those points against s² gives it (numpy.polyfit). Dmax is
  // (2 + 17·0.075)·Rg; the p(r) Rg is the sphere's.
  const double rg = 15.620645;
  const std::vector<Line> automatic = {
      {"Datafile=", data},
      {"Dmax = ", Number{3.275 * rg, 1e-6}, " Total = ", Number{0.746, 0.01}},
      {"Guinier = ", Number{rg, 1e-6}, " Pdis = ", Number{15.49, 0.005}}};
  const std::string programs = PELMO_PROGRAM_DIR;
  const auto autopdis = pelmo::testing::run_process(programs + "/autopdis", {data});
  EXPECT_EQ(autopdis.exit_status, 0);
  expect_lines(autopdis.output, automatic);
  // volestim: the same lines, then (the quality of that interval is 0, below 0.5) the volume of
  // the I REG curve alone that reaches s = 8/Rg (0.83 of 4πR³/3 = 33510 Å³, the invariant's
  // tail factor on a truncated sphere) and MW = V/1.6.
  std::vector<Line> volumes = automatic;
  const double v = 27682.700891522942;
  volumes.push_back({"Ireg approach"});
  volumes.push_back({"VolMin = ", Number{v, 1e-6}, " VolMax = ", Number{v, 1e-6}});
  volumes.push_back({"VolAve = ", Number{v, 1e-6}, " VolSig = ", Number{0, 0}});
  volumes.push_back(
      {"Ultimate volume = ", Number{v, 1e-6}, " Expected MW = ", Number{v / 1.6, 1e-6}});
  const auto volestim = pelmo::testing::run_process(programs + "/volestim", {data});
  EXPECT_EQ(volestim.exit_status, 0);
  expect_lines(volestim.output, volumes);
  fs::remove_all(dir);
}

}  // namespace
