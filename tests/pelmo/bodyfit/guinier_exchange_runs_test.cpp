// bodyfit and its Guinier program as a user runs them: two runs in one folder whose Guinier
// programs are under way together each read their own record; a Guinier program that is
// nowhere, that fails or that is killed stops the run instead of a fit without it; a run ended
// by SIGTERM, SIGINT, SIGHUP or SIGQUIT while its Guinier program runs leaves no file behind.
// The data files' bytes are compared before and after every run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "shared_folder_runs.hpp"     // for run_together, barrier_lines, own_folder_files
#include "text_files.hpp"             // for count_of, file_lines, write_text

namespace pelmo::bodyfit {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::file_lines;
using pelmo::testing::write_text;

const std::vector<std::string> batch_words = {"/b", "1", "1", "9999", "3"};

class GuinierExchangeRuns : public pelmo::testing::ProgramRunDirectory {
 protected:
  GuinierExchangeRuns() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodyfit") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    // The runs' temporary directory and the suite directory live in folders of the test.
    fs::create_directories("tmp");
    fs::create_directories("suite");
    tmpdir_.set((fs::current_path() / "tmp").string());
    pelmo_.set((fs::current_path() / "suite").string() + "/");
    copy_example("lysozyme_saxs.dat");
  }
  // A Guinier program in the suite directory with the given shell body.
  static void make_guinfit(const std::string& body) {
    write_text("suite/guinfit", "#!/bin/sh\n" + body);
    chmod("suite/guinfit", 0755);
  }
  static bool temporary_directory_is_empty() { return fs::is_empty("tmp"); }
  pelmo::testing::ScopedVariable tmpdir_{"TMPDIR"}, pelmo_{"PELMO"};
};

// The record of each data file comes back to its own run: a.dat has a Guinier interval from
// point 5 (the Guinier route), b.dat none (the Gaussian route). Both programs write their
// record and wait for each other before the runs read them.
TEST_F(GuinierExchangeRuns, TwoRunsInOneFolderReadTheirOwnRecords) {
  fs::copy_file("lysozyme_saxs.dat", "a.dat");
  fs::rename("lysozyme_saxs.dat", "b.dat");
  const std::size_t data_lines = file_lines("a.dat").size();
  make_guinfit("case \"$1\" in\n"
               "  a.dat) echo '14.5 0.1 0.0119 0.0001 5 60 0.9 0 a.dat' > \"$5\" ;;\n"
               "  *) echo '0 0 0 0 0 -1 0 0 b.dat' > \"$5\" ;;\n"
               "esac\n" +
               pelmo::testing::barrier_lines(fs::current_path() / "barrier"));
  const auto inputs = pelmo::testing::own_folder_files();
  std::vector<std::string> a = {"a.dat"}, b = {"b.dat"};
  a.insert(a.end(), batch_words.begin(), batch_words.end());
  b.insert(b.end(), batch_words.begin(), batch_words.end());
  const auto runs = pelmo::testing::run_together(program_file(), {a, b}, {"\n", "\n"});
  ASSERT_EQ(runs[0].exit_status, 0) << runs[0].output;
  ASSERT_EQ(runs[1].exit_status, 0) << runs[1].output;
  EXPECT_EQ(count_of(runs[0].output, "Average sphere equivalent radius (Guinier)"), 1);
  EXPECT_EQ(count_of(runs[0].output, "np-ns-Indstart"), 0) << runs[0].output;
  EXPECT_EQ(count_of(runs[1].output, "Average sphere equivalent radius (Guinier)"), 0);
  EXPECT_EQ(count_of(runs[1].output, "np-ns-Indstart"), 1) << runs[1].output;
  // The first four points are dropped from a's curve only (title, header and result lines).
  EXPECT_EQ(file_lines("a-cylind.dat").size(), data_lines - 2 - 4 + 1);
  EXPECT_EQ(file_lines("b-cylind.dat").size(), data_lines - 2 + 1);
  pelmo::testing::expect_own_files_kept(inputs, {"a-cylind.dat", "b-cylind.dat"}, "two runs");
  EXPECT_FALSE(fs::exists("temp.rg"));
  EXPECT_TRUE(temporary_directory_is_empty());
}

