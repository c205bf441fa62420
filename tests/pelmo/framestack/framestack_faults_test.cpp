// framestack as a user meets its faults: a disk that fills up while a curve is written (a
// file-size limit), standard output on /dev/full, a frame holding NaN or an infinity, batch
// counts that are no whole numbers, and a last file number far beyond the sets a name can
// hold. Each run must end with its message and the status it deserves, leave every input as
// it was and leave no part of a curve under its name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame_program_sets.hpp"  // for write_frame_test_axis, write_frame_test_set
#include "kalep_set_files.hpp"     // for write_test_header, write_test_records
#include "subprocess.hpp"          // for run_process
#include "text_files.hpp"          // for count_of
#include "window_environment.hpp"  // for WindowEnvironment
#include "write_faults.hpp"        // for folder_files, run_with_file_size_limit

namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::folder_files;
using pelmo::testing::ProcessRun;
using pelmo::testing::write_frame_test_axis;
using pelmo::testing::write_frame_test_set;

class FramestackFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/framestack";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("framestack_faults", true);
    environment_->script("key Enter\n");
    // The trace of the window layer goes elsewhere, so that the folder holds only the sets.
    environment_->set("PELMO_WINDOW_TRACE", (environment_->dir() / "suite" / "trace.txt").string());
    write_frame_test_axis();
  }
  void TearDown() override { environment_.reset(); }
  void batch(const std::string& text) {
    std::ofstream(environment_->dir() / "suite" / "framestack.bat") << text;
  }
  // The inputs of the run: every file of the folder but the suite directory's.
  static std::map<std::string, std::string> inputs() {
    std::map<std::string, std::string> files;
    for (auto& [name, bytes] : folder_files()) {
      if (name.rfind("suite/", 0) != 0 && name != "script.txt") files[name] = bytes;
    }
    return files;
  }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

