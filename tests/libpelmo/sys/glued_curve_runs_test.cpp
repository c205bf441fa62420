// Programs run as a user would on a curve file of an older desk: "(3E12.5)" fields, so that a
// negative intensity fills the blank before it and meets s ("0.50564E+00-0.16736E-04"). Each
// program reads every point of it, as it reads the same curve written with blanks, and leaves
// the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process
#include "sys/format.hpp"  // for format_text
#include "text_files.hpp"  // for file_contents, file_lines, write_text

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::file_contents;
using testing::file_lines;
using testing::ProcessRun;
using testing::run_process;

class GluedCurveRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / "run_glued_curves";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat", "plain.dat");
    write_glued_copy();
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // glued.dat: the example's points in "(3E12.5)" fields, and plain.dat rewritten with the
  // very same rounded values and blanks between them, so that both hold the same curve.
  // Returns nothing; counts the rows whose fields meet without a blank.
  void write_glued_copy() {
    const std::vector<std::string> lines = file_lines("plain.dat");
    std::string glued = lines[0] + "\n", plain = lines[0] + "\n";
    for (std::size_t k = 2; k < lines.size(); ++k) {
      double s = 0, i = 0, sigma = 0;
      if (std::sscanf(lines[k].c_str(), "%lf %lf %lf", &s, &i, &sigma) != 3) continue;
      const std::string row = format_text("(3E12.5)", {s, i, sigma});
      glued += row + "\n";
      plain += row.substr(0, 12) + " " + row.substr(12, 12) + " " + row.substr(24, 12) + "\n";
      if (row[12] == '-' || row[24] == '-') ++glued_rows_;
      ++points_;
    }
    testing::write_text("glued.dat", glued);
    testing::write_text("plain.dat", plain);
  }

  ProcessRun run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& answers = "") {
    const std::string bytes = file_contents(arguments.front());
    ProcessRun r = run_process(std::string(PELMO_PROGRAM_DIR) + "/" + program, arguments,
                               {answers});
    EXPECT_EQ(file_contents(arguments.front()), bytes) << arguments.front() << " changed";
    return r;
  }

  fs::path home_, dir_;
  int glued_rows_ = 0, points_ = 0;
};

// The line of a text that begins with `start` (after blanks), or "".
std::string line_with(const std::string& file, const std::string& start) {
  for (const std::string& line : file_lines(file)) {
    if (line.find(start) != std::string::npos) return line;
  }
  return "";
}

TEST_F(GluedCurveRuns, EveryPointRead) {
  // The example's negative intensities lie at large s: a reader that ends the curve at the
  // first of them loses the tail.
  ASSERT_GT(glued_rows_, 0);
  ASSERT_EQ(points_, 430);
  // The distance distribution from the whole range (the pdis reader behind autopdis).
  for (const char* name : {"plain", "glued"}) {
    const ProcessRun r = run("autopdis", {std::string(name) + ".dat"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
  }
  const std::string range = line_with("plain.out", "Angular   range");
  EXPECT_NE(range, "");
  EXPECT_EQ(line_with("glued.out", "Angular   range"), range);
  // The body fit through the intensity reader: the fitted curve at every point of the file.
  for (const char* name : {"plain", "glued"}) {
    const ProcessRun r = run("bodyfit", {std::string(name) + ".dat", "/b", "1", "1", "9999", "1"},
                             "\n");
    ASSERT_EQ(r.exit_status, 0) << r.output;
  }
  const std::vector<std::string> plain_fit = file_lines("plain-ellips.dat");
  const std::vector<std::string> glued_fit = file_lines("glued-ellips.dat");
  EXPECT_GT(plain_fit.size(), 400u);
  EXPECT_EQ(glued_fit, plain_fit);
}

}  // namespace
}  // namespace pelmo
