// Framestack and MAR2D on the recording windows: framestack.bat for both run-number cases,
// the header read at a first file's Select, the number-field scans of From names, the range
// lists (numbered, and listed through the directory layer into range.lst), mar_param.cmd and
// mar2D.cmd byte for byte, Set Par and its refusal, Clear, and the log shown until Enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame_dialogs.hpp"
#include "recording_desk_windows.hpp"
#include "scoped_variable.hpp"
#include "sys/held_name.hpp"
#include "text_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;
using pelmo::testing::file_contents;
using pelmo::testing::write_text;

// Checks the files and names that Framestack and MAR2D hand to their programs, first through the
// plain functions that build them, then through the dialogs. In the dialog tests a click on Apply
// writes a command file and calls the fixture's runner, which starts nothing but notes the
// program, the command file and the current folder for the test to compare. Those files have
// fixed-width fields, so expected text is built with padded, which fills with blanks to the width
// and cuts anything longer.
std::string padded(std::string text, std::size_t width = 256) {
  text.resize(width, ' ');
  return text;
}

TEST(FramestackBatch, RunNumberOfTheLastFile) {
  FrameAverageSettings s;
  s.angular_axis = "m01000.sax";
  s.first_file = "m01000.sax";
  // Without a last file the run number is 99 and the line after it is "1000" with no leading
  // blank; with one, that line is " 1000".
  EXPECT_EQ(framestack_batch_lines(s), (std::vector<std::string>{padded("m01000.sax"), " 1", " 1024",
                                                                 "m01000.sax/", "99", "1000", " "}));
  s.last_file = "m05000.sax";
  s.first_channel = 20;
  const std::vector<std::string> lines = framestack_batch_lines(s);
  EXPECT_EQ(lines[1], " 20");
  // The run number is the two digits after the first letter: m05000.sax gives 05.
  EXPECT_EQ(lines[4], "05");
  EXPECT_EQ(lines[5], " 1000");
  // Run number 00 is treated like a missing last file and also gives 99.
  s.last_file = "m00000.sax";
  EXPECT_EQ(framestack_batch_lines(s)[4], "99");
}

// The first three characters are kept, the rest of the stem becomes 000 and the extension stays:
// m01007.sax keeps m01, sample.dat keeps sam. A name without an extension gets none.
TEST(FrameNames, HeaderNames) {
  EXPECT_EQ(header_name_of("m01007.sax"), "m01000.sax");
  EXPECT_EQ(header_name_of("sample.dat"), "sam000.dat");
  EXPECT_EQ(header_name_of("resp"), "res000");
}

TEST(RangeScan, NumberFieldsOfFromNames) {
  const struct {
    std::string_view from;
    // Position, counted from 1, of the first of three adjacent digits: in lys_001 the digits start
    // at the fifth character. Empty when there are no three digits together, as in lys_5.mar.
    std::optional<int> field;
    std::string_view to;
    // With both names given, count is last - first + 1: run1230 to run1250 read at position 4 is
    // 123 to 125, so 3. A descending pair gives zero or less: 3 - 9 + 1 = -5.
    int first, count;
  } cases[] = {
      {"lys_001", 5, "lys_005", 1, 5},
      {"lys_000.mar", 5, "lys_003.mar", 0, 5},  // one more than the range from a first 0
      {"run1230.img", 4, "run1250.img", 123, 3},  // 230 qualifies first, the scan stops at 123
      {"a_010.x", 3, "", 10, 1000},              // To blank: 10 on, to 999
      {"lys_5.mar", std::nullopt, "", 0, 0},
      {"lys_009.mar", 5, "lys_003.mar", 9, -5},  // not ascending
  };
  for (const auto& c : cases) {
    EXPECT_EQ(range_number_field(c.from), c.field) << c.from;
    // Without a field there is no position to read numbers from, and taking the value of an empty
    // optional is undefined.
    if (!c.field) continue;
    const RangeNumbers numbers = range_numbers(c.from, c.to, *c.field);
    EXPECT_EQ(numbers.first, c.first) << c.from;
    EXPECT_EQ(numbers.count, c.count) << c.from;
  }
  // The number is written back as three digits with leading zeros, and the text on both sides of
  // the field stays.
  EXPECT_EQ(range_candidate("lys_001.mar", 5, 42), "lys_042.mar");
}

