// The atomic-model programs' runs over lists of models or data files, two at once in one
// folder that already holds lists of the same names (another run's, under way): each run
// computes its own models and fits its own data, and the lists in the folder keep their bytes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "shared_folder_runs.hpp"     // for run_together, own_folder_files
#include "text_files.hpp"             // for count_of, write_text

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;

class ModelListRuns : public pelmo::testing::ProgramRunDirectory {
 protected:
  ModelListRuns() : ProgramRunDirectory({}) {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    // The runs' scratch folders live in a folder of the test.
    fs::create_directories("tmp");
    tmpdir_.set((fs::current_path() / "tmp").string());
  }
  pelmo::testing::ScopedVariable tmpdir_{"TMPDIR"};
};

TEST_F(ModelListRuns, TwoRunsInOneFolderKeepToTheirOwnLists) {
  struct Case {
    const char* program;
    std::array<std::vector<std::string>, 2> words;
    // The files each run leaves for its own models and data only.
    std::array<std::vector<std::string>, 2> results;
    const char* what;
  } cases[] = {
      {"atomscat",
       {{{"a.pdb", "/sm", "0.2", "/ns", "11"}, {"b.pdb", "/sm", "0.2", "/ns", "11"}}},
       {{{"a00.log", "a00.int"}, {"b00.log", "b00.int"}}},
       "model lists"},
      {"neutscat",
       {{{"a.pdb", "/sm", "0.2", "/ns", "11"}, {"b.pdb", "/sm", "0.2", "/ns", "11"}}},
       {{{"a00.log", "a00.int"}, {"b00.log", "b00.int"}}},
       "model lists"},
      {"atomscat",
       {{{"a.pdb", "a1.dat", "a2.dat", "/dns", "0.334"},
         {"b.pdb", "b1.dat", "b2.dat", "/dns", "0.334"}}},
       {{{"a0000.fit", "a0001.fit"}, {"b0000.fit", "b0001.fit"}}},
       "data lists of two passes"},
  };
  const std::string other_list = "another run's list\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ", " + c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    fs::create_directories("tmp");
    copy_example("lysozyme.pdb");
    copy_example("lysozyme_saxs.dat");
    for (const char* name : {"a.pdb", "b.pdb"}) fs::copy_file("lysozyme.pdb", name);
    for (const char* name : {"a1.dat", "a2.dat", "b1.dat", "b2.dat"})
      fs::copy_file("lysozyme_saxs.dat", name);
    for (const std::string& list :
         {std::string(c.program) + "_inp.lst", std::string("data_inp.lst")})
      pelmo::testing::write_text(list, other_list);
    const std::map<std::string, std::string> inputs = pelmo::testing::own_folder_files();
    const auto runs =
        pelmo::testing::run_together(std::string(PELMO_PROGRAM_DIR) + "/" + c.program, c.words);
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(runs[r].exit_status, 0) << runs[r].output;
      for (const std::string& name : c.results[r]) EXPECT_TRUE(fs::exists(name)) << name;
      // Nothing of the other run's models in this one's screen.
      const std::string other_model = r == 0 ? "b0" : "a0";
      EXPECT_EQ(count_of(runs[r].output, " " + other_model), 0) << runs[r].output;
    }
    const std::map<std::string, std::string> after = pelmo::testing::own_folder_files();
    for (const auto& [name, bytes] : inputs) {
      const auto kept = after.find(name);
      EXPECT_TRUE(kept != after.end() && kept->second == bytes) << name << " gone or changed";
    }
    EXPECT_TRUE(fs::is_empty("tmp"));
  }
}

}  // namespace
}  // namespace pelmo
