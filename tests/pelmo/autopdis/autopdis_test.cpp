// autopdis: the end-slope term of its total, the trimming of a negative tail, the result file's
// name, and the program on the measured conalbumin curve and on bad command lines.
#include "automatic_runs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <sstream>

#include "subprocess.hpp"
#include "sys/format.hpp"

namespace {

using namespace pelmo::pdis;
namespace fs = std::filesystem;

pelmo::pdis::Criteria all_estimates(double estimate) {
  pelmo::pdis::Criteria c = automatic_controls();
  for (auto& row : c.rows) {
    row.estimate = estimate;
    row.value = row.ideal;
  }
  return c;
}

TEST(Autopdis, EndSlopeTermOfTheTotal) {
  // A bell that goes smoothly to 0 at Dmax (flat end): W ≈ 0 and all-1 estimates give 1.
  std::vector<double> bell(41), steep(41);
  for (int k = 0; k < 41; ++k) {
    const double x = k / 40.0;
    bell[k] = std::pow(std::sin(3.14159265358979 * x), 4);
    steep[k] = k < 40 ? 1.0 : 0.0;  // a box: the end drops at once
  }
  pelmo::pdis::Criteria c = all_estimates(1.0);
  // The last five knots of sin⁴ still fall by about 1 % of the maximum: W ≈ 0.09.
  EXPECT_NEAR(end_slope_total(c, bell, 100), 1.0, 0.05);
  std::vector<double> ramp(41);
  // d = 1.03, W = 0.72: a penalty, no reset; the weights sum to 13.
  for (int k = 0; k < 41; ++k) ramp[k] = k / 40.0;
  c = all_estimates(1.0);
  const double d = 100 * 0.01 / 0.975, w = d / std::sqrt(d * d + 1);
  EXPECT_NEAR(end_slope_total(c, ramp, 100), (13 + 6 * (1 - w)) / 19, 1e-5);
  c = all_estimates(1.0);
  EXPECT_DOUBLE_EQ(end_slope_total(c, steep, 100), 0.1);  // W > 0.86
  c = all_estimates(1.0);
  EXPECT_DOUBLE_EQ(end_slope_total(c, std::vector<double>(41, 0.0), 100), 0.1);  // p_max = 0
  // A very bad fit with non-random residuals: the DISCRP term, but at least 1e-5.
  c = all_estimates(1.0);
  c.rows[pelmo::pdis::discrp].estimate = 1e-7;
  c.rows[pelmo::pdis::sysdev].estimate = 0.1;
  EXPECT_DOUBLE_EQ(end_slope_total(c, bell, 100), 0.00001);
  const pelmo::pdis::Criteria controls = automatic_controls();
  EXPECT_DOUBLE_EQ(controls.rows[pelmo::pdis::sysdev].weight, 4.0);
  EXPECT_DOUBLE_EQ(controls.rows[pelmo::pdis::discrp].ideal, 1.0);
  EXPECT_EQ(subroutine_table().rows().size(), 39u);
  EXPECT_EQ(subroutine_table().itable("PLOALPH"), 0);
}

TEST(Autopdis, TrimmingAndNames) {
  EXPECT_EQ(trimmed_count(std::vector<double>{5, 1, 1, 1, 1, 1, 1, 1, 1, 1, -20}), 10);
  EXPECT_EQ(trimmed_count(std::vector<double>{3, 2, -1, -5}), 2);  // restarts from the new end
  EXPECT_EQ(trimmed_count(std::vector<double>{-1, -2}), 0);
  EXPECT_EQ(output_name_of("x.dat"), "x.out");
  EXPECT_EQ(output_name_of("a.b.dat"), "a.b.out");
  EXPECT_EQ(output_name_of("dir.v2/data"), "dir.v2/data.out");
  EXPECT_EQ(output_name_of("d"), "d.out");
}

TEST(Autopdis, ProgramOnTheConalbuminCurve) {
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/autopdis";
  const auto none = pelmo::testing::run_process(program, {});
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.output, " Wrong command line arguments\n");
  // The messages keep a blank between their text and the name.
  const auto missing = pelmo::testing::run_process(program, {"no-such-file.dat"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_NE(missing.output.find(" Cannot read the data file no-such-file.dat\n"),
            std::string::npos)
      << missing.output;
  const fs::path data = fs::current_path() / "conalbumin.dat";
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat", data,
                fs::copy_options::overwrite_existing);
  fs::remove(fs::current_path() / "conalbumin.out");
  const auto run = pelmo::testing::run_process(program, {data.string()});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Dmax = "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" Guinier = "), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::current_path() / "conalbumin.out"));
  // The final run's Rg, within 3 % of SasView's 31.9 Å.
  const std::string tail = run.output.substr(run.output.find("Pdis =") + 6);
  EXPECT_NEAR(std::stod(tail), 31.9, 0.03 * 31.9);
  // A data file named like its result file is refused: the data would be emptied.
  const fs::path as_out = fs::current_path() / "curve.out";
  fs::copy_file(data, as_out, fs::copy_options::overwrite_existing);
  const auto refused = pelmo::testing::run_process(program, {as_out.string()});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.output.find(" The result file would replace the data file " +
                                as_out.string() + "\n"),
            std::string::npos)
      << refused.output;
  // A result name that is taken by a folder.
  const fs::path blocked = fs::current_path() / "blocked.dat";
  fs::copy_file(data, blocked, fs::copy_options::overwrite_existing);
  fs::create_directories(fs::current_path() / "blocked.out");
  const auto not_created = pelmo::testing::run_process(program, {blocked.string()});
  EXPECT_EQ(not_created.exit_status, 1);
  EXPECT_NE(not_created.output.find(" Cannot create the result file " +
                                    (fs::current_path() / "blocked.out").string() + "\n"),
            std::string::npos)
      << not_created.output;
  std::ifstream kept(as_out);
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str().substr(0, 10), "Conalbumin");
}

}  // namespace

