// helplaunch: the search order of the collection (arguments, current directory, $PELMO,
// install directory), and the program run with a fake browser on PATH that records its
// arguments, with none, with one that crashes, and without a collection (the box, status 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "collection_search.hpp"
#include "subprocess.hpp"

namespace pelmo::helplaunch {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory tree. The current directory and PELMO belong to the whole
// process, so both are reset around every test.
class HelpDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           ("pelmo-helplaunch-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    for (const char* sub : {"cwd", "env", "install", "bin", "runtime"}) fs::create_directories(dir_ / sub);
    // Qt complains about a runtime directory that others can access, and NoCollectionShowsTheBox
    // expects an empty error stream.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_ / "cwd");
    unsetenv("PELMO");
  }
  // Moves out of dir_/cwd before the tree holding it is deleted.
  void TearDown() override {
    fs::current_path(saved_cwd_);
    unsetenv("PELMO");
    fs::remove_all(dir_);
  }
  // The temporary stream closes at the end of its statement, so the file is complete on return.
  // Its content is a dummy, since these tests need only an existing file.
  std::string touch(const fs::path& path) {
    std::ofstream(path) << "collection";
    return path.string();
  }
  fs::path dir_;
  fs::path saved_cwd_;
};

// Files are added from the last place searched to the first, so each new one must win over those
// already there.
TEST_F(HelpDirectory, SearchOrder) {
  const std::string in_args = touch(dir_ / "env/mine.qhc");
  const std::string upper = touch(dir_ / "env/other.QHC");
  touch(dir_ / "install/pelmo.qhc");
  // The trailing slash matters: the expected path is install and the file name simply joined.
  // PELMO is set without one below, and the result must still contain it.
  const std::string install = (dir_ / "install").string() + "/";
  // Nothing in the current directory or $PELMO yet: the install directory.
  EXPECT_EQ(find_collection({}, install), install + "pelmo.qhc");
  setenv("PELMO", "", 1);  // empty: the step is skipped
  EXPECT_EQ(find_collection({}, install), install + "pelmo.qhc");
  touch(dir_ / "env/pelmo.qhc");
  setenv("PELMO", (dir_ / "env").c_str(), 1);
  EXPECT_EQ(find_collection({}, install), (dir_ / "env").string() + "/pelmo.qhc");
  touch(dir_ / "cwd/pelmo.qhc");
  // A hit in the current directory comes back as the bare name, not as an absolute path.
  EXPECT_EQ(find_collection({upper, "missing.qhc"}, install), "pelmo.qhc")
      << "upper-case suffix and a missing file are skipped";
  EXPECT_EQ(find_collection({"x", in_args}, install), in_args);
  // env/pelmo.qhc still exists, but with PELMO unset nothing leads to it, so the result is empty.
  fs::remove_all(dir_ / "install");
  fs::remove(dir_ / "cwd/pelmo.qhc");
  unsetenv("PELMO");
  EXPECT_FALSE(find_collection({}, install));
  EXPECT_EQ(missing_collection_message(), "Could not find compiled help file 'pelmo.qhc'.");
}

// The launcher runs as a child process and inherits the environment set here.
class HelpRun : public HelpDirectory {
 protected:
  void SetUp() override {
    HelpDirectory::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    // getenv returns null for an unset variable, which a std::string must not be built from.
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's bin comes first, so the fake is found before an installed assistant; the rest of
    // PATH stays for the shell commands.
    setenv("PATH", ((dir_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("PELMO_WINDOW_SCRIPT");
    HelpDirectory::TearDown();
  }
  void fake_browser(const std::string& body) {
    const fs::path program = dir_ / "bin/assistant";
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    // The script needs its execute bit to be started through PATH.
    fs::permissions(program, fs::perms::owner_all);
  }
  testing::ProcessRun run(const std::vector<std::string>& arguments) {
    return testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/helplaunch", arguments);
  }
  std::string saved_path_;
};

TEST_F(HelpRun, BrowserGetsItsThreeArgumentsAndGivesItsStatus) {
  const std::string collection = touch(dir_ / "env/help.qhc");
  // printf repeats its format for each argument, giving one line apiece. Status 3 can't be
  // mistaken for success or for the launcher's own 1.
  fake_browser("printf '%s\\n' \"$@\" > \"" + (dir_ / "arguments").string() + "\"; exit 3");
  const auto result = run({collection});
  EXPECT_EQ(result.exit_status, 3) << result.errors;
  std::ifstream in(dir_ / "arguments");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "-enableRemoteControl\n-collectionFile\n" + collection + "\n");
}

TEST_F(HelpRun, BrowserThatCrashesOrIsMissing) {
  const std::string collection = touch(dir_ / "env/help.qhc");
  // $$ is the script's own process id, so it dies by a signal instead of returning a status.
  fake_browser("kill -SEGV $$");
  auto result = run({collection});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors.rfind("helplaunch: the help browser did not run: ", 0), 0u) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
  fs::remove(dir_ / "bin/assistant");
  setenv("PATH", (dir_ / "bin").c_str(), 1);
  // Narrowing PATH doesn't hide a browser in this fixed folder. The crash checks above have
  // already run when the test skips here.
  if (fs::exists("/usr/lib/qt6/bin/assistant")) GTEST_SKIP() << "a real browser is installed";
  result = run({collection});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors.rfind("helplaunch: the help browser did not run: ", 0), 0u) << result.errors;
}

TEST_F(HelpRun, NoCollectionShowsTheBox) {
  std::ofstream(dir_ / "script.txt")
      << "expect-box \"pelmo.qhc\" \"Could not find compiled help file 'pelmo.qhc'.\"\nbox -> ok\n";
  setenv("PELMO_WINDOW_SCRIPT", (dir_ / "script.txt").c_str(), 1);
  // Were this browser started by mistake, its status 0 would show up against the expected 1.
  fake_browser("exit 0");
  // A launcher alone in its folder (the build's own has the collection beside it).
  fs::create_directories(dir_ / "alone");
  fs::copy_file(std::string(PELMO_PROGRAM_DIR) + "/helplaunch", dir_ / "alone/helplaunch");
  const auto result = testing::run_process((dir_ / "alone/helplaunch").string(), {"nothing.qhc"});
  EXPECT_EQ(result.exit_status, 1) << result.errors;
  // A browser that fails to run also gives status 1, but with a message; the empty error stream
  // tells the two cases apart.
  EXPECT_EQ(result.errors, "");
}

// With PELMO unset, the collection beside the program is the one opened.
TEST_F(HelpRun, TheCollectionBesideTheProgram) {
  fake_browser("printf '%s\\n' \"$@\" > \"" + (dir_ / "arguments").string() + "\"; exit 0");
  fs::create_directories(dir_ / "suite");
  fs::copy_file(std::string(PELMO_PROGRAM_DIR) + "/helplaunch", dir_ / "suite/helplaunch");
  touch(dir_ / "suite/pelmo.qhc");
  // With no arguments, an empty current directory and PELMO unset, only the program's own folder
  // is left to search.
  const auto result = testing::run_process((dir_ / "suite/helplaunch").string(), {});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  std::ifstream in(dir_ / "arguments");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "-enableRemoteControl\n-collectionFile\n" + (dir_ / "suite/pelmo.qhc").string() + "\n");
}

}  // namespace
}  // namespace pelmo::helplaunch
