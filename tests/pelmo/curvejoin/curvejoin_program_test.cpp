// curvejoin run as a program in its own folder, answers replayed from standard input: the
// numbering table (plain names, padded "_x" names, plain then padded, a gap, a longer later
// file, the empty answer), the pool holding each file's second column on file 1's grid, the
// screen transcript byte for byte, and the stops with their exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pool_file.hpp"              // for read_pool_file
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "sys/format.hpp"             // for format_text
#include "text_files.hpp"             // for write_text

namespace pelmo::curvejoin {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::write_text;

const std::string prompt = " Enter the extension of the atomscat files <         .int >: ";
const std::string reading = " Reading the theoretical curves\n";
const std::string finished = " Reading finished\n";
const std::string no_files = " No files with this extension\n";

// The count line as the run prints it: 23 blanks, the caption, " : " and the count in I5.
std::string count_line(int count) {
  return std::string(23, ' ') + "Number of theoretical curves : " +
         format_text("(I5)", {count}) + "\n";
}

// The s value of point k of file m: later files carry another grid, which the pool ignores.
double s_of(int m, int k) { return 0.01 * k + 0.001 * (m - 1); }
// The model intensity of point k of file m.
double intensity_of(int m, int k) { return 1000.0 * m + k; }

// An atomscat intensity file: a title and five columns per point.
void write_curve_file(const std::string& name, int m, int points) {
  std::string text = " atomscat intensities of model " + std::to_string(m) + "\n";
  for (int k = 0; k < points; ++k) {
    text += format_text("(5E14.6)", {s_of(m, k), intensity_of(m, k), 2.0, 3.0, 4.0}) + "\n";
  }
  write_text(name, text);
}

class CurvejoinProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  CurvejoinProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/curvejoin") {}
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    fs::remove_all(dir_);
  }
  // Checks that the pool holds curves 1..count with file m's intensities on file 1's grid.
  static void expect_pool(const std::string& name, int count, int points) {
    const pool::Pool pool = pool::read_pool_file(name);
    ASSERT_EQ(static_cast<int>(pool.curves.size()), count);
    ASSERT_EQ(static_cast<int>(pool.s.size()), points);
    for (int k = 0; k < points; ++k) EXPECT_NEAR(pool.s[k], s_of(1, k), 1e-9);
    for (int m = 1; m <= count; ++m) {
      for (int k = 0; k < points; ++k) {
        EXPECT_NEAR(pool.curves[m - 1][k], intensity_of(m, k), 1e-6 * intensity_of(m, k))
            << "curve " << m << " point " << k + 1;
      }
    }
  }
};

TEST_F(CurvejoinProgram, NumberingTable) {
  struct Case {
    std::vector<std::string> names;  // file m is names[m - 1]; an empty name leaves a gap
    std::string answer;
    std::string pool;
    int curves;
    const char* source;
  };
  std::vector<std::string> hundreds, padded;
  for (int m = 1; m <= 250; ++m) hundreds.push_back(std::to_string(m) + "00.int");
  for (int m = 1; m <= 20; ++m) padded.push_back(format_text("(I5.5,A)", {m, "_x.int"}));
  const Case cases[] = {
      {hundreds, "00", "jun00.int", 250, "100.int ... 25000.int with the answer 00"},
      {padded, "_x", "jun_x.int", 20, "00001_x.int ... 00020_x.int with the answer _x"},
      {{"1.int", "00002.int"}, "", "jun.int", 1, "plain 1, then padded 2 is not tried"},
      {{"1.int", "2.int", "3.int", "4.int", "5.int", "", "7.int"}, "", "jun.int", 5, "a gap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      if (!c.names[i].empty()) write_curve_file(c.names[i], static_cast<int>(i) + 1, 4);
    }
    // An empty suffix finds nothing ("1" does not exist), so "int" is typed for ".int".
    const std::string answer = c.answer.empty() ? ".int" : c.answer;
    const auto run = this->run({}, answer + "\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, prompt + reading + count_line(c.curves) + finished);
    expect_pool(c.pool, c.curves, 4);
  }
}

TEST_F(CurvejoinProgram, LaterLongerFileGivesOnlyFileOnesPoints) {
  write_curve_file("1.int", 1, 3);
  write_curve_file("2.int", 2, 6);
  const auto run = this->run({}, ".int\n");
  EXPECT_EQ(run.exit_status, 0);
  expect_pool("jun.int", 2, 3);
  // The count line byte for byte, and the pool's last line with no blank line after it.
  EXPECT_NE(run.output.find("                       Number of theoretical curves :     2\n"),
            std::string::npos);
  const std::string pool = pelmo::testing::file_contents("jun.int");
  EXPECT_EQ(pool.substr(pool.size() - 15), format_text("(E14.6)", {intensity_of(2, 2)}) + "\n");
}

TEST_F(CurvejoinProgram, EmptyAnswerIsAskedAgain) {
  write_curve_file("1.int", 1, 2);
  const auto run = this->run({}, "\n\n.int\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, prompt + no_files + prompt + no_files + prompt + reading +
                            count_line(1) + finished);
  // ... end of input at the question is a normal end, and at the question asked again the
  // refusal's end.
  const auto ended = this->run({}, "");
  EXPECT_EQ(ended.exit_status, 0);
  EXPECT_EQ(ended.output, prompt);
  const auto refused = this->run({}, "\n");
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.output, prompt + no_files + prompt + no_files);
}

TEST_F(CurvejoinProgram, StopsNameTheFileAndExitOne) {
  struct Case {
    std::string bad_file;  // file 3's text
    std::string message;
    const char* source;
  };
  const Case cases[] = {
      {"title\n 0.0 1.0\n 0.01 abc\n 0.02 3.0\n 0.03 4.0\n",
       " Cannot read the curve file 3.int\n", "a non-numeric value"},
      {"title\n 0.0 1.0\n 0.01 2.0\n", " Cannot read the curve file 3.int\n",
       "fewer data lines than file 1"},
      {"title\n 0.0 1.0\n 0.01\n 0.02 3.0\n 0.03 4.0\n", " Cannot read the curve file 3.int\n",
       "a line with one number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    for (int m = 1; m <= 4; ++m) write_curve_file(std::to_string(m) + ".int", m, 4);
    write_text("3.int", c.bad_file);
    const auto run = this->run({}, ".int\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, prompt + reading + c.message);
    EXPECT_FALSE(fs::exists("jun.int")) << "a failed run leaves no part of its pool";
  }
}

TEST_F(CurvejoinProgram, CurveFileBeyondTheHeaderFieldIsRefused) {
  write_curve_file("1.int", 1, 10000);
  const auto run = this->run({}, ".int\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output,
            prompt + reading + " Too many points (more than 9999) in the curve file 1.int\n");
  write_curve_file("1.int", 1, 9999);
  EXPECT_EQ(this->run({}, ".int\n").exit_status, 0) << "9999 points fit the field";
}

TEST_F(CurvejoinProgram, StopsAfterTheMostCurvesWithoutTheCountLine) {
  for (int m = 1; m <= 15001; ++m) write_text(std::to_string(m) + ".int", "t\n 0.0 1.0\n");
  const auto run = this->run({}, ".int\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, prompt + reading + finished);
  EXPECT_EQ(pool::read_pool_file("jun.int").curves.size(), 15000u);
}

TEST_F(CurvejoinProgram, PoolThatCannotBeCreatedStops) {
  write_curve_file("1.int", 1, 2);
  fs::create_directory("jun.int");
  const auto run = this->run({}, ".int\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, prompt + " Cannot create the pool file jun.int\n");
}

}  // namespace
}  // namespace pelmo::curvejoin
