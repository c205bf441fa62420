// bodyfit run as a program in its own folder: the command-line forms and the questions they
// leave, both routes of the preliminaries driven by a fake Guinier program (a script in PELMO
// writing a chosen temp.rg), one run of the suite's own guinfit with the fits of synthetic
// sasmodels bodies, the result files, sasmodels bodies at other units, scales, noise levels and
// error scales, with implausible Guinier intervals and with a first point on the command line,
// and the bad inputs (missing file, PELMO without separator, unwritable output, too few
// points).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bodyfit.hpp"                // for run_guinier_program
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "sys/failure.hpp"            // for Failure
#include "sys/fixed_text.hpp"         // for printable_text
#include "text_files.hpp"             // for file_contents, file_lines, count_of, write_text

namespace pelmo::bodyfit {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::file_lines;
using pelmo::testing::write_text;

class BodyfitProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  BodyfitProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodyfit") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    pelmo_.emplace("PELMO");
    fs::create_directory("nog");
    // A Guinier program that finds no interval: the Gaussian route.
    make_fake_guinfit("0 0 0 0 0 -1 0 0 none");
  }
  void TearDown() override {
    pelmo_.reset();
    ProgramRunDirectory::TearDown();
  }
  static void use_pelmo(const std::string& value) { setenv("PELMO", value.c_str(), 1); }
  // A Guinier program in fake/ that writes the record and its arguments.
  static void make_fake_guinfit(const std::string& record) {
    fs::create_directories("fake");
    write_text("fake/guinfit", "#!/bin/sh\nprintf '%s\\n' \"$@\" > arguments.txt\n"
                               "echo '" + record + "' > \"$5\"\n");
    chmod("fake/guinfit", 0755);
    use_pelmo((fs::current_path() / "fake").string() + "/");
  }
  static void make_synthetic_curves() {
    const auto run = pelmo::testing::run_process(
        "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/synthetic_bodies.py", "."});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
  }
  std::optional<pelmo::testing::ScopedVariable> pelmo_;
};

// Numbers of a summary line: d1, d2, d3, N, Ve, Vc, chi.
std::vector<double> summary_numbers(const std::string& line) {
  std::vector<double> v;
  std::string text = line.substr(8);
  for (const char* label :
       {" a=", " b=", " c=", " r=", " x=", " h=", " N=", "Ve=", "Vc=", " Chi="}) {
    for (std::size_t at; (at = text.find(label)) != std::string::npos;) {
      text.replace(at, std::string(label).size(), std::string(std::string(label).size(), ' '));
    }
  }
  std::istringstream in(text);
  for (double d; in >> d;) v.push_back(d);
  return v;
}

// The part of the first line holding `start` from there on (a summary line may follow the
// prompt of the last question on its line).
std::string line_starting(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (const std::size_t at = line.find(start); at != std::string::npos) return line.substr(at);
  }
  return {};
}

