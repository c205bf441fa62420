// Curves entering rows: the concentration of a file's second line, Select through the file
// dialog, and the header view of "# n".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data_dialog.hpp"
#include "recording_desk_windows.hpp"
#include "slot_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;

// Checks how a curve file gets into a table row and how its text is shown. The first test calls
// readconc directly on small files written by write_file. The others share a fixture: saxsanalysis
// opens the data dialog on the recording windows, a test queues a file choice or changes a box,
// and a click runs the handler. Results are then read from the row, the recorded calls and the
// window texts. Selecting a file moves the current directory, so the fixture restores it.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Builds two header lines followed by the points, with abscissa k/100 and intensity 100/k: point 4
// reads 0.040000 25.000000 1. The second line carries the concentration marker.
std::string curve_text(int points, const std::string& second_line = " sample c= 2.0") {
  std::string text = "a test curve\n" + second_line + "\n";
  for (int k = 1; k <= points; ++k)
    text += std::to_string(k / 100.0) + " " + std::to_string(100.0 / k) + " 1\n";
  return text;
}

// A value counts only when it is above 0 and below 1000; otherwise, or with no usable marker, the
// result is 1.0. The marker needs a blank before its c, so one at column 1 is missed.
TEST(Readconc, SecondLineMarkers) {
  const struct {
    std::string second_line;
    double conc;
    const char* where;
  } cases[] = {
      {"Sample: lysozyme c= 5.00 mg/ml Code: x12", 5.0, "first example"},
      {" c=2.5", 2.5, "a blank, then the marker"},
      {"Buffer C = 3", 3.0, "lowered, the second marker"},
      {"c=4", 1.0, "no blank before the c"},
      {"Sample: x c= 12.5 mg/ml Code: 7", 12.5, "unit and words after it"},
      {"Sample: x C=999.9", 999.9, "just below the limit"},
      {"Sample: x c=1000", 1.0, "the limit itself"},
      {"Sample: x c=0", 1.0, "zero"},
      {"Sample: x c=-3", 1.0, "negative"},
      {"x c = 2 and c=7", 7.0, "\" c=\" wins over an earlier \" c =\""},
      {"c=3.0", 1.0, "marker at column 1"},
      {"Sample: x c=5.0e-1", 0.5, "an exponent"},
      {"Sample: x c=5.00mg/ml", 5.0, "the leading number of a word"},
      {"Sample: x c= mg", 1.0, "no number after the marker"},
      {"Sample: x c=   ", 1.0, "blanks only after the marker"},
      {"Sample 'X C=4' c=", 1.0, "a quoted capital marker is not lowered"},
      {"", 1.0, "blank second line"},
  };
  for (const auto& c : cases) {
    // The title holds a valid marker of its own, so a reader that looked at the first line would
    // return 9 where 1.0 is expected.
    write_file("conc.dat", "title c= 9\n" + c.second_line + "\n1 2 3\n");
    EXPECT_DOUBLE_EQ(readconc("conc.dat"), c.conc) << c.where;
  }
  // The only marker is in the first line and there is no second, so the default 1.0 is returned,
  // as for a file that does not exist.
  write_file("one.dat", "only c= 5\n");
  EXPECT_DOUBLE_EQ(readconc("one.dat"), 1.0);
  EXPECT_DOUBLE_EQ(readconc("no-such-file.dat"), 1.0);
  EXPECT_DOUBLE_EQ(readconc("conc.dat" + std::string(40, ' ')), 1.0);  // trailing blanks dropped
}

struct SlotRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  // Taken when the fixture is built, before a Select can move the current directory.
  fs::path start = fs::current_path();
  void TearDown() override { fs::current_path(start); }
  void choose(const fs::path& directory, const std::string& name) {
    // The directory is passed with its closing slash and the name separately, so the row's path
    // comes from joining the two.
    windows.chosen_files.push_back({directory.string() + "/", name});
  }
};

TEST_F(SlotRun, SelectFillsTheRowAndMovesTheCurrentDirectory) {
  fs::create_directories("other");
  write_file("other/c250.dat", curve_text(250, " lysozyme c= 5.00 mg/ml"));
  // Three values set beforehand to see what Select keeps: units and multiplier stay, while nbeg
  // goes from 9 back to 1.
  state.row(4).units = 2;
  state.row(4).multiplier = 3.0;
  state.row(4).nbeg = 9;
  // Has to be made absolute before the click, because Select makes this folder the current
  // directory.
  const fs::path other = fs::absolute("other");
  saxsanalysis(state, windows);
  choose(other, "c250.dat");
  // Set after the dialog is open, as if the user had dragged it; the rebuilt dialog must be moved
  // to the same spot, 60,70.
  windows.place = {60, 70, 505, 521};
  windows.click(select_button(4));
  const SlotRow& row = state.row(4);
  EXPECT_EQ(row.file_name, "c250.dat");
  EXPECT_EQ(row.path, (other / "c250.dat").string());
  EXPECT_EQ(row.nbeg, 1);
  EXPECT_EQ(row.nend, 250);
  EXPECT_EQ(row.npts, 250);
  EXPECT_DOUBLE_EQ(row.conc, 5.0);
  EXPECT_EQ(row.units, 2);
  EXPECT_DOUBLE_EQ(row.multiplier, 3.0);
  EXPECT_TRUE(row.active);
  EXPECT_EQ(fs::current_path(), other);
  EXPECT_TRUE(windows.has("choose-file CURVEDESK " + std::string(curve_file_filter)));
  EXPECT_TRUE(windows.has("dialog-move 101 at 60,70"));
  EXPECT_EQ(windows.controls[row_control(4, 4)].text, "250");
  EXPECT_TRUE(windows.controls[select_button(4)].enabled);
}

