// The averaging programs as a user starts them: modelavg /a by its full path with the suite
// not on PATH runs the whole chain (each program finds the next beside itself), and of two
// modelpick runs started together in one folder one goes on and reads the moved model of its
// own run, the other stops on the log that both would write. The models' bytes are compared
// before and after.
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
#include "shared_folder_runs.hpp"   // for run_together, own_folder_files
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

// Two modelpick runs on their own lists in one folder, started together: both would write
// modelpick.log, so the one that comes second stops at once with the reason, while the stand-in
// superposition program keeps the other under way for a second. The run that goes on reads the
// NSD of its own moved model (m2 on m1 has one, m4 on m3 none), whatever the other did.
TEST_F(SuitePrograms, TwoModelpickRunsInOneFolderReadTheirOwnMovedModels) {
  fs::create_directories("suite");
  pelmo::testing::write_text("suite/stackfit20", "#!/bin/sh\nsleep 1\nexec '" +
                                                     std::string(PELMO_DRIVER_DIR) +
                                                     "/stackfit_stub_driver'\n");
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
  const std::string refusal =
      "another modelpick run is using modelpick.log in this folder: wait for it to end, or run in "
      "another folder";
  const auto said = [&](int run) { return runs[run].output + runs[run].errors; };
  const int refused = pelmo::testing::count_of(said(0), refusal) == 1 ? 0 : 1;
  EXPECT_EQ(runs[refused].exit_status, 1);
  EXPECT_EQ(pelmo::testing::count_of(said(refused), refusal), 1) << said(refused);
  const auto& went_on = runs[1 - refused];
  if (refused == 1) {
    EXPECT_EQ(went_on.exit_status, 0) << went_on.output;
    const std::vector<std::string> log = pelmo::testing::file_lines("modelpick.log");
    ASSERT_EQ(log.size(), 17u);
    EXPECT_EQ(log[15], "              m1.pdb  --- Reference // Aver NSD =  0.500");
  } else {
    EXPECT_EQ(went_on.exit_status, 1) << went_on.output;
    EXPECT_EQ(pelmo::testing::count_of(
                  went_on.output, " --E- Fatal error: no Final distance for the pair m4.pdb and "
                                  "m3.pdb"),
              1)
        << went_on.output;
    EXPECT_FALSE(fs::exists("modelpick.log"));
  }
  pelmo::testing::expect_own_files_kept(inputs, {"modelpick.log", "stub_calls.txt"}, "two runs");
  EXPECT_TRUE(fs::is_empty("tmp"));
}

}  // namespace
}  // namespace pelmo::modelavg