// Which questions each command-line form leaves (no Guinier interval: the Gaussian route).
TEST_F(BodyfitProgram, CommandLineFormsAndTheirQuestions) {
  copy_example("lysozyme_saxs.dat");
  fs::rename("lysozyme_saxs.dat", "lyz.dat");
  struct Row {
    std::vector<std::string> arguments;
    std::string answers;
    bool asks_file, asks_type, asks_start;
    const char* where;
  } rows[] = {
      {{}, "lyz.dat\n3\n\n\n\n", true, true, true, "no words: the dialogue"},
      {{"/b"}, "lyz.dat\n3\n\n", true, true, false, "/b alone: file and type"},
      {{"lyz.dat"}, "3\n\n\n\n", false, true, true, "the file alone"},
      {{"lyz.dat", "/b"}, "3\n\n", false, true, false, "file and /b"},
      {{"lyz.dat", "/b", "1"}, "lyz.dat\n3\n\n\n\n", true, true, true, "three words: none"},
      {{"lyz.dat", "/b", "1", "1", "9999", "3"}, "\n", false, false, false, "six words"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    fs::remove("lyz-cylind.dat");
    const auto run = this->run(row.arguments, row.answers);
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_EQ(count_of(run.output, "Input file name, experimental intensity") > 0, row.asks_file);
    EXPECT_EQ(count_of(run.output, "Enter Number of Body") > 0, row.asks_type);
    EXPECT_EQ(count_of(run.output, "Input initial cylinder radius") > 0, row.asks_start);
    EXPECT_EQ(count_of(run.output, "Fitting with cylinder body") > 0, row.asks_start);
    EXPECT_EQ(count_of(run.output, "np-ns-Indstart"), 1);  // the Gaussian route
    // The closing prompt is the last line; nothing is asked after it.
    EXPECT_NE(run.output.rfind(" Press CR to continue\n"), std::string::npos);
    EXPECT_EQ(run.output.substr(run.output.size() - 22), " Press CR to continue\n");
    const std::vector<std::string> lines = file_lines("lyz-cylind.dat");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(line_starting(run.output, "cylind: "), lines[0]);
  }
  // The menu and the question with its default.
  const auto run = this->run({"lyz.dat"}, "3\n\n\n\n");
  EXPECT_NE(run.output.find(" Please specify the type of body\n  1 - ellipsoid \n"
                            "  2 - ellips of rotation\n  3 - cylinder \n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  0 - all bodies (from 1 to 7) \n"), std::string::npos);
  // End of input at the closing prompt ends normally.
  EXPECT_EQ(this->run({"lyz.dat", "/b", "1", "1", "9999", "3"}, "").exit_status, 0);
}

// The fake Guinier program with first point 5 drops four points before everything (the
// Guinier route); with first point 0 the Gaussian route runs. The argument vector reaches the
// program word for word, a blank in the file name included.
TEST_F(BodyfitProgram, FakeGuinierProgramDrivesBothRoutes) {
  copy_example("lysozyme_saxs.dat");
  fs::rename("lysozyme_saxs.dat", "my lyz.dat");
  const std::vector<std::string> data = file_lines("my lyz.dat");
  const std::string fifth_s = data[2 + 4].substr(0, data[2 + 4].find_first_of(' ', 1));

  make_fake_guinfit("14.5 0.1 0.0119 0.0001 5 60 0.9 0 my lyz.dat");
  auto run = this->run({"my lyz.dat", "/b", "1", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  std::vector<std::string> arguments = file_lines("arguments.txt");
  ASSERT_EQ(arguments.size(), 5u);
  // The result file is the run's own, in a scratch folder of the temporary directory.
  const fs::path record = arguments[4];
  EXPECT_EQ(record.filename(), "temp.rg");
  EXPECT_TRUE(record.is_absolute());
  EXPECT_EQ(record.parent_path().filename().string().rfind("pelmo-run-", 0), 0u) << record;
  EXPECT_FALSE(fs::exists(record.parent_path())) << "the scratch folder goes at the end";
  arguments.pop_back();
  EXPECT_EQ(arguments, (std::vector<std::string>{"my lyz.dat", "-f", "ssv", "-o"}));
  EXPECT_FALSE(fs::exists("temp.rg"));
  EXPECT_EQ(count_of(run.output, "Average sphere equivalent radius (Guinier)"), 1);
  EXPECT_EQ(count_of(run.output, "np-ns-Indstart"), 0);
  std::vector<std::string> result = file_lines("my lyz-cylind.dat");
  ASSERT_GT(result.size(), 2u);
  EXPECT_NEAR(std::stod(result[1].substr(0, 8)), std::stod(fifth_s), 5e-6) << result[1];
  EXPECT_EQ(result.size(), data.size() - 2 - 4 + 1);

  make_fake_guinfit("0 0 0 0 0 -1 0 0 my lyz.dat");
  run = this->run({"my lyz.dat", "/b", "1", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(count_of(run.output, "np-ns-Indstart"), 1);
  EXPECT_EQ(count_of(run.output, "Average sphere equivalent radius (Gaussian)"), 1);
  EXPECT_EQ(count_of(run.output, " Before\n"), 1);
  EXPECT_EQ(count_of(run.output, " After\n"), 1);
  result = file_lines("my lyz-cylind.dat");
  EXPECT_EQ(result.size(), data.size() - 2 + 1);  // nothing dropped
}

// The suite's guinfit on synthetic sasmodels bodies: the cylinder R 20 Å, H 80 Å comes back
// within 3 % with chi near 1 (type 3); a sphere R 30 Å through type 7 keeps its inner radius
// below 0.1 R; all bodies write one combined file and no per-type files.
TEST_F(BodyfitProgram, RealGuinierProgramAndSyntheticBodies) {
  make_synthetic_curves();
  use_pelmo(std::string(PELMO_PROGRAM_DIR) + "/");
  auto run = this->run({"cylinder.dat", "/b", "1", "1", "9999", "3"}, "\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(count_of(run.output, "Average sphere equivalent radius (Guinier)"), 1);
  const std::vector<double> cylinder = summary_numbers(file_lines("cylinder-cylind.dat")[0]);
  ASSERT_EQ(cylinder.size(), 7u);
  EXPECT_NEAR(cylinder[0], 20.0, 0.6);
  EXPECT_DOUBLE_EQ(cylinder[1], cylinder[0]);
  EXPECT_NEAR(cylinder[2], 80.0, 2.4);
  EXPECT_GE(cylinder[6], 0.8);
  EXPECT_LE(cylinder[6], 1.2);

  run = this->run({"sphere.dat", "/b", "1", "1", "9999", "7"}, "\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<double> shell = summary_numbers(file_lines("sphere-holsph.dat")[0]);
  ASSERT_EQ(shell.size(), 7u);
  EXPECT_NEAR(shell[0], 30.0, 0.9);
  EXPECT_LT(shell[1], 3.0);  // the inner radius
  EXPECT_EQ(shell[2], 0.0);

  run = this->run({"cylinder.dat", "/b", "1", "1", "9999", "0"}, "\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> bodies = file_lines("cylinder-bodies.dat");
  ASSERT_GT(bodies.size(), 8u);
  EXPECT_EQ(bodies[0], "Exp Err Ellips Ell2ax Cylind Cylell Cylhol Parall");
  const char* shorts[] = {"ellips: ", "ell2ax: ", "cylind: ", "cylell: ", "cylhol: ", "parall: "};
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(bodies[1 + t].substr(0, 8), shorts[t]);
    EXPECT_EQ(line_starting(run.output, shorts[t]), bodies[1 + t]);
  }
  EXPECT_EQ(count_of(run.output, "holsph: "), 1);  // seven on the console, six in the file
  EXPECT_GT(bodies.size(), 7u + 290u);  // 300 points less those before the Guinier interval
  std::istringstream row(bodies[7]);
  int columns = 0;
  for (double v; row >> v;) ++columns;
  EXPECT_EQ(columns, 3 + 7);
  EXPECT_EQ(bodies[7].size(), 8u + 9u * 15u);
  EXPECT_TRUE(fs::exists("cylinder-bodies.dat"));
  EXPECT_FALSE(fs::exists("cylinder-ellips.dat"));
  EXPECT_FALSE(fs::exists("cylinder-holsph.dat"));
  // The chi values of the all-bodies run, for the record.
  std::string chis;
  for (const char* s : {"ellips: ", "ell2ax: ", "cylind: ", "cylell: ", "cylhol: ", "parall: ",
                        "holsph: "}) {
    chis += line_starting(run.output, s).substr(74) + " ";
  }
  RecordProperty("chi_all_bodies", chis);
}

// Bodies nobody here computed: sasmodels curves (I(0) 1e6, 1 % noise) of two cylinders, a
// hollow cylinder, a hollow sphere and an elongated and a flattened member of the other bodies,
// fitted through the suite's guinfit in batch mode. Each comes back within 3 % of its true
// dimensions: the cylinder whatever valley of the aspect ratio its fixed start lies in and
// whether or not the invariant gives a volume (R 15 Å, H 120 Å); the same curve times 1 + 1e-7
// gives the same body (R 40 Å, H 50 Å); the hollow bodies move their inner radius from the
// logged start; the oblate ellipsoid of revolution and the flat elliptic cylinder leave the
// elongated valley their fixed start lies in. The semi-axes or sides of the ellipsoid, the
// elliptic cylinder's cross-section and the parallelepiped may come in any order. An elongated
// body's fit range shows the area of its cross-section, not its shape: there the longest
// dimension and the product of the other two are checked; weighted by the curve's own 1 %
// errors, the long prism's points fix its length to 5 % (the data alone, without the volume
// residual, give the same 153.5 Å). The hollow sphere reports the body
// it fitted: its model column is the analytic shell curve of the printed radii, and its volume
// theirs.
TEST_F(BodyfitProgram, IndependentBodiesComeBack) {
  pelmo::testing::ScopedVariable cpu_only("SAS_OPENCL");
  setenv("SAS_OPENCL", "none", 1);
  const auto made = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/independent_bodies.py", "."});
  ASSERT_EQ(made.exit_status, 0) << made.errors;
  use_pelmo(std::string(PELMO_PROGRAM_DIR) + "/");
  struct Row {
    const char *file, *type, *result;
    double d1, d2, d3;       // true dimensions as the summary line gives them
    int any_order = 0;       // how many of the leading dimensions may come in any order
    bool elongated = false;  // d1 <= d2 < d3: the cross-section seen by its area only
    double length_tolerance = 0.03;  // of an elongated body's longest dimension
  } rows[] = {
      {"cylinder15", "3", "cylinder15-cylind.dat", 15, 15, 120},
      {"cylinder40", "3", "cylinder40-cylind.dat", 40, 40, 50},
      {"cylinder40b", "3", "cylinder40b-cylind.dat", 40, 40, 50},
      {"hollowcyl", "5", "hollowcyl-cylhol.dat", 30, 18, 110},
      {"hollowsph", "7", "hollowsph-holsph.dat", 55.7, 35.7, 0},
      {"triaxial", "1", "triaxial-ellips.dat", 20, 30, 50, 3},
      {"triaxialflat", "1", "triaxialflat-ellips.dat", 12, 40, 50, 3},
      {"triaxiallong", "1", "triaxiallong-ellips.dat", 18, 25, 80, 3, true},
      {"prolate", "2", "prolate-ell2ax.dat", 20, 20, 60},
      {"oblate", "2", "oblate-ell2ax.dat", 50, 50, 15},
      {"ellcyllong", "4", "ellcyllong-cylell.dat", 15, 30, 120, 2},
      {"ellcylflat", "4", "ellcylflat-cylell.dat", 30, 45, 20, 2},
      {"prism", "6", "prism-parall.dat", 20, 40, 60, 3},
      {"prismflat", "6", "prismflat-parall.dat", 12, 60, 70, 3},
      {"prismlong", "6", "prismlong-parall.dat", 30, 45, 160, 3, true, 0.05},
  };
  std::vector<std::string> summaries;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const auto run = this->run({std::string(row.file) + ".dat", "/b", "1", "1", "9999", row.type},
                               "\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::vector<std::string> lines = file_lines(row.result);
    ASSERT_GT(lines.size(), 100u);
    summaries.push_back(lines[0]);
    EXPECT_EQ(lines[0].find('*'), std::string::npos) << lines[0];
    const std::vector<double> v = summary_numbers(lines[0]);
    if (v.size() != 7u) {
      ADD_FAILURE() << "unreadable summary: " << lines[0];
      continue;
    }
    std::vector<double> got(v.begin(), v.begin() + 3), want = {row.d1, row.d2, row.d3};
    std::sort(got.begin(), got.begin() + row.any_order);
    std::sort(want.begin(), want.begin() + row.any_order);
    if (row.elongated) {
      EXPECT_NEAR(got[2], want[2], row.length_tolerance * want[2]) << lines[0];
      EXPECT_NEAR(got[0] * got[1], want[0] * want[1], 0.06 * want[0] * want[1]) << lines[0];
    } else {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 0.03 * want[k]) << lines[0];
    }
    const bool hollow = row.type == std::string("5") || row.type == std::string("7");
    EXPECT_EQ(count_of(run.output, "Start shape parameter t of the inner radius"), hollow ? 1 : 0);
    if (row.type == std::string("5")) {
      EXPECT_NE(line_starting(run.output, "Start shape parameter").find(": 0.7854"),
                std::string::npos)
          << run.output;
    }
    if (row.type != std::string("7")) continue;
    const double outer = v[0], inner = v[1];
    EXPECT_NEAR(v[5], 4 * M_PI / 3 * (std::pow(outer, 3) - std::pow(inner, 3)), 0.01 * v[5]);
    auto amplitude = [](double x) { return 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x); };
    std::vector<double> ratios;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      std::istringstream in(lines[k]);
      double s = 0, intensity = 0, sigma = 0, model = 0;
      in >> s >> intensity >> sigma >> model;
      if (s > 0.06) break;
      const double a = std::pow(outer, 3) * amplitude(s * outer) -
                       std::pow(inner, 3) * amplitude(s * inner);
      ratios.push_back(model / (a * a));
    }
    ASSERT_GT(ratios.size(), 20u);
    for (double r : ratios) EXPECT_NEAR(r / ratios.front(), 1.0, 5e-3);
  }
  EXPECT_EQ(summaries[1], summaries[2]);
}

// The bodies of data/scaled_bodies.py (or of another script of data/), made in the test: the
// dimensions of a summary line against the truth, and whether the run's Guinier steps all
// succeeded.
class ScaledBodies : public BodyfitProgram {
 protected:
  explicit ScaledBodies(const char* script = "scaled_bodies.py") : script_(script) {}
  void SetUp() override {
    BodyfitProgram::SetUp();
    cpu_only_.emplace("SAS_OPENCL");
    setenv("SAS_OPENCL", "none", 1);
    const auto made = pelmo::testing::run_process(
        "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/" + script_, "."});
    ASSERT_EQ(made.exit_status, 0) << made.errors;
    use_pelmo(std::string(PELMO_PROGRAM_DIR) + "/");
  }
  void TearDown() override {
    cpu_only_.reset();
    BodyfitProgram::TearDown();
  }
  // The console of a batch run of the file from the first point with the type.
  std::string console(const std::string& file, const std::string& first, const std::string& type) {
    const auto run = this->run({file, "/b", "1", first, "9999", type}, "\n");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    return run.output;
  }
  // Fits the file in batch mode with the unit code and the type; the summary line's numbers.
  std::vector<double> fit(const std::string& stem, const std::string& code,
                          const std::string& type) {
    const auto run = this->run({stem + ".dat", "/b", code, "1", "9999", type}, "\n");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(count_of(run.output, "Failed to evaluate Rg"), 0) << run.output;
    const char* shorts[] = {"", "ellips", "ell2ax", "cylind", "cylell", "cylhol", "parall",
                            "holsph"};
    const std::vector<std::string> lines =
        file_lines(stem + "-" + shorts[std::stoi(type)] + ".dat");
    if (lines.empty()) return {};
    return summary_numbers(lines[0]);
  }
  std::optional<pelmo::testing::ScopedVariable> cpu_only_;
  std::string script_;
};

// The same curve with s in the unit of each angular unit code gives the same body within 1 %,
// and the hollow sphere 50/36 Å and the hollow cylinder 50/40/60 Å come back within 5 %.
TEST_F(ScaledBodies, UnitCodesGiveTheSameBody) {
  struct Row {
    const char *stem, *type;
    double d1, d2, d3;
  } rows[] = {{"hsph50x36", "7", 50, 36, 0}, {"hcyl50x40x60", "5", 50, 40, 60}};
  for (const Row& row : rows) {
    const std::vector<double> first = fit(std::string(row.stem) + "-code1", "1", row.type);
    ASSERT_EQ(first.size(), 7u) << row.stem;
    const double truth[] = {row.d1, row.d2, row.d3};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(first[k], truth[k], 0.05 * truth[k]) << row.stem;
    for (const char* code : {"2", "3", "4"}) {
      SCOPED_TRACE(std::string(row.stem) + " code " + code);
      const std::vector<double> v = fit(std::string(row.stem) + "-code" + code, code, row.type);
      ASSERT_EQ(v.size(), 7u);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], first[k], 0.01 * first[k]);
      EXPECT_EQ(v[3], first[3]);  // the same fitted points
    }
  }
}

// The table of bodies at the intensity scales 1e-5, 1 and 1e2 of sasmodels' absolute unit:
// each within 3 % of its true dimensions, with every Guinier step of the run succeeding. With
// 3 % noise each comes back within the spread of the least-squares body itself over noise
// draws (measured on eight draws: the cylinders' heights 17.5–21.5 Å of 20 and 95–129 Å of
// 120, the hollow sphere's inner radius 34.3–36.7 Å of 36): within 3 % where that spread is
// smaller, within 7 % for those three.
TEST_F(ScaledBodies, IntensityScalesGiveTheTrueBody) {
  struct Row {
    const char *stem, *type;
    double d1, d2, d3;
    double rough_tolerance = 0.03;  // at 3 % noise
  } rows[] = {
      {"cyl15x120", "3", 15, 15, 120, 0.07}, {"cyl25x25", "3", 25, 25, 25},
      {"cyl60x20", "3", 60, 60, 20, 0.07},   {"hcyl30x18x110", "5", 30, 18, 110},
      {"hcyl50x40x60", "5", 50, 40, 60},     {"hsph50x36", "7", 50, 36, 0, 0.07},
      {"hsph80x60", "7", 80, 60, 0},         {"hsph40x10", "7", 40, 10, 0, 0.04},
      {"oblate60x20", "2", 60, 60, 20},
  };
  for (const Row& row : rows) {
    for (const char* scale : {"small", "unit", "large", "noisy"}) {
      SCOPED_TRACE(std::string(row.stem) + "-" + scale);
      const std::vector<double> v = fit(std::string(row.stem) + "-" + scale, "1", row.type);
      ASSERT_EQ(v.size(), 7u);
      const double truth[] = {row.d1, row.d2, row.d3};
      const double tolerance = scale == std::string("noisy") ? row.rough_tolerance : 0.03;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], truth[k], tolerance * truth[k]);
    }
  }
}

