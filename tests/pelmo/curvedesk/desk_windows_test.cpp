// The desk's window placements, its fonts and the information banner.
#include <gtest/gtest.h>

#include "desk_windows.hpp"
#include "recording_desk_windows.hpp"

namespace pelmo::curvedesk {
namespace {

using testing::RecordingDeskWindows;

// Checks the desk's window arithmetic, then the start-up calls built on it. The placement
// functions are called with plain sizes and their results compared as numbers. The other tests
// hand winsize11, wininfor, wininfo and grclose a RecordingDeskWindows, whose calls come back as
// text lines that has and with search. The font test scripts which registration attempt succeeds
// and what is typed at the prompt, then reads the attempts, the messages and the resulting cell
// height from that same record.
TEST(DeskPlacement, FrameHelpAndCommandWindows) {
  // winsize11: frames up to 800 by 600 stay; 1280 by 1024 -> 12/13 of each at (25, 25).
  EXPECT_FALSE(desk_frame_place({800, 600}));
  // Fractions are dropped: 1280 x 12/13 = 1181.5 gives 1181 and 1024 x 12/13 = 945.2 gives 945.
  const auto large = desk_frame_place({1280, 1024});
  ASSERT_TRUE(large);
  EXPECT_EQ((std::vector<int>{large->left, large->top, large->width, large->height}),
            (std::vector<int>{25, 25, 1181, 945}));
  // One side over its limit is enough: 801 is too wide although 400 is well under 600.
  EXPECT_TRUE(desk_frame_place({801, 400}));
  // staprods on 1024 by 768: C = 127, R = 46 -> column 48, 78 columns, 46 rows.
  const CellPlace help = help_window_place({1024, 768});
  EXPECT_EQ((std::vector<int>{help.left, help.top, help.columns, help.rows}),
            (std::vector<int>{48, 0, 78, 46}));
  // wininfo at R = 25 (a frame 432 pixels high): 25 times 0.76 in single precision is just
  // under 19, so the top row is 18; R / 6 = 4 rows.
  const CellPlace info = wininfo_place({1024, 432});
  EXPECT_EQ(frame_rows({1024, 432}), 25);
  EXPECT_EQ(info.top, 18);
  EXPECT_EQ(info.rows, 4);
  // The halving is in whole numbers: 127 / 2 = 63, so 78 columns here and 88 for wininfor.
  EXPECT_EQ(info.columns, 127 / 2 + 15);
  // wininfor: the same place with C/2 + 25 columns.
  EXPECT_EQ(wininfor_place({1024, 432}).columns, 127 / 2 + 25);
  EXPECT_EQ(wininfor_place({1024, 432}).top, 18);
}

TEST(DeskPlacement, Winsize11OnALargeScreen) {
  RecordingDeskWindows windows;
  windows.largest = {1280, 1024};
  const ScreenRecord screen = winsize11(windows);
  EXPECT_TRUE(windows.has("frame 25,25 1181x945"));
  EXPECT_EQ(screen.frame_width, 1181);
  // The graphics window is sized from the reduced frame, not the screen: 767 by 614 is 0.65 of
  // 1181 by 945 with fractions dropped.
  EXPECT_TRUE(windows.has("open-graphics 15 \" 3D-GRAPHICS \" 767x614 at 0,0"));
  EXPECT_EQ(screen.char_height, 17);  // the measured cell of h14w10f
  EXPECT_EQ(screen.char_width, 8);
  // Fonts in c:\f32\lib\: nothing is written to standard output.
  EXPECT_TRUE(windows.with("write").empty());
  // The first pattern registers, so the other places must not be tried.
  EXPECT_EQ(windows.with("register"), std::vector<std::string>{"register c:\\f32\\lib\\*.fon"});
}

TEST(DeskFonts, RegistrationPathsAndThePrompt) {
  struct Case {
    const char* what;
    int first_found;             // the first pattern that registers (0: none of the three)
    // An empty list means end of input at the prompt, while a list holding "" means a blank line
    // was entered; both must lead to the same patterns and messages.
    std::vector<std::string> answers;
    // Decides the fourth attempt, the one made with the pattern built from the answer.
    bool answer_registers;
    std::vector<std::string> expected_patterns;
    std::vector<std::string> expected_lines;  // written to the command window
    std::vector<std::string> fonts_refused;
    // 17 is the measured cell of a font that could be set, 12 the value left when none could.
    int char_height;
  } cases[] = {
      {"the second place", 2, {}, false, {"c:\\f32\\lib\\*.fon", "c:\\*.fon"}, {}, {}, 17},
      {"the current directory", 3, {}, false,
       {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon"}, {}, {}, 17},
      {"an answer up to its first blank", 0, {"/usr/fonts/ and more"}, true,
       {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon", "/usr/fonts/*.FON"},
       {std::string(no_fonts_line1) + "\n", std::string(no_fonts_line2) + "\n",
        std::string(font_prompt), std::string(fonts_found_line) + "\n"},
       {}, 17},
      {"an empty answer tries *.FON once more", 0, {""}, false,
       {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon", "*.FON"},
       {std::string(no_fonts_line1) + "\n", std::string(no_fonts_line2) + "\n",
        std::string(font_prompt), std::string(no_font_warning) + "\n"},
       {}, 12},
      {"end of input at the prompt counts as an empty answer", 0, {}, false,
       {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon", "*.FON"},
       {std::string(no_fonts_line1) + "\n", std::string(no_fonts_line2) + "\n",
        std::string(font_prompt), std::string(no_font_warning) + "\n"},
       {}, 12},
      {"a long answer is never cut", 0, {std::string(60, 'd')}, true,
       {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon", std::string(60, 'd') + "*.FON"},
       {std::string(no_fonts_line1) + "\n", std::string(no_fonts_line2) + "\n",
        std::string(font_prompt), std::string(fonts_found_line) + "\n"},
       {}, 17},
      {"every font refused: the unmeasured cell", 1, {}, false, {"c:\\f32\\lib\\*.fon"}, {},
       {"h14w10f", "h14w10r", "h14w10v"}, 12},
  };
  for (const Case& c : cases) {
    RecordingDeskWindows windows;
    windows.answers.assign(c.answers.begin(), c.answers.end());
    int tried = 0;
    const bool registers = c.answer_registers;
    const int first = c.first_found;
    windows.fonts = [&](std::string_view) {
      ++tried;
      // Attempts 1 to 3 are the fixed places: with first = 2 the first returns -1 and the second
      // 1. With first = 0 all three fail, and the fourth follows the answer.
      if (tried <= 3) return first != 0 && tried >= first ? 1 : -1;
      return registers ? 1 : -1;
    };
    windows.refused_fonts.insert(c.fonts_refused.begin(), c.fonts_refused.end());
    const ScreenRecord screen = winsize11(windows);
    std::vector<std::string> patterns, lines;
    // The cut of 9 removes "register ", and the 8 below removes "write 6 ", leaving the bare
    // pattern or text in call order.
    for (const std::string& call : windows.with("register ")) patterns.push_back(call.substr(9));
    for (const std::string& call : windows.with("write 6 ")) lines.push_back(call.substr(8));
    EXPECT_EQ(patterns, c.expected_patterns) << c.what;
    EXPECT_EQ(lines, c.expected_lines) << c.what;
    EXPECT_EQ(screen.char_height, c.char_height) << c.what;
    // After a font message the graphics window (the active one) is cleared.
    if (!c.expected_lines.empty()) {
      EXPECT_GE(windows.with("clear 15").size(), 2u) << c.what;
    }
  }
  // The answer is joined to *.FON with no separator added, so a folder needs its own closing
  // slash.
  EXPECT_EQ(font_pattern("dir"), "dir*.FON");
  EXPECT_EQ(font_pattern(""), "*.FON");
}

TEST(DeskInformation, BannerAndTheCommandWindowOfStartUp) {
  const auto banner = information_banner();
  for (const std::string& line : banner) EXPECT_EQ(line.size(), 81u) << line;
  EXPECT_EQ(banner[0].substr(0, 27), std::string(26, '=') + "C");
  // The 28-character title starts at index 26 of 81, which leaves 27 characters after it.
  EXPECT_EQ(banner[0].substr(26, 28), "CURVEDESK Information window");
  EXPECT_EQ(banner[1].substr(36, 10), "version2.3");
  EXPECT_EQ(banner[1].substr(0, 36), std::string(36, '='));
  RecordingDeskWindows windows;
  wininfor(windows);
  // 1024 by 768: C = 127, R = 46 -> top 34 (46 x 0.76 = 34.96), 7 rows, 88 columns, 200 rows.
  EXPECT_TRUE(windows.has("open-text 6 \"Command Window\" at 0,34 size 88x7 buffer 200"));
  EXPECT_EQ(windows.with("write 6 ").size(), 5u);
  wininfo(windows);
  // Calls from wininfor are still in the record; the width 78 and buffer 0 tell this window from
  // the earlier 88 and 200.
  EXPECT_TRUE(windows.has("open-text 6 \"Command Window\" at 0,34 size 78x7 buffer 0"));
  // grclose is given no unit, so the window to be cleared is chosen by making it active first.
  windows.activate_window(17);
  grclose(windows);
  EXPECT_EQ(windows.calls.back(), "clear 17");
}

}  // namespace
}  // namespace pelmo::curvedesk
