// The Data processing dialog on a fake dialog module: building from the slot table, the
// read-back with its Sync capture, the spinners, Finish, Clear, Active Toggle, and the
// dialog's place across reopenings.
#include <gtest/gtest.h>

#include <fstream>

#include "data_dialog.hpp"
#include "recording_desk_windows.hpp"

namespace pelmo::curvedesk {
namespace {

using testing::RecordingDeskWindows;

// A curve file of n points: s = k/100, I = 100/k, sigma = 1.
void write_curve(const std::string& name, int points) {
  std::ofstream out(name);
  out << "a test curve\n sample c= 2.0\n";
  for (int k = 1; k <= points; ++k) out << k / 100.0 << " " << 100.0 / k << " 1\n";
}

struct OpenDialog : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  void open() { saxsanalysis(state, windows); }
  std::string box(int row, int column) { return windows.controls[row_control(row, column)].text; }
};

TEST_F(OpenDialog, FirstOpeningShowsTheStartValuesAtTheResourcePlace) {
  open();
  EXPECT_TRUE(windows.has("menu 1 greyed"));
  EXPECT_TRUE(windows.dialog_shown);
  EXPECT_EQ(windows.with("dialog-move").size(), 0u);
  for (int r = 1; r <= slot_rows; ++r) {
    EXPECT_EQ(box(r, 2), "1");
    EXPECT_EQ(box(r, 3), "1");
    EXPECT_EQ(box(r, 4), "9999");
    EXPECT_EQ(box(r, 5), real_box_text(1.0));
    EXPECT_FALSE(windows.controls[row_control(r, 7)].checked);
    EXPECT_EQ(windows.controls[nend_spinner(r)].position, 9999);
    EXPECT_EQ(windows.controls[units_spinner(r)].high, 4);
  }
  EXPECT_EQ(real_box_text(2.5), "2.500");
  EXPECT_EQ(windows.controls[range_to_box].text, "9999");
}

TEST_F(OpenDialog, MissingResourceWritesItsLine) {
  windows.missing_dialogs.insert(data_dialog);
  open();
  EXPECT_EQ(windows.text_of(command_unit), "error: resource no555555555555t found\n");
  EXPECT_FALSE(windows.dialog_shown);
}

TEST(FreeFormatItem, FirstWordOfATextOrNothing) {
  const struct {
    std::string_view text;
    std::optional<std::string> item;
  } cases[] = {
      {"my file.dat", "my"}, {"  a,b", "a"}, {"x/y", "x"}, {"'two words' x", "two words"},
      {"", std::nullopt},    {"   ", std::nullopt},        {"12", "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_item(c.text), c.item) << c.text;
}

TEST_F(OpenDialog, ReadBackOfTypedBoxes) {
  open();
  windows.controls[row_control(1, 1)].text = "my file.dat";
  windows.controls[row_control(1, 3)].text = "";      // blank: the text shown at building
  windows.controls[row_control(2, 3)].text = "0";     // 0 is read as 1
  windows.controls[row_control(2, 4)].text = "0";     // and as 9999 for nEnd
  windows.controls[row_control(3, 2)].text = "7";     // no range check
  windows.controls[row_control(3, 5)].text = "2.5e0";
  windows.controls[row_control(3, 6)].text = "abc";   // not a number: 0
  windows.controls[row_control(4, 4)].text = "250";
  windows.controls[row_control(4, 7)].checked = true;
  state.row(1).nbeg = 5;  // a spinner step since: the blank box brings back the shown "1"
  read_back_rows(state, windows);
  EXPECT_EQ(state.row(1).file_name, "my");
  EXPECT_EQ(state.row(1).nbeg, 1);
  EXPECT_EQ(state.row(2).nbeg, 1);
  EXPECT_EQ(state.row(2).nend, 9999);
  EXPECT_EQ(state.row(3).units, 7);
  EXPECT_DOUBLE_EQ(state.row(3).conc, 2.5);
  EXPECT_DOUBLE_EQ(state.row(3).multiplier, 0.0);
  EXPECT_EQ(state.row(4).nend, 250);
  EXPECT_TRUE(state.row(4).active);
  EXPECT_EQ(windows.controls[nend_spinner(4)].position, 250);
  // A blank name box cannot empty a name.
  windows.controls[row_control(1, 1)].text = " ";
  updatetemp(state, windows, row_control(1, 1));
  EXPECT_EQ(state.row(1).file_name, "my");
  // The range boxes: no default replaces 0.
  windows.controls[range_from_box].text = "0";
  updatetemp(state, windows, range_from_box);
  EXPECT_EQ(state.range_from, 0);
}

TEST_F(OpenDialog, SyncCaptureGivesTheFirstChangedActiveRowToAll) {
  state.row(2).active = state.row(3).active = state.row(5).active = true;
  state.sync = true;
  open();
  windows.controls[row_control(3, 3)].text = "20";
  windows.controls[row_control(5, 3)].text = "30";  // a later change is not captured
  read_back_rows(state, windows);
  for (int r : {2, 3, 5}) {
    EXPECT_EQ(state.row(r).nbeg, 20) << r;
    EXPECT_EQ(windows.controls[nbeg_spinner(r)].position, 20) << r;
  }
  EXPECT_EQ(state.row(1).nbeg, 1);
  EXPECT_FALSE(state.sync_beg_armed);
  // Until a plot arms it again, every read-back gives the captured value, whatever is typed.
  windows.controls[row_control(2, 3)].text = "40";
  read_back_rows(state, windows);
  EXPECT_EQ(state.row(2).nbeg, 20);
  // Without Sync only the typed row changes.
  state = DeskState{};
  state.row(2).active = state.row(5).active = true;
  open();
  windows.controls[row_control(2, 3)].text = "20";
  read_back_rows(state, windows);
  EXPECT_EQ(state.row(2).nbeg, 20);
  EXPECT_EQ(state.row(5).nbeg, 1);
}

TEST_F(OpenDialog, SpinnerStepsWithAndWithoutSync) {
  write_curve("c250.dat", 250);
  for (int r : {2, 5}) {
    state.row(r).active = true;
    state.row(r).path = "c250.dat";
  }
  open();
  windows.controls[sync_box].checked = true;
  windows.spin_to(nbeg_spinner(2), 7);
  for (int r : {2, 5}) {
    EXPECT_EQ(state.row(r).nbeg, 7);
    EXPECT_EQ(box(r, 3), "    7");
    EXPECT_EQ(windows.controls[nbeg_spinner(r)].position, 7);
  }
  // The nEnd spinner stops at the file's number of points.
  windows.spin_to(nend_spinner(5), 400);
  EXPECT_EQ(state.row(5).nend, 250);
  EXPECT_EQ(state.row(2).nend, 250);
  EXPECT_EQ(windows.controls[nend_spinner(5)].position, 250);
  EXPECT_EQ(box(2, 4), "  250");
  // Without Sync only the spun row; a row without a file or inactive does nothing.
  windows.controls[sync_box].checked = false;
  windows.spin_to(nbeg_spinner(5), 9);
  EXPECT_EQ(state.row(5).nbeg, 9);
  EXPECT_EQ(state.row(2).nbeg, 7);
  windows.spin_to(nbeg_spinner(1), 3);
  EXPECT_EQ(state.row(1).nbeg, 1);
  // The Units spinner of row 13 needs neither a file nor Active.
  windows.spin_to(units_spinner(13), 3);
  EXPECT_EQ(state.row(13).units, 3);
  // A file that cannot be read leaves nEnd as stepped.
  state.row(2).path = "gone.dat";
  windows.spin_to(nend_spinner(2), 5000);
  EXPECT_EQ(state.row(2).nend, 5000);
  // After a spinner step the row check boxes update Active at once.
  windows.tick(row_control(7, 7), true);
  EXPECT_TRUE(state.row(7).active);
}

TEST_F(OpenDialog, ActiveToggleClearAndFinish) {
  state.row(1).file_name = "a.dat";
  state.row(1).active = true;
  state.row(2).file_name = "b.dat";
  state.row(3).active = true;  // unnamed: kept
  state.row(2).path = "/some/b.dat";
  state.plot_mode = 1;
  state.range_to = 300;
  open();
  windows.place = {40, 50, 505, 521};  // the user moved it
  windows.click(14064);
  EXPECT_FALSE(state.row(1).active);
  EXPECT_TRUE(state.row(2).active);
  EXPECT_TRUE(state.row(3).active);
  EXPECT_TRUE(windows.has("dialog-move 101 at 40,50"));
  EXPECT_TRUE(windows.dialog_shown);
  EXPECT_TRUE(windows.controls[row_control(2, 7)].checked);
  // Clear: the rows back to their start values; paths, plot mode and range kept.
  windows.calls.clear();
  windows.click(11013);
  EXPECT_TRUE(windows.has("clear 15"));
  EXPECT_EQ(state.row(2).file_name, "");
  EXPECT_FALSE(state.row(2).active);
  EXPECT_EQ(state.row(2).path, "/some/b.dat");
  EXPECT_EQ(state.plot_mode, 1);
  EXPECT_EQ(state.range_to, 300);
  // Reserved does nothing; Finish closes, clears and gives the Tools menu back.
  windows.calls.clear();
  windows.click(14159);
  EXPECT_TRUE(windows.calls.empty());
  windows.click(11011);
  EXPECT_EQ(windows.calls.back(), "menu 1 enabled");
  EXPECT_TRUE(windows.has("dialog-close 101"));
  EXPECT_TRUE(windows.has("clear 15"));
  EXPECT_EQ(state.data_dialog_place.left, 40);
  // The next Tools opens it at the stored place.
  windows.calls.clear();
  open();
  EXPECT_TRUE(windows.has("dialog-move 101 at 40,50"));
}

}  // namespace
}  // namespace pelmo::curvedesk
