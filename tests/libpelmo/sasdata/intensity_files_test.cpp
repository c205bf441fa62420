// Intensity files: the title line, skipped lines before the first point, points with and
// without errors, the relative error from the given errors or from errest's fallback, the
// E14.6 writer byte for byte, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sasdata/intensity_files.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr int unit = 22;

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Read {
  std::string title = std::string(20, ' ');
  std::vector<double> s = std::vector<double>(16), i = s, sigma = s;
  int count = -1, status = 99;
  double relative_error = 42;
  std::string console;
};

Read read(const std::string& name, const std::string& action = "READ", int capacity = 16) {
  Read r;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    loaint(action, unit, name, r.title, r.s, r.i, r.sigma, capacity, r.count, r.relative_error,
           r.status);
  }
  r.console = out.str();
  return r;
}

TEST(Loaint, ReadsPointsAndRelativeErrors) {
  std::ofstream("errors.int") << "Lysozyme 5 mg/ml\nfile header 2\n0.01 0 1\n"
                                 "0.03 4 0.3\n0.02 -3 0.4\n0.05 2 0\n0.04 1 -0.2\n";
  Read r = read("errors.int");
  EXPECT_EQ(r.status, intensity_file_done);
  EXPECT_EQ(r.title, "Lysozyme 5 mg/ml    ");
  ASSERT_EQ(r.count, 3);  // 0.01 skipped before the first point, 0.05 for σ = 0
  EXPECT_EQ(std::vector<double>(r.s.begin(), r.s.begin() + 3),
            (std::vector<double>{0.02, 0.03, 0.04}));
  EXPECT_EQ(r.i[0], -3);        // a later negative intensity is kept
  EXPECT_EQ(r.sigma[2], 0.2);   // |σ|
  EXPECT_DOUBLE_EQ(r.relative_error, std::sqrt((0.16 + 0.09 + 0.04) / (9 + 16 + 1)));
  // Without errors errest estimates them; four points give its 3 % fallback, −sqrt(0.0009).
  std::ofstream("plain.int") << "plain\n1 10\n2 8\n3 6\n4 4\n";
  r = read("plain.int");
  ASSERT_EQ(r.count, 4);
  EXPECT_DOUBLE_EQ(r.relative_error, -0.03);
  EXPECT_DOUBLE_EQ(r.sigma[1], 0.24);
  // Capacity, no point at all, and the refusals.
  EXPECT_EQ(read("errors.int", "READ", 2).count, 2);
  // A file without points is refused, not read as a curve of none (it was status 0).
  std::ofstream("title.int") << "title only\nno data\n";
  std::ofstream("blank.int");
  std::filesystem::create_directory("folder.int");
  // A first point whose line does not read as a whole (found by fuzzing: status 0, no point).
  std::ofstream("cut.int") << "t\n0.01 50 0.5.0.04 20\n";
  for (const char* name : {"title.int", "blank.int", "folder.int", "cut.int"}) {
    r = read(name);
    EXPECT_EQ(r.status, intensity_file_failed) << name;
    EXPECT_EQ(r.count, 0) << name;
    EXPECT_EQ(r.relative_error, 42) << name;
    EXPECT_EQ(r.console, " LOAINT ---E- No data points in file \"" + std::string(name) + "\".\n");
  }
  // A non-finite value anywhere in the points refuses the file (NaN was stored), with its line
  // and value; so does one in a data row before the first point (it was skipped as a header).
  std::ofstream("nan.int") << "t\n0.01 5 1\n0.02 nan 1\n0.03 4 1\n";
  std::ofstream("inf.int") << "t\n0.01 5\n0.02 4\n0.03 -Infinity\n";
  std::ofstream("first.int") << "t\nq I\n0.01 NaN\n0.02 4\n0.03 3\n";
  const std::pair<const char*, const char*> refused[] = {
      {"nan.int", " Error: nan.int: line 3: the intensity nan is not a finite number\n"},
      {"inf.int", " Error: inf.int: line 4: the intensity -Infinity is not a finite number\n"},
      {"first.int", " Error: first.int: line 3: the intensity NaN is not a finite number\n"}};
  for (const auto& [name, message] : refused) {
    r = read(name);
    EXPECT_EQ(r.status, intensity_file_failed) << name;
    EXPECT_EQ(r.console, message);
  }
  r = read("   ");
  EXPECT_EQ(r.status, intensity_file_failed);
  EXPECT_EQ(r.console, " LOAINT ---E- Error opening data file \"\".\n");
  r = read("missing.int");
  EXPECT_EQ(r.status, intensity_file_failed);
  EXPECT_EQ(r.console, " LOAINT ---E- Error opening data file \"missing.int\".\n");
  r = read("errors.int", "APPEND");
  EXPECT_EQ(r.status, intensity_file_done);
  EXPECT_EQ(r.console, " LOAINT ---E- Called with wrong action.\n");
}

TEST(Loaint, WriterLayout) {
  std::string title = "Curve A   ";
  std::vector<double> s{0.015, 0.5}, i{1234.5, 2.0e-7}, sigma{1.5, 0.25};
  int count = 2, status = 99;
  double relative_error = 0.1;
  loaint("WRITE", unit, "out.int", title, s, i, sigma, 2, count, relative_error, status);
  EXPECT_EQ(status, intensity_file_done);
  EXPECT_EQ(read_file("out.int"),
            "Curve A   \n"
            "  0.150000E-01  0.123450E+04  0.150000E+01\n"
            "  0.500000E+00  0.200000E-06  0.250000E+00\n");
  relative_error = -0.03;
  loaint("write", unit, "out2.int", title, s, i, sigma, 2, count, relative_error, status);
  EXPECT_EQ(read_file("out2.int"),
            "Curve A   \n"
            "  0.150000E-01  0.123450E+04\n"
            "  0.500000E+00  0.200000E-06\n");
  Read r = read("out.int");
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.i[0], 1234.5);
  // A full disk is an error, not a success.
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    loaint("WRITE", unit, "/dev/full", title, s, i, sigma, 2, count, relative_error, status);
  }
  EXPECT_EQ(status, intensity_file_failed);
  EXPECT_EQ(out.str(), " LOAINT ---E- Error writing data file \"/dev/full\".\n");
}

}  // namespace
}  // namespace pelmo
