// Held fixed names: one run at a time holds a name in a folder, the second is refused with the
// reason; the companion lock goes with the hold; a program started by the holder under a shared
// hold takes the name as its own. Then the programs that write a status file for the model
// bench, run as a user would while another run holds their status file, while a caller shares
// its hold with them, and alone; and the averaging chain, whose steps pass their results to each
// other under fixed names: two chains together, and each step alone while another run holds a
// name it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "failure_text.hpp"           // for failure_of
#include "model_fixtures.hpp"         // for ellipsoid_body, moved, atom_line
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "shared_folder_runs.hpp"     // for own_folder_files, run_together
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
  const std::string refusal =
      "another rigidfit run is using rigidfit.err in this folder: wait for it to end, or run in "
      "another folder";
  EXPECT_EQ(held_elsewhere_text("rigidfit", "rigidfit.err"), refusal);
  {
    HeldName held("rigidfit.err", "rigidfit");
    ASSERT_TRUE(held.held()) << held.refusal();
    // The name itself is neither made nor touched; the lock lies beside it.
    EXPECT_FALSE(fs::exists("rigidfit.err"));
    EXPECT_TRUE(fs::exists(".rigidfit.err.lock"));
    EXPECT_EQ(hold_in_child("rigidfit.err", refusal), 1) << "a second run is refused";
    EXPECT_EQ(hold_in_child("./rigidfit.err", "another rigidfit run is using ./rigidfit.err in "
                                              "this folder: wait for it to end, or run in "
                                              "another folder"),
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
// does not exist: a fatal stop that writes the status at once; the refusal names the program
// run, whichever program's status file it is. (chainseed and duogrid take no command file; they
// hold their status files by the same frame.)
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
                                         held_elsewhere_text(c.program, c.status)),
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
  // chainseed shares linkfit.err with domainlink: its refusal names chainseed, the program run.
  {
    const HeldName other("linkfit.err", "domainlink");
    ASSERT_TRUE(other.held());
    const auto refused = pelmo::testing::run_process(
        std::string(PELMO_PROGRAM_DIR) + "/chainseed", {}, {""});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(pelmo::testing::count_of(refused.output + refused.errors,
                                       held_elsewhere_text("chainseed", "linkfit.err")),
              1)
        << refused.output << refused.errors;
  }
  const auto left = pelmo::testing::own_folder_files();
  EXPECT_TRUE(left.empty()) << left.begin()->first;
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
                                     held_elsewhere_text("rigidfit", "rigidfit.err")),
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

// Three turned and shifted copies of one bead body, with the excluded volume the modelling
// programs write: what "modelavg /a" averages.
void write_averaging_models() {
  const std::vector<pelmo::testing::ModelPoint> body =
      pelmo::testing::ellipsoid_body(60, 7, {20, 12, 8});
  const double turns[3][3] = {{0.3, 0.2, -1.1}, {2.1, -0.7, 0.4}, {-1.6, 1.2, 2.7}};
  for (int m = 0; m < 3; ++m) {
    const auto turned = pelmo::testing::moved(body, turns[m][0], turns[m][1], turns[m][2],
                                              {3.0 * m, -2.0 * m, 1.0});
    char volume[32];
    std::snprintf(volume, sizeof volume, "%.1f", 60 * 4.18879 * 27.0);
    std::string text = pelmo::testing::caption_line(" Total excluded DAM volume", volume) + "\n";
    for (std::size_t i = 0; i < turned.size(); ++i)
      text += pelmo::testing::atom_line(static_cast<int>(i) + 1, " CA ", turned[i]) + "\n";
    pelmo::testing::write_text("m" + std::to_string(m + 1) + ".pdb", text);
  }
}

// The folder's files without the lines that carry the clock (the dates of the logs and models).
std::map<std::string, std::string> files_without_dates(
    const std::map<std::string, std::string>& files) {
  const std::regex clock("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  std::map<std::string, std::string> kept;
  for (const auto& [name, bytes] : files) {
    std::string text;
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      end = end == std::string::npos ? bytes.size() : end + 1;
      const std::string line = bytes.substr(start, end - start);
      if (!std::regex_search(line, clock)) text += line;
      start = end;
    }
    kept[name] = text;
  }
  return kept;
}

