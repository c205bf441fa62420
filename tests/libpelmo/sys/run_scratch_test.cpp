// The run's scratch folder: made private under TMPDIR at first use, a new one after each
// removal, removed with its files; a scratch file handed to a result byte for byte; the
// folder and whatever stands in it removed when SIGTERM ends the run. And the suite rule that
// finds the programs the runs start.
#include "sys/run_scratch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scoped_variable.hpp"  // for ScopedVariable
#include "sys/failure.hpp"
#include "sys/shell.hpp"        // for find_suite_program, run_suite_program
#include "text_files.hpp"       // for file_contents, write_text

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// A temporary directory of the test's own, set as TMPDIR and removed again.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_run_scratch();
    home_ = fs::current_path();
    dir_ = home_ / ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    fs::current_path(dir_);
    tmpdir_.set((dir_ / "tmp").string() + "/");
  }
  void TearDown() override {
    remove_run_scratch();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  fs::path home_, dir_;
  testing::ScopedVariable tmpdir_{"TMPDIR"}, pelmo_{"PELMO"}, path_{"PATH"};
};

TEST_F(ScratchFolderTest, PrivateFolderMadeAtFirstUseAndRemovedWithItsFiles) {
  EXPECT_TRUE(fs::is_empty("tmp")) << "nothing is made before the first use";
  const fs::path file = run_scratch_file("temp.rg");
  const fs::path folder = file.parent_path();
  EXPECT_EQ(folder, fs::path(run_scratch_folder()));
  EXPECT_EQ(folder.parent_path(), dir_ / "tmp");
  EXPECT_EQ(folder.filename().string().rfind("pelmo-run-", 0), 0u) << folder;
  EXPECT_EQ(file.filename(), "temp.rg");
  EXPECT_FALSE(fs::exists(file)) << "the file itself is not made";
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "no other user may look in";
  testing::write_text(file.string(), "14.5\n");
  remove_run_scratch();
  EXPECT_TRUE(fs::is_empty("tmp"));
  // The next use makes a folder of its own again.
  EXPECT_TRUE(fs::is_directory(run_scratch_folder()));
  remove_run_scratch();
  remove_run_scratch();  // nothing to remove: no harm
  EXPECT_TRUE(fs::is_empty("tmp"));
}

TEST_F(ScratchFolderTest, AFolderThatCannotBeMadeStopsTheRun) {
  tmpdir_.set((dir_ / "missing").string());
  try {
    run_scratch_folder();
    ADD_FAILURE() << "no folder, no run";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), " --F- Cannot make the scratch folder " +
                                               (dir_ / "missing").string() +
                                               "/pelmo-run-XXXXXX: No such file or directory");
  }
}

TEST_F(ScratchFolderTest, AScratchFileBecomesAResultByteForByte) {
  const std::string bytes("\x89PNG\r\n\x1a\n\0\0\xff tail", 17);
  for (const std::string& content : {bytes, std::string()}) {
    const std::string scratch = run_scratch_file("gnu-screen");
    std::ofstream(scratch, std::ios::binary) << content;
    EXPECT_TRUE(publish_scratch_file(scratch, "gnu-screen"));
    EXPECT_EQ(testing::file_contents("gnu-screen"), content);
    EXPECT_FALSE(fs::exists(scratch)) << "the scratch copy goes";
  }
  EXPECT_FALSE(publish_scratch_file(run_scratch_file("absent"), "absent"));
  EXPECT_FALSE(fs::exists("absent"));
}

TEST_F(ScratchFolderTest, SigtermRemovesTheFolderAndEveryFileInIt) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Files the run named and one a program it started wrote beside them.
    std::ofstream(run_scratch_file("stackfit.cmd")) << "m2.pdb\n";
    std::ofstream(run_scratch_file("temp.pdb")) << "REMARK\n";
    std::ofstream(run_scratch_folder() + "/.temp.pdb.part") << "half";
    raise(SIGTERM);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// The suite rule over three folders that each hold a program "tool": the suite directory that
// PELMO names, the folder beside the running program (a stand-in named as its file), PATH.
TEST_F(ScratchFolderTest, SuiteProgramsFoundByTheSuiteRule) {
  for (const char* folder : {"suite", "bin", "path"}) {
    fs::create_directories(folder);
    testing::write_text(std::string(folder) + "/tool", "#!/bin/sh\nexit 4\n");
    chmod((std::string(folder) + "/tool").c_str(), 0755);
  }
  testing::write_text("suite/plain", "not a program\n");  // not runnable: not taken
  path_.set((dir_ / "path").string());
  const std::string own = (dir_ / "bin" / "ours").string();  // stands in when /proc is absent
  const std::string here = find_suite_program("tool", own);
  EXPECT_EQ(here, (dir_ / "path" / "tool").string()) << "the test program's folder has none";
  pelmo_.set((dir_ / "suite").string());  // no final separator
  EXPECT_EQ(find_suite_program("tool", own), (dir_ / "suite" / "tool").string());
  EXPECT_EQ(find_suite_program("plain", own), "");
  EXPECT_EQ(run_suite_program({"tool"}, own), 4);
  try {
    run_suite_program({"absent"}, own);
    ADD_FAILURE() << "a program found nowhere stops the run";
  } catch (const Failure& failure) {
    const std::string text = failure.what();
    EXPECT_EQ(text.rfind(" --E- Cannot start absent: found neither in " + (dir_ / "suite").string() +
                             "/, beside ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(") nor in PATH"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace pelmo