// The curves of data/checked_bodies.py, made in the test.
class CheckedBodies : public ScaledBodies {
 protected:
  CheckedBodies() : ScaledBodies("checked_bodies.py") {}
};

// 20 noise draws (5 %) of the prolate ellipsoid of revolution 75.9/113.9 Å: on some, guinfit
// finds its interval far out, where the intensity is below 1 % of I(0) and a few noisy points
// line up. bodyfit keeps the low-angle rows then and takes the library's Guinier estimate on
// the whole curve: no fit starts after the curve's first point, and at least 18 of the 20
// bodies come back within 5 %. The hollow cylinder 30/25/200 Å comes back within 5 % on a draw
// whose Guinier interval is plausible and on one whose interval guinfit finds far out (where a
// Gaussian down to a tenth of I(0) would give Rg 52 Å of 64 and a body 33/24/149 Å).
TEST_F(CheckedBodies, LowAngleRowsStayWhenTheGuinierIntervalIsImplausible) {
  int within = 0, implausible = 0;
  std::string far;  // the bodies off the truth, for the message
  for (int k = 0; k < 20; ++k) {
    const std::string stem = "ell" + std::to_string(k);
    SCOPED_TRACE(stem);
    const std::string output = console(stem + ".dat", "1", "2");
    implausible += count_of(output, "No plausible Guinier interval");
    const std::vector<std::string> lines = file_lines(stem + "-ell2ax.dat");
    // A plausible interval starts within the first few rows; a far-out one from row 40 on.
    ASSERT_GE(lines.size(), 301u - 10u) << "fitted from a far-out interval";
    const std::vector<double> v = summary_numbers(lines[0]);
    ASSERT_EQ(v.size(), 7u);
    if (std::fabs(v[0] - 75.9) < 0.05 * 75.9 && std::fabs(v[2] - 113.9) < 0.05 * 113.9) {
      ++within;
    } else {
      far += lines[0] + "\n";
    }
  }
  EXPECT_GE(within, 18) << far;
  EXPECT_GE(implausible, 1) << "some draws have an implausible Guinier interval";
  RecordProperty("implausible_draws", implausible);

  for (const auto& [stem, refused] : {std::pair{"tube", 0}, std::pair{"tube-far", 1}}) {
    SCOPED_TRACE(stem);
    const std::string output = console(std::string(stem) + ".dat", "1", "5");
    EXPECT_EQ(count_of(output, "No plausible Guinier interval"), refused);
    const std::vector<std::string> lines = file_lines(std::string(stem) + "-cylhol.dat");
    ASSERT_FALSE(lines.empty());
    const std::vector<double> tube = summary_numbers(lines[0]);
    ASSERT_EQ(tube.size(), 7u);
    const double truth[] = {30, 25, 200};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(tube[k], truth[k], 0.05 * truth[k]) << lines[0];
  }
}

