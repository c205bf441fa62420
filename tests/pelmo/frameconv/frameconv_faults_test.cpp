// frameconv as a user meets its faults: a disk that fills up while a curve is written (a
// file-size limit), a folder where no file may be made (run as an ordinary user, since a
// read-only folder does not bind root), standard output on /dev/full, and a series whose last
// file number goes beyond the sets a name can hold. A failed write stops the run with status
// 1 naming its file, leaves the inputs as they were and no part of a curve under its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame_program_sets.hpp"  // for write_frame_test_axis, write_frame_test_set
#include "subprocess.hpp"          // for run_process
#include "text_files.hpp"          // for count_of
#include "window_environment.hpp"  // for WindowEnvironment
#include "write_faults.hpp"        // for folder_files, run_with_file_size_limit

namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::folder_files;
using pelmo::testing::ProcessRun;

// The tool that starts a program as another user without a shell (util-linux).
const std::string setpriv_program = "/usr/bin/setpriv";

const std::string one_set_script = "file -> cancel\nkey Enter\n";
const std::string one_set_answers = "S00000.SAX\n\nA01000.SAX/\n2,1000\nN\n";

class FrameconvFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/frameconv";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("frameconv_faults", true);
    environment_->script(one_set_script);
    environment_->unset("PELMO_WINDOW_TRACE");
    pelmo::testing::write_frame_test_axis();
    pelmo::testing::write_frame_test_set("A01000.SAX", 1);
    pelmo::testing::write_frame_test_set("A02000.SAX", 1);
  }
  void TearDown() override { environment_.reset(); }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

TEST_F(FrameconvFaults, AFullDiskStopsTheRunNamingTheCurve) {
  const auto before = folder_files();
  const ProcessRun r =
      pelmo::testing::run_with_file_size_limit(program_, {}, 1000, one_set_answers);
  EXPECT_EQ(r.exit_status, 1) << r.output << r.errors;
  EXPECT_NE(r.output.find("A01001.dat: File too large"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Formatted."), std::string::npos) << r.output;
  EXPECT_EQ(folder_files(), before) << "a curve or a temporary was left, or an input changed";
}

TEST_F(FrameconvFaults, StandardOutputOnDevFullFailsTheRun) {
  const ProcessRun r = pelmo::testing::run_process(
      program_, {}, {.text = one_set_answers, .output_path = "/dev/full"});
  EXPECT_EQ(r.exit_status, 1) << r.errors;
  EXPECT_NE(r.errors.find("standard output"), std::string::npos) << r.errors;
  EXPECT_TRUE(fs::exists("A01001.dat"));
  EXPECT_TRUE(fs::exists("A02001.dat"));
}

TEST_F(FrameconvFaults, AFolderThatRefusesNewFilesStopsAtTheFirstCurve) {
  // The run folder and the folders above it must let the ordinary user in; the folder itself
  // lets it read only.
  std::vector<std::pair<fs::path, fs::perms>> opened;
  for (fs::path p = fs::current_path().parent_path(); p != p.root_path(); p = p.parent_path()) {
    const fs::perms old = fs::status(p).permissions();
    if ((old & fs::perms::others_exec) == fs::perms::none) {
      opened.push_back({p, old});
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    }
  }
  // Standard output goes through a file the test makes, whatever the user of the run.
  std::ofstream("out.txt").close();
  fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  auto before = folder_files();
  before.erase("out.txt");
  const bool root = geteuid() == 0;
  const ProcessRun r =
      root ? pelmo::testing::run_process(setpriv_program,
                                         {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          program_},
                                         {.text = one_set_answers, .output_path = "out.txt"})
           : pelmo::testing::run_process(program_, {}, {one_set_answers});
  fs::permissions(".", fs::perms::owner_all, fs::perm_options::add);
  for (const auto& [p, old] : opened) fs::permissions(p, old);
  EXPECT_EQ(r.exit_status, 1) << r.output << r.errors;
  std::string output = r.output;
  if (root) output = pelmo::testing::detail::text_of_file("out.txt");
  fs::remove("out.txt");
  EXPECT_NE(output.find(" FRAMECONV -E- Cannot open output file name  A01001.dat: Permission denied"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Too many ASCII files formatted"), std::string::npos) << output;
  EXPECT_EQ(output.find("Formatted."), std::string::npos) << output;
  EXPECT_EQ(folder_files(), before);
}

TEST_F(FrameconvFaults, ASeriesBeyondTheSetNamesIsAskedAgain) {
  // 99 999 999 sets, then the largest count an increment of 1000 allows, 99.
  const ProcessRun r = pelmo::testing::run_process(
      program_, {}, {"S00000.SAX\n\nA01000.SAX/\n99999999,1000\n2147483647,1\n2,1000\nN\n"});
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_EQ(count_of(r.output, " FRAMECONV -E- The series goes beyond set number 99999"), 2)
      << r.output;
  EXPECT_EQ(count_of(r.output, " Last file number, increment "), 3);
  EXPECT_TRUE(fs::exists("A01001.dat"));
  EXPECT_TRUE(fs::exists("A02001.dat"));
  EXPECT_LT(r.output.size(), 8000u);
}

}  // namespace
