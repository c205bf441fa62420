// Status files through a round trip on disk: the normal line, the fatal line with the message
// trimmed and cut to its width, and a replaced earlier file.
#include "sys/status_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace pelmo {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StatusFile, NormalAndFatalRuns) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("pelmo_status_" + std::to_string(::getpid()))).string();
  ASSERT_TRUE(write_fatal_status(path, "RigidFit", " Error opening PDB file dom1.pdb   ", 80));
  EXPECT_EQ(contents(path),
            " RigidFit --E- Fatal error running the program\n"
            " Error opening PDB file dom1.pdb\n");
  ASSERT_TRUE(write_normal_status(path));  // replaces the earlier file
  EXPECT_EQ(contents(path), " Normal termination\n\n");
  const std::string long_text(100, 'x');
  ASSERT_TRUE(write_fatal_status(path, "LinkFit", long_text + "  ", 80));
  EXPECT_EQ(contents(path), " LinkFit --E- Fatal error running the program\n" +
                                std::string(80, 'x') + "\n");
  ASSERT_TRUE(write_fatal_status(path, "LinkFit", "    ", 160));
  EXPECT_EQ(contents(path), " LinkFit --E- Fatal error running the program\n\n");
  std::filesystem::remove(path);
  EXPECT_FALSE(write_normal_status("/nonexistent-folder/rigidfit.err"));
}

TEST(StatusFile, FreeFormatLinesAndTheFullMessage) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("pelmo_status_ff_" + std::to_string(::getpid()))).string();
  // The amplitude tools write both lines in free format (one more blank before each); two of
  // them keep the message at its full 80 characters.
  ASSERT_TRUE(write_fatal_status(path, "PAIRAMP", " Error reading Alpha in command file", 80,
                                 FatalLayout{true, true}));
  EXPECT_EQ(contents(path), "  PAIRAMP --E- Fatal error running the program\n"
                            "  Error reading Alpha in command file" + std::string(44, ' ') + "\n");
  ASSERT_TRUE(write_fatal_status(path, "SYMAMP", " Error reading Z in command file   ", 80,
                                 FatalLayout{true, false}));
  EXPECT_EQ(contents(path), "  SYMAMP --E- Fatal error running the program\n"
                            "  Error reading Z in command file\n");
  const std::string lines[] = {" Normal termination", " Angles:    0.", ""};
  ASSERT_TRUE(write_status_lines(path, lines));
  EXPECT_EQ(contents(path), " Normal termination\n Angles:    0.\n\n");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pelmo
