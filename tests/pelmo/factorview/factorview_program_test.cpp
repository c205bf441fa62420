// factorview run offscreen (console on standard input and output): a batch run with /K and
// its three files, the clean-up without it, the interactive dialogue with a file that cannot
// be opened, a short table's warning lines, and the batch run's stop on a missing file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"           // for run_process
#include "text_files.hpp"           // for file_lines
#include "window_environment.hpp"   // for WindowEnvironment
#include "window_output_files.hpp"  // for expect_screen_picture

namespace {

namespace fs = std::filesystem;

std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  for (double v = 0.0; in >> v;) values.push_back(v);
  return values;
}

class FactorviewProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/factorview";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("factorview_program", true);
  }
  void TearDown() override { environment_.reset(); }
  // The sasmodels set of two shapes (seed 1) as set.dat.
  static void write_two_shape_set() {
    const auto run = pelmo::testing::run_process(
        "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/curve_sets.py", ".", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    fs::rename("set2_1.dat", "set.dat");
  }
  // Two curves of n points: a decaying shape and a sine, both positive.
  static void write_small_set(const char* name, int n) {
    std::ofstream out(name);
    out << "two curves\n";
    for (int i = 0; i < n; ++i) {
      const double x = 0.01 * (i + 1);
      out << x << ' ' << std::exp(-x) << ' ' << 2.0 + std::sin(10 * x) << '\n';
    }
  }
  pelmo::testing::ProcessRun run(const std::vector<std::string>& arguments,
                                 const std::string& answers = "") {
    return pelmo::testing::run_process(program_, arguments, {answers});
  }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

// Batch with /K: nothing asked, status 0, the count 2 in the log with its table columns, the
// stacked vectors and the values kept.
TEST_F(FactorviewProgram, BatchRunKeepsItsFilesWithKey) {
  write_two_shape_set();
  const auto result = run({"set.dat", "/K"});
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(result.output.find("Enter input file name"), std::string::npos);
  EXPECT_NE(result.output.find(" Press to continue\n"), std::string::npos) << result.output;
  const auto log = pelmo::testing::file_lines("_Ncomp_.log");
  ASSERT_GT(log.size(), 30u);
  const auto header =
      std::find_if(log.begin(), log.end(), [](const auto& l) { return l.rfind(" No.", 0) == 0; });
  ASSERT_NE(header, log.end());
  // Header words at their columns (from 1).
  struct Word {
    const char* text;
    std::size_t column;
  };
  for (const Word word : {Word{"criterium", 7}, Word{"P=0.95", 20}, Word{"P=0.98", 32},
                          Word{"P=0.99", 43}, Word{"P=0.998", 55}})
    EXPECT_EQ(header->substr(word.column - 1, std::string(word.text).size()), word.text);
  const std::string& first = *(header + 2);
  EXPECT_EQ(first.substr(0, 3), "  1");
  EXPECT_EQ(first.size(), 65u) << first;
  EXPECT_EQ(numbers_of(first).size(), 6u);
  EXPECT_EQ(log.back(), " For Q=0.02 (P=0.98), Ncomp =   2");
  // The scaling the runs tests read stands before the table: this set's noise is even.
  const auto scaling = std::find(log.begin(), header,
                                 " Vector 1 is tested on the curves as read, the others on the");
  ASSERT_NE(scaling, header);
  EXPECT_EQ((scaling + 2)->substr(0, 35), " magnitude of its row to the power ");
  EXPECT_LT(numbers_of((scaling + 2)->substr(35, 5)).at(0), 0.1) << *(scaling + 2);
  EXPECT_EQ(*(scaling + 3), " rows in vectors  7 on grows with their magnitude.");
  const auto vectors = pelmo::testing::file_lines("_U_.dat");
  ASSERT_EQ(vectors.size(), 201u);
  EXPECT_EQ(vectors[0], " \"set.dat\" SVD, U-matrix");
  EXPECT_EQ(numbers_of(vectors[1]).size(), 13u);
  EXPECT_EQ(vectors[1].size(), 1u + 13u * 15u);
  const auto values = pelmo::testing::file_lines("_S_.dat");
  ASSERT_EQ(values.size(), 13u);
  EXPECT_EQ(values[0], " \"set.dat\" singular values");
  EXPECT_EQ(values[1].substr(0, 6), "     1");
  // The result is also shown as the command interpreter's "type" did, and in the window.
  EXPECT_GE(pelmo::testing::count_of(result.output, " For Q=0.02 (P=0.98), Ncomp =   2"), 2);
}

// Two curves of 100 points: the first vector raised by 0.5, the second not, both of unit
// length and the first turned to its largest positive element; without /K (and with /X, which
// is ignored) the three files are gone after the run.
TEST_F(FactorviewProgram, StackedVectorsAndCleanUp) {
  write_small_set("two.dat", 100);
  const auto kept = run({"two.dat", "-k"});
  ASSERT_EQ(kept.exit_status, 0) << kept.output << kept.errors;
  const auto vectors = pelmo::testing::file_lines("_U_.dat");
  ASSERT_EQ(vectors.size(), 101u);
  double norm1 = 0.0, norm2 = 0.0, largest = 0.0;
  for (std::size_t i = 1; i < vectors.size(); ++i) {
    const auto row = numbers_of(vectors[i]);
    ASSERT_EQ(row.size(), 3u);
    const double u1 = row[1] - 0.5;
    norm1 += u1 * u1;
    norm2 += row[2] * row[2];
    if (std::abs(u1) > std::abs(largest)) largest = u1;
  }
  // E15.5 keeps five digits: the norms to that precision.
  EXPECT_NEAR(norm1, 1.0, 1e-3);
  EXPECT_NEAR(norm2, 1.0, 1e-3);
  EXPECT_GT(largest, 0.0);
  EXPECT_EQ(pelmo::testing::file_lines("_S_.dat").size(), 3u);
  const auto cleaned = run({"two.dat", "/X"});
  ASSERT_EQ(cleaned.exit_status, 0) << cleaned.output << cleaned.errors;
  for (const char* name : {"_U_.dat", "_S_.dat", "_Ncomp_.log"}) EXPECT_FALSE(fs::exists(name));
}

// Interactive: the banner, a file that cannot be opened asked again, then a table of 10 rows
// whose tests all count as random: the two warning lines. End of input at the closing prompt
// ends with status 0.
TEST_F(FactorviewProgram, InteractiveRunAsksAgainAndWarnsOnShortTables) {
  write_small_set("short.dat", 10);
  const auto result = run({}, "missing.dat\nshort.dat\n\n\n");
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_NE(result.output.find(" ---  Plot singular vectors and values for a data file  ---"),
            std::string::npos);
  EXPECT_NE(result.output.find(" Input file open error: \"missing.dat\""), std::string::npos)
      << result.output;
  EXPECT_EQ(pelmo::testing::count_of(result.output, "Enter input file name"), 2);
  EXPECT_NE(result.output.find(" G02WALD1 -E- Number of data points less than 20."),
            std::string::npos);
  EXPECT_NE(result.output.find(" Ncomp probably greater than Nmixt.\n"), std::string::npos);
  EXPECT_NE(result.output.find(" Unsufficient data set or the system is nonlinear.\n"),
            std::string::npos);
}

// A batch run on a file that does not exist stops with the message and status 1, and writes
// none of its files.
TEST_F(FactorviewProgram, BatchRunStopsOnMissingFile) {
  const auto result = run({"absent.dat"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE((result.output + result.errors).find(" Input file open error: \"absent.dat\""),
            std::string::npos)
      << result.output << result.errors;
  EXPECT_FALSE(fs::exists("_Ncomp_.log"));
}

// Counts beyond the table are refused with the reader's message and status 1; a file without
// data lines stops in m01mnxr with status 1.
TEST_F(FactorviewProgram, OversizedCountsAndEmptyFilesStop) {
  write_small_set("two.dat", 30);
  const auto wide = run({}, "two.dat\n0\n51\n");
  EXPECT_EQ(wide.exit_status, 1) << wide.output;
  EXPECT_NE(wide.output.find("I05RRA5 --E- # of data columns requested exceeds the dimensioned"),
            std::string::npos)
      << wide.output;
  EXPECT_EQ(wide.output.find("M01MNXR"), std::string::npos);
  const auto many = run({}, "two.dat\n1002\n0\n");
  EXPECT_EQ(many.exit_status, 1) << many.output;
  std::ofstream("empty.dat") << "only a title\n";
  const auto empty = run({"empty.dat"});
  EXPECT_EQ(empty.exit_status, 1);
  // A file without a table of numbers is named; nothing is decomposed.
  EXPECT_NE((empty.output + empty.errors).find(" No table of numbers read from the file empty.dat"),
            std::string::npos)
      << empty.output << empty.errors;
  EXPECT_EQ(empty.output.find("M01MNXR"), std::string::npos);
  EXPECT_FALSE(fs::exists("_Ncomp_.log"));
}

// The real window on an X server: the dialogue typed into the command window, a screenshot of
// the stacked vectors at the closing prompt, which then waits for its line; status 0.
TEST_F(FactorviewProgram, ScreenshotOfTheStackedVectors) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  write_two_shape_set();
  const fs::path shot = environment_->dir() / "factorview_vectors.png";
  environment_->script("line \"set.dat\"\nline \"\"\nline \"\"\nsnapshot screen " + shot.string() +
                       "\nline \"\"\n");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  unsetenv("PELMO_WINDOW_CONSOLE");
  const auto result = pelmo::testing::run_process(
      "/usr/bin/xvfb-run", {"-a", "-n", "190", "-s", "-screen 0 1280x1024x24", program_});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  const std::string trace = environment_->trace();
  EXPECT_NE(trace.find("snapshot screen \"" + shot.string() + "\" saved"), std::string::npos)
      << trace;
  pelmo::testing::expect_screen_picture(shot.string(), 8);
}

}  // namespace
