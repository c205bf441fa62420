// The pool, mixture and envelope programs run as a user would, in a folder of their own, with
// the mistakes a user makes: an output named like an input, a missing or NaN-holding data file,
// a disk that fills up (a file-size limit, which binds root as well). Each such run must say
// what is wrong with which file, end with status 1 (end of input at a question: 0), leave every
// input byte for byte as it was, and leave no part of an output and no temporary behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"    // for run_process
#include "text_files.hpp"    // for write_text
#include "write_faults.hpp"  // for folder_files, run_with_file_size_limit

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::ProcessRun;
using testing::write_text;

const std::string bin = std::string(PELMO_PROGRAM_DIR) + "/";

// One line of a curve file: the numbers after a blank each.
std::string row(std::initializer_list<double> values) {
  std::ostringstream line;
  line.precision(8);
  for (const double value : values) line << ' ' << value;
  line << '\n';
  return line.str();
}

// One numbered atomscat-like intensity file: a title and s, I on `points` rows.
void write_intensity_file(const std::string& name, int model, int points) {
  std::string text = " intensities of model " + std::to_string(model) + "\n";
  for (int k = 0; k < points; ++k) {
    text += row({0.01 * k, 1000.0 * model + k});
  }
  write_text(name, text);
}

// A form-factor file of two components (spheres of 20 and 30 Å) on 60 points to s = 0.3, and
// a mixture of them with 2 % errors, as formgen and a measurement would give them.
double sphere(double s, double r) {
  const double x = s * r;
  const double f = x < 1e-6 ? 1.0 : 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return f * f * r * r * r;
}
void write_mixture_inputs() {
  std::string forms = "FormFactor file for FRACFIT created from: a.dat b.dat\n";
  std::string mixture = " mixture\n";
  for (int k = 1; k <= 60; ++k) {
    const double s = 0.005 * k;
    const double a = sphere(s, 20.0), b = sphere(s, 30.0);
    forms += row({s, a, b});
    const double i = 0.3 * a + 0.7 * b;
    mixture += row({s, i, 0.02 * i});
  }
  write_text("ff.dat", forms);
  write_text("mix.dat", mixture);
}

// A folder of the test's own, entered for the test and removed after it.
class KeptInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ /
           ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    setenv("PELMO_PLOT_TERMINAL", "none", 1);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void clear_folder() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }
  fs::path home_, dir_;
};

// One run that must refuse or fail: how it starts, how it is run and what it must say.
struct RefusedRun {
  std::string what;                  // the case, for messages
  std::function<void()> prepare;     // makes the inputs in the working folder
  std::string program;               // in the build's bin folder
  std::vector<std::string> words;    // command line
  std::string answers;               // standard input
  std::string message;               // on standard output or error
  std::set<std::string> may_appear;  // files the run may add (logs, scratch files)
  rlim_t limit_bytes = 0;            // a file-size limit, or none
  int exit_status = 1;
};

// Runs the case, then checks the status, the message, that every input is byte for byte as it
// was, and that nothing but the allowed files was added.
void expect_refused(const RefusedRun& c) {
  const auto before = testing::folder_files();
  ASSERT_FALSE(before.empty()) << c.what;
  testing::expect_run_ends(bin + c.program, c.words, c.answers, c.limit_bytes, c.exit_status,
                           c.message, c.what);
  testing::expect_files_kept(before, c.may_appear, c.what);
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.is_directory()) ADD_FAILURE() << c.what << ": folder " << entry.path() << " left";
  }
}

