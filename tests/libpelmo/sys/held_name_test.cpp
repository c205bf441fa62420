// Held fixed names: one run at a time holds a name in a folder, the second is refused with the
// reason; the companion lock goes with the hold; a program started by the holder under a shared
// hold takes the name as its own. Then the programs that write a status file for the model
// bench, run as a user would while another run holds their status file, while a caller shares
// its hold with them, and alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "failure_text.hpp"           // for failure_of
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "shared_folder_runs.hpp"     // for own_folder_files
#include "sys/held_name.hpp"
#include "text_files.hpp"             // for write_text, count_of

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class HeldNames : public pelmo::testing::ProgramRunDirectory {
 protected:
  HeldNames() : ProgramRunDirectory({}) {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    fs::create_directories("tmp");
    tmpdir_.set((fs::current_path() / "tmp").string());
    holds_.unset();
  }
  pelmo::testing::ScopedVariable tmpdir_{"TMPDIR"}, holds_{"PELMO_HELD_NAMES"};
};

// Whether a process forked now holds the name: its exit status says (0 held, 1 refused with
// the expected text, 2 refused with another).
int hold_in_child(const std::string& name, const std::string& expected_refusal) {
  const pid_t child = fork();
  if (child == 0) {
    int outcome = 0;
    {
      // Released before _exit, which runs no destructor.
      const HeldName held(name, "rigidfit");
      if (!held.held()) outcome = held.refusal() == expected_refusal ? 1 : 2;
    }
    _exit(outcome);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HeldNames, OneRunAtATimeAndTheHolderSharesWithWhatItStarts) {
  const std::string refusal = "another rigidfit run is using rigidfit.err in this folder";
  EXPECT_EQ(held_elsewhere_text("rigidfit", "rigidfit.err"), refusal);
  {
    HeldName held("rigidfit.err", "rigidfit");
    ASSERT_TRUE(held.held()) << held.refusal();
    // The name itself is neither made nor touched; the lock lies beside it.
    EXPECT_FALSE(fs::exists("rigidfit.err"));
    EXPECT_TRUE(fs::exists(".rigidfit.err.lock"));
    EXPECT_EQ(hold_in_child("rigidfit.err", refusal), 1) << "a second run is refused";
    EXPECT_EQ(hold_in_child("./rigidfit.err", "another rigidfit run is using ./rigidfit.err in "
                                              "this folder"),
              1)
        << "by whatever path it names the file";
    EXPECT_EQ(hold_in_child("linkfit.err", ""), 0) << "another name is free";
    EXPECT_EQ(pelmo::testing::failure_of([] { hold_fixed_name("rigidfit.err", "rigidfit"); }), refusal);
    held.share_with_started_programs();
    EXPECT_EQ(hold_in_child("rigidfit.err", refusal), 0) << "a program the holder starts";
  }
  EXPECT_EQ(std::getenv("PELMO_HELD_NAMES"), nullptr) << "the shared hold is withdrawn";
  EXPECT_FALSE(fs::exists(".rigidfit.err.lock")) << "the lock goes with the hold";
  EXPECT_EQ(hold_in_child("rigidfit.err", refusal), 0) << "free again";
  EXPECT_TRUE(pelmo::testing::own_folder_files().empty());
  // A companion left by a run that was killed outright holds nothing.
  pelmo::testing::write_text(".rigidfit.err.lock", "");
  EXPECT_EQ(hold_in_child("rigidfit.err", refusal), 0);
  EXPECT_FALSE(fs::exists(".rigidfit.err.lock"));
}

// The programs that leave a status file for the bench, each started on a command file that
// does not exist: a fatal stop that writes the status at once. (chainseed and duogrid take no
// command file; they hold their status files by the same frame.)
TEST_F(HeldNames, StatusFileProgramsKeepToTheirOwnStatus) {
  struct Case {
    const char* program;
    const char* status;
    const char* owner;
  };
  const Case cases[] = {
      {"rigidfit", "rigidfit.err", "rigidfit"},   {"rigidfitcv", "rigidfit.err", "rigidfit"},
      {"domainlink", "linkfit.err", "linkfit"},   {"pairamp", "pairamp.err", "pairamp"},
      {"symamp", "symamp.err", "symamp"},         {"homoamp", "homoamp.err", "homoamp"},
      {"symduo", "symduo.err", "symduo"},         {"symgrid", "symgrid.err", "symgrid"},
      {"duorefine", "duorefine.err", "duorefine"}, {"duorefine2", "duorefine2.err", "duorefine2"},
      {"clusterfit", "clusterfit.err", "clusterfit"},
  };
  const std::string earlier = " Normal termination\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string program = std::string(PELMO_PROGRAM_DIR) + "/" + c.program;
    pelmo::testing::write_text(c.status, earlier);
    {
      // Another run holds the status file: this one stops before it writes anything.
      HeldName other(c.status, c.owner);
      ASSERT_TRUE(other.held());
      const auto refused = pelmo::testing::run_process(program, {"missing.cmd"});
      EXPECT_EQ(refused.exit_status, 1);
      EXPECT_EQ(pelmo::testing::count_of(refused.output + refused.errors,
                                         held_elsewhere_text(c.owner, c.status)),
                1)
          << refused.output << refused.errors;
      EXPECT_EQ(pelmo::testing::file_contents(c.status), earlier) << "the other run's status kept";
      // A caller that holds it for the run (the bench) reads the run's own status.
      other.share_with_started_programs();
      const auto shared = pelmo::testing::run_process(program, {"missing.cmd"});
      EXPECT_EQ(shared.exit_status, 1);
      const std::string status = pelmo::testing::file_contents(c.status);
      EXPECT_EQ(pelmo::testing::count_of(status, "--E- Fatal error running the program"), 1)
          << status;
      EXPECT_EQ(pelmo::testing::count_of(status, "missing.cmd"), 1) << status;
    }
    // Alone, it holds the name itself and leaves no lock behind.
    fs::remove(c.status);
    const auto alone = pelmo::testing::run_process(program, {"missing.cmd"});
    EXPECT_EQ(alone.exit_status, 1);
    EXPECT_EQ(pelmo::testing::count_of(pelmo::testing::file_contents(c.status), "missing.cmd"), 1);
    fs::remove(c.status);
    const auto left = pelmo::testing::own_folder_files();
    EXPECT_TRUE(left.empty()) << left.begin()->first;
  }
}