// The command line's first point is counted once: a file whose first rows are a beam-stop
// shadow, fitted from the first good row, gives the same result file as those rows on their
// own (the Guinier interval counted on the rows the fit uses).
TEST_F(CheckedBodies, FirstPointOfTheCommandLineCountedOnce) {
  struct Row {
    const char *stem, *first, *type, *result;
  } rows[] = {{"cyl35x70", "16", "3", "-cylind.dat"}, {"prolate22x70", "3", "2", "-ell2ax.dat"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stem);
    const std::string stem = row.stem;
    console(stem + "-whole.dat", row.first, row.type);
    console(stem + "-cut.dat", "1", row.type);
    const std::vector<std::string> whole = file_lines(stem + "-whole" + row.result);
    const std::vector<std::string> cut = file_lines(stem + "-cut" + row.result);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(whole, cut);
  }
}

// A common factor of the error column leaves the body alone (the data residuals are in units
// of the curve's own scatter): the disc R 60 Å, H 20 Å, the cylinder R 35 Å, H 70 Å and the
// parallelepiped 20 × 40 × 100 Å with σ times 0.3, 1, 3 and 10 give the same body within 1 %,
// and the true one within 3 %.
TEST_F(CheckedBodies, CommonFactorOfTheErrorsLeavesTheBody) {
  struct Row {
    const char *stem, *type, *result;
    double d1, d2, d3;
    bool any_order;
  } rows[] = {{"disc60x20", "3", "-cylind.dat", 60, 60, 20, false},
              {"cyl35x70", "3", "-cylind.dat", 35, 35, 70, false},
              {"prism20x40x100", "6", "-parall.dat", 20, 40, 100, true}};
  for (const Row& row : rows) {
    std::vector<double> first;
    for (const char* factor : {"1", "0.3", "3", "10"}) {
      const std::string stem = std::string(row.stem) + "-sigma" + factor;
      SCOPED_TRACE(stem);
      console(stem + ".dat", "1", row.type);
      const std::vector<std::string> lines = file_lines(stem + row.result);
      ASSERT_FALSE(lines.empty());
      std::vector<double> v = summary_numbers(lines[0]);
      ASSERT_EQ(v.size(), 7u);
      v.resize(3);
      if (row.any_order) std::sort(v.begin(), v.end());
      if (first.empty()) {
        first = v;
        const double truth[] = {row.d1, row.d2, row.d3};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], truth[k], 0.03 * truth[k]) << lines[0];
      }
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], first[k], 0.01 * first[k]) << lines[0];
    }
  }
}