TEST_F(KeptInputs, CurvejoinKeepsTheEarlierPoolAndRefusesNaN) {
  const auto good_series = [] {
    for (int m = 1; m <= 3; ++m) write_intensity_file(std::to_string(m) + ".int", m, 40);
  };
  const std::vector<RefusedRun> cases = {
      {"a failed run after a good one",
       [&] {
         good_series();
         ASSERT_EQ(testing::run_process(bin + "curvejoin", {}, {".int\n"}).exit_status, 0);
         ASSERT_GT(fs::file_size("jun.int"), 0u);
         write_text("1.int", "");
       },
       "curvejoin",
       {},
       ".int\n",
       " Cannot read the curve file 1.int",
       {}},
      {"NaN in the second file",
       [&] {
         good_series();
         write_text("2.int", " title\n 0.00 1.0\n 0.01 nan\n 0.02 NaN\n");
       },
       "curvejoin",
       {},
       ".int\n",
       " Error: 2.int: line 3: the intensity nan is not a finite number",
       {}},
      {"an infinity in the first file",
       [&] {
         good_series();
         write_text("1.int", " title\n 0.00 1.0\n 0.01 2.0\n 0.02 inf\n");
       },
       "curvejoin",
       {},
       ".int\n",
       " Error: 1.int: line 4: the intensity inf is not a finite number",
       {}},
      {"a full disk",
       good_series,
       "curvejoin",
       {},
       ".int\n",
       "jun.int: File too large",
       {},
       1000},
  };
  for (const RefusedRun& c : cases) {
    clear_folder();
    c.prepare();
    expect_refused(c);
  }
}

TEST_F(KeptInputs, FracfitNeverWritesIntoItsInputs) {
  const std::vector<RefusedRun> cases = {
      {"/out the form-factor file",
       write_mixture_inputs,
       "fracfit",
       {"/ff", "ff.dat", "mix.dat", "/out", "ff.dat"},
       "",
       " Error -- output file ff.dat would replace or extend the input file ff.dat",
       {"vofr_summary.txt"}},
      {"/out the data file",
       write_mixture_inputs,
       "fracfit",
       {"/ff", "ff.dat", "mix.dat", "/out", "./mix.dat"},
       "",
       " would replace or extend the input file mix.dat",
       {"vofr_summary.txt"}},
      {"a full disk at the fit file",
       write_mixture_inputs,
       "fracfit",
       {"/ff", "ff.dat", "mix.dat", "/out", "m.log"},
       "",
       " Open file error. mix.fit",
       {"vofr_summary.txt", "m.log"},
       3500},
  };
  for (const RefusedRun& c : cases) {
    clear_folder();
    c.prepare();
    expect_refused(c);
  }
  // The full disk's log is whole up to its last line; no .fit stands.
  EXPECT_FALSE(fs::exists("mix.fit"));
}

TEST_F(KeptInputs, FormgenAndHullgenFailuresLeaveNoResult) {
  const std::string envelope_script =
      std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/hullgen/data/ellipsoid_envelope.py";
  const std::vector<RefusedRun> cases = {
      {"formgen on a missing data file",
       [] { write_intensity_file("a.dat", 1, 40); },
       "formgen",
       {"a.dat", "missing.dat", "/out", "ff.dat"},
       "",
       " Error -- No data read from the curve file missing.dat",
       {"formgen_summary.txt"}},
      {"formgen on a full disk",
       [] {
         write_intensity_file("a.dat", 1, 400);
         write_intensity_file("b.dat", 2, 400);
       },
       "formgen",
       {"a.dat", "b.dat", "/out", "ff.dat"},
       "",
       " Error -- Cannot write the form-factor file ff.dat",
       {"formgen_summary.txt"},
       1000},
      {"hullgen on a full disk",
       [&] {
         ASSERT_EQ(testing::run_process("/usr/bin/python3", {envelope_script, "write", "."})
                       .exit_status,
                   0);
       },
       "hullgen",
       {"ellipsoid.flm"},
       "",
       " HULLGEN -E- Cannot write the file ellipsoid.sld",
       {},
       4000},
  };
  for (const RefusedRun& c : cases) {
    clear_folder();
    c.prepare();
    expect_refused(c);
  }
}