// A Guinier program that cannot be found or gives no result stops the run with status 1 and
// writes no fit; bodyfit alone in a folder of its own, the suite not on PATH.
TEST_F(GuinierExchangeRuns, AGuinierProgramThatIsMissingOrFailsStopsTheRun) {
  fs::create_directories("alone");
  fs::copy_file(program_file(), "alone/bodyfit");
  const std::string alone = (fs::current_path() / "alone").string();
  const std::string suite = (fs::current_path() / "suite").string() + "/";
  pelmo::testing::ScopedVariable path("PATH");
  path.set("/usr/bin:/bin");
  struct Case {
    const char* guinfit;  // the body of the suite's Guinier program; none when empty
    std::string message;
    const char* what;
  } cases[] = {
      {"", " --E- Cannot start guinfit: found neither in " + suite + ", beside bodyfit (in " +
               alone + ") nor in PATH\n",
       "nowhere to be found"},
      {"exit 3\n", " BODYFIT -E- The Guinier program guinfit gave no result, exit status 3\n",
       "ends without a record"},
      {"echo 'not a record' > \"$5\"\n",
       " BODYFIT -E- The Guinier program guinfit gave no result, exit status 0\n",
       "writes a record that does not read"},
      {"echo '14.5 0.1 0.0119 0.0001 5 60 0.9 0 x' > \"$5\"\nkill -9 $$\n",
       " BODYFIT -E- The Guinier program guinfit gave no result, exit status 137\n",
       "is killed after writing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("suite/guinfit");
    if (*c.guinfit != '\0') make_guinfit(c.guinfit);
    const auto inputs = pelmo::testing::own_folder_files();
    std::vector<std::string> words = {"lysozyme_saxs.dat"};
    words.insert(words.end(), batch_words.begin(), batch_words.end());
    const auto run = pelmo::testing::run_process(alone + "/bodyfit", words, {"\n"});
    EXPECT_EQ(run.exit_status, 1) << run.output;
    ASSERT_GE(run.output.size(), c.message.size()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - c.message.size()), c.message) << run.output;
    EXPECT_EQ(count_of(run.output, "Fitting with"), 0) << "no fit without the Guinier start";
    pelmo::testing::expect_own_files_kept(inputs, {}, c.what);
    EXPECT_TRUE(temporary_directory_is_empty());
  }
}

// The run is ended by a signal while its Guinier program runs (the program sends it once its
// record is written): the handler removes the run's scratch folder with the record, and the
// run ends by the signal.
TEST_F(GuinierExchangeRuns, ARunEndedBySignalLeavesNothingBehind) {
  // A quit would leave a core file in the folder.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  const rlimit no_core{0, core.rlim_max};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const auto& [signal_number, name] :
       {std::pair{SIGTERM, "TERM"}, std::pair{SIGINT, "INT"}, std::pair{SIGHUP, "HUP"},
        std::pair{SIGQUIT, "QUIT"}}) {
    SCOPED_TRACE(name);
    const pelmo::testing::DefaultSignalAction default_action(signal_number);
    make_guinfit("echo '14.5 0.1 0.0119 0.0001 5 60 0.9 0 x' > \"$5\"\nkill -" +
                 std::string(name) + " $PPID\n");
    const auto inputs = pelmo::testing::own_folder_files();
    std::vector<std::string> words = {"lysozyme_saxs.dat"};
    words.insert(words.end(), batch_words.begin(), batch_words.end());
    const auto run = this->run(words, "\n");
    EXPECT_EQ(run.exit_status, -1) << "ended by the signal, not by an exit: " << run.output;
    EXPECT_EQ(count_of(run.output, "Fitting with"), 0) << run.output;
    pelmo::testing::expect_own_files_kept(inputs, {}, name);
    EXPECT_TRUE(temporary_directory_is_empty());
  }
  setrlimit(RLIMIT_CORE, &core);
}

}  // namespace
}  // namespace pelmo::bodyfit
