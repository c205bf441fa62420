// The frame programs' KALEP routines on sets written here and by numpy: reakaln's short and
// long sets, frame walking, monitors from the calibration file (the whole record), error
// entries used or ignored, its failures and refusals; writax's two files byte for byte;
// renkal's rewrite beside the old file; getrec's entries and records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "kalep_set_files.hpp"  // for write_test_header, write_test_records
#include "kalep_sets.hpp"
#include "sasdata/legacy_frames.hpp"
#include "subprocess.hpp"  // for run_process
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::frames {
namespace {

using pelmo::testing::console_text_of;
using pelmo::testing::TestEntry;
using pelmo::testing::write_test_header;
using pelmo::testing::write_test_records;
namespace fs = std::filesystem;

// Handed to each routine that takes a unit number. The tests share it, so a routine that left it
// open could disturb the next call.
constexpr int unit = 31;
// Eight single-precision values make a record of 32 bytes, which is what the 16-byte cut in
// FailuresAndRefusals relies on to halve the last record.
constexpr int channels = 8;

// Channel c (1-based) of record r: exact in single precision.
float value(int r, int c) { return static_cast<float>(100 * r + c) * 0.25f; }

// Rows are records 1 to count, columns channels 1 to length. Below 100 channels no two places hold
// the same number, so a wrong record or channel shows up in a comparison: value(1, 8) is 27.0 and
// value(2, 1) is 50.25.
std::vector<std::vector<float>> records(int count, int length, float scale = 1.0f) {
  std::vector<std::vector<float>> out;
  for (int r = 1; r <= count; ++r) {
    std::vector<float> rec;
    for (int c = 1; c <= length; ++c) rec.push_back(scale * value(r, c));
    out.push_back(rec);
  }
  return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison with expected bytes fails rather than throws.
std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one reakaln call leaves behind. The presets 99 and -7.0 are results no test expects from a
// call, so a status or value that was never set can be told from a real one.
struct Read {
  int status = 99;
  int frame = 0, frame_count = 0;
  double monitor = 0;
  // errors copies values, so values must stay declared before it: members are initialised in order
  // of declaration.
  std::vector<double> values = std::vector<double>(channels, -7.0), errors = values;
  std::string title, trailing, screen;
};

// Reads channels first..last; `answers` feed an interactive call (frame_count 0 on entry).
Read read_set(const std::string& header, int frame, bool interactive = false,
              const std::string& answers = "", int first = 1, int last = channels,
              const ReakalnOptions& options = {}) {
  Read r;
  // frame goes in as the last frame read and comes back as the one delivered, so a caller asks for
  // frame 280 by passing 279.
  r.frame = frame;
  r.frame_count = interactive ? 0 : -1;
  std::istringstream in(answers);
  std::ostringstream out;
  {
    // The redirection lasts only for this block, so the answers and the captured text belong to
    // this one call.
    ConsoleRedirect redirect(in, out);
    r.status = reakaln(unit, header, first, last, r.values, r.errors, r.title, r.trailing,
                       r.frame, r.frame_count, r.monitor, options);
  }
  r.screen = out.str();
  return r;
}

// A set of one or two records has no frames to choose from: the frame passed in comes back as 0
// and the monitor as 1.0, where a longer set without calibration gives no_monitor.
TEST(Reakaln, ShortSetsGiveRecordOneAndErrorsFromRecordTwo) {
  write_test_records("B00001.SAX", records(2, channels));
  write_test_header("B00000.SAX", "two records", {{channels, 2, 0, 0, "B00001.SAX"}},
                    "a trailing line");
  // Interactive, yet never asked: the end of the answers would stop the call.
  const Read r = read_set("B00000.SAX", 5, true);
  EXPECT_EQ(r.status, reakaln_done);
  EXPECT_EQ(r.frame, 0);
  EXPECT_EQ(r.monitor, 1.0);
  EXPECT_EQ(r.frame_count, 2);
  for (int c = 1; c <= channels; ++c) {
    // Channel 1 must be 25.25 from record 1 and its error 50.25 from record 2; swapped records
    // would fail at once.
    EXPECT_EQ(r.values[c - 1], value(1, c));
    EXPECT_EQ(r.errors[c - 1], value(2, c));
  }
  EXPECT_EQ(r.title.size(), 80u);
  EXPECT_EQ(r.title.substr(0, 12), "two records ");
  EXPECT_EQ(r.trailing.substr(0, 16), "a trailing line ");
  EXPECT_EQ(r.screen, " two records\n Header file B00000.SAX  Nchannels    8  Nframes    2\n");

  write_test_records("B01001.SAX", records(1, channels));
  write_test_header("B01000.SAX", "one record", {{channels, 1, 0, 0, "B01001.SAX"}});
  // Channels 3 to 5 are stored from index 0, so they fill values[0] to values[2] and leave the
  // other five elements alone.
  const Read one = read_set("B01000.SAX", 0, false, "", 3, 5);
  EXPECT_EQ(one.status, reakaln_done);
  EXPECT_EQ(one.values[0], value(1, 3));
  EXPECT_EQ(one.values[2], value(1, 5));
  EXPECT_EQ(one.values[3], -7.0);  // beyond the range: untouched
  // With no second record the errors are set to zero, not skipped: the preset was -7.0.
  EXPECT_EQ(one.errors[0], 0.0);
}

TEST(Reakaln, LongSetIsWalkedFrameByFrameAndWarnsPastItsEnd) {
  write_test_records("C00001.SAX", records(12, channels));
  write_test_header("C00000.SAX", "twelve", {{channels, 12, 0, 0, "C00001.SAX"}});
  int frame = 0;
  // Thirteen calls on twelve frames: the last passes 12, which would ask for frame 13, and gets
  // frame 12 again with a status of success.
  for (int expected : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12}) {
    const Read r = read_set("C00000.SAX", frame);
    ASSERT_EQ(r.status, reakaln_done);
    EXPECT_EQ(r.frame, expected);
    EXPECT_EQ(r.values[0], value(expected, 1));
    EXPECT_EQ(r.monitor, no_monitor);  // no calibration entry
    // The returned frame feeds the next call; this is how a caller steps through a set.
    frame = r.frame;
  }
  // The typed 20 is beyond the set, so the last frame is delivered with a warning instead of a
  // failure.
  const Read asked = read_set("C00000.SAX", 3, true, "20\n");
  EXPECT_EQ(asked.frame, 12);
  EXPECT_EQ(asked.values[0], value(12, 1));
  EXPECT_NE(asked.screen.find(" Enter  the  frame  number"), std::string::npos);
  EXPECT_NE(asked.screen.find("  Warning: the file contains only          12  frames!\n"),
            std::string::npos)
      << asked.screen;
}

TEST(Reakaln, CalibrationAndErrorEntries) {
  // 300 frames: the calibration file holds one record per calibration channel, each of one
  // value per frame; the monitor comes from its last record, read whole.
  constexpr int frames = 300;
  write_test_records("D00001.SAX", records(frames, channels));
  // Two records of 300 values, doubled so that the monitor cannot be mistaken for a value of the
  // data file.
  write_test_records("D00002.SAX", records(2, frames, 2.0f));
  write_test_records("D00003.SAX", records(frames, channels, 0.5f));
  // An entry gives the values per record, the number of records, the frames averaged, a flag that
  // is 1 when another entry follows, and the file name. The order of entries is data, calibration,
  // errors.
  const std::vector<TestEntry> entries = {{channels, frames, 7, 1, "D00001.SAX"},
                                          {frames, 2, 0, 1, "D00002.SAX"},
                                          {channels, frames, 0, 0, "D00003.SAX"}};
  write_test_header("D00000.SAX", "calibrated", entries);
  std::vector<int> averaged;
  // Frame 280 lay beyond the 256 values once read: its monitor was lost as -2.0.
  const Read r = read_set("D00000.SAX", 279, false, "", 1, channels,
                          {.announce = true, .frames_averaged = &averaged});
  EXPECT_EQ(r.status, reakaln_done);
  EXPECT_EQ(r.frame, 280);
  // The last calibration record at frame 280 gives 2 × 120 = 240; the first record would give 190.
  EXPECT_EQ(r.monitor, 2.0f * value(2, 280));
  // The error record is chosen by frame like the data: half of value(280, 4) = 7001 is 3500.5.
  EXPECT_EQ(r.errors[3], 0.5f * value(280, 4));
  EXPECT_EQ(averaged, std::vector<int>{7});
  EXPECT_EQ(r.screen.substr(0, 12), " In REAKALN\n");
  // The calibration entry is echoed as ten numbers and its file name; the flag for a following
  // entry stands in the tenth place.
  EXPECT_NE(r.screen.find("\n     300       2       0       0       0       0       0       0"
                          "       0       1\n D00002.SAX\n"),
            std::string::npos)
      << r.screen;

  // An error entry of another shape is ignored without a word; a missing calibration file
  // leaves the monitor at -2.0 with status 0.
  write_test_header("D01000.SAX", "mismatched",
                    {{channels, frames, 0, 1, "D00001.SAX"},
                     {frames, 2, 0, 1, "NOCAL1.SAX"},
                     {channels, frames - 1, 0, 0, "D00003.SAX"}});
  const Read m = read_set("D01000.SAX", 0);
  EXPECT_EQ(m.status, reakaln_done);
  EXPECT_EQ(m.monitor, no_monitor);
  EXPECT_EQ(m.errors[0], 0.0);
  EXPECT_EQ(m.screen.find("--W-"), std::string::npos);

  // A usable error entry whose file is missing: the warning names it, the errors stay 0.
  write_test_header("D02000.SAX", "errors gone",
                    {{channels, frames, 0, 1, "D00001.SAX"},
                     {frames, 2, 0, 1, "D00002.SAX"},
                     {channels, frames, 0, 0, "NOERR3.SAX"}});
  const Read w = read_set("D02000.SAX", 0);
  EXPECT_EQ(w.status, reakaln_done);
  EXPECT_EQ(w.errors[0], 0.0);
  EXPECT_NE(w.screen.find(" REAKALN --W- : statistical errors are not found, file  NOERR3.SAX\n"),
            std::string::npos);
}

TEST(Reakaln, FailuresAndRefusals) {
  write_test_records("E00001.SAX", records(3, channels));
  // Truncated: the third record is cut in half.
  {
    // The bytes must be in memory before the file is opened for writing, since that empties it. Of
    // 96 bytes 80 stay, and record 3 starts at byte 64, so records 1 and 2 remain whole.
    std::string bytes = text_of("E00001.SAX");
    std::ofstream("E00001.SAX", std::ios::binary) << bytes.substr(0, bytes.size() - 16);
  }
  write_test_header("E00000.SAX", "cut", {{channels, 3, 0, 0, "E00001.SAX"}});
  struct Case {
    std::string header;
    std::string message;
    const char* why;
  };
  const std::string data_error = " REAKALN: error opening or reading   data file  ";
  const std::string header_error = " REAKALN: error opening or reading header file  ";
  // The refusal expected below shows only the first ten of this name's thirteen characters,
  // "../E00001.".
  write_test_header("E01000.SAX", "reaching out", {{channels, 3, 0, 0, "../E00001.SAX"}});
  {
    // The data entry links on, but the header ends after six lines.
    std::ofstream out("E02000.SAX");
    out << "six lines\n\n" << pelmo::testing::entry_line({channels, 3, 0, 1, ""})
        << "\nE00001.SAX\n" << pelmo::testing::entry_line({3, 1, 0, 1, ""}) << "\nE00002.SAX\n";
  }
  const std::vector<Case> cases = {
      {"E00000.SAX", data_error + "E00000.SAX\n", "record 3 lies past the cut end"},
      {"E01000.SAX", " REAKALN --E- Not a plain file name: \"../E00001.\"\n" + data_error,
       "a name in the header leaves the folder"},
      {"E02000.SAX", header_error + "E02000.SAX\n", "the error entry is missing"},
      {"NOSUCH.SAX", header_error + "NOSUCH.SAX\n", "no header"},
  };
  for (const Case& c : cases) {
    // Passing 2 asks for record 3, the one that is cut in E00001.SAX.
    const Read r = read_set(c.header, 2);
    EXPECT_EQ(r.status, reakaln_failed) << c.why;
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.why << "\n" << r.screen;
  }
}

TEST(Reakaln, NumpySetsReadBitForBitByBothReaders) {
  // numpy writes little-endian float32 records of awkward values and their bit patterns.
  const std::string script =
      "import numpy as np\n"
      "rng = np.random.default_rng(7)\n"
      "v = (rng.standard_normal((4, 37)) * 10.0 ** rng.integers(-30, 30, (4, 37)))"
      ".astype('<f4')\n"
      "v[0, 0] = np.float32(1e-45); v[0, 1] = -0.0\n"
      "v.tofile('N00001.SAX')\n"
      "open('bits.txt', 'w').write(' '.join(str(b) for b in v.view('<u4').ravel()))\n"
      "h = open('N00000.SAX', 'w')\n"
      "h.write('numpy set\\n\\n' + ''.join('%8d' % x for x in [37, 4, 0, 0, 0, 0, 0, 0, 0, 0])"
      " + '\\nN00001.SAX\\n')\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  // Stops here if python or numpy is not available, as the files read below would not exist.
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  std::ifstream bits_in("bits.txt");
  std::vector<std::uint32_t> bits;
  for (std::uint32_t b = 0; bits_in >> b;) bits.push_back(b);
  ASSERT_EQ(bits.size(), 4u * 37u);
  // Bit patterns are compared because -0.0 equals 0.0 as a number. Narrowing loses nothing when
  // the double holds a widened single-precision value, and memcpy reads the bits without breaking
  // the aliasing rules.
  const auto bits_of = [](double v) {
    const float f = static_cast<float>(v);
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
  };
  // Declared outside the loop because reakaln advances it from call to call, while kalread below
  // is given f - 1 afresh each time.
  int frame = 0;
  for (int f = 1; f <= 4; ++f) {
    std::vector<double> values(37), errors(37);
    std::string title, trailing;
    int count = -1;
    double monitor = 0;
    console_text_of([&] {
      // A failed ASSERT leaves only this lambda; the comparisons below still run.
      ASSERT_EQ(reakaln(unit, "N00000.SAX", 1, 37, values, errors, title, trailing, frame, count,
                        monitor),
                reakaln_done);
    });
    std::vector<double> library(37), sigma(37);
    std::string header = "N00000.SAX", library_title(12, ' ');
    int library_frame = f - 1, library_count = -1;
    double normalisation = 0;
    console_text_of([&] {
      kalread(unit, header, 1, 37, library, sigma, library_title, library_frame, library_count,
              normalisation);
    });
    for (int c = 0; c < 37; ++c) {
      // The patterns are stored row by row: frame 2, channel 1 is at index 37.
      const std::uint32_t expected = bits[static_cast<std::size_t>((f - 1) * 37 + c)];
      EXPECT_EQ(bits_of(values[static_cast<std::size_t>(c)]), expected) << f << " " << c;
      EXPECT_EQ(bits_of(library[static_cast<std::size_t>(c)]), expected) << f << " " << c;
    }
  }
}

TEST(Writax, WritesTheDataFileAndItsHeader) {
  std::string name = "A12000.SAX", line1, line2;
  std::vector<int> items;
  // -1.0e-3 has no exact binary form, so the value must pass through as a float without being
  // rounded again.
  const std::vector<float> axis = {0.5f, 0.25f, -1.0e-3f};
  writax(6, unit, axis, line1, line2, items, name);
  EXPECT_EQ(name, "A12000.SAX");
  const std::vector<std::byte> bytes = kalep_record_bytes(axis);
  EXPECT_EQ(text_of("A12001.SAX"),
            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Empty title lines and items give a default title, both title lines padded to 80 characters,
  // and an entry of 3 values in 1 record. The data file's name is the header's with its last digit
  // raised to 1.
  EXPECT_EQ(text_of("A12000.SAX"),
            "     S-axis" + std::string(69, ' ') + "\n" + std::string(80, ' ') + "\n" +
                "       3       1       0       0       0       0       0       0       0"
                "       0\nA12001.SAX\n");
  // The set reads back as a one-record set, bit for bit through both readers.
  const Read r = read_set("A12000.SAX", 0, false, "", 1, 3);
  std::vector<double> library(3), sigma(3);
  std::string header = "A12000.SAX", title(12, ' ');
  int frame = 0, count = -1;
  double normalisation = 0;
  console_text_of([&] {
    kalread(unit, header, 1, 3, library, sigma, title, frame, count, normalisation);
  });
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(r.values[c], static_cast<double>(axis[c]));
    EXPECT_EQ(library[c], static_cast<double>(axis[c]));
  }
}

TEST(Renkal, RewritesBesideTheOldFileAndLeavesScratchFilesAlone) {
  write_test_records("F00002.SAX", records(3, 8));
  std::ofstream("SCR1.RUB") << "the user's own file";
  // The numbers are the old count and length, then the new count and length: three records shrink
  // from 8 values to 5.
  EXPECT_EQ(renkal("F00002.SAX", unit, 3, 8, 3, 5, "BOTH", ""), 0);
  // A value depends only on its record and channel, so these are the first five values of each old
  // record.
  const auto shrunk = records(3, 5);
  std::vector<std::byte> expected;
  for (const auto& r : shrunk) {
    const auto b = kalep_record_bytes(r);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(text_of("F00002.SAX"),
            std::string(reinterpret_cast<const char*>(expected.data()), expected.size()));
  EXPECT_EQ(text_of("SCR1.RUB"), "the user's own file");
  // No temporary is left beside it.
  int beside = 0;
  for (const auto& e : fs::directory_iterator(".")) {
    // Each name containing F00002 adds one, so a leftover temporary named after the file would
    // make the count 2.
    beside += e.path().filename().string().find("F00002") != std::string::npos;
  }
  EXPECT_EQ(beside, 1);

  // Growing in a subdirectory of the KALEP mode: new values and records are zeros.
  fs::create_directory("work");
  write_test_records("work/F01002.SAX", records(2, 2));
  EXPECT_EQ(renkal("F01002.SAX", unit, 2, 2, 3, 3, "KALEP", "work"), 0);
  std::vector<float> grown;
  ASSERT_TRUE(read_kalep_record(unit, "work/F01002.SAX", 3, 3, grown));
  EXPECT_EQ(grown, std::vector<float>(3, 0.0f));
  // The arguments are length, then record. Record 2 now starts after three values instead of two,
  // and keeps 50.25 and 50.5 ahead of the new zero.
  ASSERT_TRUE(read_kalep_record(unit, "work/F01002.SAX", 3, 2, grown));
  EXPECT_EQ(grown, (std::vector<float>{value(2, 1), value(2, 2), 0.0f}));

  // A missing file and a subdirectory that reaches out fail, with a message and the bell.
  std::string screen = console_text_of([&] {
    EXPECT_EQ(renkal("NOFILE.SAX", unit, 2, 2, 2, 1, "BOTH", ""), 1);
  });
  EXPECT_EQ(screen, " Error: Failed to open the file to resize NOFILE.SAX\n \a\n");
  screen = console_text_of([&] {
    EXPECT_EQ(renkal("F01002.SAX", unit, 2, 2, 2, 1, "KALEP", "../work"), 1);
  });
  EXPECT_EQ(screen, " RENKAL --E- Not a plain file name: ../work\n \a\n");
}

TEST(Getrec, ReadsTheRecordOfTheEntryAsked) {
  write_test_records("G00001.SAX", records(4, channels));
  write_test_records("G00002.SAX", records(2, 4, 3.0f));
  write_test_header("G00000.SAX", "two entries",
                    {{channels, 4, 0, 1, "G00001.SAX"}, {4, 2, 0, 0, "G00002.SAX"}});
  int count = 0;
  std::vector<float> values;
  // Entry 2, record 2: count returns the entry's values per record, 4, and the first value is 3 ×
  // 50.25 = 150.75.
  EXPECT_EQ(getrec(unit, "G00000.SAX", 2, 2, count, values), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(values, (std::vector<float>{3 * value(2, 1), 3 * value(2, 2), 3 * value(2, 3),
                                        3 * value(2, 4)}));
  EXPECT_EQ(getrec(unit, "G00000.SAX", 1, 4, count, values), 0);
  EXPECT_EQ(values[0], value(4, 1));
  // A record past the end of the file: status 1, values untouched.
  std::string screen = console_text_of([&] {
    EXPECT_EQ(getrec(unit, "G00000.SAX", 1, 5, count, values), 1);
  });
  // Still 100.25 from record 4, read by the call before the failed one.
  EXPECT_EQ(values[0], value(4, 1));
  EXPECT_EQ(screen, " ERROR: Error reading file G00001.SAX\n");
  screen = console_text_of([&] { EXPECT_EQ(getrec(unit, "G09000.SAX", 1, 1, count, values), 1); });
  EXPECT_EQ(screen, " ERROR: Error opening file G09000.SAX\n");
  EXPECT_EQ(getrec(unit, "G00000.SAX", 3, 1, count, values), 1);  // only two entries
}

}  // namespace
}  // namespace pelmo::frames