TEST_F(KeptInputs, ChainpoolRefusesOutputsOverInputsAndLeavesNoPartOfAFailedRun) {
  const auto sequence = [](const std::string& name) {
    return [name] { write_text(name, "ACDEFGHIKLMNPQRSTVWY\n"); };
  };
  const std::vector<RefusedRun> cases = {
      {"/seq tmp.pdb",
       sequence("tmp.pdb"),
       "chainpool",
       {"/l", "/seq", "tmp.pdb", "/nst", "3"},
       "",
       " Error -- output file tmp.pdb would replace the input file tmp.pdb",
       {}},
      {"the size list over the sequence",
       sequence("Size_lista.txt"),
       "chainpool",
       {"/l", "/seq", "Size_lista.txt", "/nst", "3"},
       "",
       " Error -- output file Size_lista.txt would replace the input file Size_lista.txt",
       {}},
      {"a kept model over the sequence",
       sequence("00002a.pdb"),
       "chainpool",
       {"/l", "/seq", "00002a.pdb", "/nst", "3", "/t"},
       "",
       " Error -- output file 00002a.pdb would replace the input file 00002a.pdb",
       {}},
      {"the dialogue's missing sequence",
       sequence("x.seq"),
       "chainpool",
       {},
       "R\nmissing.seq\n",
       " Sequence file does not exist: missing.seq\n Input sequence file name",
       {},
       0,
       1},  // refused, then the end of input
      {"the dialogue's tmp.pdb",
       sequence("tmp.pdb"),
       "chainpool",
       {},
       "R\ntmp.pdb\n",
       " Error -- output file tmp.pdb would replace the input file tmp.pdb\n Input sequence",
       {},
       0,
       1},  // refused, then the end of input
      {"a full disk",
       sequence("x.seq"),
       "chainpool",
       {"/l", "/seq", "x.seq", "/nst", "3"},
       "",
       "juna00.int: File too large",
       {"tmp.pdb"},
       2000},
  };
  for (const RefusedRun& c : cases) {
    clear_folder();
    c.prepare();
    expect_refused(c);
  }
}

TEST_F(KeptInputs, PoolselectMakesNoJobFolderForAJobThatNeverStarts) {
  const auto data = [] {
    std::string text = " sphere\n";
    for (int k = 1; k <= 20; ++k) {
      const double s = 0.015 * k, i = sphere(s, 20.0);
      text += row({s, i, 0.02 * i});
    }
    write_text("data.dat", text);
    write_text("jbad00.int", "not a pool\n");
  };
  const std::vector<RefusedRun> cases = {
      {"end of input after the data question",
       data,
       "poolselect",
       {},
       "0\n",
       "Input the experimental data file name",
       {},
       0,
       0},
      {"a pool that cannot be read",
       data,
       "poolselect",
       {},
       "0\ndata.dat\n\njbad00.int\ny\n0\n2\n2\n1\n0\n1\n\n\n\n\n",
       " Something is wrong with the S values",
       {}},
  };
  for (const RefusedRun& c : cases) {
    clear_folder();
    c.prepare();
    expect_refused(c);
  }
}

TEST_F(KeptInputs, FactorviewRefusesItsOwnFileNamesAndNaN) {
  if (!fs::exists(bin + "factorview")) GTEST_SKIP() << "no window build";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("PELMO_WINDOW_CONSOLE", "stdio", 1);
  setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  const auto table = [](const std::string& name, int nan_row) {
    return [name, nan_row] {
      std::string text = "two curves\n";
      for (int i = 1; i <= 30; ++i) {
        const double x = 0.01 * i;
        text += i == nan_row ? std::to_string(x) + " NaN " + std::to_string(2.0) + "\n"
                             : row({x, std::exp(-x), 2.0 + std::sin(10 * x)});
      }
      write_text(name, text);
    };
  };
  const std::vector<RefusedRun> cases = {
      {"data named _U_.dat", table("_U_.dat", 0), "factorview", {"_U_.dat"}, "",
       " Error -- output file _U_.dat would replace the input file _U_.dat",
       {}},
      // The input ends at the question asked again: the refusal is the run's end.
      {"data named _S_.dat, asked again", table("_S_.dat", 0), "factorview", {}, "_S_.dat\n",
       " Error -- output file _S_.dat would replace the input file _S_.dat\n", {}, 0, 1},
      {"NaN in row 3", table("set.dat", 3), "factorview", {"set.dat"}, "",
       " Error: set.dat: line 4: the intensity NaN is not a finite number",
       {}},
  };
  for (const RefusedRun& c : cases) {
    clear_folder();
    c.prepare();
    expect_refused(c);
  }
}

}  // namespace
}  // namespace pelmo