TEST_F(FramestackFaults, FailedWritesStopTheRunNamingTheFile) {
  write_frame_test_set("A01000.SAX", 1, 12);
  write_frame_test_set("A02000.SAX", 1, 7);
  batch("S00000.SAX\n5\n45\nA01000.SAX/\n2\n1000\n");
  const auto before = inputs();
  // A disk that fills up after 1000 bytes: the first curve (about 1.9 kB) cannot be whole.
  ProcessRun r = pelmo::testing::run_with_file_size_limit(program_, {}, 1000);
  EXPECT_EQ(r.exit_status, 1) << r.output << r.errors;
  EXPECT_NE(r.output.find("A01000.dat"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Formatted."), std::string::npos) << r.output;
  EXPECT_EQ(inputs(), before) << "a curve or a temporary was left, or an input changed";
  // Standard output on /dev/full: the curves are written, the run fails.
  r = pelmo::testing::run_process(program_, {}, {.text = "", .output_path = "/dev/full"});
  EXPECT_EQ(r.exit_status, 1) << r.errors;
  EXPECT_NE(r.errors.find("standard output"), std::string::npos) << r.errors;
  EXPECT_TRUE(fs::exists("A01000.dat"));
  EXPECT_TRUE(fs::exists("A02000.dat"));
  // The same run with room to write ends well.
  fs::remove("A01000.dat");
  fs::remove("A02000.dat");
  r = pelmo::testing::run_process(program_, {}, {""});
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_EQ(count_of(r.output, "Formatted. Output file"), 2) << r.output;
}

TEST_F(FramestackFaults, AFrameWithNanOrInfinityIsReportedWithItsPlaceAndSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int channel;
    bool in_errors;
    std::string place;
  };
  for (const Case& c : std::vector<Case>{
           {nan, 7, false, "the file A01001.SAX, record 1, channel 7"},
           {inf, 30, false, "the file A01001.SAX, record 1, channel 30"},
           {-inf, 12, true, "the file A01003.SAX, record 1, channel 12"}}) {
    std::vector<float> values, errors;
    for (int ch = 1; ch <= pelmo::testing::frame_test_channels; ++ch) {
      values.push_back(pelmo::testing::frame_test_value(1, ch));
      errors.push_back(std::sqrt(values.back()));
    }
    (c.in_errors ? errors : values)[static_cast<std::size_t>(c.channel - 1)] = c.value;
    pelmo::testing::write_test_records("A01001.SAX", {values});
    pelmo::testing::write_test_records("A01002.SAX", {{1.0f}});
    pelmo::testing::write_test_records("A01003.SAX", {errors});
    pelmo::testing::write_test_header(
        "A01000.SAX", "set A01000.SAX",
        {{pelmo::testing::frame_test_channels, 1, 5, 1, "A01001.SAX"},
         {1, 1, 0, 1, "A01002.SAX"},
         {pelmo::testing::frame_test_channels, 1, 0, 0, "A01003.SAX"}});
    write_frame_test_set("A02000.SAX", 1, 3);
    batch("S00000.SAX\n1\n50\nA01000.SAX/\n2\n1000\n");
    const auto before = inputs();
    const ProcessRun r = pelmo::testing::run_process(program_, {}, {""});
    // The run goes on with the next set, and ends with status 1 as one frame was not written.
    EXPECT_EQ(r.exit_status, 1) << r.output << r.errors;
    EXPECT_NE(r.output.find(" FRAMECONV -E- Not a finite number, frame skipped: " + c.place + "\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(" FRAMECONV -E- 1 frame(s) could not be read or held numbers that "
                            "are no data: no curve was written for them"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists("A01000.dat")) << c.place;
    EXPECT_TRUE(fs::exists("A02000.dat")) << "the next set is converted";
    fs::remove("A02000.dat");
    EXPECT_EQ(inputs(), before);
  }
}

TEST_F(FramestackFaults, BatchCountsThatAreNoWholeNumbersAreRefusedNamingTheLine) {
  write_frame_test_set("A01000.SAX", 1, 2);
  const std::string path = (environment_->dir() / "suite" / "framestack.bat").string();
  struct Case {
    std::string batch;
    std::string place;
  };
  for (const Case& c : std::vector<Case>{{"S00000.SAX\nnan\n45\nA01000.SAX/\n1\n", "line 2: nan"},
                                         {"S00000.SAX\n5\ninf\nA01000.SAX/\n1\n", "line 3: inf"},
                                         {"S00000.SAX\n5\n45\nA01000.SAX/\n-Infinity\n", "line 5"},
                                         {"S00000.SAX\n5\n45\nA01000.SAX/\n1e308\n", "line 5"},
                                         {"S00000.SAX\n5\n45\nA01000.SAX/\n1\nNaN\n", "line 6"}}) {
    batch(c.batch);
    const auto before = inputs();
    const ProcessRun r = pelmo::testing::run_process(program_, {}, {""});
    EXPECT_EQ(r.exit_status, 1) << c.batch << r.output;
    EXPECT_NE(r.output.find(" FRAMESTACK -E- Not a whole number in the batch file " + path +
                            ", " + c.place),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists("A01000.dat")) << c.batch;
    EXPECT_EQ(inputs(), before);
  }
}

TEST_F(FramestackFaults, ALastFileNumberBeyondTheSetNamesIsRefusedOnce) {
  write_frame_test_set("A01000.SAX", 1, 2);
  for (const std::string last : {"99999999", "100", "2147483647"}) {
    batch("S00000.SAX\n5\n45\nA01000.SAX/\n" + last + "\n1000\n");
    const ProcessRun r = pelmo::testing::run_process(program_, {}, {""});
    EXPECT_EQ(r.exit_status, 1) << last;
    EXPECT_EQ(count_of(r.output, " FRAMESTACK -E- The series goes beyond set number 99999"), 1)
        << r.output.substr(0, 4000);
    EXPECT_EQ(count_of(r.output, "ERROR reading file"), 0) << last;
    EXPECT_LT(r.output.size(), 4000u) << last;
    EXPECT_FALSE(fs::exists("A01000.dat")) << last;
  }
  // 99 is the last count whose sets a name holds: the missing sets are reported, one line each.
  batch("S00000.SAX\n5\n45\nA01000.SAX/\n99\n1000\n");
  const ProcessRun r = pelmo::testing::run_process(program_, {}, {""});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(count_of(r.output, "ERROR reading file"), 98);
  EXPECT_TRUE(fs::exists("A01000.dat"));
}

}  // namespace
