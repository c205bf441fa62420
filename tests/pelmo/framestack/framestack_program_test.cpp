// framestack run offscreen on the desk's batch file in the suite directory: a series of three
// sets with the frames averaged of each, a set missing from the series, a single set, and the
// runs that end with status 1 (no batch file, an axis that cannot be read, a series that ends
// before its first set).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame_program_sets.hpp"  // for write_frame_test_axis, write_frame_test_set
#include "subprocess.hpp"          // for run_process
#include "text_files.hpp"          // for file_lines
#include "window_environment.hpp"  // for WindowEnvironment

namespace {

namespace fs = std::filesystem;
using pelmo::testing::write_frame_test_axis;
using pelmo::testing::write_frame_test_set;

class FramestackProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/framestack";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("framestack_program", true);
    environment_->script("key Enter\n");
    write_frame_test_axis();
  }
  void TearDown() override { environment_.reset(); }
  // Writes the batch file as the desk does and runs the program.
  pelmo::testing::ProcessRun run(const std::string& batch) {
    if (!batch.empty()) std::ofstream(environment_->dir() / "suite" / "framestack.bat") << batch;
    return pelmo::testing::run_process(program_, {}, {""});
  }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

TEST_F(FramestackProgram, ThreeSetsWithTheirFramesAveraged) {
  write_frame_test_set("A01000.SAX", 1, 12);
  write_frame_test_set("A02000.SAX", 2, 7, true);
  write_frame_test_set("A03000.SAX", 1, 3);
  const auto r = run("S00000.SAX\n5\n45\nA01000.SAX/\n3\n1000\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find(" A01000.SAX/           3        1000\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" Npt=          41 Nmax=          45 Nmin=           5\n"),
            std::string::npos);
  for (const char* name : {"A01000.dat", "A02000.dat", "A03000.dat"}) {
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  EXPECT_NE(r.output.find(" A01000.SAX/         Formatted. Output file : A03000.dat          \n"),
            std::string::npos);
  const auto lines = pelmo::testing::file_lines("A01000.dat");
  ASSERT_EQ(lines.size(), 4u + 41u);
  EXPECT_EQ(lines[0].substr(0, 65),
            " Angular axis S00000.SAX             Datafile A01000.SAX         ");
  EXPECT_EQ(lines[3], "Number of frames averaged =       12");
  EXPECT_EQ(pelmo::testing::file_lines("A02000.dat")[2], "trailing A02000.SAX" + std::string(59, ' '));
  EXPECT_EQ(pelmo::testing::file_lines("A02000.dat")[3], "Number of frames averaged =        7");
  EXPECT_EQ(pelmo::testing::file_lines("A03000.dat")[3], "Number of frames averaged =        3");
}

TEST_F(FramestackProgram, AMissingSetIsReportedAndASingleSetConverted) {
  write_frame_test_set("A01000.SAX", 1, 2);
  write_frame_test_set("A03000.SAX", 1, 2);
  auto r = run("S00000.SAX\n1\n50\nA01000.SAX/\n3\n1000\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find(" FRAMECONV --- ERROR reading file A02000.SAX            frame"
                          "           0\n"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::exists("A03000.dat"));
  fs::remove("A01000.dat");
  fs::remove("A03000.dat");
  r = run("S00000.SAX\n1\n50\nA01000.SAX\n");  // no "/", the file ends early
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_TRUE(fs::exists("A01000.dat"));
  EXPECT_FALSE(fs::exists("A03000.dat"));
}

TEST_F(FramestackProgram, UnusableBatchFilesEndWithStatusOne) {
  struct Case {
    std::string batch;
    std::string message;
  };
  std::ofstream("X00000.SAX") << "no header\n";
  for (const Case& c : std::vector<Case>{
           {"", " FRAMESTACK -E- Cannot open the batch file "},
           {"X00000.SAX\n1\n50\nA01000.SAX/\n3\n", " FRAMECONV  --- Wrong data file  \n"},
           {"S00000.SAX\n1\n50\nA05000.SAX/\n3\n", " FRAMESTACK -E- The last file number ends"},
           {"S00000.SAX\n1\n50\n\n3\n", " FRAMESTACK -E- No data set named in the batch file"}}) {
    fs::remove(environment_->dir() / "suite" / "framestack.bat");
    const auto r = run(c.batch);
    EXPECT_EQ(r.exit_status, 1) << c.batch << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.batch << r.output;
  }
}

}  // namespace
