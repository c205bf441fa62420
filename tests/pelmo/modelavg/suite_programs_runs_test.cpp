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

// Three bead models m1.pdb to m3.pdb: one ellipsoid turned and shifted at random.
void write_three_models() {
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
}

TEST_F(SuitePrograms, ModelavgByItsFullPathWithTheSuiteNotOnPath) {
  write_three_models();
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

// modelavg /a run again in its folder: the earlier run's results stop it before any step, with
// every result and moved model named and what to do; nothing in the folder changes. With the
// three results removed, the chain runs, and its first step names the moved models of the
// earlier run that it takes as models (the folder's *.pdb files, three models and two moved).
TEST_F(SuitePrograms, ModelavgRunAgainNamesTheEarlierRunsFiles) {
  write_three_models();
  const std::string modelavg = std::string(PELMO_PROGRAM_DIR) + "/modelavg";
  ASSERT_EQ(pelmo::testing::run_process(modelavg, {"/a"}).exit_status, 0);
  const auto before = pelmo::testing::own_folder_files();
  const auto refused = pelmo::testing::run_process(modelavg, {"/a"});
  EXPECT_EQ(refused.exit_status, 1) << refused.output;
  // The moved models in the order of the earlier run's log, after its reference.
  std::string moved;
  for (const std::string& line : pelmo::testing::file_lines("modelalign.log"))
    if (line.find(" !! NSD = ") != std::string::npos) moved += ", " + line.substr(0, line.find(' '));
  EXPECT_EQ(moved.size(), std::string(", m2r.pdb, m3r.pdb").size()) << moved;
  EXPECT_NE(refused.output.find(
                " --E- Automatic averaging stopped: this folder holds the results of an earlier run "
                "(modelavg.pdb, mapprune.pdb, modelseed.pdb" + moved + "), which the chain would "
                "take as models and write over: remove them or run in a fresh folder\n"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(refused.output.find("MODELPICK"), std::string::npos) << "no step ran";
  const auto after = pelmo::testing::own_folder_files();
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.at(name) == bytes) << name;

  for (const char* result : {"modelavg.pdb", "mapprune.pdb", "modelseed.pdb"}) fs::remove(result);
  const auto again = pelmo::testing::run_process(modelavg, {"/a"});
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_NE(again.output.find(" --W- Taken as models, though an earlier averaging run wrote them:\n"
                              "      m2r.pdb\n      m3r.pdb\n"
                              " --W- Remove them or run in a fresh folder to average the models alone\n"),
            std::string::npos)
      << again.output;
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
