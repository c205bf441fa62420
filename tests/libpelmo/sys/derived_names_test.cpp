// Results whose names a program makes itself (a prefix and its endings, the moved model beside
// the moving one, the fixed names of a chain's steps, a summary that grows run by run) run as a
// user would start them over a folder whose inputs carry those very names: each such run must
// refuse with the names of both files, end with status 1, keep every input byte for byte
// (also when reached through a symbolic or a hard link) and leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixtures.hpp"  // for ellipsoid_body, write_pdb
#include "subprocess.hpp"      // for run_process
#include "text_files.hpp"      // for write_text
#include "write_faults.hpp"    // for folder_files, expect_files_kept, expect_run_ends

namespace pelmo {
namespace {

namespace fs = std::filesystem;

const std::string bin = std::string(PELMO_PROGRAM_DIR) + "/";
constexpr const char* refusal = " would replace the input file ";

// A folder of the test's own, entered for the test and removed after it, with a sub-folder
// that keeps what several cases share.
class DerivedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ /
           ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "shared");
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    setenv("PELMO_PLOT_TERMINAL", "none", 1);
    // The averaging programs start the superposition programs by their words.
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (std::string(PELMO_PROGRAM_DIR) + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void clear_folder() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }
  fs::path home_, dir_;
  std::string old_path_;
};

// One run that must be refused: its inputs, its start and the input its message names.
struct Refusal {
  std::string what;
  std::vector<std::pair<std::string, std::string>> links;  // symbolic (name, target)
  std::vector<std::pair<std::string, std::string>> hard_links;
  std::string program;
  std::vector<std::string> words;
  std::string answers;
  std::string input;  // the name the message gives the input
};

// Runs the case over the files made beforehand and checks the refusal, the inputs and that
// nothing was added.
void expect_refused(const Refusal& c) {
  for (const auto& [name, target] : c.links) fs::create_symlink(target, name);
  for (const auto& [name, target] : c.hard_links) fs::create_hard_link(target, name);
  const auto before = testing::folder_files();
  testing::expect_run_ends(bin + c.program, c.words, c.answers, 0, 1, refusal + c.input + "\n",
                           c.what);
  testing::expect_files_kept(before, {}, c.what);
}

// Three irregular bead bodies in an ellipsoid, unlike each other.
void write_models(const std::vector<std::string>& names) {
  int seed = 1;
  for (const std::string& name : names) testing::write_pdb(name, testing::ellipsoid_body(150, seed++));
}

TEST_F(DerivedNames, TheMovedModelNeverReplacesTheReference) {
  for (const char* program : {"stackfit20", "stackfit13", "fitrefine"}) {
    const std::vector<Refusal> cases = {
        {"the reference named as the moved model", {}, {}, program, {"m2r.pdb", "m2.pdb"}, "",
         "m2r.pdb"},
        {"the reference through a symbolic link", {{"link.pdb", "m2r.pdb"}}, {}, program,
         {"link.pdb", "m2.pdb"}, "", "link.pdb"},
        {"the reference through a hard link", {}, {{"hard.pdb", "m2r.pdb"}}, program,
         {"hard.pdb", "m2.pdb"}, "", "hard.pdb"},
    };
    for (const Refusal& c : cases) {
      clear_folder();
      write_models({"m2r.pdb", "m2.pdb"});
      expect_refused({std::string(program) + ": " + c.what, c.links, c.hard_links, c.program,
                      c.words, c.answers, c.input});
    }
  }
}

TEST_F(DerivedNames, TheMovedModelIsNamedAfterTheWholeMovingName) {
  const std::string long_stem(200, 'm');
  struct Case {
    std::string moving, moved, wrong;
  };
  const Case cases[] = {
      {"a b.pdb", "a br.pdb", "ar.pdb"},
      {long_stem + ".pdb", long_stem + "r.pdb", "r.pdb"},
  };
  for (const char* program : {"stackfit20", "stackfit13"}) {
    for (const Case& c : cases) {
      clear_folder();
      write_models({"m1.pdb", c.moving});
      const testing::ProcessRun run = testing::run_process(bin + program, {"m1.pdb", c.moving});
      EXPECT_EQ(run.exit_status, 0) << program << " " << c.moved << "\n" << run.output;
      EXPECT_TRUE(fs::is_regular_file(c.moved)) << program << " " << c.moved;
      EXPECT_FALSE(fs::exists(c.wrong)) << program << " " << c.wrong;
    }
  }
}