TEST(Mar2dFiles, ParameterAndCommandFiles) {
  Mar2dSettings s;
  s.angular_axis_file = "axis.dat";
  s.output_subdirectory = "out";
  s.raw_data_directory = "/raw/";
  // The blank middle name is skipped, not written as an empty line: seven fixed lines plus two
  // names make nine.
  const std::vector<std::string> command = mar2d_command_lines(s, "DATANEW", {"lys_001.mar", "", "lys_002.mar"});
  ASSERT_EQ(command.size(), 9u);
  EXPECT_EQ(command[0], "3,   1,3450, 0.10E+04, 0.10E+08");
  // Axis file, data name and subdirectory follow the two numbers with no separators, so only their
  // widths of 20, 10 and 20 tell a reader where each begins.
  EXPECT_EQ(command[1], " 0.10000000E+04 0.10000000E+04" + padded("axis.dat", 20) + padded("DATANEW", 10) +
                            padded("out", 20));
  EXPECT_EQ(command[2], padded("/raw/"));
  EXPECT_EQ(command[3], padded("none"));
  EXPECT_EQ(command[6], padded("mar.log"));
  EXPECT_EQ(command[7], padded("lys_001.mar", 40));
  EXPECT_EQ(command[8], padded("lys_002.mar", 40));
  s.calibration_channel = 10;
  // The calibration channel has one column; 10 does not fit, and the field is filled with a star
  // as in Fortran output.
  EXPECT_EQ(mar2d_command_lines(s, "DATA", {})[0].substr(0, 2), "*,");
  s.calibration_channel = 3;
  const std::vector<std::string> parameters = mar_param_lines(s);
  // The parameter file puts one value on each line after a leading blank. The subdirectory and
  // axis file are unpadded, while the directory, mask and log names are filled to 256.
  EXPECT_EQ(parameters, (std::vector<std::string>{" 1", " 3450", " 3", " 1000", " 1e+07", " 1000", " 1000", " out",
                                                  " axis.dat", " " + padded("/raw/"), " " + padded("none"),
                                                  " " + padded("fit2d.msk"), " " + padded("zero.msk"),
                                                  " " + padded("mar.log"), " "}));
  // Set Par reads them back; a short file changes nothing.
  write_text("params.cmd", "");
  Mar2dSettings read;
  {
    // The inner block closes the stream, so the lines are on disk before they are read back.
    std::ofstream file("params.cmd");
    for (const std::string& line : parameters) file << line << "\n";
  }
  // 7 differs from the 1 in the file, so the check below proves that the value was really read.
  read.first_channel = 7;
  ASSERT_TRUE(read_mar_parameters("params.cmd", read));
  EXPECT_EQ(read.first_channel, 1);
  EXPECT_EQ(read.last_channel, 3450);
  EXPECT_EQ(read.output_subdirectory, "out");
  // Both the leading blank and the padding to 256 are gone after reading.
  EXPECT_EQ(read.raw_data_directory, "/raw/");
  // The first two lines are valid numbers and the third is not. first_channel must stay 7 and not
  // become 5, so nothing may be stored until the whole file has been read.
  write_text("params.cmd", " 5\n 6\n x\n");
  read.first_channel = 7;
  EXPECT_FALSE(read_mar_parameters("params.cmd", read));
  EXPECT_EQ(read.first_channel, 7);
  EXPECT_FALSE(read_mar_parameters("absent.cmd", read));
  fs::remove("params.cmd");
}

// Gives a dialog test its own suite and raw folders and a runner that stands in for the detector
// programs. The three record lists grow together, so one index describes one run.
struct FrameDialogRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  pelmo::testing::ScopedVariable pelmo_variable{"PELMO"};
  // Taken before any dialog runs, because MAR2D's Apply changes the current folder; the absolute
  // paths below stay valid after that change.
  fs::path start = fs::current_path();
  fs::path suite = fs::absolute("suite");
  fs::path raw = fs::absolute("raw");
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> command_seen;
  std::vector<std::string> cwd_seen;
  void SetUp() override {
    fs::create_directories(suite);
    fs::create_directories(raw / "out");
    // The command files are written to the folder PELMO names, which is where the runner looks for
    // them.
    pelmo_variable.set(suite.string());
    state.desk_directory = "/suite/bin";
    state.runner = [this](const std::vector<std::string>& argv, const std::string&) {
      started.push_back(argv);
      const fs::path command = suite / "mar2D.cmd";
      // The content must be copied during the run, since mar2D.cmd is deleted once Apply is done.
      // When that file is absent the run is Framestack's.
      command_seen.push_back(fs::exists(command) ? file_contents(command.string()) : file_contents((suite / "framestack.bat").string()));
      cwd_seen.push_back(fs::current_path().string());
      return std::string();
    };
  }
  void TearDown() override {
    // Going back first matters: the raw folder may still be current when it is to be removed, and
    // mar_param.cmd below is a relative name.
    fs::current_path(start);
    fs::remove_all(suite);
    fs::remove_all(raw);
    fs::remove("mar_param.cmd");
  }
  std::string box(int control) { return windows.controls[control].text; }
};

