// The answer source of bodymix: the switch scan's debug lines and names for the command lines
// of its cases, the look-up without case under FAT32, and the whole entry run through the
// optimisation package (the set-up once, its lines, the answer file found as M.CMD).
#include "answer_stream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "program_run_directory.hpp"
#include "text_files.hpp"
#include "sys/sysinf.hpp"

namespace pelmo::bodymix {
namespace {

namespace fs = std::filesystem;

std::string padded80(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
std::string scan_line(const std::string& text) { return "  -1- " + padded80(text) + "\n"; }
std::string count_line(int n) { return "  nOcc =            " + std::to_string(n) + "\n"; }
std::string match_line(const std::string& text) { return "  -2- " + padded80(text) + "\n"; }

TEST(AnswerStream, SwitchScan) {
  struct Case {
    std::vector<std::string> words;
    std::string name;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {{}, "bodymix.ans", ""},
      // CM does not match UC: the name stays empty, even if bodymix.ans exists.
      {{"/cmd=q.cmd"}, "", scan_line("CMD=Q.CMD") + count_line(0)},
      {{"/cmd=q.cmd", "/ucmd=m.cmd"},
       "M.CMD",
       scan_line("CMD=Q.CMD") + count_line(0) + scan_line("UCMD=M.CMD") + count_line(1) +
           match_line("UCMD=M.CMD")},
      {{"-uc=mix.ans"}, "MIX.ANS", scan_line("UC=MIX.ANS") + count_line(1) + match_line("UC=MIX.ANS")},
      // An empty "=" part names nothing and the scan goes on.
      {{"/uc=", "/UC=b.ans"},
       "B.ANS",
       scan_line("UC=") + count_line(1) + match_line("UC=") + scan_line("UC=B.ANS") + count_line(1) +
           match_line("UC=B.ANS")},
      // One letter "U" (and a blank) abbreviates UC: a match, but no "UC" to take a name from.
      {{"/u"}, "", scan_line("U") + count_line(1) + match_line("U")},
      // "U=" is not a leading part of UC.
      {{"/u=x"}, "", scan_line("U=X") + count_line(0)},
  };
  for (const Case& c : cases) {
    std::string name;
    const std::string lines = testing::console_text_of([&] { name = answer_file_name(c.words); });
    EXPECT_EQ(name, c.name) << c.lines;
    EXPECT_EQ(lines, c.lines);
  }
}

class AnswerFile : public testing::ProgramRunDirectory {
 protected:
  AnswerFile() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodymix") {}
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    fs::remove_all(dir_);
  }
};

TEST_F(AnswerFile, FoundWithoutCaseUnderFat32Only) {
  std::ofstream("m.cmd") << "SPHERE\n";
  fill_sysinf_dos();
  EXPECT_EQ(existing_answer_file("M.CMD"), "m.cmd");
  EXPECT_EQ(existing_answer_file("m.cmd"), "m.cmd");
  EXPECT_EQ(existing_answer_file("N.CMD"), "");
  EXPECT_EQ(existing_answer_file(""), "");
  fill_sysinf_unix(sysinf());
  EXPECT_EQ(existing_answer_file("M.CMD"), "");
  fill_sysinf_dos();
}

TEST_F(AnswerFile, EntryRunsTheSetUpOnceThroughThePackage) {
  std::ofstream("q.cmd") << "PROBLEM,USER,D\nPROBLEM,USER,O,1\nEXIT\n";
  std::ofstream("m.cmd") << "t\nc\nEXPERIMENT\n1\n0\nELLIPSOID\n1 1 1\n16 10 30\n1.5 0.5 3\n2\n"
                            "lys01.dat\n1\n0.5\n";
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat", "lys01.dat");
  const testing::ProcessRun r = run({"/cmd=q.cmd", "/ucmd=m.cmd"});
  EXPECT_EQ(r.exit_status, 0);
  const std::string set_up = " Welcome to user's problem\n" + scan_line("CMD=Q.CMD") + count_line(0) +
                             scan_line("UCMD=M.CMD") + count_line(1) + match_line("UCMD=M.CMD") +
                             " M.CMD" + std::string(123, ' ') + "\n  Choose type of data file format:.\n";
  EXPECT_NE(r.output.find(set_up), std::string::npos) << r.output;
  // The second evaluation finds the set-up made: no second scan, no second dialogue.
  EXPECT_NE(r.output.find(" ==> PROBLEM,USER,O,1\n"), std::string::npos);
  EXPECT_EQ(testing::count_of(r.output, " -1- "), 2);
  EXPECT_EQ(testing::count_of(r.output, " -2- "), 1);
  EXPECT_EQ(testing::count_of(r.output, "Choose type of data file format"), 1);
}

}  // namespace
}  // namespace pelmo::bodymix