// Two "modelavg /a" chains started together in one folder, the first step of each started a
// second late through a suite folder, so that the chains surely overlap: one averages the
// models exactly as a chain alone does in a folder of its own, the other stops at once with the
// reason and changes nothing. Then each step that writes a fixed name, started alone while
// another run holds that name, stops before it changes any file.
TEST_F(HeldNames, AveragingChainsTogetherAndTheirStepsAlone) {
  const std::string bin = PELMO_PROGRAM_DIR;
  pelmo::testing::ScopedVariable suite{"PELMO"};
  fs::create_directories("suite");
  for (const char* program : {"modelpick", "modelalign", "modelavg", "mapprune", "modelseed",
                              "stackfit20", "stackfit13"}) {
    const std::string late = std::string(program) == "modelpick" ? "sleep 1\n" : "";
    const std::string file = std::string("suite/") + program;
    pelmo::testing::write_text(file, "#!/bin/sh\n" + late + "exec '" + bin + "/" + program +
                                         "' \"$@\"\n");
    fs::permissions(file, fs::perms::owner_all);
  }
  suite.set((fs::current_path() / "suite").string());
  const std::string modelavg = bin + "/modelavg";

  fs::create_directories("alone");
  fs::current_path("alone");
  write_averaging_models();
  const auto alone = pelmo::testing::run_process(modelavg, {"/a"});
  ASSERT_EQ(alone.exit_status, 0) << alone.output << alone.errors;
  const auto chain_alone = files_without_dates(pelmo::testing::own_folder_files());
  fs::current_path("..");

  write_averaging_models();
  const auto inputs = pelmo::testing::own_folder_files();
  const auto runs = pelmo::testing::run_together(modelavg, {{{"/a"}, {"/a"}}});
  const int done = runs[0].exit_status == 0 ? 0 : 1;
  ASSERT_EQ(runs[done].exit_status, 0) << runs[done].output << runs[done].errors;
  const auto& refused = runs[1 - done];
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(pelmo::testing::count_of(refused.output + refused.errors,
                                     held_elsewhere_text("modelavg", "modelpick.inp")),
            1)
      << refused.output << refused.errors;
  EXPECT_EQ(pelmo::testing::count_of(refused.output, "Pairwise superposition"), 0)
      << "no step started";
  const auto after = pelmo::testing::own_folder_files();
  for (const auto& [name, bytes] : inputs) EXPECT_TRUE(after.at(name) == bytes) << name;
  EXPECT_TRUE(files_without_dates(after) == chain_alone) << "the results are the chain's own";
  for (const char* result : {"modelpick.inp", "modelpick.log", "stackfit.cmd", "modelalign.log",
                             "modelavg.pdb", "mapprune.pdb", "modelseed.pdb"})
    EXPECT_TRUE(after.count(result)) << result;
  EXPECT_TRUE(fs::is_empty("tmp"));

  // Each step alone, while another run holds a name it writes (modelalign's moved models: the
  // one on the second line of modelalign.log).
  const std::string log_line = pelmo::testing::file_lines("modelalign.log").at(1);
  const std::string moved = log_line.substr(0, log_line.find(' '));
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* held;
  };
  const Case cases[] = {
      {"modelpick", {"/b"}, "modelpick.inp"},     {"modelpick", {"/b"}, "modelpick.log"},
      {"modelalign", {"/b"}, "stackfit.cmd"},     {"modelalign", {"/b"}, "modelalign.log"},
      {"modelalign", {"/b"}, moved.c_str()},      {"modelavg", {"/b"}, "modelavg.pdb"},
      {"mapprune", {"/b"}, "mapprune.pdb"},       {"modelseed", {"/b"}, "modelseed.pdb"},
  };
  const auto results = pelmo::testing::own_folder_files();
  for (const Case& c : cases) {
    const std::string held = c.held;
    SCOPED_TRACE(std::string(c.program) + " with " + held + " held");
    const HeldName other(held, c.program);
    ASSERT_TRUE(other.held());
    const auto run = pelmo::testing::run_process(bin + "/" + c.program, c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(pelmo::testing::count_of(run.output + run.errors,
                                       held_elsewhere_text(c.program, held)),
              1)
        << run.output << run.errors;
    // The moved models are known only from the list, after the log is gone: a modelalign run
    // that fails leaves no log, whatever stops it.
    const bool log_dropped = held == moved;
    const auto kept = pelmo::testing::own_folder_files();
    for (const auto& [name, bytes] : results) {
      if (log_dropped && name == "modelalign.log") {
        EXPECT_FALSE(kept.count(name));
        continue;
      }
      ASSERT_TRUE(kept.count(name)) << name;
      EXPECT_TRUE(kept.at(name) == bytes) << name;
    }
    // Nothing added but the other run's lock.
    EXPECT_EQ(kept.size(), results.size() + 1 - (log_dropped ? 1 : 0));
    if (log_dropped) pelmo::testing::write_text("modelalign.log", results.at("modelalign.log"));
  }
}

}  // namespace
}  // namespace pelmo
