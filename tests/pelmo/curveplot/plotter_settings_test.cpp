// The plotter's first-pass switches, its ini file (read, write and read again; bad files),
// the window place, the mouse protocol of a right-drag zoom, and its dialogue texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plotter_dialogs.hpp"
#include "plotter_settings.hpp"

namespace pelmo::curveplot {
namespace {

// Each row's words go through take_frame_switches into a fresh FrameSwitches and PlotAppearance,
// and every field is then compared. The braces of a wanted FrameSwitches run in the order win_x,
// win_y, win_w, win_h, n_sim, x_title, y_title; empty braces mean the struct's own defaults, so
// those rows show that the words left the frame alone.
TEST(CurveplotSwitches, FirstPassTable) {
  struct Case {
    std::vector<std::string> words;
    FrameSwitches want;
    bool markers_on;
    // Wanted start of marker_chars; its length is also the wanted n_markers.
    std::string markers;
    double marker_size;
    const char* why;
  } cases[] = {
      {{"/WH=5", "/WW=150"}, {0, 0, 100, 20, 5, "", ""}, false, "", 1.0,
       "a height of 5 % gives 20 %, a width of 150 % gives 100 %"},
      {{"/wx=10", "/WX10", "/WY=x"}, {10, 0, 0, 0, 5, "", ""}, false, "", 1.0,
       "lower case works; without \"=\" or with a bad value the word is ignored"},
      {{"/XT=q [1/nm]", "/YT=", "/NSIM=9"}, {0, 0, 0, 0, 9, "q [1/nm]", ""}, false, "", 1.0,
       "titles from character 5; a word of 4 characters leaves the title"},
      {{"/NSIM", "/MS=bad"}, {0, 0, 0, 0, 5, "", ""}, false, "", 1.0,
       "a missing NSIM gives 5, a bad marker size 1.0"},
      {{"/M=OX", "/MS=2.5"}, {}, true, "OX", 2.5, "markers and their size"},
      {{"/M"}, {}, true, "", 1.0, "a bare /M: markers on, none set yet"},
      {{"file.dat", "/L", "/A"}, {}, false, "", 1.0, "view keys and files wait for the second pass"},
      {{"/Mine/WX=10/a.dat", "/MS=2/b.dat"}, {}, false, "", 1.0, "a word with a second / is a path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FrameSwitches s;
    PlotAppearance look;
    take_frame_switches(c.words, s, look);
    EXPECT_EQ(s.win_x, c.want.win_x);
    EXPECT_EQ(s.win_y, c.want.win_y);
    EXPECT_EQ(s.win_w, c.want.win_w);
    EXPECT_EQ(s.win_h, c.want.win_h);
    EXPECT_EQ(s.n_sim, c.want.n_sim);
    EXPECT_EQ(s.x_title, c.want.x_title);
    EXPECT_EQ(s.y_title, c.want.y_title);
    EXPECT_EQ(look.markers_on, c.markers_on);
    EXPECT_EQ(look.n_markers, static_cast<int>(c.markers.size()));
    // Only the wanted length is compared, so whatever marker_chars holds behind it does not
    // matter. For a row without markers this compares two empty strings, and the count above
    // carries the check.
    EXPECT_EQ(look.marker_chars.substr(0, c.markers.size()), c.markers);
    EXPECT_EQ(look.marker_size, c.marker_size);
  }
}

// Both words are accepted, but only the path fills a slot: the one with further slashes is stored
// whole as a file name, while "/A" sets view mode 2 and adds no file.
TEST(CurveplotSwitches, AbsolutePathIsAFileNotAKey) {
  CurveStore store;
  EXPECT_TRUE(takeWord(store, "/data/run/a.dat"));
  EXPECT_TRUE(takeWord(store, "/A"));
  // Fatal on failure, because the next line indexes slots[0].
  ASSERT_EQ(store.n_files(), 1);
  EXPECT_EQ(store.slots[0].file, "/data/run/a.dat");
  EXPECT_EQ(store.view_mode, 2);
}

TEST(CurveplotSwitches, ViewKeysOfTheSecondPass) {
  struct Case {
    std::vector<std::string> words;
    int mode, power;
    const char* why;
  } cases[] = {
      {{"/L", "/A", "a.dat"}, 2, 0, "the last view key wins"},
      {{"/LL", "a.dat"}, 7, 0, "/LL: log Y against log X"},
      {{"/lx", "a.dat"}, 1, 0, "lower case, only characters 2 and 3 compared"},
      {{"/2", "a.dat"}, 3, 0, "Y·s²"},
      {{"/4x", "a.dat"}, 4, 0, "Y·s⁴"},
      {{"/**2", "a.dat"}, 2, 0, "the power key before any file sets only the mode"},
      {{"a.dat", "/**2"}, 2, 2, "after a file: its power"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CurveStore store;
    // Starting in mode 1 means that a row expecting 2, 3, 4 or 7 passes only if a key really
    // changed the mode.
    store.view_mode = 1;
    ASSERT_TRUE(takeWords(store, c.words));
    EXPECT_EQ(store.view_mode, c.mode);
    EXPECT_EQ(store.slots[0].y_power, c.power);
  }
}

TEST(CurveplotSwitches, WindowPlace) {
  struct Case {
    FrameSwitches s;
    WindowPlace want;
    const char* why;
  } cases[] = {
      {{0, 30, 0, 0, 5, "", ""}, {-1, -1, -1, -1}, "an offset for Y alone leaves the kit's placement"},
      {{10, 0, 0, 0, 5, "", ""}, {100, 0, 0, 0}, "X offset alone: left edge at 10 %, sizes 0"},
      {{10, 5, 40, 40, 5, "", ""}, {100, 38, 400, 307}, "factorview's window, truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The switches are percentages of a 1000 by 768 screen: 5 % of 768 is 38.4 and gives top 38,
    // 40 % of 768 is 307.2 and gives height 307. Four times -1 stands for no placement of our own.
    const WindowPlace p = window_place(c.s, 1000, 768);
    EXPECT_EQ(p.left, c.want.left);
    EXPECT_EQ(p.top, c.want.top);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
  }
}

TEST(CurveplotIni, ReadWriteAndBadFiles) {
  // A bare /M takes the markers of the ini lines: "!" is a blank.
  PlotAppearance bare;
  // markers_on without markers_set is the state a bare /M leaves, and it lets the ini lines supply
  // the markers.
  bare.markers_on = true;
  ASSERT_TRUE(read_ini_text("159 O\n30, !\n190 'X'\n", bare));
  EXPECT_EQ(bare.curve_colours, (std::vector<int>{159, 30, 190}));
  // O, a blank for "!", and X are the three markers; the fourth character is padding and is not
  // counted in n_markers.
  EXPECT_EQ(bare.marker_chars.substr(0, 4), "O X ");
  EXPECT_EQ(bare.n_markers, 3);
  // Written and read again, the appearance comes back.
  PlotAppearance again;
  again.markers_on = true;
  // The blank marker is the delicate part of this round trip: it has to be written in a form that
  // reads back as a marker, or the count would drop to 2.
  ASSERT_TRUE(read_ini_text(ini_text(bare), again));
  EXPECT_EQ(again.curve_colours, bare.curve_colours);
  EXPECT_EQ(again.marker_chars, bare.marker_chars);
  EXPECT_EQ(again.n_markers, bare.n_markers);
  // A colour above 255 gives 223; markers given by /M= are kept.
  PlotAppearance given;
  given.markers_on = given.markers_set = true;
  given.marker_chars = "OX";
  given.n_markers = 2;
  ASSERT_TRUE(read_ini_text("300 Z\n12 Y\nnot a colour\n40 W\n", given));
  // 300 is out of range and becomes 223, 12 is taken as it is, and the line without a number ends
  // the reading, so the 40 after it never arrives.
  EXPECT_EQ(given.curve_colours, (std::vector<int>{223, 12}));
  EXPECT_EQ(given.marker_chars, "OX");
  // No colour at all, or arbitrary bytes: the defaults, and "123456789O" for a bare /M.
  for (std::string_view bad : {std::string_view(""), std::string_view("\xff\xfe\0\x01 junk", 9)}) {
    PlotAppearance look;
    look.markers_on = true;
    // The false return still leaves a usable appearance, with default colours and ten markers. The
    // explicit length 9 of the second text keeps its zero byte and what follows it.
    EXPECT_FALSE(read_ini_text(bad, look));
    EXPECT_EQ(look.curve_colours, default_curve_colours);
    EXPECT_EQ(look.marker_chars.substr(0, 10), "123456789O");
    EXPECT_EQ(look.n_markers, 10);
  }
  // The file in the working folder is found; a bad one is named in a message.
  std::vector<std::string> shown;
  {
    std::ofstream("curveplot.ini") << "junk\n";
  }
  PlotAppearance look;
  load_ini_file(look, [&](const std::string& text) { shown.push_back(text); });
  // Removed before the fatal check below, so a failure there cannot leave the junk file for a
  // later test to find.
  std::filesystem::remove("curveplot.ini");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "CURVEPLOT -W- Default colours, cannot read \"curveplot.ini\"");
  EXPECT_EQ(look.curve_colours, default_curve_colours);
}

TEST(CurveplotMouse, RightDragZoomThenLeftClick) {
  PlotState s;
  bool dragging = false;
  std::vector<PlotState> drawn;
  // Stores a copy of the state at each drawing, so drawn[i] keeps what that drawing saw even
  // though s changes afterwards.
  const auto draw = [&] { drawn.push_back(s); };
  apply_mouse(MouseInput::move, 1, 1, s, dragging, draw);  // not dragging: nothing
  EXPECT_TRUE(drawn.empty());
  apply_mouse(MouseInput::right_press, 2000, 3000, s, dragging, draw);
  apply_mouse(MouseInput::move, 5000, 6000, s, dragging, draw);
  apply_mouse(MouseInput::right_release, 6000, 7000, s, dragging, draw);
  apply_mouse(MouseInput::left_press, 0, 0, s, dragging, draw);
  // Five inputs give three drawings: the right press, the move and the left press. The release
  // only stores the final corner, which is why drawn[1] still has 5000 and 7000 first appears in
  // drawn[2].
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_TRUE(drawn[0].show_selection);  // the rubber band while the button is held
  EXPECT_EQ(drawn[1].sel_x1, 5000);
  EXPECT_FALSE(drawn[1].zoom_on);
  EXPECT_TRUE(drawn[2].zoom_on);  // the left click shows the region
  EXPECT_FALSE(drawn[2].show_selection);
  // The rectangle runs from the right press to the right release; the left click at 0, 0 does not
  // move either corner.
  EXPECT_EQ(drawn[2].sel_x0, 2000);
  EXPECT_EQ(drawn[2].sel_y1, 7000);
  EXPECT_FALSE(dragging);
}

TEST(CurveplotDialogs, FileTypesFiltersListAndGuide) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"a.dat", 1}, {"b.FIT", 3}, {"c.fit", 3}, {"run.con", 6}, {"x.data", 7},
               {"x.co", 7}, {"noextension", 7}, {"d.fiz", 5}};
  for (const Case& c : cases) EXPECT_EQ(file_type_of(c.name), c.type) << c.name;
  // filter_strings counts from 0 and file types from 1, so index 2 belongs to type 3, whose own
  // pattern comes first in the list.
  EXPECT_EQ(filter_strings[2].substr(0, 60),
            "Files     *.fit|*.fit|Files     *.fim|*.fim|Files     *.fiz|");
  EXPECT_EQ(filter_strings[6].substr(0, 18), "All files     *.*|");
  // Numbers start at 1, trailing blanks of a name are dropped, and the carriage return stands
  // between entries but not after the last.
  EXPECT_EQ(file_list_text({"a.dat", "dir/b.dat  ", "c.int"}), "1: a.dat\r2: dir/b.dat\r3: c.int");
  const std::string guide = quick_guide_text();
  EXPECT_EQ(std::count(guide.begin(), guide.end(), '\r'), 28);
  // The carriage return in the searched text pins the end of the number, so 250 would not pass for
  // 25.
  EXPECT_NE(guide.find("\r Maximum number of data files:25\r"), std::string::npos);
  EXPECT_NE(guide.find("per curve:5001\r    Usage:\r"), std::string::npos);
  EXPECT_NE(guide.find(" Use also the \"View\" menu to change the scale.\r"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::curveplot