TEST_F(FrameDialogRun, FramestackSelectAndApply) {
  framestack_menu(state, windows);
  EXPECT_EQ(box(framestack_axis_box), "");
  // The first frame file: its header's channel count becomes the last channel.
  write_text((raw / "m01000.sax").string(), "title\nsecond\n     512       3       0\nm01001.sax\n");
  // A data file of the set is chosen, but the header m01000.sax is what gets shown and read.
  windows.chosen_files.push_back({raw.string() + "/", "m01007.sax"});
  windows.click(framestack_first_select);
  EXPECT_EQ(box(framestack_first_file_box), "m01000.sax");
  EXPECT_EQ(box(framestack_last_channel_box), "512");
  // A header that is not there: the box, the count unchanged.
  windows.chosen_files.push_back({raw.string() + "/", "x02004.sax"});
  windows.click(framestack_first_select);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Cannot read header file x02000.sax\""));
  EXPECT_EQ(state.frame_average.last_channel, 512);
  windows.chosen_files.push_back({raw.string() + "/", "m05003.sax"});
  windows.click(framestack_last_select);
  EXPECT_EQ(box(framestack_last_file_box), "m05000.sax");
  windows.click(framestack_apply_button);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::vector<std::string>{"/suite/bin/framestack"});
  // The name x02000.sax was taken over although its header could not be read, while the last
  // channel still comes from the earlier header. 05 is the run number of m05000.sax.
  EXPECT_EQ(command_seen[0], padded("") + "\n 1\n 512\nx02000.sax/\n05\n 1000\n \n");
  EXPECT_TRUE(fs::exists(suite / "framestack.bat"));  // kept
  windows.click(framestack_clear_button);
  // Clear puts in a default axis file, although the box was blank when the dialog opened.
  EXPECT_EQ(box(framestack_axis_box), "m01000.sax");
}

TEST_F(FrameDialogRun, Mar2dNumberedRangeAndLog) {
  for (const char* name : {"lys_001.mar", "lys_002.mar", "lys_004.mar"}) write_text((raw / name).string(), "x");
  // Number 3 exists only in compressed form and number 5 not at all. The command file must list
  // the first as lys_003.bz2, with .bz2 in place of .mar.bz2, and leave the second out.
  write_text((raw / "lys_003.mar.bz2").string(), "x");
  write_text((raw / "out" / "mar.log").string(), "first log line\n" + std::string(100, 'L') + "\n");
  mar2d_menu(state, windows);
  EXPECT_FALSE(windows.controls[mar2d_average_box].enabled);
  EXPECT_FALSE(windows.controls[mar2d_fix_dir_button].enabled);
  windows.chosen_files.push_back({raw.string() + "/", "lys_001.mar"});
  windows.click(mar2d_from_select);
  EXPECT_EQ(box(mar2d_raw_directory_box), raw.string() + "/");
  windows.type(mar2d_to_box, "lys_005.mar");
  windows.type(mar2d_subdirectory_box, "out");
  windows.tick(mar2d_only_new_box, true);
  // Enter has to be queued before the click, because Apply shows the log and waits for the key
  // before it returns.
  windows.keys = {13};
  windows.click(mar2d_apply_button);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::vector<std::string>{"/suite/bin/detreduce_2mask_curvedesk"});
  EXPECT_EQ(cwd_seen[0] + "/", raw.string() + "/");
  const std::string& command = command_seen[0];
  EXPECT_NE(command.find(padded("DATANEW", 10)), std::string::npos);
  // The four names are searched for as one block, so an extra, missing or reordered name among
  // them fails the test.
  EXPECT_NE(command.find(padded("lys_001.mar", 40) + "\n" + padded("lys_002.mar", 40) + "\n" +
                         padded("lys_003.bz2", 40) + "\n" + padded("lys_004.mar", 40) + "\n"),
            std::string::npos)
      << command;
  EXPECT_FALSE(fs::exists(suite / "mar2D.cmd"));
  // The log: each line cut at 80 after one blank, the prompt, Enter closes it.
  const std::string help = windows.text_of(help_unit);
  EXPECT_NE(help.find(" first log line\n " + std::string(80, 'L') + "\n Press ENTER to continue\n"), std::string::npos)
      << help;
  EXPECT_TRUE(windows.has("close 17"));
  EXPECT_EQ(windows.active_window(), graphics_unit);
  // Clear keeps From, To and the raw-data directory.
  windows.click(mar2d_clear_button);
  EXPECT_EQ(box(mar2d_from_box), "lys_001.mar");
  EXPECT_EQ(box(mar2d_to_box), "lys_005.mar");
  EXPECT_EQ(box(mar2d_subdirectory_box), "");
  EXPECT_EQ(state.mar2d.raw_data_directory, raw.string() + "/");
}