TEST_F(SlotRun, SelectCancelledOrUnreadable) {
  saxsanalysis(state, windows);
  // Drops the lines recorded while the dialog opened, so the checks below concern the click alone.
  windows.calls.clear();
  windows.click(select_button(12));  // the queue is empty: cancelled
  EXPECT_EQ(state.row(12).file_name, "");
  EXPECT_FALSE(state.row(12).active);
  // No close line means that the dialog was not rebuilt after the cancelled choice.
  EXPECT_TRUE(windows.with("dialog-close").empty());
  EXPECT_TRUE(windows.controls[select_button(12)].enabled);
  // A file of 3001 points is beyond the row's limit; a missing one cannot be read.
  write_file("big.dat", curve_text(3001));
  for (const char* name : {"big.dat", "missing.dat"}) {
    windows.calls.clear();
    choose(fs::current_path(), name);
    windows.click(select_button(13));
    EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Fatal Error reading data\"")) << name;
    EXPECT_TRUE(windows.with("dialog-close").empty()) << name;
    // A failed read does not undo the choice: the name stays and the row is active, but nend
    // remains 9999 because no point count was obtained.
    EXPECT_EQ(state.row(13).file_name, name);
    EXPECT_TRUE(state.row(13).active);
    EXPECT_EQ(state.row(13).nend, 9999);
  }
}

TEST_F(SlotRun, HeaderViewOfShortAndLongFiles) {
  // Ten lines: two header lines and eight points, one header line of 120 characters.
  const std::string long_line(120, 'h');
  std::string ten = long_line + "\n second\n";
  for (int k = 1; k <= 8; ++k) ten += std::to_string(k) + " 1 1\n";
  write_file("ten.dat", ten);
  // The row is filled by hand, without Select, so no points are read and only the path leads to
  // the file.
  state.row(2).file_name = "ten.dat";
  state.row(2).path = (fs::current_path() / "ten.dat").string();
  saxsanalysis(state, windows);
  windows.click(header_button(2));
  // Seven dashes, the path and nine dashes, set against the right edge of 80 columns: a path of 20
  // characters gets 44 blanks in front.
  const std::string separator = "-------" + state.row(2).path + "---------";
  std::string expected_text = std::string(80 - separator.size(), ' ') + separator + "\n" +
                              std::string(80, 'h') + "\n" + shown_line(" second") + "\n";
  EXPECT_EQ(windows.text_of(command_unit), expected_text);
  // Three scrolls match the three lines expected in the command window: the separator and the two
  // header lines.
  EXPECT_EQ(windows.with("scroll 6").size(), 3u);
  std::string all;
  for (const std::string& line :
       {long_line.substr(0, 80), std::string(" second"), std::string("1 1 1"), std::string("2 1 1"),
        std::string("3 1 1"), std::string("4 1 1"), std::string("5 1 1"), std::string("6 1 1"),
        std::string("7 1 1"), std::string("8 1 1")})
    all += shown_line(line) + "\n";
  // With only ten lines, the head part and the tail part each hold the complete file, so the same
  // block is expected twice, with the rulers and two gap lines between.
  EXPECT_EQ(windows.text_of(help_unit),
            std::string(header_ruler) + "\n" + all + std::string(header_ruler) + "\n" +
                std::string(gap_line) + "\n" + std::string(gap_line) + "\n" +
                std::string(footer_ruler) + "\n" + all + std::string(closing_ruler) + "\n");
  EXPECT_TRUE(windows.dialog_shown);
  // Row 13's "OUT" shows row 13 the same way; a row without a path does nothing.
  windows.calls.clear();
  windows.click(header_button(5));
  EXPECT_TRUE(windows.calls.empty() || windows.with("dialog-close").empty());
}

TEST_F(SlotRun, HeaderViewOfARetypedNameAndOfAnUnreadableFile) {
  write_file("typed.dat", curve_text(5));
  saxsanalysis(state, windows);
  // Written straight into the control, so no change handler runs; the header button itself has to
  // pick up the new name and build the path from the current directory.
  windows.controls[row_control(4, 1)].text = "typed.dat";
  windows.click(header_button(4));
  EXPECT_EQ(state.row(4).path, (fs::current_path() / "typed.dat").string());
  EXPECT_NE(windows.text_of(help_unit).find(shown_line(" sample c= 2.0")), std::string::npos);
  windows.controls[row_control(4, 1)].text = "nothing.dat";
  windows.calls.clear();
  windows.click(header_button(4));
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Fatal Error reading data\""));
  // The dialog stays open when the file cannot be read, so the user can correct the name.
  EXPECT_TRUE(windows.with("dialog-close").empty());
  // "OUT" shows row 13's file.
  state.row(13).path = (fs::current_path() / "typed.dat").string();
  windows.calls.clear();
  windows.click(out_button);
  // One close shows that the file was read and the dialog gave way to the header view; a failed
  // read leaves none.
  EXPECT_EQ(windows.with("dialog-close").size(), 1u);
}

}  // namespace
}  // namespace pelmo::curvedesk
