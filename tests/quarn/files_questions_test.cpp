// OPEN and CLOSE of the package's files, the file opener, the questions and the small
// services, replayed on console answers in the test's own folder.
#include "quarn/file_access.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "package_files.hpp"
#include "quarn/configuration.hpp"
#include "quarn/questions.hpp"
#include "quarn/services.hpp"
#include "sys/fixed_text.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

using testing_files::whole_file;

// The levels of a monitor line, 32 characters each.
std::vector<std::string> levels(std::vector<std::string> words) {
  // Missing levels become blanks and longer words are cut, so z1acs1 gets six texts of exactly 32
  // characters. A blank level stands for one that was not given.
  words.resize(6);
  for (std::string& w : words) w.resize(32, ' ');
  return words;
}

// A data set at its start, with the files removed at the end.
class Files : public ::testing::Test {
 protected:
  void SetUp() override { start_state(data); }
  void TearDown() override {
    // Open units outlive the test's data, so they are closed here, before their files are removed.
    // The loop closes all three whatever the test opened, and removing a file that is not there
    // only returns false.
    for (int unit : {3, 4, 7}) close_unit(unit);
    for (const char* name : {"out.txt", "one.cmd", "two.cmd", "fresh.txt"}) std::filesystem::remove(name);
  }
  DataSet data;
};

using testing_files::separator_block_text;

TEST_F(Files, OpenOfAnExistingOutputFileAppends) {
  // The temporary stream is closed at the end of the statement, so both lines are written before
  // the unit opens the file.
  std::ofstream("out.txt") << "old line 1\nold line 2\n";
  auto words = levels({"OPEN", "DATA", "WRITE", "out.txt"});
  EXPECT_EQ(z1acs1(data, words), access_done);
  EXPECT_EQ(data.dwUnit, default_output_unit);
  // The element holds the unit number while the file is open, not a plain 1, and goes back to 0 on
  // CLOSE.
  EXPECT_EQ(data.stat(st::output_file_open), default_output_unit);
  EXPECT_EQ(data.output_file, "out.txt");
  write_line(data.dwUnit, " later output");
  auto close = levels({"CLOSE", "DATA", "WRITE"});
  EXPECT_EQ(z1acs1(data, close), access_done);
  // After CLOSE the output goes to unit 6 again. The file is read back only after this point, when
  // the unit no longer holds it open.
  EXPECT_EQ(data.dwUnit, 6);
  EXPECT_EQ(data.stat(st::output_file_open), 0);
  EXPECT_EQ(whole_file("out.txt"),
            "old line 1\nold line 2\n" + std::string(separator_block_text) + " later output\n");
}

TEST_F(Files, MissingPartsGiveTheirDiagnostics) {
  data.MODEE4 = automatic_mode;
  // Neither the command nor the data set now holds a file name, and automatic mode asks for none,
  // so the command has to fail.
  data.source_file.clear();
  auto words = levels({"OPEN", "DATA", "READ"});
  int status = 0;
  std::string screen = testing::console_text_of([&] { status = z1acs1(data, words); });
  EXPECT_EQ(status, access_no_name);
  EXPECT_EQ(screen,
            " Z1ACS1 ---E- Execution of the command \"OPEN DATA READ\"\n"
            "              causes an error diagnostic: FILE NAME MISSED.\n");
  // An unknown word in the second level is reported as a missing type, just as if nothing had been
  // given.
  auto no_type = levels({"OPEN", "XX"});
  screen = testing::console_text_of([&] { status = z1acs1(data, no_type); });
  EXPECT_EQ(status, access_no_type);
  auto no_access = levels({"CLOSE", "DATA"});
  screen = testing::console_text_of([&] { status = z1acs1(data, no_access); });
  EXPECT_EQ(status, access_no_access);
  EXPECT_NE(screen.find("\"CLOSE DATA\"\n              causes an error diagnostic: ACCESS MISSED."),
            std::string::npos)
      << screen;
}

TEST_F(Files, CommandFilesReuseTheirUnit) {
  auto close = levels({"CLOSE", "COMMAND", "READ"});
  EXPECT_EQ(z1acs1(data, close), access_done);  // none open: nothing closed
  std::ofstream("one.cmd") << "RUN\n";
  std::ofstream("two.cmd") << "EXIT\n";
  auto first = levels({"OPEN", "COMMAND", "READ", "one.cmd"});
  ASSERT_EQ(z1acs1(data, first), access_done);
  EXPECT_EQ(data.crUnit, default_command_unit);
  // z1acs1 completes abbreviated levels in place, which is why second[1] reads COMMAND afterwards.
  // The blank access is accepted here, whereas CLOSE DATA without one is an error.
  auto second = levels({"OP", "C", "", "two.cmd"});
  ASSERT_EQ(z1acs1(data, second), access_done);
  EXPECT_EQ(trimmed_text(second[1]), "COMMAND");
  EXPECT_EQ(data.crUnit, default_command_unit);
  EXPECT_EQ(unit_file_name(default_command_unit), "two.cmd");
  std::string line;
  read_line(data.crUnit, line);
  // Shows that the unit really moved to the second file: had it stayed on one.cmd, the line would
  // be RUN.
  EXPECT_EQ(line, "EXIT");
  EXPECT_EQ(z1acs1(data, close), access_done);
  EXPECT_EQ(data.crUnit, 5);
  EXPECT_EQ(data.stat(st::command_file_open), 0);
  EXPECT_FALSE(unit_is_open(default_command_unit));
}

