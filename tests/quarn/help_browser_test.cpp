// The help browser on small help files: blocks of a key, headers without regard to blanks and
// case, paging at the screen height, quitting, and keys with no text.
#include "quarn/help_browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "quarn/configuration.hpp"
#include "sys/sysinf.hpp"

namespace pelmo::quarn {
namespace {

constexpr std::string_view help_name = "test.hlp";

struct Shown {
  int status = -9;
  testing::ConsoleRun run;
};

Shown show(const std::vector<std::string>& lines, std::string_view marker, std::string_view key,
           const std::string& answers = "") {
  {
    std::ofstream out{std::string(help_name)};
    for (const std::string& line : lines) out << line << '\n';
  }
  Shown shown;
  shown.run = testing::run_with_answers(
      answers, [&] { i05fcbd1(help_unit, 6, help_name, marker, key, shown.status); });
  std::filesystem::remove(std::string(help_name));
  return shown;
}

TEST(HelpBrowser, BlocksOfAKey) {
  preset_system_block();
  const std::vector<std::string> file = {
      "==>TITLES", "A", "B", "==> USER-COMMAND: HELP", "C", " ==> user-command:  lo ad", "L1",
      "==> USER-COMMAND: LOAD", "L2", "==> USER-COMMAND: MODE", "M", "==> USER-COMMAND: LOAD",
      "  L3   ", "==> USER-COMMAND: EMPTY", "==> USER-COMMAND: NEXT", "N"};
  Shown s = show(file, title_marker, "TITLES");
  EXPECT_EQ(s.status, help_shown);
  EXPECT_EQ(s.run.screen, "A\nB\n");
  s = show(file, command_marker, "LOAD");  // lower case and blanks in a header; blocks joined
  EXPECT_EQ(s.run.screen, "L1\nL2\n  L3\n");
  s = show({"==> titlesandmore", "T"}, title_marker, "TITLES");
  EXPECT_EQ(s.run.screen, "T\n");
  s = show(file, command_marker, "EMPTY");  // a block of marker lines only
  EXPECT_EQ(s.status, help_not_found);
  EXPECT_EQ(s.run.screen, " I05FCBD1 --- No information for: ==> USER-COMMAND: EMPTY\n");
  s = show({"one", "==> X", "two"}, "", "");  // no marker: the whole file
  EXPECT_EQ(s.run.screen, "one\n==> X\ntwo\n");
  Shown missing;
  testing::console_text_of([&] { i05fcbd1(help_unit, 6, "no-such.hlp", "==>", "TITLES", missing.status); });
  EXPECT_EQ(missing.status, help_no_file);
}

TEST(HelpBrowser, PagesAtTheScreenHeight) {
  preset_system_block();
  sysinf().screenH = 25;
  std::vector<std::string> file = {"==>TITLES"};
  for (int k = 1; k <= 30; ++k) file.push_back("line " + std::to_string(k));
  const std::string prompt = " ===> Enter \"E\" to quit or press CR for more information: ";
  Shown s = show(file, title_marker, "TITLES", "\n");
  EXPECT_EQ(s.status, help_shown);
  const std::size_t at = s.run.screen.find(prompt);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(s.run.screen.substr(at - 8, 8), "line 22\n");  // the prompt before line 23
  EXPECT_EQ(s.run.screen.substr(at + prompt.size(), 8), "line 23\n");
  s = show(file, title_marker, "TITLES", "e\n");
  EXPECT_EQ(s.status, help_quit);
  EXPECT_EQ(s.run.screen.substr(s.run.screen.size() - prompt.size()), prompt);
  s = show(file, title_marker, "TITLES", "");  // the end of input quits
  EXPECT_EQ(s.status, help_quit);
  sysinf().screenH = 50;
}

}  // namespace
}  // namespace pelmo::quarn