TEST_F(FrameDialogRun, Mar2dListedRangeAndMissingLog) {
  // Only the first two belong to the range: other.mar has another beginning and lys.txt another
  // extension. They are created out of order to show that the list is sorted.
  for (const char* name : {"lys_b.mar", "lys_a.mar2", "other.mar", "lys.txt"}) write_text((raw / name).string(), "x");
  state.mar2d.raw_data_directory = raw.string() + "/";
  state.mar2d.range_from = "lys_001";
  mar2d_menu(state, windows);
  windows.click(mar2d_apply_button);
  EXPECT_EQ(file_contents((raw / "range.lst").string()), "lys_a.mar2\nlys_b.mar\n");
  EXPECT_NE(command_seen[0].find(padded("lys_a.mar2", 40) + "\n" + padded("lys_b.mar", 40) + "\n"), std::string::npos);
  // The runner's empty return text is reported as result 0.
  EXPECT_NE(windows.text_of(command_unit).find(" result           0\n"), std::string::npos)
      << windows.text_of(command_unit);
  EXPECT_TRUE(windows.has("box \" CURVEDESK \" \"Cannot find mar.log file\""));
  // No number field: the box, and the run with no names.
  state.mar2d.range_from = "lys_5.mar";
  mar2d_menu(state, windows);
  windows.click(mar2d_apply_button);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"There is no range data defined\""));
  // An undefined range does not stop the run: the program is started a second time.
  EXPECT_EQ(started.size(), 2u);
  // Set Par on a missing file: the box, the fields unchanged.
  windows.chosen_files.push_back({raw.string() + "/", "absent.cmd"});
  windows.click(mar2d_set_par_button);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Cannot read parameter file absent.cmd\""));
  EXPECT_EQ(box(mar2d_first_channel_box), "1");
}

// The list and the two parameter files go to the detector program by their names: while
// another desk's Apply holds one of them, this Apply starts nothing and leaves that one alone.
TEST_F(FrameDialogRun, Mar2dWhileAnotherDeskHoldsItsFiles) {
  for (const char* name : {"lys_b.mar", "lys_a.mar2"}) write_text((raw / name).string(), "x");
  // Each file, and its name as the refusal gives it: the parameter file is written in the
  // raw-data folder, made current by the listing.
  const std::pair<std::string, std::string> held_files[] = {
      {(raw / "range.lst").string(), (raw / "range.lst").string()},
      {(raw / "mar_param.cmd").string(), "mar_param.cmd"},
      {(suite / "mar2D.cmd").string(), (suite / "mar2D.cmd").string()}};
  for (const auto& [held, named] : held_files) {
    SCOPED_TRACE(held);
    // All three files are written anew on each pass, as an Apply that stops at a later file may
    // already have rewritten an earlier one.
    for (const auto& file : held_files) write_text(file.first, "the other desk's\n");
    // Plays the other desk: it holds this one name while the Apply below runs.
    const HeldName other(held, "curvedesk");
    ASSERT_TRUE(other.held());
    state.mar2d.raw_data_directory = raw.string() + "/";
    state.mar2d.range_from = "lys_001";
    // The previous pass may have left the raw folder current, so each pass starts from the same
    // place.
    fs::current_path(start);
    mar2d_menu(state, windows);
    windows.click(mar2d_apply_button);
    // started is not emptied between passes, so a run in any of them would show here.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"another curvedesk run is using " + named +
                            " in this folder: wait for it to end, or run in another folder\""));
    EXPECT_EQ(file_contents(held), "the other desk's\n");
  }
  fs::current_path(start);
}

}  // namespace
}  // namespace pelmo::curvedesk
