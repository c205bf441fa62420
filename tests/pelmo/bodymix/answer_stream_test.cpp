// The answer source of bodymix: the switch scan's debug lines and names for the command lines
// of its cases, the look-up without case under FAT32, and the whole entry run through the
// optimisation package (the set-up once, its lines, the answer file found by its name as typed).
#include "answer_stream.hpp"

#include <gtest/gtest.h>

#include <cctype>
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

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(AnswerStream, SwitchScan) {
  const std::string long_path = "/home/User/.local/share/pelmo/" + std::string(60, 'x') + "/Mix.cmd";
  struct Case {
    std::vector<std::string> words;
    std::string name;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {{}, "bodymix.ans", ""},
      // CM does not match UC: the name stays empty, even if bodymix.ans exists.
      {{"/cmd=q.cmd"}, "", scan_line("CMD=Q.CMD") + count_line(0)},
      // The name as typed: the letters of the switch alone are matched without case.
      {{"/cmd=q.cmd", "/ucmd=m.cmd"},
       "m.cmd",
       scan_line("CMD=Q.CMD") + count_line(0) + scan_line("UCMD=M.CMD") + count_line(1) +
           match_line("UCMD=M.CMD")},
      {{"-uc=mix.ans"}, "mix.ans", scan_line("UC=MIX.ANS") + count_line(1) + match_line("UC=MIX.ANS")},
      // An empty "=" part names nothing and the scan goes on.
      {{"/uc=", "/UC=b.ans"},
       "b.ans",
       scan_line("UC=") + count_line(1) + match_line("UC=") + scan_line("UC=B.ANS") + count_line(1) +
           match_line("UC=B.ANS")},
      // One letter "U" (and a blank) abbreviates UC: a match, but no "UC" to take a name from.
      {{"/u"}, "", scan_line("U") + count_line(1) + match_line("U")},
      // An absolute path longer than the shown buffer is taken whole.
      {{"/Ucmd=" + long_path},
       long_path,
       scan_line(upper(("Ucmd=" + long_path).substr(0, 80))) + count_line(1) +
           match_line(upper(("Ucmd=" + long_path).substr(0, 80)))},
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
                             " m.cmd" + std::string(123, ' ') + "\n  Choose type of data file format:.\n";
  EXPECT_NE(r.output.find(set_up), std::string::npos) << r.output;
  // The second evaluation finds the set-up made: no second scan, no second dialogue.
  EXPECT_NE(r.output.find(" ==> PROBLEM,USER,O,1\n"), std::string::npos);
  EXPECT_EQ(testing::count_of(r.output, " -1- "), 2);
  EXPECT_EQ(testing::count_of(r.output, " -2- "), 1);
  EXPECT_EQ(testing::count_of(r.output, "Choose type of data file format"), 1);
}

}  // namespace
}  // namespace pelmo::bodymix
