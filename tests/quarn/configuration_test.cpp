// The configuration file quarn.ini: one table of key lines and what they set, as the start-up
// reads them key by key through the token search; and the run without the file.
#include "quarn/configuration.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/fixed_text.hpp"
#include "sys/sysinf.hpp"

namespace pelmo::quarn {
namespace {

struct Read {
  DataSet data;
  std::string screen;
};

// Reads a quarn.ini of the given lines in the test's folder, then removes it.
Read read_file(const std::vector<std::string>& lines) {
  {
    std::ofstream out{std::string(configuration_file)};
    for (const std::string& line : lines) out << line << '\n';
  }
  Read read;
  preset_system_block();
  preset_package(read.data);
  read.screen = testing::console_text_of([&] { read_configuration(read.data); });
  std::filesystem::remove(std::string(configuration_file));
  return read;
}

TEST(Configuration, KeyLines) {
  struct Case {
    std::string line;
    int height, width;
    std::string cpu, help, comments;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"ScreenHight 50", 50, 128, "x86", "quarn.hlp", "!#~ ", "height set"},
      {"ScreenHight 6", 6, 128, "x86", "quarn.hlp", "!#~ ", "a value of one digit"},
      {"ScreenHight=7 ! small", 7, 128, "x86", "quarn.hlp", "!#~ ", "one digit, then a comment"},
      {"!ScreenHight 50", 0, 128, "x86", "quarn.hlp", "!#~ ", "commented out: 0"},
      {"xxScreenHight 9", 0, 128, "x86", "quarn.hlp", "!#~ ", "inside a longer word: 0"},
      {"ScreenWidth=100", 50, 100, "x86", "quarn.hlp", "!#~ ", "\"=\" separates"},
      {"MyCPUtype P5", 50, 128, "P5", "quarn.hlp", "!#~ ", "a text key inside a word"},
      {"HelpFile c:\\quarn\\quarn.hlp", 50, 128, "x86", "c:\\quarn\\quarn.hlp", "!#~ ", "help path"},
      {"commentChars !", 50, 128, "x86", "quarn.hlp", "!   ", "one comment character"},
  };
  for (const Case& c : cases) {
    const Read read = read_file({"[quarn settings]", c.line});
    EXPECT_EQ(sysinf().screenH, c.height) << c.why;
    EXPECT_EQ(sysinf().screenW, c.width) << c.why;
    EXPECT_EQ(trimmed_text(sysinf().cpuName), c.cpu) << c.why;
    EXPECT_EQ(read.data.help_file, c.help) << c.why;
    EXPECT_EQ(read.data.settings.comment_chars, c.comments) << c.why;
    EXPECT_EQ(read.data.settings.storage_unit, default_storage_unit) << c.why;
  }
  // A key missing from the file keeps its default and says so.
  const Read read = read_file({"ScreenHight 50"});
  EXPECT_NE(read.screen.find(" I05RIN2 --E- No data lines with \"CursorPosition\" found.\n"),
            std::string::npos);
  EXPECT_EQ(read.data.settings.answer_column, 60);
  EXPECT_EQ(read_file({"CommandFileUnit 8"}).data.settings.command_unit, 8);
}

TEST(Configuration, MissingFileKeepsTheDefaults) {
  DataSet data;
  preset_system_block();
  preset_package(data);
  const std::string screen = testing::console_text_of([&] { EXPECT_FALSE(read_configuration(data)); });
  EXPECT_EQ(screen, " E4MAIN -W- Initialization file quarn.ini not found!\n");
  EXPECT_EQ(sysinf().screenH, 50);
  EXPECT_EQ(sysinf().screenW, 128);
  EXPECT_EQ(data.command_file, "quarn.cmd");
  EXPECT_EQ(data.settings.comment_chars, "!#~ ");
}

}  // namespace
}  // namespace pelmo::quarn
