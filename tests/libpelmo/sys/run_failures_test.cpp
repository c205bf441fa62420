// Runs that fail as a user meets them and must say so: a disk that fills up (a file-size
// limit, which binds root as well), a folder where nothing may be written, names the system
// refuses or that hold a quote, a data file without data. A failed write ends the run with
// status 1 and a message naming the file and the system's reason; every input stays byte for
// byte, an earlier result under the name stays as it was, and no part of the new one is left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "subprocess.hpp"             // for run_process
#include "text_files.hpp"             // for write_text, file_contents
#include "write_faults.hpp"           // for folder_files, run_in_read_only_folder

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::ProcessRun;
using testing::write_text;

const std::string bin = std::string(PELMO_PROGRAM_DIR) + "/";
const std::string too_large = ": File too large";
const std::string denied = ": Permission denied";

// The test's own folder (removed after it); the plots draw nothing.
class RunFailures : public testing::ProgramRunDirectory {
 protected:
  RunFailures() : ProgramRunDirectory("") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    setenv("PELMO_PLOT_TERMINAL", "none", 1);
  }
};

void clear_folder() {
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
}

// Copies examples/<name> into the folder, under its name or as `as`.
void example(const std::string& name, const std::string& as = "") {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/" + name, as.empty() ? name : as);
}