// The curves of data/noise_levels.py, made in the test.
class NoiseLevels : public ScaledBodies {
 protected:
  NoiseLevels() : ScaledBodies("noise_levels.py") {}
};

// Ellipsoids of revolution at 1, 3 and 5 % noise, the errors the noise's: at each noise level
// at least as many come back with both semi-axes within 5 % as with the volume residual
// weighed against the data residuals as the errors stand (the counts that build gave on these
// draws). Data residuals relative to the data's weighted size made the volume residual's pull
// fall as the square of the noise, and the long prolate came out long: 7, 10 and 11 of these
// draws within 5 %.
TEST_F(NoiseLevels, EllipsoidsComeBackAtEveryNoiseLevel) {
  struct Row {
    const char *body, *level;
    int draws;
    double a, c;
    int least;  // within 5 % with the errors' own balance on these draws
  } rows[] = {
      {"prolate15", "1", 10, 75.9, 113.9, 10}, {"prolate15", "3", 10, 75.9, 113.9, 10},
      {"prolate15", "5", 10, 75.9, 113.9, 7},  {"prolate27", "1", 10, 60, 160, 8},
      {"prolate27", "3", 20, 60, 160, 13},     {"prolate27", "5", 20, 60, 160, 17},
      {"oblate", "1", 10, 80, 32, 10},         {"oblate", "3", 10, 80, 32, 10},
      {"oblate", "5", 10, 80, 32, 10},
  };
  for (const Row& row : rows) {
    const std::string family = std::string(row.body) + "-" + row.level;
    SCOPED_TRACE(family + " % noise");
    int within = 0;
    std::string far;  // the bodies off the truth, for the message
    for (int k = 0; k < row.draws; ++k) {
      const std::string stem = family + "-" + std::to_string(k);
      console(stem + ".dat", "1", "2");
      const std::vector<std::string> lines = file_lines(stem + "-ell2ax.dat");
      ASSERT_FALSE(lines.empty()) << stem;
      const std::vector<double> v = summary_numbers(lines[0]);
      ASSERT_EQ(v.size(), 7u) << lines[0];
      if (std::fabs(v[0] - row.a) <= 0.05 * row.a && std::fabs(v[2] - row.c) <= 0.05 * row.c) {
        ++within;
      } else {
        far += lines[0] + "\n";
      }
    }
    EXPECT_GE(within, row.least) << far;
  }
}

