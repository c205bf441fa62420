// Failed writes as a user meets them, program by program: a result whose name leads to
// /dev/full, a disk that fills up (a file-size limit, which binds root as well), and end of
// input before a result is whole. Each run must end with status 1 and a message naming the
// file (end of input: status 0), leave every input byte for byte as it was, and leave no part
// of the result under its name and no temporary beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "subprocess.hpp"    // for run_process
#include "text_files.hpp"    // for write_text
#include "write_faults.hpp"  // for folder_files, run_with_file_size_limit

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::ProcessRun;

const std::string bin = std::string(PELMO_PROGRAM_DIR) + "/";

// Answers of volgen for an ellipsoid of half axes 20 + k, 20, 20 Å, packing radius 3 Å, P1,
// one phase, written to <name>.pdb.
std::string volgen_answers(int k, const std::string& name) {
  return std::to_string(20 + k) + "\n20\n20\n3\nP1\n1\n" + name + "\n";
}

// An expert fastshape run short enough for a test: radius, order, proportion, knots,
// weighting, seed, steps, iterations, successes, schedule factor; weights by default.
const std::string short_fastshape = "3\n15\n1\n\ne\n11\n20\n2000\n200\n6\n0.85\n\n\n\n\n";

// A test's own folder with the build's programs first in PATH, removed afterwards; the
// superposition programs may be the stand-in of the tests instead, in the suite directory.
class FailedWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ /
           ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "stubs");
    for (const char* word : {"stackfit20", "stackfit13"})
      fs::create_symlink(std::string(PELMO_DRIVER_DIR) + "/stackfit_stub_driver",
                         dir_ / "stubs" / word);
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (const char* pelmo = std::getenv("PELMO")) old_pelmo_ = pelmo;
    use_real_programs();
    setenv("PELMO_PLOT_TERMINAL", "none", 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    if (old_pelmo_) {
      setenv("PELMO", old_pelmo_->c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void use_real_programs() {
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
    unsetenv("PELMO");  // the suite beside the programs
  }
  void use_stand_in() { setenv("PELMO", (dir_ / "stubs").c_str(), 1); }
  // Empties the working folder.
  static void clear_folder() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }
  static void copy_example(const std::string& name) {
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/" + name, name);
  }
  static void run_quietly(const std::string& program, const std::vector<std::string>& words,
                          const std::string& input = "") {
    const ProcessRun run = testing::run_process(bin + program, words, {input});
    ASSERT_EQ(run.exit_status, 0) << program << run.output;
  }
  // Three ellipsoids m1..m3 and the averaging chain run over them up to (not including) the
  // step `upto` ("modelpick" ... "modelseed").
  static void chain_inputs(const std::string& upto) {
    for (int k = 1; k <= 3; ++k)
      run_quietly("volgen", {}, volgen_answers(k, "m" + std::to_string(k)));
    for (const char* step : {"modelpick", "modelalign", "modelavg", "mapprune", "modelseed"}) {
      if (step == upto) return;
      run_quietly(step, {"/b"});
    }
  }

  fs::path home_, dir_;
  std::string old_path_;
  std::optional<std::string> old_pelmo_;
};

// One run that must fail to write: what it starts from, how it is run, and what it must say.
struct WriteFault {
  std::string what;                  // the case, for messages
  std::function<void()> prepare;     // makes the inputs in the working folder
  std::string program;               // in the build's bin folder
  std::vector<std::string> words;    // command line
  std::string answers;               // standard input
  std::string message;               // on standard output
  std::set<std::string> may_appear;  // files the run may add: logs and whole earlier results
  std::string unwritten;             // the result that must not stand under its name
  int exit_status = 1;
};

// Runs a case (with a file-size limit when limit_bytes is not 0) and checks the status, the
// message, the inputs and that neither the result nor a temporary stands in the folder.
void expect_failed_write(const WriteFault& c, rlim_t limit_bytes) {
  const auto before = testing::folder_files();
  testing::expect_run_ends(bin + c.program, c.words, c.answers, limit_bytes, c.exit_status,
                           c.message, c.what);
  testing::expect_files_kept(before, c.may_appear, c.what);
  EXPECT_FALSE(fs::is_regular_file(c.unwritten)) << c.what << ": " << c.unwritten << " stands";
}

TEST_F(FailedWrites, AResultNamedOnDevFullStopsTheRunNamingIt) {
  // The result's name is a link to /dev/full: the write fails with "No space left on device".
  const std::string full = ": No space left on device";
  const std::vector<WriteFault> cases = {
      {"volgen's model",
       [] {},
       "volgen",
       {},
       volgen_answers(1, "vol"),
       " --F- Cannot write the file vol.pdb" + full,
       {},
       "vol.pdb"},
      {"fastshape's fit",
       [] {
         copy_example("lysozyme_saxs.dat");
         run_quietly("autopdis", {"lysozyme_saxs.dat"});
       },
       "fastshape",
       {"-q", "-p", "fs", "lysozyme_saxs.out"},
       short_fastshape,
       " --F- Cannot write the file fs.fit" + full,
       {"fs.in", "fs.log", "fs-0.pdb", "fs-1.pdb"},
       "fs.fit"},
      {"modelavg's map",
       [] { chain_inputs("modelavg"); },
       "modelavg",
       {"/b"},
       "",
       " --F- Cannot write the file modelavg.pdb" + full,
       {},
       "modelavg.pdb"},
      {"mapprune's core",
       [] { chain_inputs("mapprune"); },
       "mapprune",
       {"/b"},
       "",
       " --F- Cannot write the file mapprune.pdb" + full,
       {},
       "mapprune.pdb"},
      {"modelseed's start model",
       [] { chain_inputs("modelseed"); },
       "modelseed",
       {"/b"},
       "",
       " --F- Cannot write the file modelseed.pdb" + full,
       {},
       "modelseed.pdb"},
      // The automatic chain: the answer file that modelalign leaves for the user cannot be
      // written (the runs' own answer files stand in their scratch folders). The stop names
      // it, and the chain stops at that step.
      {"modelavg /a: the answer file left by the superposition runs",
       [] { chain_inputs("modelpick"); },
       "modelavg",
       {"/a"},
       "",
       " --F- Cannot write the file stackfit.cmd" + full,
       {"modelpick.inp", "modelpick.log", "m1r.pdb", "m2r.pdb", "m3r.pdb"},
       "stackfit.cmd"},
      {"guinfit -o",
       [] { copy_example("lysozyme_saxs.dat"); },
       "guinfit",
       {"-o", "rg.txt", "lysozyme_saxs.dat"},
       "",
       "Error: rg.txt" + full,
       {},
       "rg.txt"},
  };
  for (const WriteFault& c : cases) {
    clear_folder();
    c.prepare();
    fs::create_symlink("/dev/full", c.unwritten);
    expect_failed_write(c, 0);
    EXPECT_TRUE(fs::is_symlink(c.unwritten)) << c.what << ": the link is kept";
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FailedWrites, AFullDiskLeavesNoPartOfTheResult) {
  // Files may not grow past the limit: the result that passes it is cut with "File too
  // large", and every earlier whole file stays.
  const std::string large = ": File too large";
  const auto pdis_out = [] {
    copy_example("lysozyme_saxs.dat");
    run_quietly("autopdis", {"lysozyme_saxs.dat"});
  };
  struct Limited {
    WriteFault fault;
    rlim_t limit_bytes;
    bool stand_in = false;  // the superposition programs are the tests' stand-in
  };
  const std::vector<Limited> cases = {
      {{"volgen's model",
        [] {},
        "volgen",
        {},
        volgen_answers(1, "vol"),
        " --F- Cannot write the file vol.pdb" + large,
        {},
        "vol.pdb"},
       4096},
      {{"fastshape's solvent model (126 kB)",
        pdis_out,
        "fastshape",
        {"-q", "-p", "fs", "lysozyme_saxs.out"},
        short_fastshape,
        " --F- Cannot write the file fs-0.pdb" + large,
        {"fs.in", "fs.log", "fs-1.pdb"},
        "fs-0.pdb"},
       60000},
      {{"autopdis's result",
        [] { copy_example("lysozyme_saxs.dat"); },
        "autopdis",
        {"lysozyme_saxs.dat"},
        "",
        "Cannot write the result file",
        {},
        "lysozyme_saxs.out"},
       16384},
      {{"volestim's result",
        [] { copy_example("lysozyme_saxs.dat"); },
        "volestim",
        {"lysozyme_saxs.dat"},
        "",
        "Cannot write the result file",
        {},
        "lysozyme_saxs.out"},
       16384},
      {{"atomscat's fit",
        [] {
          copy_example("lysozyme.pdb");
          copy_example("lysozyme_saxs.dat");
        },
        "atomscat",
        {"lysozyme.pdb", "lysozyme_saxs.dat"},
        "",
        " Warning: error saving data to the file lysozyme00.fit",
        {"lysozyme00.log", "atomscat_summary.txt"},
        "lysozyme00.fit"},
       12000},
      {{"neutscat's fit",
        [] {
          copy_example("lysozyme.pdb");
          copy_example("lysozyme_saxs.dat");
        },
        "neutscat",
        {"lysozyme.pdb", "lysozyme_saxs.dat"},
        "",
        " Warning: error saving data to the file lysozyme00.fit",
        {"lysozyme00.log", "neutscat_summary.txt"},
        "lysozyme00.fit"},
       8192},
      {{"modelpick's log",
        [] {
          testing::write_text("m1.pdb", "ATOM\n");
          testing::write_text("m2.pdb", "ATOM\n");
          testing::write_text("m3.pdb", "ATOM\n");
        },
        "modelpick",
        {"/b"},
        "",
        " --F- Cannot write the file modelpick.log" + large,
        {"modelpick.inp", "stackfit.cmd", "stub_calls.txt"},
        "modelpick.log"},
       600,
       true},
      {{"modelalign's log",
        [] {
          for (const char* m : {"m1.pdb", "m2.pdb", "m3.pdb"}) testing::write_text(m, "ATOM\n");
          testing::write_text("modelpick.log",
                              "              m1.pdb  --- Reference // Aver NSD =  0.417\n"
                              "              m3.pdb  --- Include   // Aver NSD =  0.436\n"
                              "              m2.pdb  --- Include   // Aver NSD =  0.448\n");
        },
        "modelalign",
        {"/b"},
        "",
        " --F- Cannot write the file modelalign.log" + large,
        {"m2r.pdb", "m3r.pdb", "stackfit.cmd", "stub_calls.txt"},
        "modelalign.log"},
       200,
       true},
      {{"modelavg's map",
        [] { chain_inputs("modelavg"); },
        "modelavg",
        {"/b"},
        "",
        " --F- Cannot write the file modelavg.pdb" + large,
        {},
        "modelavg.pdb"},
       100000},
  };
  for (const Limited& c : cases) {
    clear_folder();
    use_real_programs();
    c.fault.prepare();
    if (c.stand_in) use_stand_in();
    expect_failed_write(c.fault, c.limit_bytes);
  }
}

TEST_F(FailedWrites, EndOfInputBeforeTheFirstSolutionLeavesNoResult) {
  // pdis asked for its questions up to the grid, then standard input ends: status 0, as at any
  // question, and no pdis.out with the job's first lines.
  copy_example("lysozyme_saxs.dat");
  WriteFault c{"pdis",
               [] {},
               "pdis",
               {},
               "\n\nlysozyme_saxs.dat\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
               "Rmax for evaluating p(r)",
               {},
               "pdis.out",
               0};
  expect_failed_write(c, 0);
}

}  // namespace
}  // namespace pelmo
