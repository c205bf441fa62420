// The Range parameters dialog: the digit run of a first file's name, the series names, and
// the loading of the files that exist into consecutive rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data_dialog.hpp"
#include "range_dialog.hpp"
#include "recording_desk_windows.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;

// Checks how the number in a file name is found and counted upward, and how the files of such a
// series are loaded into table rows. The first test needs no files: it takes the digit run from a
// name and builds the next name from it. The others share a fixture that prepares a settings file
// and a data folder; they fill state.range, call load_series and look at the rows or the message.
// The last test reaches the same loading through the recorded dialogs, from opening dialog 105 to
// Apply.
TEST(DigitRun, ScanOfTheFirstFileName) {
  const struct {
    std::string_view name;
    // Positions count from 1, so the run of s_012.dat starts at 3. In run1234.dat the run is 123
    // and the 4 stays behind it, which is why the next name is run1244.dat.
    int position, width;
    std::string_view next;  // the name of the next number
  } cases[] = {
      {"s_012.dat", 3, 3, "s_013.dat"},  // the pair 12, then 012 after "_"
      {"run1234.dat", 4, 3, "run1244.dat"},
      {"s01200.dat", 2, 3, "s01300.dat"},  // 012 followed by 00
      {"x_12", 3, 2, "x_13.dat"},
      {"i01", 2, 2, "i02000.dat"},  // three characters: "000.dat"
  };
  for (const auto& c : cases) {
    const std::optional<DigitRun> run = find_digit_run(c.name);
    ASSERT_TRUE(run) << c.name;
    EXPECT_EQ(run->position, c.position) << c.name;
    EXPECT_EQ(run->width, c.width) << c.name;
    // The 1-based position becomes a string index here. stoi drops leading zeros, so 012 is read
    // as 12 and series_file_name has to pad 13 back to the run's width to give 013.
    int first = std::stoi(std::string(c.name.substr(static_cast<std::size_t>(run->position - 1),
                                                    static_cast<std::size_t>(run->width))));
    EXPECT_EQ(series_file_name(c.name, *run, first + 1), c.next) << c.name;
  }
  // A lone digit is not a run, and neither a two-character name nor an empty one yields a run.
  EXPECT_FALSE(find_digit_run("abc_7.dat"));
  EXPECT_FALSE(find_digit_run("12"));
  EXPECT_FALSE(find_digit_run(""));
}