TEST_F(Files, DiagramsOfOpenAndClose) {
  auto open_help = levels({"OPEN", "HELP"});
  std::string screen = testing::console_text_of([&] { EXPECT_EQ(z1acs1(data, open_help), 0); });
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A fatal check, because the lines below are indexed without a further look at the size.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "        DATA ----- WRITE");
  EXPECT_EQ(lines[4], "      /      \\          \\");
  EXPECT_EQ(lines[5], " OPEN          \\          FILENAME");
  EXPECT_EQ(lines[6], "      \\          \\      /");
  EXPECT_EQ(lines[7], "        COMMAND -- READ");
  EXPECT_EQ(lines[8], "");
  auto close_help = levels({"CL", "H"});
  screen = testing::console_text_of([&] { EXPECT_EQ(z1acs1(data, close_help), 0); });
  EXPECT_NE(screen.find("\n         DATA ----- WRITE\n       /      \\\n CLOSE          \\\n"
                        "       \\          \\\n         COMMAND -- READ\n\n"),
            std::string::npos)
      << screen;
}

TEST_F(Files, QuotedNameOpensANewFile) {
  std::string name = "\"fresh.txt\"";
  EXPECT_EQ(z1opn1(data, 7, name, "WRITE", "UNKNOWN", output_data_purpose), 0);
  // The quotes ask for a new file even though UNKNOWN is passed, and they are stripped from the
  // caller's string. That is why name is set again, quotes included, before the second call.
  EXPECT_EQ(name, "fresh.txt");
  close_unit(7);
  data.MODEE4 = automatic_mode;  // no new name asked
  name = "\"fresh.txt\"";
  int result = 0;
  testing::console_text_of([&] { result = z1opn1(data, 7, name, "WRITE", "UNKNOWN", output_data_purpose); });
  EXPECT_EQ(result, io_file_exists);  // NEW refuses an existing file
}

TEST(Questions, YesNoIntegerAndReal) {
  preset_system_block();
  char answer = ' ';
  testing::ConsoleRun run = testing::run_with_answers("maybe\n y\n", [&] {
    answer = i05yesno("Is first derivative available?", "No", "!#~", 60);
  });
  // The first answer, "maybe", is refused and the question asked again; " y" then passes in spite
  // of its leading blank and small letter.
  EXPECT_EQ(answer, 'Y');
  EXPECT_NE(run.screen.find(" Please answer by Yes, No, or CR for default.\n"), std::string::npos);
  EXPECT_NE(run.screen.find("Is first derivative available? [ Y / N ]"), std::string::npos);
  EXPECT_NE(run.screen.find("< No >: "), std::string::npos) << run.screen;
  run = testing::run_with_answers("\n", [&] { answer = i05yesno("Go on?", "yes", "!#~", 60); });
  EXPECT_EQ(answer, 'Y');
  int value = 12;
  run = testing::run_with_answers("\n", [&] { i05aski("Number?", value, "!#~", 60); });
  EXPECT_EQ(value, 12);
  run = testing::run_with_answers("x\n 7, 8\n", [&] { i05aski("Number?", value, "!#~", 60); });
  // "x" is no number, so the question is repeated; from " 7, 8" only the first number is taken.
  EXPECT_EQ(value, 7);
  double real = 1.0 / 3.0;
  run = testing::run_with_answers("\n", [&] { e4askr2("Step?", real, "!#~", 60); });
  // An empty answer can thus change the variable: 1/3 is shown with three decimals and comes back
  // as 0.333.
  EXPECT_EQ(real, 0.333);  // the shown default taken
  run = testing::run_with_answers("", [&] { i05aski("Number?", value, "!#~", 60); });
  EXPECT_EQ(run.status, 0);  // end of input ends the program normally
}

TEST(Services, CpuMinutesAndSeconds) {
  int minutes = 0;
  double seconds = 0;
  split_minutes(125.5, minutes, seconds);
  // 125.5 s = 2 · 60 s + 5.5 s; the fraction stays with the seconds.
  EXPECT_EQ(minutes, 2);
  EXPECT_DOUBLE_EQ(seconds, 5.5);
  const std::string screen = testing::console_text_of([&] { e4cputime(1, minutes, seconds, 6); });
  EXPECT_EQ(screen.rfind(" CPU time used:", 0), 0u);
  EXPECT_EQ(screen.substr(screen.size() - 5), " sec\n");
  // The command's own exit status is expected; the raw result of std::system on Linux would be 3 ·
  // 256 = 768.
  EXPECT_EQ(e4system("exit 3"), 3);
  const std::string stamp = testing::console_text_of([] { e4stamp(6); });
  ASSERT_EQ(stamp.size(), 27u);  // " dd-Mmm-yyyy time hh:mm:ss" and the line end
  // The leading blank and the eleven characters of the date fill positions 0 to 11, so " time "
  // starts at 12. With its six characters, eight for the clock and the line end, the length is 27.
  EXPECT_EQ(stamp.substr(12, 6), " time ");
}

}  // namespace
}  // namespace pelmo::quarn
