// The averaging programs as a user starts them: modelavg /a by its full path with the suite
// not on PATH runs the whole chain (each program finds the next beside itself), and two
// modelpick runs in one folder whose superposition programs are under way together each read
// the moved model of their own run. The models' bytes are compared before and after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model_fixtures.hpp"       // for ellipsoid_body, moved, atom_line
#include "scoped_variable.hpp"      // for ScopedVariable
#include "shared_folder_runs.hpp"   // for run_together, barrier_lines, own_folder_files
#include "subprocess.hpp"           // for run_process
#include "text_files.hpp"           // for write_text, caption_line, file_lines, count_of

namespace pelmo::modelavg {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ModelPoint;

// A folder of the test's own, worked in and removed again.
class SuitePrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    fs::current_path(dir_);
    tmpdir_.set((dir_ / "tmp").string());
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  fs::path home_, dir_;
  pelmo::testing::ScopedVariable tmpdir_{"TMPDIR"}, path_{"PATH"}, pelmo_{"PELMO"};
};

TEST_F(SuitePrograms, ModelavgByItsFullPathWithTheSuiteNotOnPath) {
  const std::vector<ModelPoint> body = pelmo::testing::ellipsoid_body(60, 7, {20, 12, 8});
  std::mt19937 random(5);
  std::uniform_real_distribution<double> angle(-3.1, 3.1), shift(-10, 10);
  for (int m = 1; m <= 3; ++m) {
    const std::vector<ModelPoint> turned = pelmo::testing::moved(
        body, angle(random), angle(random) / 2, angle(random), {shift(random), shift(random), 0});
    char volume[32];
    std::snprintf(volume, sizeof volume, "%.1f", 60 * 4.18879 * 27.0);
    std::string text = pelmo::testing::caption_line(" Total excluded DAM volume", volume) + "\n";
    for (std::size_t i = 0; i < turned.size(); ++i)
      text += pelmo::testing::atom_line(static_cast<int>(i) + 1, " CA ", turned[i]) + "\n";
    pelmo::testing::write_text("m" + std::to_string(m) + ".pdb", text);
  }
  path_.set("/usr/bin:/bin");
  pelmo_.unset();
  const auto inputs = pelmo::testing::own_folder_files();
  const auto run = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/modelavg", {"/a"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.find("Cannot start"), std::string::npos) << run.output;
  for (const char* result : {"modelpick.log", "modelalign.log", "modelavg.pdb", "mapprune.pdb",
                             "modelseed.pdb"})
    EXPECT_TRUE(fs::exists(result)) << result;
  const auto after = pelmo::testing::own_folder_files();
  for (const auto& [name, bytes] : inputs) EXPECT_TRUE(after.at(name) == bytes) << name;
  EXPECT_FALSE(fs::exists("temp.pdb"));  // the moved models of modelpick stay in its scratch
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// The stand-in superposition program writes the moved model it is asked for (with the NSD of
// m2 on m1, without one for m4 on m3) only once both runs' programs have started, and ends
// only once both have written theirs: the first run must read its NSD, the second must find
// none, whatever the other wrote.
TEST_F(SuitePrograms, TwoModelpickRunsInOneFolderReadTheirOwnMovedModels) {
  fs::create_directories("suite");
  pelmo::testing::write_text(
      "suite/stackfit20",
      "#!/bin/sh\n" + pelmo::testing::barrier_lines(dir_ / "started") + "'" +
          std::string(PELMO_DRIVER_DIR) + "/stackfit_stub_driver'\nstatus=$?\n" +
          pelmo::testing::barrier_lines(dir_ / "written") + "exit $status\n");
  chmod("suite/stackfit20", 0755);
  pelmo_.set((dir_ / "suite").string());
  for (const char* model : {"m1.pdb", "m2.pdb", "m3.pdb", "m4.pdb"})
    pelmo::testing::write_text(model, "ATOM\n");
  pelmo::testing::write_text("a.lst", "m1.pdb\nm2.pdb\n");
  pelmo::testing::write_text("b.lst", "m3.pdb\nm4.pdb\n");
  pelmo::testing::write_text("stub_nsd.txt", "m2.pdb m1.pdb 0.5\nm4.pdb m3.pdb none\n");
  const auto inputs = pelmo::testing::own_folder_files();
  const auto runs = pelmo::testing::run_together(std::string(PELMO_PROGRAM_DIR) + "/modelpick",
                                                 {{{"a.lst"}, {"b.lst"}}});
  EXPECT_EQ(runs[0].exit_status, 0) << runs[0].output;
  EXPECT_EQ(runs[1].exit_status, 1) << runs[1].output;
  EXPECT_NE(runs[1].output.find(" --E- Fatal error: no Final distance for the pair m4.pdb and "
                                "m3.pdb"),
            std::string::npos)
      << runs[1].output;
  const std::vector<std::string> log = pelmo::testing::file_lines("modelpick.log");
  ASSERT_EQ(log.size(), 17u);
  EXPECT_EQ(log[15], "              m1.pdb  --- Reference // Aver NSD =  0.500");
  pelmo::testing::expect_own_files_kept(inputs, {"modelpick.log", "stub_calls.txt"}, "two runs");
  EXPECT_TRUE(fs::is_empty("tmp"));
}

}  // namespace
}  // namespace pelmo::modelavg