// The error column at 0.05, 0.1, 1 and 10 times the noise's (3 %) gives the same target volume
// and the same body within 1 %: the hollow cylinder 22/13/165 Å and the ellipsoids of
// revolution 60/160 Å and 80/32 Å, three draws each. With the errors twenty times below the
// scatter the invariant routine refuses its Guinier fit for a χ² probability of 0 on some of
// them (as it tells on the console); its fit still gives the target, where the inline volume
// in its place made the tube's inner radius 8–12 % smaller.
TEST_F(NoiseLevels, CommonFactorOfTheErrorsLeavesTargetAndBody) {
  struct Row {
    const char *body, *type, *result;
  } rows[] = {{"tube", "5", "-cylhol.dat"},
              {"prolate27", "2", "-ell2ax.dat"},
              {"oblate", "2", "-ell2ax.dat"}};
  int refused = 0;
  for (const Row& row : rows) {
    for (int k = 0; k < 3; ++k) {
      std::vector<double> first;
      std::string target;
      for (const char* factor : {"1", "0.05", "0.1", "10"}) {
        const std::string stem = std::string(row.body) + "-" + std::to_string(k) + "-sigma" + factor;
        SCOPED_TRACE(stem);
        const std::string output = console(stem + ".dat", "1", row.type);
        refused += count_of(output, "Failed to evaluate Rg by Guinier fit");
        EXPECT_EQ(count_of(output, "Target volume instead of (Volsub)"), 0) << output;
        const std::string volume = line_starting(output, "Average equivalent volume (Volsub)");
        const std::vector<std::string> lines = file_lines(stem + row.result);
        ASSERT_FALSE(lines.empty());
        std::vector<double> v = summary_numbers(lines[0]);
        ASSERT_EQ(v.size(), 7u);
        v.resize(3);
        if (first.empty()) {
          first = v;
          target = volume;
        }
        EXPECT_EQ(volume, target);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(v[j], first[j], 0.01 * first[j]) << lines[0];
      }
    }
  }
  EXPECT_GE(refused, 1) << "the invariant routine refuses some of the Guinier fits";
  RecordProperty("refused_guinier_fits", refused);
}

