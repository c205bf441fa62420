// The ASCII conversion core: channel range checks, the scan's runs of zero and negative
// intensity, the curve lines byte for byte, the header fall-back in name order, the output
// name that steps on, and a frame converted and read back by the library's curve reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ascii_frames.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "text_files.hpp"       // for file_lines
#include "frame_conversion.hpp"
#include "kalep_set_files.hpp"  // for write_test_axis, write_test_header
#include "sasdata/curve_files.hpp"
#include "sys/units.hpp"

namespace pelmo::frames {
namespace {

using pelmo::testing::console_text_of;
namespace fs = std::filesystem;

// Each row gives a requested range, the axis length, the corrected range and whether a change is
// reported. A first channel of 0 is raised to 1 and leaves last at 500; 2000 is cut to the 300
// channels of the axis; the reversed range 50..20 becomes the whole axis, 1..300.
TEST(AsciiFrames, ChannelRangeChecks) {
  struct Case {
    int first, last, axis, first_out, last_out;
    bool changed;
  };
  for (const Case& c : std::vector<Case>{{0, 500, 300, 1, 500, true},
                                         {5, 2000, 300, 5, 300, true},
                                         {50, 20, 300, 1, 300, true},
                                         {1, 100, 300, 1, 100, false}}) {
    // check_channel_range corrects its arguments in place, so it works on copies and the row keeps
    // the requested values.
    int first = c.first, last = c.last;
    bool changed = false;
    const std::string screen =
        console_text_of([&] { changed = check_channel_range(first, last, c.axis); });
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(first, c.first_out);
    EXPECT_EQ(last, c.last_out);
    if (c.first == 0) {
      EXPECT_EQ(screen,
                " FRAMECONV  -W- First channel or last channel changed\n"
                "             First channel :    1        Last channel :  500\n");
    }
    if (!c.changed) {
      EXPECT_EQ(screen, "");
    }
  }
}

TEST(AsciiFrames, ZeroRunsAreDroppedNegativeRunsKeptAndBothReported) {
  // Range 10..500: channels 10 to 20 are 0, channels 100 to 102 negative.
  const int first = 10, last = 500, n = last - first + 1;
  // k is 0.001 times the channel number, so a point that survives the scan still tells which
  // channel it came from.
  std::vector<double> k, intensity, errors;
  for (int c = first; c <= last; ++c) {
    k.push_back(0.001 * c);
    intensity.push_back(c <= 20 ? 0.0 : (c >= 100 && c <= 102 ? -1.0 : 5.0));
    errors.push_back(0.5);
  }
  // Index 0 of the vectors holds channel 10, and first - 1 = 9 goes in with them; the report below
  // must name channels 10 and 20, not positions 1 and 11.
  const FrameScan scan = scan_frame(k, intensity, errors, first - 1, first, last);
  // 10..500 is 491 channels; the 11 zeros of channels 10 to 20 go and the three negative ones
  // stay, which leaves 480.
  ASSERT_EQ(scan.points.size(), static_cast<std::size_t>(n - 11));
  EXPECT_DOUBLE_EQ(scan.points.front().k, 0.021);  // the first point written is channel 21
  EXPECT_TRUE(scan.zero_run);
  const std::string screen = console_text_of([&] { report_runs(6, scan); });
  // The text is compared byte for byte, uneven spacing and spelling included, so a reworded
  // message has to be changed here too.
  EXPECT_EQ(screen,
            " FRAMECONV  --- Intensity = 0.0 between channel   10 and channel   20\n"
            " FRAMECONV  --- Intensity < 0.0 between channel  100 and channel 102\n"
            " FRAMECONV  -W- IF INTENSITY = 0.0, CHANNELS NOT WRITEN IN OUTPUT FILE\n");
  // A frame without zero or negative values: no lines at all.
  std::vector<double> positive(intensity.size(), 1.0);
  const FrameScan clean = scan_frame(k, positive, errors, first - 1, first, last);
  EXPECT_EQ(console_text_of([&] { report_runs(6, clean); }), "");
  EXPECT_EQ(clean.points.size(), static_cast<std::size_t>(n));
}

TEST(AsciiFrames, CurveLinesAndNames) {
  EXPECT_EQ(curve_line1("S00000.SAX", 20, "A01001.SAX", 20, "19-Dec-2026"),
            " Angular axis S00000.SAX             Datafile A01001.SAX         19-Dec-2026  ");
  // With 10 in place of 20 the line must still be 78 characters long, the length that the title
  // line and the blank line have in a converted file.
  EXPECT_EQ(curve_line1("S00000.SAX", 10, "A01001.SAX", 10, "19-Dec-2026").size(), 78u);
  // Each value takes 14 characters, with a mantissa between 0.1 and 1 rounded to six digits:
  // 123456.7 is 0.1234567E+06 and prints as 0.123457E+06.
  EXPECT_EQ(curve_point_line({0.01234567, 123456.7, -4.5e-7}),
            "  0.123457E-01  0.123457E+06 -0.450000E-06");
  // The number is padded with zeros to five digits, so 1001 becomes 01001 while 12000 already
  // fills the field; the case of the letter is kept.
  EXPECT_EQ(numbered_set_name('A', 1001, "SAX"), "A01001.SAX");
  EXPECT_EQ(numbered_set_name('b', 12000, "S01"), "b12000.S01");
  EXPECT_EQ(name_extension("A01000.SAX/"), "SAX");
  EXPECT_EQ(data_name_number("A01000.SAX/"), 1000);
  // The closing slash makes the name a series, with or without an extension; the same name without
  // it is a single set.
  EXPECT_TRUE(names_series("A01000.SAX/"));
  EXPECT_TRUE(names_series("A01000/"));
  EXPECT_FALSE(names_series("A01000.SAX"));
  // The date changes daily, so only its shape is checked: 11 characters with a dash after the two
  // of the day.
  EXPECT_EQ(today_text().size(), 11u);
  EXPECT_EQ(today_text()[2], '-');
}

TEST(AsciiFrames, MissingHeaderFallsBackToTheFirstMatchByName) {
  // The Z file is created before the B file, so the order of creation cannot pass for the order by
  // name. H05000.SAX must not exist yet, or it would be found and no fall-back would happen.
  std::ofstream("H05001.SAZ") << "z";
  std::ofstream("H05001.SAB") << "b";
  std::optional<std::string> header;
  const std::string screen = console_text_of([&] { header = frame_header_of("H05001.SAX"); });
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, "H05001.SAB");
  EXPECT_EQ(screen, " FRAMECONV  -W- Header not found, taking H05001.SAB\n");
  std::ofstream("H05000.SAX") << "x";
  // Now that the header numbered 5000 exists, it is preferred to both H05001 files. For 7001 there
  // is neither a header nor a match, and the expected name comes back all the same.
  EXPECT_EQ(frame_header_of("H05001.SAX"), "H05000.SAX");
  EXPECT_EQ(frame_header_of("H07001.SAX"), "H07000.SAX");  // for the reader to report
}

TEST(AsciiFrames, AnOutputThatCannotBeOpenedStepsToTheNextName) {
  // A directory with the output's name cannot be opened as a file for writing, which forces the
  // failure.
  fs::create_directory("Q01001.dat");
  std::string name = "Q01001.dat";
  std::string screen = console_text_of([&] { EXPECT_TRUE(open_curve_output(40, name, "Q01000.SAX")); });
  // Unit 40 is released here because the second half of the test passes it again.
  close_unit(40);
  EXPECT_EQ(name, "Q01002.dat");
  EXPECT_EQ(screen, " FRAMECONV -E- Cannot open output file name  Q01001.dat\n");
  // 99 is the last number tried: instead of stepping to Q01100.dat the call gives up, returns
  // false and names the series as it was passed.
  fs::create_directory("Q01099.dat");
  name = "Q01099.dat";
  screen = console_text_of([&] { EXPECT_FALSE(open_curve_output(40, name, "Q01000.SAX/")); });
  EXPECT_EQ(screen,
            " FRAMECONV -E- Cannot open output file name  Q01099.dat\n"
            " FRAMECONV-E- Too many ASCII files formatted from Q01000.SAX/\n");
}

TEST(AsciiFrames, ConvertedFrameReadsBackAsTheFrame) {
  // An axis of 64 channels and a 3-frame set with its error file; frame 2 becomes R03002.dat.
  const std::vector<float> axis = pelmo::testing::write_test_axis("T00000.SAX", 64, 0.0013f, 0.00071f);
  std::vector<std::vector<float>> frames, errors;
  for (int f = 1; f <= 3; ++f) {
    std::vector<float> v, e;
    for (int c = 1; c <= 64; ++c) {
      // The factor f makes the frames differ by whole multiples, so a record taken from frame 1 or
      // 3 would fail the comparison at the end.
      v.push_back(static_cast<float>(f * 1234.567 * std::exp(-0.05 * c) + 0.001 * c));
      e.push_back(std::sqrt(v.back()) * 0.37f);
    }
    frames.push_back(v);
    errors.push_back(e);
  }
  pelmo::testing::write_test_records("R03001.SAX", frames);
  pelmo::testing::write_test_records("R03003.SAX", errors);
  // This file holds one value per frame, yet its name is also the one reported for frame 2.
  // Matching frames[1] later shows that the intensities came from record 2 of R03001.SAX.
  pelmo::testing::write_test_records("R03002.SAX", {{1, 2, 3}});
  // Each row starts with the values per record and the number of records. The fourth number is 1
  // where another row follows and 0 on the last.
  pelmo::testing::write_test_header("R03000.SAX", "the title line of the set",
                                    {{64, 3, 0, 1, "R03001.SAX"},
                                     {3, 1, 0, 1, "R03002.SAX"},
                                     {64, 3, 0, 0, "R03003.SAX"}});
  ConversionJob job;
  job.axis_name = "T00000.SAX";
  job.data_name = "R03000.SAX/";
  job.letter = 'R';
  job.extension = "SAX";
  job.first = 5;
  job.last = 60;
  for (int c = job.first; c <= job.last; ++c) {
    job.k.push_back(static_cast<double>(axis[static_cast<std::size_t>(c - 1)]) * 2 * 3.1415926);
  }
  const std::string screen = console_text_of([&] { EXPECT_TRUE(convert_numbered_frame(job, 3002, 2)); });
  EXPECT_NE(screen.find(" R03002.SAX          Formatted. Output file : R03002.dat          \n"),
            std::string::npos)
      << screen;
  const std::vector<std::string> lines = pelmo::testing::file_lines("R03002.dat");
  ASSERT_GE(lines.size(), 3u);
  // The date starts after 65 characters, so the comparison stops there and does not depend on the
  // day of the run.
  EXPECT_EQ(lines[0].substr(0, 65), curve_line1("T00000.SAX", 20, "R03002.SAX", 20, "").substr(0, 65));
  EXPECT_EQ(lines[1], "the title line of the set" + std::string(78 - 25, ' '));
  EXPECT_EQ(lines[2], std::string(78, ' '));
  std::string title;
  std::vector<double> s(100), i(100), sigma(100);
  int count = 0, columns = 0, status = 0;
  loadatf("READ", 41, "R03002.dat", title, s, i, sigma, 100, count, columns, 0, status);
  ASSERT_EQ(status, 0);
  // Channels 5 to 60 are 56 points, well within the 100 places of the buffers.
  ASSERT_EQ(count, 56);
  ASSERT_EQ(columns, 3);
  for (int c = job.first; c <= job.last; ++c) {
    // The converted file starts at job.first while the frame starts at channel 1, hence two
    // indices: channel 5 is p = 0 and r = 4.
    const auto p = static_cast<std::size_t>(c - job.first);
    const auto r = static_cast<std::size_t>(c - 1);
    const double k = static_cast<double>(axis[r]) * 2 * 3.1415926;
    // E14.6 keeps six digits of a mantissa of at least 0.1: half a unit of its last digit is
    // at most 5e-6 of the value.
    EXPECT_NEAR(s[p], k, 5e-6 * k);
    EXPECT_NEAR(i[p], frames[1][r], 5e-6 * frames[1][r]);
    EXPECT_NEAR(sigma[p], errors[1][r], 5e-6 * errors[1][r]);
  }
}

}  // namespace
}  // namespace pelmo::frames
