// The names and numbers a chainpool run derives from its settings: the stems of the extension
// and the data file, the files named after them, the models' names, the clock's seed and the
// default number of points.
#include <gtest/gtest.h>

#include <string>

#include "chainpool_run.hpp"

namespace pelmo::chainpool {
namespace {

TEST(RunNames, StemsAndTheFilesNamedAfterThem) {
  struct Case {
    std::string name, stem;
    const char* source;
  };
  const Case cases[] = {
      {"a.pdb", "a", "the default extension"},
      {"run1.PDB.pdb", "run1.PDB", "the last four characters go, whatever they are"},
      {"a.b", "", "fewer than four characters: an empty stem"},
      {"x.dat   ", "x", "trailing blanks are not part of the name"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_stem(c.name), c.stem) << c.source;
  EXPECT_EQ(pool_file_name("a.pdb"), "juna00.int");
  EXPECT_EQ(size_list_name("a.dat"), "Size_lista.txt");
  EXPECT_EQ(run_log_name("a.pdb"), "Chainpoola.log");
  EXPECT_EQ(model_file_name(7, "a.pdb", true), "00007a.pdb");
  EXPECT_EQ(model_file_name(15000, "a.pdb", true), "15000a.pdb");
  EXPECT_EQ(model_file_name(7, "a.pdb", false), "tmp.pdb");
}

TEST(RunNames, ClockSeedAndDefaultPoints) {
  EXPECT_EQ(clock_seed(LocalClock{2026, 12, 19, 13, 45, 30, 250}), 134530250);
  EXPECT_EQ(clock_seed(LocalClock{2026, 12, 19, 23, 59, 59, 990}), 235959990);
  EXPECT_EQ(clock_seed(LocalClock{2026, 12, 19, 0, 0, 0, 0}), 0);
  struct Case {
    double s_max;
    int points;
  };
  // int(s max × 100.00000223517424) + 1, at most 101.
  for (const Case& c : {Case{0.5, 51}, Case{1.5, 101}, Case{0.25, 26}, Case{0.01, 2},
                        Case{0.0, 1}, Case{3.0, 101}}) {
    EXPECT_EQ(default_point_count(c.s_max), c.points) << c.s_max;
  }
}

}  // namespace
}  // namespace pelmo::chainpool
