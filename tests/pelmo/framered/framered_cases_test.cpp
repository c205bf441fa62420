// framered's edge cases as short runs on small sets of 64 channels: the start-up (working
// directory, log name, end of input, invalid range), the output modes and parameter
// derivations, the header checks, packing, the background line forms, the mask and response
// ranges, the log of a control-file run byte for byte and a dialogue run from an answer file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kalep_set_files.hpp"        // for write_test_axis, write_test_header, write_test_records
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "raw_frame_sets.hpp"         // for draw_raw_measurement, write_raw_set
#include "text_files.hpp"              // for file_contents
#include "sasdata/curve_files.hpp"    // for loadatf
#include "sasdata/legacy_frames.hpp"  // for read_kalep_header, read_kalep_record

namespace {

namespace fs = std::filesystem;
using pelmo::testing::RawMeasurement;
using pelmo::testing::write_raw_set;

// Sets are written and records read back with this one length; a test that packs works out its own
// shorter length.
constexpr int channels = 64;

// The seed has a default, so tests that do not care about the noise need not name one. A test that
// compares results with the counts keeps the measurement in a variable.
RawMeasurement small_measurement(int frames, unsigned seed = 7u, double level = 1.0) {
  return pelmo::testing::draw_raw_measurement(seed, level, frames, channels);
}

// Frames of identical counts (fidelity exactly 1).
RawMeasurement flat_measurement(int frames, float counts) {
  // With 400 counts and the monitor at 100, each channel normalises to 4.0, which several tests
  // use as the expected value.
  RawMeasurement m;
  for (int j = 0; j < frames; ++j) {
    m.counts.emplace_back(channels, counts);
    m.monitors.push_back(100.0f);
    m.times.push_back(1000.0f);
  }
  return m;
}

// Reads back the data entry that the checks index by position: items[0] is the number of channels,
// items[1] of records, items[2] the processing mark (1 untouched, -1 processed) and items[8] the
// frames averaged. A header that cannot be read fails the test but still gives an empty entry, so
// the later checks run and fail too.
pelmo::KalepEntry data_entry(const std::string& header) {
  pelmo::KalepHeader h;
  EXPECT_TRUE(pelmo::read_kalep_header(7, header, h)) << header;
  return h.data.value_or(pelmo::KalepEntry{});
}

// Line 2 of a control file from its fields.
std::string line2(const std::string& fidelity, const std::string& mode,
                  const std::string& subdir = "") {
  // Five fields of 10 columns and one of 20 make 70 characters. The widths pad but do not cut, so
  // a longer argument would push the later fields out of their columns.
  char line[80];
  std::snprintf(line, sizeof line, "%-10s%-10s%-10s%-10s%-10s%-20s", fidelity.c_str(), "0.0",
                "0.0", "S00000.SAX", mode.c_str(), subdir.c_str());
  return line;
}

// A data-set line: sample, flag, background, flag, concentration, factors, result.
std::string set_line(const std::string& sample, char flag = ' ', const std::string& bg = "",
                     char bg_flag = ' ', double c = 1, double fs = 1, double fb = 1,
                     const std::string& result = "") {
  // The columns are 10, 1, 10, 1, three times 12, and 10, together 68. A set without a background
  // still gets its ten blanks there, which keeps the numbers in place.
  char line[96];
  std::snprintf(line, sizeof line, "%-10s%c%-10s%c%12.4f%12.4f%12.4f%-10s", sample.c_str(), flag,
                bg.c_str(), bg_flag, c, fs, fb, result.c_str());
  return line;
}

void write_control(const std::string& name, const std::string& line1, const std::string& l2,
                   const std::vector<std::string>& sets, const std::string& l3 = "",
                   const std::string& l4 = "", const std::string& l5 = "") {
  std::ofstream out(name);
  out << line1 << '\n' << l2 << '\n' << l3 << '\n' << l4 << '\n' << l5 << '\n';
  for (const auto& s : sets) out << s << '\n';
}

// Used on the log and on the screen output alike; it tells that a text occurs, not where or how
// often.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A reduced frame set with its error file: frame j holds value(c, j) · scale, errors √value.
template <class Value>
void write_frame_set(const std::string& header, int frames, float scale, Value value) {
  // The errors are taken from the scaled value: value 100 at scale 0.5 is stored as 50 with error
  // 7.07. Values must not be negative, or the root gives NaN.
  std::vector<std::vector<float>> v, e;
  for (int j = 0; j < frames; ++j) {
    std::vector<float> a, b;
    for (int c = 0; c < channels; ++c) {
      a.push_back(scale * static_cast<float>(value(c, j)));
      b.push_back(std::sqrt(a.back()));
    }
    v.push_back(a);
    e.push_back(b);
  }
  // The sixth character is the last digit of the set number, so A01000.S01 yields A01001 for the
  // values, A01002 for the monitors and A01003 for the errors. The monitors are all 1. The fourth
  // item is 1 for the entries that another one follows and 0 for the last.
  std::string d = header, c = header, er = header;
  d[5] = '1';
  c[5] = '2';
  er[5] = '3';
  pelmo::testing::write_test_records(d, v);
  pelmo::testing::write_test_records(c, {std::vector<float>(static_cast<std::size_t>(frames), 1.0f)});
  pelmo::testing::write_test_records(er, e);
  pelmo::testing::write_test_header(header, "set", {{channels, frames, 0, 1, d}, {frames, 1, 0, 1, c}, {channels, frames, 0, 0, er}});
}

// Channel c, frame j of the background tests: 100 + c + j.
double linear_frame(int c, int j) { return 100 + c + j; }

class FrameredCases : public pelmo::testing::ProgramRunDirectory {
 protected:
  // The tests write their files under bare names and the program finds them there, so both work in
  // the same directory.
  FrameredCases() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/framered") {}
};

// Line 1 with the given channel range, average switch and packing.
std::string line1(int first, int last, int average, int packing, double scale = 1.0,
                  int skip_reduction = 0, int skip_background = 0, int abs_negatives = 0) {
  // There are fourteen values, and the arguments are not in their order: scale, abs_negatives and
  // packing fill places 11, 12 and 13. Place 6 is the reference frame, place 7 the Guinier phase
  // and place 10 the offset. Tests that need other values there write the line out by hand.
  char line[128];
  std::snprintf(line, sizeof line, "1 2 %d %d %d 1 0 %d %d 0.0 %.2f %d %d 0", first, last,
                average, skip_reduction, skip_background, scale, abs_negatives, packing);
  return line;
}

TEST_F(FrameredCases, StartUpEdges) {
  write_raw_set("A01000.S01", small_measurement(3));
  write_control("CTRL1", line1(1, 1025, 1, 1), line2("0.0001", "KALEP"), {set_line("A01000.S01")});
  // The second reply, an empty log name, sends the report to the screen, so the checks that follow
  // read r.output and not a file.
  auto r = run({}, "CTRL1\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(has(r.output, " ERROR: Invalid range  \n File error \n")) << r.output;
  // A missing control file is asked for again; the log named like the control file is refused.
  write_control("CTRL1", line1(1, 64, 1, 0), line2("0.0001", ""), {set_line("A01000.S01")});
  // The replies in turn: a file that is missing, the control file, the same name refused as the
  // log, the accepted log, the title, and the Enter that closes the run.
  r = run({}, "NOPE\nCTRL1\nCTRL1\nLOG1\ntitle\n\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "name:  Enter data reduction control file name: ")) << r.output;
  EXPECT_TRUE(has(r.output, " ERROR: log and control file must have different names \n"));
  const std::string log = pelmo::testing::file_contents("LOG1");
  EXPECT_FALSE(has(log, " Scale factor: "));  // scale 1.0
  EXPECT_EQ(data_entry("A01000.S01").items[0], channels);  // packing 0 became 1
  // End of input at the control-file or the log question is a file error; at the title
  // question too, written into the log.
  for (const char* answers : {"", "CTRL1\n"}) {
    // No reply at all stops at the control-file question; one reply stops at the log question. No
    // log is open in either case, so the error can only be seen on the screen.
    r = run({}, answers);
    EXPECT_EQ(r.exit_status, 1) << answers;
    EXPECT_TRUE(has(r.output, " File error \n")) << r.output;
  }
  // Here the log has been named and opened before the input ends, which is why the error is looked
  // for in LOG2.
  r = run({}, "CTRL1\nLOG2\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(has(pelmo::testing::file_contents("LOG2"), " File error \n"));
  // A line 1 that does not read as numbers.
  write_control("CTRL1", "1 2 x", line2("0.0001", ""), {set_line("A01000.S01")});
  r = run({}, "CTRL1\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(has(r.output, " File error \n")) << r.output;
}

TEST_F(FrameredCases, AnUnreadableLineTwoValueIsWarnedOfAndTheRunGoesOn) {
  // Line 2 holds "0.02" "0.001" "2.5" in its three number fields and the mode "DATA"; one field
  // that is no number leaves itself and the rest of the line (the mode too) as they were.
  struct Case {
    int bad_field;  // 1..3
    std::string fidelity_line;
    bool ascii;  // the mode "DATA" was taken
  };
  // The level is printed as -1 when its field was not taken. It comes last of the three numbers,
  // so a bad field anywhere in front of it has the same effect on it.
  const std::string kept = " Rejection level:-0.10000E+01\n";
  // Case 0 is the control with nothing wrong. Each later case moves the bad field one place to the
  // right, so one more number in front of it is taken.
  for (const Case& c : std::vector<Case>{
           {0, " Fidelity treshold:  0.20000E-01 Min. rel. error  0.10000E-02 Rejection level: 0.25000E+01\n", true},
           {1, " Fidelity treshold:  0.00000E+00 Min. rel. error  0.00000E+00" + kept, false},
           {2, " Fidelity treshold:  0.20000E-01 Min. rel. error  0.00000E+00" + kept, false},
           {3, " Fidelity treshold:  0.20000E-01 Min. rel. error  0.10000E-02" + kept, false}}) {
    // All cases share one directory. Without the clearing, the A01000.dat of case 0 would still be
    // there when case 1 checks that no curve was written.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    write_raw_set("A01000.S01", flat_measurement(3, 400.0f));
    std::string fields[3] = {"0.02", "0.001", "2.5"};
    // "1.0.0" begins like a number, so it also shows that a field is refused as a whole and its
    // readable start is not used.
    if (c.bad_field > 0) fields[c.bad_field - 1] = c.bad_field == 2 ? "1.0.0" : "abc";
    char l2[80];
    std::snprintf(l2, sizeof l2, "%-10s%-10s%-10s%-10s%-10s", fields[0].c_str(), fields[1].c_str(),
                  fields[2].c_str(), "S00000.SAX", "DATA");
    pelmo::testing::write_test_axis("S00000.SAX", channels, 0.001f, 0.001f);
    write_control("CTRL1", line1(1, 64, 1, 1), l2, {set_line("A01000.S01")});
    // Kept for the comparison at the end of the loop: the run must leave the control file as it
    // was.
    const std::string control = pelmo::testing::file_contents("CTRL1");
    const auto r = run({}, "CTRL1\nLOG1\ntitle\n\n");
    EXPECT_EQ(r.exit_status, 0) << c.bad_field << r.output;
    const std::string log = pelmo::testing::file_contents("LOG1");
    EXPECT_TRUE(has(log, c.fidelity_line)) << c.bad_field << "\n" << log;
    // Field 2 gives columns 11-20. For case 0 the sum makes the impossible "-9-0", which is
    // harmless because the text is then expected to be absent.
    const std::string warning =
        " WARNING: Control file line 2, columns " + std::to_string(10 * c.bad_field - 9) + "-" +
        std::to_string(10 * c.bad_field) +
        ": not a number; this value and the rest of the line keep their previous values\n";
    EXPECT_EQ(has(log, warning), c.bad_field > 0) << c.bad_field << log;
    EXPECT_EQ(has(r.output, warning), c.bad_field > 0) << c.bad_field << r.output;
    EXPECT_FALSE(has(r.output, " File error ")) << c.bad_field;
    // The run went on to reduce the set: the ASCII curve with "DATA", else the KALEP average.
    EXPECT_EQ(fs::exists("A01000.dat"), c.ascii) << c.bad_field;
    if (!c.ascii) {
      // All three frames are identical and enter the average.
      EXPECT_EQ(data_entry("A01000.S01").items[8], 3) << c.bad_field;
    }
    EXPECT_EQ(pelmo::testing::file_contents("CTRL1"), control);
  }
}

TEST_F(FrameredCases, WarningsAndFileErrorsReachTheScreenBesideTheLog) {
  // Data sets that are not there: warnings, status 0.
  write_control("CTRL1", line1(1, 64, 1, 1), line2("0.01", "KALEP"),
                {set_line("A01000.S01"), set_line("A02000.S01")});
  auto r = run({}, "CTRL1\nLOG1\ntitle\n\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // Both names are looked for, since the first missing set must not keep the run from trying the
  // second.
  for (const char* name : {"A01000.S01", "A02000.S01"}) {
    const std::string warning = std::string(" WARNING: Error opening file: ") + name + "\n";
    EXPECT_TRUE(has(pelmo::testing::file_contents("LOG1"), warning)) << name;
    EXPECT_TRUE(has(r.output, warning)) << name << r.output;
  }
  // A control file whose first line is no list of numbers: " File error ", status 1.
  write_control("CTRL2", "1 2 x", line2("0.01", "KALEP"), {set_line("A01000.S01")});
  r = run({}, "CTRL2\nLOG2\ntitle\n\n");
  EXPECT_EQ(r.exit_status, 1) << r.output;
  EXPECT_TRUE(has(pelmo::testing::file_contents("LOG2"), " File error \n"));
  EXPECT_TRUE(has(r.output, " File error \n")) << r.output;
}

TEST_F(FrameredCases, TheControlFilesDirectoryBecomesTheWorkingDirectory) {
  fs::create_directory("RUN");
  fs::create_directory("other");
  write_control("RUN/CTRL1", line1(1, 64, 1, 1, 2.0), line2("0.0001", "KALEP"), {});
  // The log's own folder is dropped as well: other/LOG1 becomes LOG1 in the control file's
  // directory. With no data sets listed, the run writes little more than the head of the log.
  auto r = run({}, "RUN\\CTRL1\nother/LOG1\nt\n\n");  // the suite's separator
  EXPECT_EQ(r.exit_status, 0) << r.output;
  ASSERT_TRUE(fs::exists("RUN/LOG1"));
  EXPECT_FALSE(fs::exists("other/LOG1"));
  EXPECT_TRUE(has(pelmo::testing::file_contents("RUN/LOG1"), " Scale factor:  0.20000E+01\n"));
}

TEST_F(FrameredCases, TheLogOfAControlFileRunByteForByte) {
  // Identical frames give fidelities of exactly 1, so the figures in the expected text do not
  // depend on drawn noise.
  write_raw_set("A01000.S01", flat_measurement(3, 400.0f));
  write_control("CTRL1", line1(1, 64, 1, 1), line2("0.01", "KALEP"), {set_line("A01000.S01")});
  const auto r = run({}, "CTRL1\nLOG1\nA title\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::string log = pelmo::testing::file_contents("LOG1");
  // The first line is 30 characters long. The replacements below need that length, as
  // std::string::replace throws when its position lies past the end.
  ASSERT_GT(log.size(), 30u);
  // " DATE: " takes 7 characters, the date 10 and "  TIME: " 8, so the date starts at 7 and the
  // time at 25. Both change from run to run and are masked.
  log.replace(7, 10, "dd-mm-yyyy");
  log.replace(25, 5, "hh:mm");
  // The title is padded to 80 characters: 7 typed and 73 blanks, after the leading blank of the
  // line.
  EXPECT_EQ(log,
            " DATE: dd-mm-yyyy  TIME: hh:mm\n"
            " A title" + std::string(73, ' ') + "\n\n\n\n"
            " Fidelity treshold:  0.10000E-01 Min. rel. error  0.00000E+00 Rejection level:-0.10000E+01\n"
            " No detector response correction \n"
            " No mask file \n"
            "\n\n"
            " FILE: A01001.S01\n"
            "     Evaluated fidelity factors\n"
            "    1  0.10000E+01    2  0.10000E+01    3  0.10000E+01\n"
            "  Number of frames averaged            3\n"
            " Press Enter to continue\n");
  EXPECT_TRUE(has(r.output, " Press Enter to continue\n"));  // the terminal hears it too
}

TEST_F(FrameredCases, ADialogueRunFromAnAnswerFile) {
  write_raw_set("A01000.S01", small_measurement(3));
  // The temporary stream is closed at the end of this statement, so the file is complete when it
  // is read below. An empty first reply, in place of a control-file name, leads into the dialogue.
  // "5 5" is refused as a channel range, and "1 64" answers the question asked again.
  std::ofstream("answers") << "\n\n\n\nA01000.S01\n    1    2         0.0\n\n\n\n5 5\n1 64\n\n\n\n";
  std::ifstream answers("answers");
  std::stringstream typed;
  typed << answers.rdbuf();
  const auto r = run({}, typed.str());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, " Wrong number of points!\n")) << r.output;
  EXPECT_TRUE(has(r.output, "  Number of frames averaged            3\n")) << r.output;
  EXPECT_FALSE(has(r.output, "Press Enter"));
  // No KALEP output, but the frames averaged stand in the header.
  EXPECT_EQ(data_entry("A01000.S01").items[8], 3);
  // The mark stays at 1: without KALEP output the set does not count as processed.
  EXPECT_EQ(data_entry("A01000.S01").items[2], 1);
}

TEST_F(FrameredCases, HeaderChecks) {
  write_raw_set("A01000.S01", small_measurement(2), -1);       // processed before
  write_raw_set("A02000.S01", small_measurement(1));           // one frame: average only
  write_raw_set("A03000.S01", small_measurement(150));         // a large set, every frame kept
  RawMeasurement short_calibration = small_measurement(2);
  write_raw_set("A04000.S01", short_calibration);
  // Replaces the monitor file just written by a single value, where two frames need two.
  pelmo::testing::write_test_records("A04002.S01", {{1.0f}});  // shorter than the header says
  // A header built by hand, because its data entry has to name a file outside the directory.
  std::ofstream("A05000.S01") << "raw\n\n" << pelmo::testing::raw_items_line({channels, 2, 1, 0, 1, 0, 0, 0, 0, 1})
                              << "\n../x\n" << pelmo::testing::raw_items_line({2, 2}) << "\nA05002.S01\nt\n";
  // The average switch is 0, so the frames are kept singly. All five sets go through one run,
  // which shows that a set skipped or refused does not stop those after it; the exit status stays
  // 0.
  write_control("CTRL1", line1(1, 64, 0, 1), line2("0.0", "KALEP"),
                {set_line("A01000.S01"), set_line("A02000.S01"), set_line("A03000.S01"),
                 set_line("A04000.S01"), set_line("A05000.S01")});
  auto r = run({}, "CTRL1\n\n\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "\n\n FILE: A01000.S01 will NOT be processed again \n"));
  // One frame gives two records, its values and its errors, although no average was asked for.
  EXPECT_EQ(data_entry("A02000.S01").items[1], 2);   // average and errors
  EXPECT_EQ(data_entry("A02000.S01").items[8], 1);
  EXPECT_EQ(data_entry("A03000.S01").items[1], 150);
  // Reads the last of the 150 error records; a file cut short would give fewer than 64 values.
  EXPECT_EQ(pelmo::testing::raw_record("A03003.S01", channels, 150).size(), static_cast<std::size_t>(channels));
  EXPECT_TRUE(has(r.output, " WARNING: Error reading file: A04002.S01\n")) << r.output;
  EXPECT_TRUE(has(r.output, " FRAMERED --E- Not a plain file name: ../x\n")) << r.output;
  EXPECT_EQ(data_entry("A04000.S01").items[2], 1);  // untouched
  // A header of six lines ends the run; a calibration of too few records too.
  write_raw_set("A06000.S01", small_measurement(2), 1, true);
  write_control("CTRL2", line1(1, 64, 0, 1), line2("0.0", "KALEP"), {set_line("A06000.S01")});
  r = run({}, "CTRL2\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(has(r.output, " File error \n")) << r.output;
  write_raw_set("A07000.S01", small_measurement(2));
  // The first value asks for calibration channel 3, but the set has only two, monitors and times.
  write_control("CTRL3", "3 0 1 64 0 1 0 0 0 0.0 1.0 0 1 0", line2("0.0", "KALEP"),
                {set_line("A07000.S01")});
  r = run({}, "CTRL3\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(has(r.output, " Calibration channel (ion chamber or time) too large\n"));
}

TEST_F(FrameredCases, PackingFourGivesTheMeansOfEachGroup) {
  const RawMeasurement m = small_measurement(3);
  write_raw_set("A01000.S01", m);
  write_control("CTRL1", line1(1, 64, 0, 4), line2("0.0", "KALEP"), {set_line("A01000.S01")});
  const auto r = run({}, "CTRL1\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // (64 - 1) / 4 = 15 in whole numbers, so channels 61 to 64 form no group of their own and are
  // left out.
  const int packed = (channels - 1) / 4;  // what joipts returns
  EXPECT_EQ(data_entry("A01000.S01").items[0], packed);
  for (int j = 1; j <= 3; ++j) {
    const auto v = pelmo::testing::raw_record("A01001.S01", packed, j);
    const double monitor = m.monitors[static_cast<std::size_t>(j - 1)];
    for (int g = 0; g < packed; ++g) {
      double sum = 0;
      // A count below 1 enters as 1, as the expected sum must follow the program there. Group g
      // covers the four channels from index 4g, so group 2 takes indices 8 to 11.
      for (int i = 0; i < 4; ++i) sum += std::max(1.0f, m.counts[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(4 * g + i)]) / monitor;
      EXPECT_NEAR(v[static_cast<std::size_t>(g)], sum / 4, 1e-5 * sum) << j << " " << g;
    }
  }
  // Three records of 15 four-byte floats make 180 bytes. The exact size shows that nothing of the
  // longer unpacked records is left behind them.
  EXPECT_EQ(fs::file_size("A01001.S01"), static_cast<std::uintmax_t>(4 * packed * 3));
  EXPECT_EQ(fs::file_size("A01003.S01"), static_cast<std::uintmax_t>(4 * packed * 3));
}

TEST_F(FrameredCases, BackgroundLineForms) {
  // Reduced frame sets written straight: S of 10 frames, B of 10 and C of 8 frames.
  write_frame_set("A01000.S01", 10, 1.0f, linear_frame);
  write_frame_set("B01000.S01", 10, 0.5f, linear_frame);
  write_frame_set("C01000.S01", 8, 0.5f, linear_frame);
  write_frame_set("A02000.TMP", 10, 1.0f, linear_frame);
  // The reduction is skipped and only the subtraction runs. The four lines are a full one with
  // factors and a result name, one with 10 frames against 8, one without a result name, and one
  // whose concentration is no number.
  write_control("CTRL1", line1(1, 64, 0, 1, 1.0, 1, 0, 1), line2("0.0", "KALEP"),
                {set_line("A01000.S01", ' ', "B01000.S01", ' ', 4.0, 2.0, 0.5, "R01000.RES"),
                 set_line("A01000.S01", ' ', "C01000.S01"), set_line("A02000.TMP", ' ', "B01000.S01"),
                 "A01000.S01 B01000.S01    x"});
  const auto r = run({}, "CTRL1\nLOG1\nbg\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string log = pelmo::testing::file_contents("LOG1");
  for (int j = 1; j <= 10; ++j) {
    // The result name follows the same digit rule as the sets: R01001.RES holds the values and
    // R01003.RES the errors.
    const auto v = pelmo::testing::raw_record("R01001.RES", channels, j);
    const auto e = pelmo::testing::raw_record("R01003.RES", channels, j);
    for (int c = 0; c < channels; ++c) {
      // For the first channel of frame 1, s is 100 and b is 50: the value is (2 · 100 - 0.5 · 50)
      // / 4 = 43.75 and the error √(4 · 100 + 0.25 · 50) / 4 = 5.08. Concentration 4 divides both.
      const double s = 100 + c + (j - 1), b = 0.5 * s;
      const double es = std::sqrt(s), eb = std::sqrt(b);
      EXPECT_NEAR(v[static_cast<std::size_t>(c)], (2.0 * s - 0.5 * b) / 4.0, 1e-5 * s);
      EXPECT_NEAR(e[static_cast<std::size_t>(c)],
                  std::sqrt(4.0 * es * es + 0.25 * eb * eb) / 4.0, 1e-5 * es);
    }
  }
  EXPECT_TRUE(has(pelmo::testing::file_contents("R01000.RES"), "    A01000.S01 - B01000.S01/CONC"));
  EXPECT_TRUE(has(log, " File A01000.S01 and file C01000.S01 incompatible nr of frames\n")) << log;
  // No result was named on that line, so the name is derived from the sample; the extension TMP
  // gives SUP.
  EXPECT_TRUE(fs::exists("A02000.SUP"));
  EXPECT_TRUE(has(log, " FRAMERED -W- Data-set line read only in part, skipped: A01000.S01 B01000.S01    x"));
}

TEST_F(FrameredCases, MaskAndResponseRanges) {
  std::vector<float> mask(channels, 0.0f), response(channels, 1.0f), response_errors(channels, 0.01f);
  // Channels are counted from 1 and the vector from 0, hence c - 1. The mask opens channels 5 to
  // 60.
  for (int c = 5; c <= 60; ++c) mask[static_cast<std::size_t>(c - 1)] = 1.0f;
  mask[19] = -1.2f;  // a flag: the channel takes part, the response keeps its sign
  mask[20] = 0.9f;   // truncated to 0
  // The response is zero in channels 1 to 9. Together with the mask this leaves 10 to 60, the
  // range the run reports.
  for (int c = 1; c < 10; ++c) response[static_cast<std::size_t>(c - 1)] = 0.0f;
  pelmo::testing::write_test_records("M00001.MSK", {mask});
  pelmo::testing::write_test_header("M00000.MSK", "mask", {{channels, 1, 0, 0, "M00001.MSK"}});
  pelmo::testing::write_test_records("R00001.RSP", {response, response_errors});
  pelmo::testing::write_test_header("R00000.RSP", "response", {{channels, 2, 0, 0, "R00001.RSP"}});
  const RawMeasurement m = flat_measurement(2, 400.0f);
  write_raw_set("A01000.S01", m);
  write_control("CTRL1", line1(1, 64, 0, 1), line2("0.0", "KALEP"), {set_line("A01000.S01")},
                "R00000.RSP", "M00000.MSK");
  const auto r = run({}, "CTRL1\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, " First and last channel used:           10          60\n")) << r.output;
  // Index 19 is channel 20 and index 20 is channel 21, the two channels with the odd mask values.
  const auto v = pelmo::testing::raw_record("A01001.S01", channels, 1);
  EXPECT_NEAR(v[19], 4.0f, 1e-5f);  // 400 counts / monitor 100 / response 1, sign kept
  EXPECT_EQ(v[20], 0.0f);           // masked
}

TEST_F(FrameredCases, DataNewWritesCurvesOnlyWhereNoneExist) {
  pelmo::testing::write_test_axis("S00000.SAX", channels, 0.002f, 0.001f);
  write_raw_set("A01000.S01", small_measurement(3));
  write_control("CTRL1", line1(1, 64, 1, 1), line2("0.0001", "DATANEW"), {set_line("A01000.S01")});
  auto r = run({}, "CTRL1\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(fs::exists("A01000.dat"));
  EXPECT_EQ(data_entry("A01000.S01").items[2], 1);  // no KALEP rewrite
  // The curve reads back as a curve of the suite: k = axis · 2 × 3.1415926, every channel.
  std::string title;
  // The room for 100 points is larger than the curve and is passed to the reader as its limit; the
  // count it returns must be 64.
  std::vector<double> k(100), intensity(100), sigma(100);
  int count = 0, columns = 0, status = 0;
  pelmo::loadatf("READ", 41, "A01000.dat", title, k, intensity, sigma, 100, count, columns, 0,
                 status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(count, channels);
  EXPECT_EQ(columns, 3);
  // Index 9 is the tenth channel: 0.002 + 9 · 0.001 = 0.011, times 2π about 0.0691.
  EXPECT_NEAR(k[9], (0.002 + 9 * 0.001) * 2 * 3.1415926, 1e-6);
  EXPECT_GT(intensity[0], intensity[40]);
  EXPECT_GT(sigma[0], 0.0);
  EXPECT_TRUE(has(r.output, "    Evaluated fidelity factors"));
  // The header still carries the mark 1, so it cannot be what stops the second run: the existing
  // A01000.dat does.
  r = run({}, "CTRL1\n\n\n");
  EXPECT_FALSE(has(r.output, "    Evaluated fidelity factors")) << r.output;
}

}  // namespace

namespace {

TEST_F(FrameredCases, TheOffsetDropsTrailingFramesAndTheUsersWorkFilesStay) {
  // Offset 0.01 per second, frame times 1000 ms: a frame whose monitor is at most 0.015 is
  // dropped from the end, the monitors of the kept frames drop by 0.01.
  RawMeasurement m = flat_measurement(3, 400.0f);
  // Frames 2 and 3 both lie under 0.015 and stand at the end, so only frame 1 is left, with 100 -
  // 0.01 = 99.99 as its monitor.
  m.monitors = {100.0f, 0.012f, 0.012f};
  write_raw_set("A01000.S01", m);
  // These are files of the user that happen to carry such work-file names. The run must neither
  // overwrite nor delete them.
  std::ofstream("work01.wrk") << "mine";
  std::ofstream("work02.wrk") << "mine too";
  // Written out by hand because line1 fixes the offset, the tenth value, at 0.0. Packing is 2
  // here.
  write_control("CTRL1", "1 2 1 64 0 1 0 0 0 0.01 1.0 0 2 0", line2("0.0", "KALEP"),
                {set_line("A01000.S01")});
  const auto r = run({}, "CTRL1\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, " OFFSET value per second is:")) << r.output;
  EXPECT_EQ(data_entry("A01000.S01").items[1], 1);
  // The record length of the monitor file is the number of frames, which is now 1.
  const auto monitors = pelmo::testing::raw_record("A01002.S01", 1, 1);
  EXPECT_NEAR(monitors[0], 99.99f, 1e-4f);
  EXPECT_EQ(pelmo::testing::file_contents("work01.wrk"), "mine");
  EXPECT_EQ(pelmo::testing::file_contents("work02.wrk"), "mine too");
}

TEST_F(FrameredCases, AFrameBelowItsCutIsWrittenAsZeros) {
  RawMeasurement m = flat_measurement(3, 400.0f);
  // Only frames at the end are dropped. This one has a good frame after it, so it keeps its place
  // and the numbers of the later frames do not shift.
  m.monitors = {100.0f, 0.012f, 100.0f};  // frame 2 below its cut, frame 3 above
  write_raw_set("A01000.S01", m);
  write_control("CTRL1", "1 2 1 64 0 1 0 0 0 0.01 1.0 0 1 0", line2("0.0", "KALEP"),
                {set_line("A01000.S01")});
  const auto r = run({}, "CTRL1\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(pelmo::testing::raw_record("A01001.S01", channels, 2), std::vector<float>(channels, 0.0f));
  EXPECT_EQ(pelmo::testing::raw_record("A01003.S01", channels, 2), std::vector<float>(channels, 0.0f));
  // 400 / 99.99 = 4.0004: the frame after the zeroed one is normalised with its own corrected
  // monitor.
  EXPECT_NEAR(pelmo::testing::raw_record("A01001.S01", channels, 3)[0], 400.0f / 99.99f, 1e-3f);
  // A fidelity of -1 marks the frame that was written as zeros.
  EXPECT_TRUE(has(r.output, "    1  0.10000E+01    2 -0.10000E+01    3  0.10000E+01\n")) << r.output;
}

TEST_F(FrameredCases, SubdirectoriesThatCannotServe) {
  write_raw_set("A01000.S01", small_measurement(2));
  // A plain file already has the name, so the folder cannot be made and the copy fails.
  std::ofstream("SUBD") << "a file, not a folder";
  write_control("CTRL1", line1(1, 64, 0, 1), line2("0.0", "KALEP", "SUBD"), {set_line("A01000.S01")});
  auto r = run({}, "CTRL1\n\n\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, " FRAMERED -E- Cannot copy to the subdirectory: A01000.S01\n")) << r.output;
  // The set is left out rather than reduced in place, so the next two runs can use it again.
  EXPECT_EQ(data_entry("A01000.S01").items[2], 1);
  // A subdirectory outside the working directory is refused, and the check below shows that none
  // was made.
  write_control("CTRL2", line1(1, 64, 0, 1), line2("0.0", "KALEP", "../up"), {set_line("A01000.S01")});
  r = run({}, "CTRL2\n\n\n");
  EXPECT_TRUE(has(r.output, " FRAMERED -E- Cannot make the subdirectory ../up\n")) << r.output;
  EXPECT_FALSE(fs::exists("../up"));
  // A subdirectory that serves gets exactly the set's files, and the results stay there.
  std::ofstream("A01000.OTH") << "another set of the same three letters";
  write_control("CTRL3", line1(1, 64, 0, 1), line2("0.0", "KALEP", "WORK"), {set_line("A01000.S01")});
  r = run({}, "CTRL3\n\n\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(fs::exists("WORK/A01000.S01") && fs::exists("WORK/A01001.S01") && fs::exists("WORK/A01002.S01"));
  EXPECT_FALSE(fs::exists("WORK/A01000.OTH"));
  // The reduction works on the copy: only its header gets the mark -1, while the original keeps 1.
  EXPECT_EQ(data_entry("WORK/A01000.S01").items[2], -1);
  EXPECT_EQ(data_entry("A01000.S01").items[2], 1);
}

}  // namespace

namespace {

TEST_F(FrameredCases, TheGuinierSeriesOfASubtractedFrameSet) {
  // Guinier curves of Rg 20 Å over k = 0.001 c Å⁻¹ plus a flat background, three frames.
  const auto guinier = [](int c, int j) {
    const double k = 0.001 * (c + 1);
    // In the exponent 400 / 3 is Rg² / 3. The factor 1 + j makes the frames differ in intensity,
    // which must not change their Rg.
    return 1000.0 * (1 + j) * std::exp(-k * k * 400.0 / 3.0) + 50.0;
  };
  write_frame_set("A12000.S01", 3, 1.0f, guinier);
  // Constant 50 is exactly the flat part of the sample, so the subtraction leaves the pure
  // exponential.
  write_frame_set("B12000.S01", 3, 1.0f, [](int, int) { return 50.0; });
  char line5[80];
  // The axis is fixed by two channels, 1 and 64, whose values are k / 2π: 0.001 / 2π and 0.064 /
  // 2π. The fit is given points 2 to 60.
  std::snprintf(line5, sizeof line5, "%5d%5d%5d%5d%5d%10.7f%5d%10.7f%-10s", 0, 2, 60, 0, 1,
                0.001 / (2 * 3.1415926), channels, 0.064 / (2 * 3.1415926), "S00000.SAX");
  // The seventh value switches the Guinier phase on and the eighth skips the reduction, as these
  // sets are already reduced.
  write_control("CTRL1", "1 2 1 64 0 1 1 1 0 0.0 1.0 0 1 0", line2("0.0", "KALEP"),
                {set_line("A12000.S01", ' ', "B12000.S01")}, "", "", line5);
  const auto r = run({}, "CTRL1\nLOG1\nrg\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string log = pelmo::testing::file_contents("LOG1");
  EXPECT_TRUE(has(log, " EOF reading command file ")) << log;  // the reduction was skipped
  ASSERT_TRUE(fs::exists("A12000.IZR")) << log;
  // The series has one point for each frame, so its length is 3 and not the number of channels.
  EXPECT_EQ(data_entry("A12000.IZR").items[0], 3);
  // Record 3 holds the Rg values, one for each frame; the tolerance of 0.4 Å is 2 percent.
  const auto rg = pelmo::testing::raw_record("A12001.IZR", 3, 3);
  for (float value : rg) EXPECT_NEAR(value, 20.0f, 0.4f);
  EXPECT_TRUE(fs::exists("S00000.SAX"));  // the axis, written once
}

}  // namespace

namespace {

TEST_F(FrameredCases, ReportLinesOfTheFrameLoopAndTheSubtraction) {
  // A spike in channel 30 of frame 1, a reference frame past the set's end.
  RawMeasurement m = flat_measurement(3, 400.0f);
  // Index 29 is channel 30, raised to a hundred times its neighbours.
  m.counts[0][29] = 40000.0f;
  write_raw_set("A01000.S01", m);
  write_control("CTRL1", "1 2 1 64 0 5 0 0 1 0.0 1.0 0 1 0", "       0.0       0.0       5.0",
                {set_line("A01000.S01")});
  auto r = run({}, "CTRL1\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "Warning: Reference frame     5> nr of frames    3 - used first frame \n"))
      << r.output;
  EXPECT_TRUE(has(r.output, " Frame No    1 :     1  bad points replaced\n")) << r.output;
  // The spike would have normalised to 400; the replacement brings back the 4.0 of the channels
  // around it.
  EXPECT_NEAR(pelmo::testing::raw_record("A01001.S01", channels, 1)[29], 4.0f, 1e-4f);
  // Negative channels of a subtraction made positive, with their count.
  write_frame_set("S01000.S01", 2, 1.0f, [](int, int) { return 100.0; });
  // Indices 10 to 12 give 100 - 300 = -200 in both frames. The message reports 3 and not 6, so the
  // count is made for each frame.
  write_frame_set("T01000.S01", 2, 1.0f, [](int c, int) { return c >= 10 && c < 13 ? 300.0 : 50.0; });
  // The last argument, abs_negatives, turns those values positive; the reduction is skipped
  // because the sets are written reduced.
  write_control("CTRL2", line1(1, 64, 0, 1, 1.0, 1, 0, 1), line2("0.0", "KALEP"),
                {set_line("S01000.S01", ' ', "T01000.S01")});
  r = run({}, "CTRL2\n\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "      3 -VE value(s) have been replaced by ABS-value(s)\n")) << r.output;
  // Index 11 lies in the middle of the three negative channels, and |-200| = 200.
  EXPECT_FLOAT_EQ(pelmo::testing::raw_record("S01001.SUB", channels, 1)[11], 200.0f);
}

}  // namespace