// Bad input: a missing file is asked again (a fatal stop in batch mode); PELMO without a
// final separator names the suite directory all the same, and a suite directory without the
// Guinier program leaves the one beside bodyfit; an output that cannot be written and a
// range of fewer than 5 points stop with exit status 1.
TEST_F(BodyfitProgram, BadInput) {
  copy_example("lysozyme_saxs.dat");
  fs::rename("lysozyme_saxs.dat", "lyz.dat");
  auto run = this->run({"missing.dat"}, "3\nlyz.dat\n3\n\n\n\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Error opening data file missing.dat"), std::string::npos);
  EXPECT_EQ(count_of(run.output, "Input file name, experimental intensity"), 1);
  EXPECT_TRUE(fs::exists("lyz-cylind.dat"));

  run = this->run({"missing.dat", "/b", "1", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Error opening data file missing.dat"), std::string::npos);
  EXPECT_EQ(count_of(run.output, "Input file name"), 0);

  // A path longer than the command line's words is named as too long, not looked for cut.
  const std::string long_path = "./" + std::string(251, 'd') + ".dat";
  run = this->run({long_path, "/b", "1", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Error -- Name too long (more than 256 characters): " + long_path +
                            "\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Error opening data file"), std::string::npos);
  // A name with a line end is refused as one: the words of the command line are cut there.
  for (const std::string name : {"a\nb.dat", "lyz.dat\r"}) {
    run = this->run({name, "/b", "1", "1", "9999", "3"}, "\n");
    EXPECT_EQ(run.exit_status, 1) << run.output;
    EXPECT_NE(run.output.find(" Error -- The argument \"" + printable_text(name) +
                              "\" holds a line end"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(count_of(run.output, "Input file name"), 0);
  }

  make_fake_guinfit("14.5 0.1 0.0119 0.0001 5 60 0.9 0 lyz.dat");
  const std::string fake = (fs::current_path() / "fake").string();  // no final separator
  for (const std::string& pelmo : {fake, (fs::current_path() / "nog").string() + "/"}) {
    use_pelmo(pelmo);
    fs::remove("arguments.txt");
    run = this->run({"lyz.dat", "/b", "1", "1", "9999", "3"}, "\n");
    EXPECT_EQ(run.exit_status, 0) << pelmo << run.output;
    EXPECT_EQ(fs::exists("arguments.txt"), pelmo == fake) << "the fake ran for " << pelmo;
    EXPECT_EQ(count_of(run.output, "Average sphere equivalent radius (Guinier)"), 1) << pelmo;
  }

  // A directory standing under the result's name: the file cannot be made.
  fs::remove("lyz-cylind.dat");
  fs::create_directory("lyz-cylind.dat");
  run = this->run({"lyz.dat", "/b", "1", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("lyz-cylind.dat"), std::string::npos) << run.output;
  fs::remove("lyz-cylind.dat");

  run = this->run({"lyz.dat", "/b", "1", "1", "4", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" BODYFIT -E- Fewer than 5 data points left in the selected range."),
            std::string::npos);
  // A Gaussian window of two points: the intensity falls below a tenth of the first point's
  // right after the maximum.
  std::string steep = "steep\n";
  const double drop[] = {100, 60, 9, 8, 7, 6, 5, 4, 3, 2, 1.5, 1.2};
  for (int j = 0; j < 12; ++j) {
    steep += std::to_string(0.01 * (j + 1)) + " " + std::to_string(drop[j]) + "\n";
  }
  write_text("steep.dat", steep);
  run = this->run({"steep.dat", "/b", "1", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" BODYFIT -E- Fewer than 3 points in the window of the Gaussian fit."),
            std::string::npos)
      << run.output;

  run = this->run({"lyz.dat", "/b", "5", "1", "9999", "3"}, "\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" BODYFIT -E- Angular unit code must be 1, 2, 3 or 4."),
            std::string::npos);
}

// A Guinier command longer than the suite's 1024 characters is not started, and the run stops
// instead of fitting without it; a shorter one reaches the program.
TEST_F(BodyfitProgram, GuinierCommandLimit) {
  make_fake_guinfit("14.5 0.1 0.0119 0.0001 5 60 0.9 0 x");
  try {
    run_guinier_program(std::string(1100, 'a') + ".dat");
    ADD_FAILURE() << "a command that cannot start must stop the run";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 " --E- Cannot start guinfit: the command line is longer than 1024 characters");
  }
  EXPECT_FALSE(fs::exists("arguments.txt"));
  const GuinierRecord started = run_guinier_program("short.dat");
  EXPECT_EQ(started.first, 5);
  EXPECT_DOUBLE_EQ(started.rg, 14.5);
  EXPECT_TRUE(fs::exists("arguments.txt"));
}

}  // namespace
}  // namespace pelmo::bodyfit
