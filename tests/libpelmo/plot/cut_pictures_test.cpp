// Pictures cut short by a full disk, as a user meets them: a program run with a small file-size
// limit and SIGXFSZ ignored (a gnuplot writing files would end with status 0 and its pictures
// cut) after a whole run of the same plot. The run must stop with status 1 naming the picture
// and the reason, keep the earlier pictures and every input byte for byte, and leave no plot
// file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "plot_test_support.hpp"      // for ScopedVariable
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "text_files.hpp"             // for file_contents, write_text
#include "write_faults.hpp"           // for run_with_file_size_limit

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// Every file of the working folder with its bytes.
std::map<std::string, std::string> folder_bytes() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator("."))
    files[entry.path().filename().string()] = testing::file_contents(entry.path().string());
  return files;
}

class CutPictures : public testing::ProgramRunDirectory {
 protected:
  CutPictures() : ProgramRunDirectory("") {}
};

TEST_F(CutPictures, ACutPictureKeepsTheEarlierOnesAndStopsTheRun) {
  if (!fs::exists("/usr/bin/gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
  const testing::ScopedVariable terminal("PELMO_PLOT_TERMINAL", "png");
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string answers;
    std::map<std::string, std::string> inputs;  // written before the first run
    rlim_t limit_bytes;
    std::string message;
  } cases[] = {
      // One curve of a control file: its PNG of some 5.7 kB does not fit in 4 kB.
      {"multiplot",
       {"run.con"},
       "\n\n\n\n",
       {{"run.con", "'l.dat' 1 1 2 1\n"}, {"l.dat", " curve l\n1 9\n2 8\n3 7\n4 6\n5 5\n"}},
       4096,
       " --F- Cannot write the file gnu-screen: File too large"},
      // The fit's plot: the PNG (5.5 kB) fits in 8 kB, the PostScript capture does not; neither
      // replaces the earlier one.
      {"bodymix",
       {"/cmd=fit.cmd", "/ucmd=mix.ans"},
       "",
       {{"fit.cmd",
         "MODE,AUTO\nPROBLEM,USER\nMETHOD,SB\nRUN\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n"},
        {"mix.ans",
         "Lysozyme as one ellipsoid\nmeasured SAXS curve\ntest\n1\n0.01\nELLIPSOID\n1 1 1\n"
         "16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n0.5\n"},
        {"quarn.inp", "\n"},
        {"lys01.dat",
         testing::file_contents(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat")}},
       8192,
       " --F- Cannot write the file gnu-capture: File too large"},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    for (const auto& [name, text] : c.inputs) testing::write_text(name, text);
    const std::string program = std::string(PELMO_PROGRAM_DIR) + "/" + c.program;
    const testing::ProcessRun whole = testing::run_process(program, c.arguments, {c.answers});
    ASSERT_EQ(whole.exit_status, 0) << c.program << "\n" << whole.output << whole.errors;
    ASSERT_TRUE(fs::exists("gnu-screen") && fs::exists("gnu-capture")) << c.program;
    const std::map<std::string, std::string> before = folder_bytes();

    const testing::ProcessRun cut =
        testing::run_with_file_size_limit(program, c.arguments, c.limit_bytes, c.answers);
    EXPECT_EQ(cut.exit_status, 1) << c.program << "\n" << cut.output << cut.errors;
    EXPECT_NE(cut.output.find(c.message + "\n"), std::string::npos) << c.program << "\n"
                                                                     << cut.output;
    EXPECT_EQ(cut.output.find("Normal termination"), std::string::npos) << c.program;
    // The earlier run's pictures and the inputs stand as they were; nothing else is left
    // (the results written before the plot are whole and may be this run's).
    const std::map<std::string, std::string> after = folder_bytes();
    for (const auto& [name, bytes] : before) {
      if (name.starts_with("gnu-") || c.inputs.count(name)) {
        ASSERT_TRUE(after.count(name)) << c.program << ": " << name;
        EXPECT_TRUE(after.at(name) == bytes) << c.program << ": " << name << " changed";
      }
    }
    for (const auto& [name, bytes] : after)
      EXPECT_TRUE(before.count(name)) << c.program << " left " << name;
  }
}

// A curve whose data file for gnuplot is cut by the limit while its picture would fit: gnuplot
// would draw half the curve as if it were all of it. The run stops before gnuplot, naming the
// plot's file, and keeps the earlier picture.
TEST_F(CutPictures, ACutPlotFileStopsTheRunBeforeGnuplot) {
  if (!fs::exists("/usr/bin/gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
  const testing::ScopedVariable terminal("PELMO_PLOT_TERMINAL", "png");
  std::string curve = " a long curve\n";
  for (int k = 1; k <= 400; ++k)
    curve += std::to_string(0.001 * k) + " " + std::to_string(1000.0 / k) + "\n";
  testing::write_text("l.dat", curve);
  testing::write_text("run.con", "'l.dat' 1 1 2 1\n");
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/multiplot";
  const testing::ProcessRun whole = testing::run_process(program, {"run.con"}, {"\n\n\n\n"});
  ASSERT_EQ(whole.exit_status, 0) << whole.output << whole.errors;
  const std::map<std::string, std::string> before = folder_bytes();
  ASSERT_LT(before.at("gnu-screen").size(), 8192u) << "the picture fits under the limit";

  const testing::ProcessRun cut =
      testing::run_with_file_size_limit(program, {"run.con"}, 8192, "\n\n\n\n");
  EXPECT_EQ(cut.exit_status, 1) << cut.output << cut.errors;
  EXPECT_NE(cut.output.find(" --F- Cannot write the file "), std::string::npos) << cut.output;
  EXPECT_NE(cut.output.find("/plgnu001.tmp: File too large\n"), std::string::npos) << cut.output;
  EXPECT_TRUE(folder_bytes() == before) << "the earlier picture and the inputs as they were";
}

}  // namespace
}  // namespace pelmo
