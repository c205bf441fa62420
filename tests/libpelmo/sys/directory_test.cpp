// In-process listing by wildcard pattern and removal of exactly the named files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sys/directory.hpp"

namespace pelmo {
namespace {

// Checks the name matcher against a table, then listing and deletion on a real folder made in the
// working directory. The second test is one sequence: each step works on the files left by the one
// before, and the listing confirms what a deletion removed.
TEST(Directory, WildcardMatches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A pattern has to cover the whole name, "?" stands for exactly one character, and "*.*" demands
  // a real dot.
  const std::vector<Case> cases = {
      {"*.dat", "run1.dat", true},    {"*.dat", "run1.dat.bak", false},
      {"run?.dat", "run1.dat", true}, {"run?.dat", "run12.dat", false},
      {"*", "", true},                {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},     {"*.*", "noext", false},
      {"exact", "exact", true},       {"", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Directory, ListsAndDeletesExactlyTheNamedFiles) {
  namespace fs = std::filesystem;
  // Clears what a broken-off earlier run may have left, which would spoil the exact lists below.
  fs::remove_all("listing");
  fs::create_directory("listing");
  for (const char* name : {"b.dat", "a.dat", "c.txt", ".hidden.dat", "x y;z.dat", "*.dat"})
    std::ofstream("listing/" + std::string(name)) << "1\n";
  // The result is sorted, keeps the folder in each path and leaves out the hidden file, which
  // needs a pattern that starts with a dot.
  EXPECT_EQ(list_matching_files("listing/*.dat"),
            (std::vector<std::string>{"listing/*.dat", "listing/a.dat", "listing/b.dat",
                                      "listing/x y;z.dat"}));
  EXPECT_EQ(list_matching_files("listing/.*.dat"),
            (std::vector<std::string>{"listing/.hidden.dat"}));
  EXPECT_TRUE(list_matching_files("no-such-dir/*").empty());

  // The file literally named "*.dat" goes; the others matching *.dat stay.
  const std::vector<std::string> doomed = {"listing/*.dat", "listing/x y;z.dat",
                                           "listing/absent.dat"};
  // A missing file does not count as a failure.
  EXPECT_EQ(delete_files(doomed), 0);
  EXPECT_EQ(list_matching_files("listing/*"),
            (std::vector<std::string>{"listing/a.dat", "listing/b.dat", "listing/c.txt"}));

  fs::create_directory("listing/full");
  std::ofstream("listing/full/f") << "1\n";
  // The directory comes first so that the removal of c.txt proves that work goes on after a
  // failure.
  const std::vector<std::string> not_empty = {"listing/full", "listing/c.txt"};
  EXPECT_NE(delete_files(not_empty), 0) << "a non-empty directory is not a file to remove";
  EXPECT_FALSE(fs::exists("listing/c.txt")) << "the other files are still removed";

  // An empty directory is no file either: it stays, as with rm without -r.
  fs::create_directory("listing/empty");
  const std::vector<std::string> directory = {"listing/empty"};
  // A plain std::filesystem::remove would delete an empty directory, so this case needs a check of
  // its own.
  EXPECT_EQ(delete_files(directory), EISDIR);
  EXPECT_TRUE(fs::is_directory("listing/empty"));
  fs::remove_all("listing");
}

}  // namespace
}  // namespace pelmo
