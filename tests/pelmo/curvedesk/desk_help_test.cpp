// Help topics and the log view, over a recording DeskWindows, with files in the test's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desk_help.hpp"
#include "recording_desk_windows.hpp"

namespace pelmo::curvedesk {
namespace {

using testing::RecordingDeskWindows;

// The temporary stream closes at the end of the statement, so the text is on disk before the code
// under test opens the file. An existing file is replaced; a missing directory is not created, and
// nothing reports that failure.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string lines_of(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Indices count from 0, so [8] is the ninth topic and [15] the last of the sixteen. The item is
// what the menu shows; the key is what show_help_topic looks for after "%%%".
TEST(DeskHelp, SixteenTopicsInMenuOrder) {
  ASSERT_EQ(help_topics().size(), 16u);
  EXPECT_EQ(help_topics()[0].key, "ABOUT");
  EXPECT_EQ(help_topics()[8].item, "Guinfit Options");
  EXPECT_EQ(help_topics()[8].key, "GUINFIT");
  EXPECT_EQ(help_topics()[15].key, "BODYFIT");
}

TEST(DeskHelp, SectionsAndTheirEdges) {
  const std::string file = "help.txt";
  // The layout sets up the edges: EMPTY is followed at once by another header, BODYFIT has no
  // header after it, and PDIS has none at all.
  write_file(file, "%%%ABOUTX more words\nabout 1\nabout 2\n%%%EMPTY\n%%%LOAD\n%%%BODYFIT\n" +
                       std::string(100, 'b') + "\n   \nlast line\n");
  struct Case {
    const char* what;
    const char* key;
    std::string shown;  // the help window's text
    // One flag stands for two effects checked below: a key that is not found brings up the box and
    // also closes window 17.
    bool box;
  } cases[] = {
      {"a header with further letters opens the key's section", "ABOUT", " about 1\n about 2\n", false},
      {"an empty section leaves the window empty", "EMPTY", "", false},
      {"the last section runs to the end of the file; lines cut at 80", "BODYFIT",
       " " + std::string(80, 'b') + "\n \n last line\n", false},
      {"a missing key gives the box", "PDIS", "", true},
  };
  // Each case gets new windows and a new screen record, so calls and text of one case cannot
  // satisfy the next.
  for (const Case& c : cases) {
    RecordingDeskWindows windows;
    ScreenRecord screen;
    show_help_topic(windows, screen, file, c.key);
    EXPECT_EQ(windows.text_of(help_unit), c.shown) << c.what;
    EXPECT_EQ(windows.has("box \" DIALOG \" \"Cannot find help file\""), c.box) << c.what;
    EXPECT_EQ(windows.has("close 17"), c.box) << c.what;
    // The help window is opened (twice) and made active before the file is read.
    EXPECT_EQ(windows.with("open-text 17 \"Help Window\" at 48,0 size 78x46 buffer 300").size(), 2u);
  }
  RecordingDeskWindows missing;
  ScreenRecord screen;
  show_help_topic(missing, screen, "suite/no-such-help.txt", "ABOUT");
  // The missing file is named with its directory.
  EXPECT_TRUE(missing.has("box \" DIALOG \" \"Cannot find help file: no-such-help.txt in suite\""));
  std::filesystem::remove(file);
}

TEST(DeskHelp, SixHundredLinesPauseAfter250And500) {
  const std::string file = "long-help.txt";
  // The header of the next section bounds LOAD at exactly 600 lines, which gives pauses after 250
  // and 500 and a last stretch of 100 without one.
  write_file(file, "%%%LOAD\n" + lines_of(1, 600) + "%%%NEXT\n");
  RecordingDeskWindows windows;
  windows.keys = {13, 224};  // any key goes on
  ScreenRecord screen;
  show_help_topic(windows, screen, file, "LOAD");
  EXPECT_EQ(windows.with("key 17").size(), 2u);
  const std::string text = windows.text_of(help_unit);
  EXPECT_NE(text.find(" line 250\n Press ENTER to continue\n line 251\n"), std::string::npos);
  EXPECT_NE(text.find(" line 500\n Press ENTER to continue\n line 501\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 10), " line 600\n");
  std::filesystem::remove(file);
}

TEST(DeskHelp, QuitHelpClosesTheWindowOrDoesNothing) {
  RecordingDeskWindows windows;
  hquit(windows);
  // The whole call list is compared, so any further recorded call would fail the test.
  EXPECT_EQ(windows.calls, std::vector<std::string>{"close 17"});
}

TEST(DeskLog, PathRules) {
  EXPECT_EQ(log_file_path("D:\\raw\\", "out", "mar.log"), "D:\\raw\\out\\mar.log");
  // The first two parts are joined as they stand, so the directory must bring its own trailing
  // backslash; one is added only before the file name. Trailing blanks are dropped from each part.
  EXPECT_EQ(log_file_path("D:\\raw", "out", "mar.log"), "D:\\rawout\\mar.log");
  EXPECT_EQ(log_file_path("D:\\raw\\   ", "out   ", "mar.log  "), "D:\\raw\\out\\mar.log");
  const std::string long_directory(300, 'd');
  // 300 for the directory, none for the empty folder, 1 for the added backslash and 5 for "x.log"
  // make 306.
  EXPECT_EQ(log_file_path(long_directory, "", "x.log").size(), 306u);  // never cut
}

TEST(DeskLog, ShownUpToAKey) {
  std::filesystem::create_directories("logs/out");
  write_file("logs/out/mar.log", "first\n" + std::string(100, 'x') + "\n");
  write_file("logs/out/empty.log", "");
  struct Case {
    const char* what;
    const char* log;
    std::vector<int> keys;
    std::string shown;
    bool closed;
  } cases[] = {
      {"Enter closes the window", "mar.log", {13},
       " first\n " + std::string(80, 'x') + "\n Press ENTER to continue\n", true},
      {"an arrow key leaves it open", "mar.log", {224, 72},
       " first\n " + std::string(80, 'x') + "\n Press ENTER to continue\n", false},
      {"an empty log shows the prompt alone", "empty.log", {13}, " Press ENTER to continue\n", true},
  };
  for (const Case& c : cases) {
    RecordingDeskWindows windows;
    windows.keys.assign(c.keys.begin(), c.keys.end());
    ScreenRecord screen;
    logfileshow(windows, screen, "logs/", "out", c.log);
    EXPECT_EQ(windows.text_of(help_unit), c.shown) << c.what;
    EXPECT_EQ(windows.has("close 17"), c.closed) << c.what;
    // Closing hands over to window 15 as the very last call; a window left open must not end that
    // way.
    EXPECT_EQ(windows.calls.back() == "activate 15", c.closed) << c.what;
    // An arrow key arrives as two codes, 224 and then 72. Both must be taken, or the second would
    // be left for the next read.
    EXPECT_TRUE(windows.keys.empty()) << c.what;
  }
  RecordingDeskWindows windows;
  ScreenRecord screen;
  logfileshow(windows, screen, "logs/", "out", "other.log");
  EXPECT_TRUE(windows.has("box \" CURVEDESK \" \"Cannot find mar.log file\""));
  EXPECT_TRUE(windows.has("close 17"));
  std::filesystem::remove_all("logs");
}

}  // namespace
}  // namespace pelmo::curvedesk
