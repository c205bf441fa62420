// guinfit run as a user runs it, in a folder of its own, on curves that once gave a table of
// not-a-number values with status 0: a noise-free sphere curve, whose interval must be found,
// and files without data or without any accepted interval, which must fail with a message;
// rows with not-a-number or infinite values are left out with one warning line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "synthetic_curves.hpp"

namespace pelmo::guinfit {
namespace {

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/guinfit";

// The fields of one ssv line.
struct SsvLine {
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, quality = 0;
  int first = 0, last = 0, aggregated = -1;
};

SsvLine read_ssv(const std::string& line) {
  SsvLine fields;
  std::istringstream in(line);
  in >> fields.rg >> fields.rg_sigma >> fields.i0 >> fields.i0_sigma >> fields.first >>
      fields.last >> fields.quality >> fields.aggregated;
  return fields;
}

// A uniform sphere of radius 30 Å with I(0) = 1000: 400 points from s = 0.002 to 0.35 1/Å,
// σ = 1 % of I plus 1e-4·I(0), without noise or with Gaussian noise of that σ from a seed.
testing::Curve sphere_curve(bool noisy) {
  testing::Curve curve;
  curve.s = testing::uniform_grid(0.002, 0.35, 400);
  std::mt19937 generator(23);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (double s : curve.s) {
    const double intensity = 1000 * testing::sphere_intensity(s, 30);
    const double sigma = 0.01 * intensity + 1e-4 * 1000;
    curve.intensity.push_back(noisy ? intensity + sigma * normal(generator) : intensity);
    curve.sigma.push_back(sigma);
  }
  return curve;
}

// Each test in its own folder below the working directory, removed after it.
class GuinfitCurveRun : public pelmo::testing::ProgramRunDirectory {
 protected:
  GuinfitCurveRun() : ProgramRunDirectory(program) {}
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    std::filesystem::remove_all(dir_);
  }
};

TEST_F(GuinfitCurveRun, NoiseFreeSphereGivesItsRadiusOfGyration) {
  testing::write_dat("perfect.dat", sphere_curve(false));
  testing::write_dat("noisy.dat", sphere_curve(true));
  const double expected = std::sqrt(0.6) * 30;  // 23.238 Å
  // A straight line through the exact form factor's ln I against s² from s = 0 up to
  // s·Rg = 1.3 reads Rg 1.85 % high (the sphere's s⁴ term); every interval the search may
  // choose lies inside that range, so its Rg lies between the true one and that bound.
  const double guinier_bias = 0.0185;
  const pelmo::testing::ProcessRun perfect = run({"-f", "ssv", "perfect.dat"});
  EXPECT_EQ(perfect.exit_status, 0);
  EXPECT_EQ(perfect.errors, "");
  const SsvLine exact = read_ssv(perfect.output);
  EXPECT_GE(exact.rg, expected);
  EXPECT_LE(exact.rg, expected * (1 + guinier_bias));
  EXPECT_GT(exact.rg_sigma, 0);
  EXPECT_LT(exact.rg_sigma, 0.01 * expected);
  EXPECT_NEAR(exact.i0, 1000, 1000 * guinier_bias);
  EXPECT_GE(exact.first, 1);
  EXPECT_GE(exact.last - exact.first + 1, 10);  // at least the minimum interval length
  EXPECT_LT(0.002 + (0.35 - 0.002) * (exact.last - 1) / 399 * exact.rg, 1.304999);
  EXPECT_EQ(exact.aggregated, 0);
  // With noise of the stated errors the same curve agrees within the noisy deviation.
  const pelmo::testing::ProcessRun noisy = run({"-f", "ssv", "noisy.dat"});
  EXPECT_EQ(noisy.exit_status, 0);
  const SsvLine scattered = read_ssv(noisy.output);
  EXPECT_NEAR(scattered.rg, exact.rg, 3 * scattered.rg_sigma);
  EXPECT_NEAR(scattered.rg, expected, expected * guinier_bias + 3 * scattered.rg_sigma);
  // The human layout names the interval and the intervals analysed.
  const pelmo::testing::ProcessRun human = run({"perfect.dat"});
  EXPECT_EQ(human.exit_status, 0);
  EXPECT_EQ(human.output.find("nan"), std::string::npos) << human.output;
  EXPECT_EQ(human.output.find(" 0 intervals analysed"), std::string::npos) << human.output;
}

TEST_F(GuinfitCurveRun, FilesWithoutAResultFailWithTheirReason) {
  std::ofstream("empty.dat");
  std::ofstream("title_only.dat") << "Sphere of radius 30\n";
  std::ofstream("header_only.dat") << "Sphere of radius 30\n  s  I  sigma\n";
  testing::Curve negative = sphere_curve(false);
  for (double& intensity : negative.intensity) intensity = -intensity;
  testing::write_dat("negative.dat", negative);
  // Noise-free and with errors of 1e-6 of I: the sphere's curvature is far outside the errors
  // in every interval, so no straight line describes the data.
  testing::Curve tight = sphere_curve(false);
  for (std::size_t k = 0; k < tight.s.size(); ++k) tight.sigma[k] = 1e-6 * tight.intensity[k];
  testing::write_dat("tight_errors.dat", tight);
  const std::string initial = "nan nan nan nan 0 -1 0 0 ";
  struct Row {
    std::string file, error;  // the error text after "Error: <file>: "
  };
  const Row rows[] = {
      {"empty.dat", "the file holds no data"},
      {"title_only.dat", "the file holds no data"},
      {"header_only.dat", "the file holds no data"},
      {"negative.dat", "no point with s > 0 and I > 0"},
      {"tight_errors.dat", "no Guinier interval found"},
  };
  for (const Row& row : rows) {
    const pelmo::testing::ProcessRun ssv = run({"-f", "ssv", row.file});
    EXPECT_EQ(ssv.exit_status, 1) << row.file;
    EXPECT_EQ(ssv.errors, "Error: " + row.file + ": " + row.error + "\n");
    EXPECT_EQ(ssv.output, initial + row.file + "\n");
    const pelmo::testing::ProcessRun human = run({row.file});
    EXPECT_EQ(human.exit_status, 1) << row.file;
    EXPECT_EQ(human.errors, "Error: " + row.file + ": " + row.error + "\n");
  }
  // Among several files one without a result fails the run; the others keep their lines.
  testing::write_dat("perfect.dat", sphere_curve(false));
  const pelmo::testing::ProcessRun both = run({"-f", "ssv", "perfect.dat", "empty.dat"});
  EXPECT_EQ(both.exit_status, 1);
  EXPECT_EQ(both.errors, "Error: empty.dat: the file holds no data\n");
  EXPECT_EQ(both.output.substr(both.output.find('\n') + 1), initial + "empty.dat\n");
  EXPECT_EQ(read_ssv(both.output).rg, read_ssv(run({"-f", "ssv", "perfect.dat"}).output).rg);
}

TEST_F(GuinfitCurveRun, NonFiniteRowsAreLeftOutWithOneWarning) {
  const testing::Curve curve = sphere_curve(true);
  // The same rows with s or I spelled as a non-finite value, and as a negative intensity,
  // which the search leaves out in the same way: the results agree.
  struct Row {
    std::vector<std::size_t> rows;  // 0-based points
    std::string value;              // the intensity written there, or the s with "s:"
    int count;
  };
  const Row rows[] = {
      {{4}, "nan", 1},
      {{4, 60}, "inf", 2},
      {{4, 60, 61}, "-Infinity", 3},
      {{30}, "s:nan", 1},
  };
  for (const Row& row : rows) {
    testing::Curve marked = curve, negative = curve;
    std::ofstream out("marked.dat");
    out << "Synthetic curve\n  s  I  sigma\n";
    out.precision(10);
    for (std::size_t k = 0; k < curve.s.size(); ++k) {
      const bool is_marked = std::find(row.rows.begin(), row.rows.end(), k) != row.rows.end();
      if (is_marked) negative.intensity[k] = -1;
      if (is_marked && row.value.rfind("s:", 0) == 0) {
        out << row.value.substr(2) << ' ' << curve.intensity[k] << ' ' << curve.sigma[k] << '\n';
      } else if (is_marked) {
        out << curve.s[k] << ' ' << row.value << ' ' << curve.sigma[k] << '\n';
      } else {
        out << curve.s[k] << ' ' << curve.intensity[k] << ' ' << curve.sigma[k] << '\n';
      }
    }
    out.close();
    testing::write_dat("negative.dat", negative);
    const pelmo::testing::ProcessRun left_out = run({"-f", "ssv", "marked.dat"});
    const pelmo::testing::ProcessRun negatives = run({"-f", "ssv", "negative.dat"});
    EXPECT_EQ(left_out.exit_status, 0) << row.value;
    EXPECT_EQ(left_out.errors,
              "Warning: marked.dat: rows with not-a-number or infinite values left out: " +
                  std::to_string(row.count) + "\n");
    EXPECT_EQ(negatives.errors, "");
    EXPECT_EQ(left_out.output.substr(0, left_out.output.rfind(' ')),
              negatives.output.substr(0, negatives.output.rfind(' ')))
        << row.value;
  }
}

}  // namespace
}  // namespace pelmo::guinfit