// Two rigidfit runs in one folder as a user starts them: one under way (waiting for its
// answers after its command file), the other on a command file that is not there. The second
// stops at once with the reason and writes no status; the first ends with its own " Normal
// termination". Alone, the failing run leaves its own fatal lines.
TEST_F(HeldNames, RigidfitRunsTogetherEachKeepTheirStatus) {
  const std::string bin = PELMO_PROGRAM_DIR;
  for (const char* name : {"lysozyme.pdb", "lysozyme_saxs.dat", "lysozyme_rigidfit.cmd",
                           "lysozyme_rigidfit.ans"}) {
    copy_example(name);
  }
  pelmo::testing::ScopedVariable terminal{"PELMO_PLOT_TERMINAL"};
  terminal.set("none");
  ASSERT_EQ(pelmo::testing::run_process(bin + "/atomscat",
                                        {"lysozyme.pdb", "lysozyme_saxs.dat", "/kp", "Y"})
                .exit_status,
            0);
  const std::string script =
      "mkfifo answers\n"
      "\"$0\" lysozyme_rigidfit.cmd < answers > good.out 2>&1 & good=$!\n"
      "exec 3> answers\n"
      "n=0\n"
      "until [ -e .rigidfit.err.lock ] || [ $n -ge 2000 ]; do sleep 0.01; n=$((n + 1)); done\n"
      "\"$0\" missing.cmd > bad.out 2>&1; echo \"bad $?\"\n"
      "cat lysozyme_rigidfit.ans >&3; exec 3>&-\n"
      "wait $good; echo \"good $?\"\n";
  const auto run = pelmo::testing::run_process("/bin/sh", {"-c", script, bin + "/rigidfit"});
  EXPECT_EQ(run.output, "bad 1\ngood 0\n") << run.errors;
  EXPECT_EQ(pelmo::testing::count_of(pelmo::testing::file_contents("bad.out"),
                                     "another rigidfit run is using rigidfit.err in this folder"),
            1)
      << pelmo::testing::file_contents("bad.out");
  EXPECT_EQ(pelmo::testing::file_contents("rigidfit.err"), " Normal termination\n\n");
  EXPECT_FALSE(fs::exists(".rigidfit.err.lock"));
  const auto alone = pelmo::testing::run_process(bin + "/rigidfit", {"missing.cmd"});
  EXPECT_EQ(alone.exit_status, 1);
  EXPECT_EQ(pelmo::testing::file_contents("rigidfit.err"),
            " RigidFit --E- Fatal error running the program\n"
            " Error opening command file missing.cmd\n");
}

}  // namespace
}  // namespace pelmo
