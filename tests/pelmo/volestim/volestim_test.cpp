// volestim: the Porod constant of subs4reg on curves with a known background, its refusal of a
// curve without a Porod region, the combination of the two volume averages, and the program on
// the measured conalbumin curve.
#include "volume_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "subprocess.hpp"
#include "sys/format.hpp"

namespace {

using namespace pelmo::volestim;

TEST(Volestim, PorodConstantAndItsRefusals) {
  // I = K/s⁴ + C beyond a Guinier start: the constant C comes back.
  const int n = 200;
  std::vector<double> s(n), y(n);
  for (int i = 0; i < n; ++i) {
    s[i] = 0.01 + 0.005 * i;
    y[i] = 100 * std::exp(-s[i] * s[i] * 300) + 1e-4 / std::pow(s[i], 4) * (s[i] > 0.1) + 0.02;
  }
  double c = 0;
  int status = 1;
  std::vector<double> work = y;
  subs4reg(work, s, n, c, status);
  // The background is close to the smallest intensity, so it may be cut to 0.99 of it.
  EXPECT_TRUE(status == subs4reg_done || status == subs4reg_clipped) << status;
  EXPECT_NEAR(c, 0.02, 0.002);
  EXPECT_NEAR(work[n - 1], y[n - 1] - c, 1e-12);
  // s²I rising to the last point: no Porod region, nothing changed.
  std::vector<double> rising(n);
  for (int i = 0; i < n; ++i) rising[i] = s[i];
  work = rising;
  subs4reg(work, s, n, c, status);
  EXPECT_EQ(status, subs4reg_no_porod_range);
  EXPECT_EQ(work, rising);
}

TEST(Volestim, CombinedVolume) {
  EXPECT_DOUBLE_EQ(combined_volume(0.4, 100, 200), 200);               // only I REG counts
  EXPECT_DOUBLE_EQ(combined_volume(0.9, 100, 200), 0.8 * 100 + 0.2 * 200);
  EXPECT_DOUBLE_EQ(combined_volume(0.9, -100, 200), 200);              // J REG not positive
}

TEST(Volestim, ProgramOnTheConalbuminCurve) {
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/volestim";
  EXPECT_EQ(pelmo::testing::run_process(program, {"a", "b"}).exit_status, 1);
  const std::filesystem::path data = std::filesystem::current_path() / "conalbumin.dat";
  std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat", data,
                             std::filesystem::copy_options::overwrite_existing);
  const auto run = pelmo::testing::run_process(program, {data.string()});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  const std::size_t at = run.output.find("Ultimate volume =");
  ASSERT_NE(at, std::string::npos) << run.output;
  const double volume = std::stod(run.output.substr(at + 17));
  EXPECT_GT(volume, 5e4);  // tens of thousands of Å³ for a protein of this size
  EXPECT_LT(volume, 2e5);
  EXPECT_NE(run.output.find(" Expected MW = "), std::string::npos);
}

}  // namespace

namespace {

TEST(Volestim, SphereVolumes) {
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/volestim";
  for (double radius : {20.0, 40.0}) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 1);
    const double volume = 4 * 3.14159265358979 * radius * radius * radius / 3;
    const std::filesystem::path name =
        std::filesystem::current_path() / (radius < 30 ? "sphere20.dat" : "sphere40.dat");
    {
      std::ofstream file(name);
      file << "Sphere\n";
      for (int i = 1; i <= 400; ++i) {
        const double s = 15.0 / radius * i / 400, x = s * radius;
        const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
        const double sigma = 0.01 * volume * volume / (1 + x * x * x * x / 9);
        file << pelmo::format_text("(3E16.8)", {s, volume * volume * phi * phi + sigma * noise(random), sigma})
             << "\n";
      }
    }
    const auto run = pelmo::testing::run_process(program, {name.string()});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::size_t at = run.output.find("Ultimate volume =");
    ASSERT_NE(at, std::string::npos) << run.output;
    const double found = std::stod(run.output.substr(at + 17));
    // The runs keep s·Rg ≤ 8 (sR ≤ 10.3). There the invariant with the empirical tail factor
    // reads a uniform sphere low: getvol and invexp on the exact curve give 0.82 V (0.91 V up to
    // sR = 15), volestim gives 0.79 V; the bound is 25 %.
    EXPECT_NEAR(found, volume, 0.25 * volume) << run.output;
    std::ostringstream figures;
    figures << found << " of " << volume;
    RecordProperty(radius < 30 ? "R20" : "R40", figures.str());
  }
}

}  // namespace