TEST_F(DerivedNames, FastshapePrefixNeverLeadsAFileOntoTheData) {
  // The distance distribution of the bundled lysozyme curve, made once.
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat",
                dir_ / "shared" / "lys.dat");
  fs::current_path(dir_ / "shared");
  ASSERT_EQ(testing::run_process(bin + "autopdis", {"lys.dat"}).exit_status, 0);
  fs::current_path(dir_ / "work");
  for (const char* name : {"p.log", "p.in", "p-0.pdb", "p-1.pdb", "p.fit", "p.fir"}) {
    clear_folder();
    fs::copy_file(dir_ / "shared" / "lys.out", name);
    expect_refused({std::string("the data named ") + name, {}, {}, "fastshape",
                    {"--mode=fast", "-q", "--prefix=p", name}, "", name});
  }
}

TEST_F(DerivedNames, AveragingKeepsModelsNamedAsTheResultsOfItsSteps) {
  // A model under a result's name is taken for an earlier run's result: the chain names it and
  // says what to do, and changes nothing.
  for (const char* name : {"modelavg.pdb", "mapprune.pdb", "modelseed.pdb"}) {
    clear_folder();
    write_models({"a.pdb", "b.pdb", name});
    const std::string what = std::string("modelavg /a over a model ") + name;
    const auto before = testing::folder_files();
    testing::expect_run_ends(bin + "modelavg", {"/a"}, "", 0, 1,
                             " --E- Automatic averaging stopped: this folder holds the results of an "
                             "earlier run (" + std::string(name) + "), which the chain would take as "
                             "models and write over: remove them or run in a fresh folder\n",
                             what);
    testing::expect_files_kept(before, {}, what);
  }
  // The pruning program on a map that carries its own result's name.
  clear_folder();
  write_models({"a.pdb", "b.pdb", "c.pdb"});
  ASSERT_EQ(testing::run_process(bin + "modelavg", {"/a"}).exit_status, 0);
  fs::remove("mapprune.pdb");
  fs::copy_file("modelavg.pdb", "mapprune.pdb");
  expect_refused({"mapprune on a map named mapprune.pdb", {}, {}, "mapprune", {"mapprune.pdb"}, "",
                  "mapprune.pdb"});
}

TEST_F(DerivedNames, SummariesNeverExtendAnInput) {
  // fracfit's form factors and formgen's component curve named as the summary each appends.
  std::string forms = "FormFactor file for FRACFIT created from: a.dat b.dat\n";
  std::string mixture = " mixture\n";
  for (int k = 1; k <= 60; ++k) {
    const double s = 0.005 * k;
    const double a = std::exp(-s * s * 400 / 3), b = std::exp(-s * s * 900 / 3);
    std::ostringstream f, m;
    f << ' ' << s << ' ' << a << ' ' << b << '\n';
    m << ' ' << s << ' ' << 0.3 * a + 0.7 * b << ' ' << 0.02 * (0.3 * a + 0.7 * b) << '\n';
    forms += f.str();
    mixture += m.str();
  }
  clear_folder();
  testing::write_text("vofr_summary.txt", forms);
  testing::write_text("mix.dat", mixture);
  expect_refused({"fracfit's form factors named as its summary", {}, {}, "fracfit",
                  {"/ff", "vofr_summary.txt", "mix.dat", "/out", "m.log"}, "", "vofr_summary.txt"});
  clear_folder();
  testing::write_text("formgen_summary.txt", mixture);
  testing::write_text("b.dat", mixture);
  expect_refused({"formgen's component named as its summary", {}, {}, "formgen",
                  {"formgen_summary.txt", "b.dat", "/out", "ff.dat"}, "", "formgen_summary.txt"});
}

}  // namespace
}  // namespace pelmo