// The measured lysozyme curve and its distance distribution from autopdis, as lys.out.
void lysozyme_out() {
  example("lysozyme_saxs.dat");
  const ProcessRun run = testing::run_process(bin + "autopdis", {"lysozyme_saxs.dat"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  fs::rename("lysozyme_saxs.out", "lys.out");
}

// lys.out, lysozyme's structure and a sequence of 139 residues (the structure's 129 and a tail
// of 10) for the reconstruction programs.
void reconstruction_inputs() {
  lysozyme_out();
  example("lysozyme.pdb");
  write_text("lys.seq", std::string(60, 'A') + "\n" + std::string(60, 'A') + "\n" +
                            std::string(19, 'A') + "\n");
}

// An earlier result under a name the run writes: it must stand as it was after a failed run.
std::function<void()> with_earlier(const std::function<void()>& prepare,
                                   const std::string& result) {
  return [prepare, result] {
    prepare();
    write_text(result, "an earlier result\n");
  };
}

// One run that must fail: what it starts from, how it is run and what it must say.
struct FailedRun {
  std::string what;                  // the case, for messages
  std::function<void()> prepare;     // makes the inputs in the working folder
  std::string program;               // in the build's bin folder
  std::vector<std::string> words;    // command line
  std::string answers;               // standard input
  rlim_t limit_bytes;                // a file-size limit, or 0 for a read-only folder
  std::string message;               // on standard output or error
  std::set<std::string> may_appear;  // files the run may add: logs and whole results
};

// Runs the case and checks the status, the message, that every file of the folder before the
// run (inputs and earlier results) stands byte for byte and that nothing else was left.
void expect_failed_run(const FailedRun& c) {
  clear_folder();
  c.prepare();
  const auto before = testing::folder_files();
  if (c.limit_bytes > 0) {
    testing::expect_run_ends(bin + c.program, c.words, c.answers, c.limit_bytes, 1, c.message,
                             c.what);
  } else {
    const ProcessRun run = testing::run_in_read_only_folder(bin + c.program, c.words, c.answers);
    EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.output << run.errors;
    EXPECT_NE((run.output + run.errors).find(c.message), std::string::npos)
        << c.what << ": no \"" << c.message << "\" in\n"
        << run.output.substr(run.output.size() > 800 ? run.output.size() - 800 : 0);
  }
  testing::expect_files_kept(before, c.may_appear, c.what);
}

// The answers of the reconstruction programs' User-mode dialogues on lys.out and lysozyme.pdb
// with the log run.log: unitrecon with loops of 10 residues, tailgrow with its defaults,
// loopfill with a tail of 10 residues of lys.seq.
const std::string unitrecon_answers =
    "U\nrun.log\nlys.out\nfull disk\n\n\nlysozyme.pdb\n\n10\n\n\n\n\n\n\n\n\n\n";
const std::string tailgrow_answers =
    "U\nrun.log\nlys.out\nfull disk\n\n\nlysozyme.pdb\n\n\n\n\n\n\n\n\n\n\n\n";
const std::string loopfill_answers =
    "U\nrun.log\nfull disk\nlys.out\n\n\nlysozyme.pdb\n\n\n\n10\n\n\n\nlys.seq\n\n\n\n\n\n\n\n\n\n";

// pdis's dialogue on lysozyme_saxs.dat up to the kernel's name, taken by default: the first
// data file asked twice, Rmax 50 Å, everything else by default; `output` the result's name.
std::string pdis_answers(const std::string& output = "") {
  return "\n\nlysozyme_saxs.dat\n" + output + "\n\n\n\n\n\n\n\n\n\n\n50\n\n\n\n";
}

TEST_F(RunFailures, AFullDiskStopsTheRunNamingTheFile) {
  const std::vector<FailedRun> cases = {
      // The bead programs' logs pass 1 kB at their start; their results later.
      {"beadshape's log",
       with_earlier(lysozyme_out, "lys.fit"),
       "beadshape",
       {"lys.out"},
       "",
       1024,
       " --F- Cannot write the file lys.log" + too_large,
       {"lys.log"}},
      {"beadchain's log",
       with_earlier(lysozyme_out, "lys.fit"),
       "beadchain",
       {"lys.out", "100"},
       "",
       1024,
       " --F- Cannot write the file lys.log" + too_large,
       {"lys.log"}},
      {"beadchainp's log",
       with_earlier(lysozyme_out, "lys.hst"),
       "beadchainp",
       {"lys.out", "100"},
       "",
       1024,
       " --F- Cannot write the file lys.log" + too_large,
       {"lys.log"}},
      {"beadshape's first model",
       with_earlier(lysozyme_out, "lys-0.pdb"),
       "beadshape",
       {"lys.out"},
       "",
       30000,
       " --F- Cannot write the file lys-0.pdb" + too_large,
       {"lys.log"}},
      {"beadchain's model",
       with_earlier(lysozyme_out, "lys.pdb"),
       "beadchain",
       {"lys.out", "100"},
       "",
       8192,
       " --F- Cannot write the file lys.pdb" + too_large,
       {"lys.log"}},
      {"beadchainp's model",
       with_earlier(lysozyme_out, "lys.pdb"),
       "beadchainp",
       {"lys.out", "100"},
       "",
       8192,
       " --F- Cannot write the file lys.pdb" + too_large,
       {"lys.log", "lys.hst"}},
      {"unitrecon's log",
       reconstruction_inputs,
       "unitrecon",
       {},
       unitrecon_answers,
       1024,
       " --F- Cannot write the file run.log" + too_large,
       {"run.log"}},
      {"tailgrow's log",
       reconstruction_inputs,
       "tailgrow",
       {},
       tailgrow_answers,
       1024,
       " --F- Cannot write the file run.log" + too_large,
       {"run.log"}},
      {"loopfill's log",
       reconstruction_inputs,
       "loopfill",
       {},
       loopfill_answers,
       1024,
       " --F- Cannot write the file run.log" + too_large,
       {"run.log"}},
      {"pdis's kernel",
       with_earlier([] { example("lysozyme_saxs.dat"); }, "kern.bin"),
       "pdis",
       {},
       pdis_answers(),
       65536,
       " --F- Cannot write the file kern.bin" + too_large,
       {}},
  };
  for (const FailedRun& c : cases) expect_failed_run(c);
}

TEST_F(RunFailures, AFolderWhereNothingMayBeWrittenStopsTheRunNamingTheFile) {
  const auto lysozyme_data = [] { example("lysozyme_saxs.dat"); };
  const std::vector<FailedRun> cases = {
      {"domainlink's log",
       [] { example("lysozyme.pdb"); },
       "domainlink",
       {},
       "U\nlink.log\n",
       0,
       " --F- Cannot write the file link.log" + denied,
       {}},
      {"pdis's result",
       lysozyme_data,
       "pdis",
       {},
       pdis_answers(),
       0,
       " PDIS -F- Cannot write the result file pdis.out" + denied,
       {}},
      {"pdis's kernel",
       lysozyme_data,
       "pdis",
       {},
       pdis_answers("/dev/null"),
       0,
       " --F- Cannot write the file kern.bin" + denied,
       {}},
  };
  for (const FailedRun& c : cases) expect_failed_run(c);
}

TEST_F(RunFailures, ANameWithAQuoteIsTakenAsGiven) {
  // A curve and a set of shape coefficients under names with a quote: each run makes its
  // result from the named file, asking nothing.
  example("lysozyme_saxs.dat", "it's.dat");
  ProcessRun run = testing::run_process(bin + "formgen", {"it's.dat"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.find("Enter number of components"), std::string::npos) << run.output;
  const std::string title = "FormFactor file for FRACFIT created from: it's.dat\n";
  EXPECT_EQ(testing::file_contents("ff.dat").substr(0, title.size()), title);

  const std::string script =
      std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/hullgen/data/ellipsoid_envelope.py";
  ASSERT_EQ(testing::run_process("/usr/bin/python3", {script, "write", "."}).exit_status, 0);
  fs::rename("ellipsoid.flm", "it's.flm");
  const auto before = testing::folder_files();
  run = testing::run_process(bin + "hullgen", {"it's.flm"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.find("Input file, shape coefficients"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" Envelope saved on the file \"it's.sld\""), std::string::npos)
      << run.output;
  testing::expect_files_kept(before, {"it's.sld"}, "hullgen");
}

TEST_F(RunFailures, HullgenJoinsTheSuiteFolderAndItsPointFile) {
  const std::string script =
      std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/hullgen/data/ellipsoid_envelope.py";
  ASSERT_EQ(testing::run_process("/usr/bin/python3", {script, "write", "."}).exit_status, 0);
  const testing::ScopedVariable pelmo("PELMO");
  pelmo.set("/nonexist/suite");
  const ProcessRun run = testing::run_process(bin + "hullgen", {"ellipsoid.flm"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("\n/nonexist/suite/fib14.ph\n"), std::string::npos) << run.output;
  EXPECT_NE(testing::file_contents("ellipsoid.sld").find("/nonexist/suite/fib14.ph"),
            std::string::npos);
}

TEST_F(RunFailures, AtomscatRefusesOutputNamesPastTheSystemsLimit) {
  // The model's name fits, the names made from it (the stem, a run number, an extension) do
  // not: the run names the first of them and the reason, and makes none.
  const std::string stem(250, 'm');
  example("lysozyme.pdb", stem + ".pdb");
  const auto before = testing::folder_files();
  const ProcessRun run = testing::run_process(bin + "atomscat", {stem + ".pdb"});
  EXPECT_EQ(run.exit_status, 1) << run.output.substr(0, 2000) << run.errors;
  EXPECT_NE(run.output.find(" --F- Cannot write the file " + stem + "00.log: File name too long"),
            std::string::npos)
      << run.output.substr(0, 2000) << run.errors;
  testing::expect_files_kept(before, {"atomscat_summary.txt"}, "atomscat");
  // The summary records the run it refused.
  EXPECT_NE(testing::file_contents("atomscat_summary.txt").find(" Batch: " + stem + ".pdb"),
            std::string::npos);
}

TEST_F(RunFailures, GuinfitWritesNoResultFileForAFileWithoutData) {
  write_text("empty.dat", "");
  write_text("rg.txt", "an earlier result\n");
  const auto before = testing::folder_files();
  const ProcessRun run = testing::run_process(bin + "guinfit", {"-o", "rg.txt", "empty.dat"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors, "Error: empty.dat: the file holds no data\n");
  testing::expect_files_kept(before, {}, "guinfit");
}

}  // namespace
}  // namespace pelmo