// Loading a series moves the current directory and depends on PELMO, so the fixture saves both and
// puts them back after each test.
struct SeriesRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  fs::path start = fs::current_path();
  // Made absolute before any load moves the current directory, so files() keeps writing to the
  // same folder afterwards.
  fs::path data = fs::absolute("data");
  std::string saved_pelmo;
  bool had_pelmo = false;
  void SetUp() override {
    if (const char* value = std::getenv("PELMO")) {
      had_pelmo = true;
      saved_pelmo = value;
    }
    fs::create_directories("suite");
    fs::create_directories(data);
    // The path must be absolute because a test may load a second series after the first has
    // changed the current directory.
    setenv("PELMO", fs::absolute("suite").c_str(), 1);
    // The blanks around the folder name are deliberate: the series must still load from the bare
    // path.
    std::ofstream(fs::path("suite") / "CURVEDESK.ini") << "  " << data.string() << "  \n";
  }
  void TearDown() override {
    fs::current_path(start);
    if (had_pelmo) {
      setenv("PELMO", saved_pelmo.c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
  }
  // Nothing deletes these files afterwards, so a name that a test expects to be missing, such as
  // s_014.dat, must not be created by another test using the same folder.
  void files(std::initializer_list<std::string> names) {
    for (const std::string& name : names)
      std::ofstream(data / name) << "t\n sample c= 4.5\n1 2 3\n";
  }
  std::vector<std::string> named_rows() {
    std::vector<std::string> names;
    for (const SlotRow& row : state.rows) names.push_back(row.active ? row.file_name : "");
    return names;
  }
};

// Number 14 has no file and uses up no row: 12 goes to row 3, 13 to row 4 and 15 to row 5.
TEST_F(SeriesRun, MissingFileSkippedRowsFromFirstRow) {
  files({"s_012.dat", "s_013.dat", "s_015.dat"});
  state.range.first_file = "s_012.dat";
  state.range.last_file = "s_015.dat";
  state.range.first_row = 3;
  state.range.units = 2;
  state.range.nbeg = 5;
  EXPECT_FALSE(load_series(state));
  EXPECT_EQ(named_rows(), (std::vector<std::string>{"", "", "s_012.dat", "s_013.dat", "s_015.dat",
                                                     "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(state.row(5).path, (data / "s_015.dat").string());
  EXPECT_EQ(state.row(4).units, 2);
  EXPECT_EQ(state.row(4).nbeg, 5);
  EXPECT_EQ(state.row(4).nend, 9999);
  EXPECT_DOUBLE_EQ(state.row(4).conc, 4.5);
  EXPECT_EQ(fs::current_path(), data);
}

TEST_F(SeriesRun, IncrementOpenEndAndTheLastRow) {
  files({"v010.dat", "v011.dat", "v012.dat", "v014.dat"});
  state.range.first_file = "v010.dat";
  state.range.last_file = "v015.dat";
  // Steps of 2 from 10 try 12 and 14; the next, 16, is past 15. v011.dat exists but is stepped
  // over, and the last file need not exist.
  state.range.increment = 2;
  EXPECT_FALSE(load_series(state));
  EXPECT_EQ(state.row(1).file_name, "v010.dat");
  EXPECT_EQ(state.row(2).file_name, "v012.dat");
  EXPECT_EQ(state.row(3).file_name, "v014.dat");
  EXPECT_FALSE(state.row(4).active);
  // Open-ended from First Row 12: only the first file is taken.
  state = DeskState{};
  state.range.first_file = "v010.dat";
  state.range.first_row = 12;
  EXPECT_FALSE(load_series(state));
  EXPECT_EQ(state.row(12).file_name, "v010.dat");
  // v011.dat is there to be loaded, so an idle row 13 shows that a series stops at row 12.
  EXPECT_FALSE(state.row(13).active);
  // Open-ended two digits: up to 99 at most.
  files({"x_98.dat", "x_99.dat"});
  state = DeskState{};
  // The name is given without an extension, and .dat is added when the file is looked up.
  state.range.first_file = "x_98";
  EXPECT_FALSE(load_series(state));
  EXPECT_EQ(state.row(1).file_name, "x_98.dat");
  EXPECT_EQ(state.row(2).file_name, "x_99.dat");
  // A series from number 0 ends at the last number.
  files({"z_00.dat", "z_01.dat", "z_02.dat"});
  state = DeskState{};
  state.range.first_file = "z_00.dat";
  // z_02.dat exists, so the idle row 3 proves that the last number is respected even when the
  // first is 0.
  state.range.last_file = "z_01.dat";
  state.range.first_row = 0;  // typed below 1: row 1
  EXPECT_FALSE(load_series(state));
  EXPECT_EQ(state.row(1).file_name, "z_00.dat");
  EXPECT_EQ(state.row(2).file_name, "z_01.dat");
  EXPECT_FALSE(state.row(3).active);
}

TEST_F(SeriesRun, MessagesAndAnUnreadableSettingsFile) {
  state.range.first_file = "abc_7.dat";
  EXPECT_EQ(load_series(state), no_range_text);
  state.range.first_file = "s_015.dat";
  state.range.last_file = "s_012.dat";
  EXPECT_EQ(load_series(state), not_ascending_text);
  // A settings file without a line stops the series before any row.
  files({"s_012.dat"});
  std::ofstream(fs::path("suite") / "CURVEDESK.ini", std::ios::trunc).close();
  state.range.first_file = "s_012.dat";
  state.range.last_file = "s_012.dat";
  // A false result means only that there is no message to show; whether anything was loaded has to
  // be read from the rows.
  EXPECT_FALSE(load_series(state));
  EXPECT_FALSE(state.row(1).active);
}

TEST_F(SeriesRun, TheModalDialogFromRangeToApply) {
  files({"s_012.dat", "s_013.dat"});
  saxsanalysis(state, windows);
  // This runs inside the modal call, after the dialog's init event. Filling the boxes before the
  // click would be useless, since dialog_init clears the controls.
  windows.while_modal = [this] {
    windows.controls[first_file_box].text = "s_012.dat";
    windows.controls[last_file_box].text = "s_013.dat";
    windows.controls[range_nbeg_box].text = "0";  // read as 1
    windows.controls[range_nend_box].text = "0";  // read as 9999
    windows.spin_to(first_row_spinner, 2);
    EXPECT_EQ(windows.controls[first_row_box].text, "   2 ");
    windows.click(apply_button);
  };
  windows.click(11024);
  EXPECT_TRUE(windows.has("dialog-modal 105"));
  EXPECT_EQ(state.range.first_row, 2);
  EXPECT_EQ(state.range.nbeg, 1);
  EXPECT_EQ(state.range.nend, 9999);
  EXPECT_EQ(state.row(2).file_name, "s_012.dat");
  EXPECT_EQ(state.row(3).file_name, "s_013.dat");
  EXPECT_EQ(windows.dialog_number, data_dialog);
  EXPECT_EQ(windows.controls[row_control(3, 1)].text, "s_013.dat");
  // Clear rebuilds dialog 105 with the defaults but a blank first file; Cancel returns.
  int opened = 0;
  // The script runs once for each showing of the dialog. The counter makes the second showing
  // cancel; clicking Clear each time would reopen the dialog without end.
  windows.while_modal = [this, &opened] {
    if (++opened == 1) {
      windows.click(range_clear_button);
      return;
    }
    EXPECT_EQ(windows.controls[first_file_box].text, "");
    EXPECT_EQ(windows.controls[first_row_box].text, "1");
    windows.click(cancel_button);
  };
  windows.click(11024);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(windows.dialog_number, data_dialog);
  EXPECT_EQ(state.range.first_file, "");
}

}  // namespace
}  // namespace pelmo::curvedesk
