// The console form of the file-name dialog: blank names of the caller's lengths, no output and
// no work-directory file.
#include "sys/file_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "scoped_variable.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

TEST(FileDialog, ConsoleFormReturnsBlankNames) {
  std::string directory = "C:\\data\\run1\\";
  std::string file_name(20, 'x');
  std::istringstream in("C:\\data\\run1\\curve.dat\n");
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    asknamqw(17, "curvedesk", "Select the data file", "DATA files(*.dat),*.dat;", "OLD", directory,
             file_name);
  }
  EXPECT_EQ(directory, std::string(13, ' '));
  EXPECT_EQ(file_name, std::string(20, ' '));
  EXPECT_EQ(out.str(), "");  // no prompt, no warning
  EXPECT_EQ(in.tellg(), 0);  // no typed answer taken
  EXPECT_FALSE(std::filesystem::exists("curvedesk.ini"));
}

// The work-directory file of each rule: $PELMO whole for programs, cut to 20 characters for
// peak's short rule, never consulted by the desk.
TEST(FileDialog, WorkDirectoryFileOfEachRule) {
  testing::ScopedVariable pelmo("PELMO");
  pelmo.set("/tmp/a-suite-longer-than-twenty/");
  EXPECT_EQ(work_directory_file("PEAK", WorkDirectoryRule::program),
            "/tmp/a-suite-longer-than-twenty//PEAK.ini");
  EXPECT_EQ(work_directory_file(" PEAK ", WorkDirectoryRule::short_suite), "/tmp/a-suite-longer-/PEAK.ini");
  pelmo.set("/tmp/short/");
  EXPECT_EQ(work_directory_file("PEAK", WorkDirectoryRule::short_suite), "/tmp/short//PEAK.ini");
}

}  // namespace
}  // namespace pelmo