namespace {

// A sphere curve of radius R: 400 points up to sR = 15, 1 % noise of the envelope, σ given.
std::string write_sphere(double radius, const std::string& name) {
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1);
  const double volume = 4 * 3.14159265358979 * radius * radius * radius / 3;
  std::ofstream file(name);
  file << "Sphere of radius " << radius << " A\n";
  for (int i = 1; i <= 400; ++i) {
    const double s = 15.0 / radius * i / 400, x = s * radius;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    const double sigma = 0.01 * volume * volume / (1 + x * x * x * x / 9);
    file << pelmo::format_text("(3E16.8)", {s, volume * volume * phi * phi + sigma * noise(random), sigma})
         << "\n";
  }
  return name;
}

TEST(Autopdis, SphereCurvesGiveTheirSize) {
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/autopdis";
  for (double radius : {20.0, 40.0}) {
    const fs::path dir = fs::current_path() / ("sphere-" + std::to_string(static_cast<int>(radius)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string data = write_sphere(radius, (dir / "sphere.dat").string());
    const auto run = pelmo::testing::run_process(program, {data});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const double dmax = std::stod(run.output.substr(run.output.find("Dmax =") + 6));
    const double rg = std::stod(run.output.substr(run.output.find("Pdis =") + 6));
    EXPECT_NEAR(dmax, 2 * radius, 0.1 * 2 * radius) << run.output;
    EXPECT_NEAR(rg, std::sqrt(0.6) * radius, 0.01 * std::sqrt(0.6) * radius) << run.output;
    // The result file only: no scan run leaves a file.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"sphere.dat", "sphere.out"}));
    const auto guinfit = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/guinfit",
                                                     {"-f", "csv", (dir / "sphere.out").string()});
    EXPECT_EQ(guinfit.exit_status, 0) << guinfit.output << guinfit.errors;
    std::ostringstream figures;
    figures << "Dmax " << dmax << " Rg " << rg;
    RecordProperty(radius < 30 ? "R20" : "R40", figures.str());
  }
}

}  // namespace
