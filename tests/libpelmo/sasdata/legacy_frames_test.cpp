// KALEP frames on synthetic header and frame files of 1, 2 and 10 frames: intensities and
// errors from the right records, sequential and interactive frame choice, normalisation
// factors, ignored error files, the questions for missing files and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/legacy_frames.hpp"
#include "text_files.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr int unit = 24;
constexpr int channels = 16;

// Value of channel c (1-based) in record r: exact in single precision.
float value(int record, int c) { return static_cast<float>(100 * record + c) * 0.5f; }

// A binary file of `records` records of `count` little-endian reals, value(r, c) + offset.
void write_frames(const std::string& name, int records, int count, float offset = 0) {
  std::ofstream out(name, std::ios::binary);
  for (int r = 1; r <= records; ++r) {
    for (int c = 1; c <= count; ++c) {
      const float v = value(r, c) + offset;
      std::uint32_t word = 0;
      std::memcpy(&word, &v, sizeof v);
      for (int b = 0; b < 4; ++b) out.put(static_cast<char>((word >> (8 * b)) & 0xff));
    }
  }
}

// One "(10i8)" record.
std::string record10(int a, int b, int flag) {
  char line[81];
  std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", a, b, 0, 0, 0, 0, 0, 0, 0,
                flag);
  return line;
}

struct Frame {
  std::vector<double> i = std::vector<double>(channels, -1), sigma = i;
  std::string title = std::string(12, ' ');
  int status = 99;
  std::string console;
};

Frame read_frame(std::string& header, int& frame, int& count, const std::string& answers = "",
                 int n1 = 1, int n2 = channels) {
  Frame f;
  double factor = 0;
  std::istringstream in(answers);
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    f.status = kalread(unit, header, n1, n2, f.i, f.sigma, f.title, frame, count, factor);
  }
  f.console = out.str();
  f.i.push_back(factor);  // the factor rides at the end of the intensities
  return f;
}

double factor_of(const Frame& f) { return f.i.back(); }

TEST(KalepHeaderFile, EntriesNamesAndTrailingLine) {
  const std::string data = record10(16, 2, 0), linked = record10(16, 2, 1);
  const std::string calibration = record10(2, 3, 0);
  struct Case {
    std::string text;
    int entries;  // 0: read_kalep_header; otherwise read_kalep_entries of that many entries
    std::optional<std::string> trailing;
    const char* where;
  } cases[] = {
      {"T\nS\n" + data + "\nA00001.DAT\nafter\n", 0, "after", "the line after a last entry"},
      {"T\nS\n" + data + "\nA00001.DAT\n", 0, std::nullopt, "the end of the file: none"},
      {"T\nS\n" + linked + "\nA00001.DAT\n" + calibration + "\nA00002.DAT\n", 0,
       std::nullopt, "a calibration entry last: none"},
      {"T\nS\n" + linked + "\nA00001.DAT\n" + calibration + "\nA00002.DAT\nline 7\n", 2,
       "line 7", "the line after the counted entries"},
      {"T\nS\n" + linked + "\nA00001.DAT\n" + calibration + "\nA00002.DAT\n", 2,
       std::nullopt, "counted entries up to the end"},
  };
  for (const Case& c : cases) {
    std::ofstream("H00000.TST") << c.text;
    KalepHeader header;
    std::vector<KalepEntry> entries;
    const bool read = c.entries == 0
                          ? read_kalep_header(unit, "H00000.TST", header)
                          : read_kalep_entries(unit, "H00000.TST", c.entries, header, entries);
    ASSERT_TRUE(read) << c.where;
    EXPECT_EQ(header.title, "T") << c.where;
    EXPECT_EQ(header.trailing_line, c.trailing) << c.where;
  }
  // The name field is ten columns: what stands behind them is no part of the name.
  std::ofstream("H00000.TST") << "T\nS\n" << data << "\nA00001.DAT  old name\n";
  KalepHeader header;
  std::vector<KalepEntry> entries;
  ASSERT_TRUE(read_kalep_entries(unit, "H00000.TST", 1, header, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].file, "A00001.DAT");
  EXPECT_EQ(entries[0].records(), 2);
}

TEST(Kalread, OneAndTwoFrames) {
  write_frames("A01001.DAT", 2, channels);
  std::ofstream("A01000.DAT") << "Run one\nsecond line\n" << record10(channels, 1, 0)
                              << "\nA01001.DAT\n";
  std::string header = "A01000.DAT";
  int frame = 5, count = -1;
  Frame f = read_frame(header, frame, count);
  EXPECT_EQ(f.status, kalread_done);
  EXPECT_EQ(f.console, " Header file A01000.DAT  Nchannels   16  Nframes    1\n");
  EXPECT_EQ(f.title, "Run one     ");
  EXPECT_EQ(f.i[0], value(1, 1));
  EXPECT_EQ(f.i[15], value(1, 16));
  EXPECT_EQ(f.sigma[3], 0);
  EXPECT_EQ(factor_of(f), 1.0);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(count, 1);
  // Two frames: the second record holds the errors; a channel range is cut out.
  std::ofstream("A02000.DAT") << "Run two\n\n" << record10(channels, 2, 0) << "\nA01001.DAT\n";
  header = "A02000.DAT";
  count = -1;
  f = read_frame(header, frame, count, "", 3, 5);
  EXPECT_EQ(f.i[0], value(1, 3));
  EXPECT_EQ(f.sigma[2], value(2, 5));
  EXPECT_EQ(f.sigma[3], -1);  // beyond the range: untouched
}

TEST(Kalread, TenFramesWithNormalisationAndErrors) {
  write_frames("B01001.DAT", 10, channels);
  write_frames("B01002.DAT", 10, channels, 0.25f);  // error frames
  write_frames("B01003.DAT", 2, 10);                // normalisation: record 2 is used
  std::ofstream("B01000.DAT") << "Ten frames\nx\n" << record10(channels, 10, 1) << "\nB01001.DAT\n"
                              << record10(10, 2, 1) << "\nB01003.DAT\n"
                              << record10(channels, 10, 0) << "\nB01002.DAT\n";
  std::string header = "B01000.DAT";
  int frame = 0;
  for (int expected = 1; expected <= 11; ++expected) {
    int count = -1;  // silent: each call reads the next frame, then the last again
    const Frame f = read_frame(header, frame, count);
    const int k = std::min(expected, 10);
    ASSERT_EQ(frame, k);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(f.status, kalread_done);
    EXPECT_EQ(f.i[7], value(k, 8));
    EXPECT_EQ(f.sigma[7], value(k, 8) + 0.25f);
    EXPECT_EQ(factor_of(f), value(2, k));
  }
  // Interactive: 12 is more than the file holds.
  int count = 0;
  frame = 3;
  Frame f = read_frame(header, frame, count, "12\n");
  EXPECT_EQ(frame, 10);
  EXPECT_NE(f.console.find(" Warning: the file contains only          10  frames!\n"),
            std::string::npos);
  count = 0;
  frame = 3;
  f = read_frame(header, frame, count, "0\n");
  EXPECT_EQ(f.status, kalread_bad_frame);
}

TEST(Kalread, IgnoredErrorFileMissingFactorsAndQuestions) {
  write_frames("C01001.DAT", 10, channels);
  write_frames("C01002.DAT", 9, channels);
  // An error file of 9 frames is ignored without a message; the normalisation file is absent.
  std::ofstream("C01000.DAT") << "t\nx\n" << record10(channels, 10, 1) << "\nC01001.DAT\n"
                              << record10(10, 1, 1) << "\nC01009.DAT\n"
                              << record10(channels, 9, 0) << "\nC01002.DAT\n";
  std::string header = "C01000.DAT";
  int frame = 9, count = -1;
  Frame f = read_frame(header, frame, count);
  EXPECT_EQ(f.status, kalread_normalisation_missing);
  EXPECT_EQ(factor_of(f), 1.0);
  EXPECT_EQ(f.sigma[0], 0);
  EXPECT_EQ(f.console, " Header file C01000.DAT  Nchannels   16  Nframes   10\n");
  // No normalisation file named at all.
  std::ofstream("C02000.DAT") << "t\nx\n" << record10(channels, 10, 0) << "\nC01001.DAT\n";
  header = "C02000.DAT";
  frame = 0;
  count = -1;
  f = read_frame(header, frame, count);
  EXPECT_EQ(f.status, kalread_without_normalisation);
  // A missing header is asked for again; a blank answer stops the program.
  header = "NOFILE.DAT";
  frame = 0;
  count = -1;
  f = read_frame(header, frame, count, "C02000.DAT\n");
  EXPECT_EQ(header, "C02000.DAT");
  EXPECT_EQ(f.console.substr(0, 124),
            " KALREAD: error opening or reading header file  NOFILE.DAT\n"
            " Enter the header file name <XNN000.ext>:  Header file C02000.DAT");
  header = "NOFILE.DAT";
  count = -1;
  EXPECT_THROW(read_frame(header, frame, count, "\n"), Failure);
  EXPECT_THROW(read_frame(header, frame, count, ""), InputEnded);
  // Too many channels, and a channel range outside the frame.
  std::ofstream("C03000.DAT") << "t\nx\n" << record10(2048, 1, 0) << "\nC01001.DAT\n";
  header = "C03000.DAT";
  count = -1;
  EXPECT_EQ(read_frame(header, frame, count).status, kalread_too_many_channels);
  header = "C02000.DAT";
  count = -1;
  EXPECT_EQ(read_frame(header, frame, count, "", 1, 17).status, kalread_bad_channels);
}

TEST(Kalread, RangeRefusedBeforeAnythingIsWritten) {
  write_frames("D01001.DAT", 2, channels);
  std::ofstream("D01000.DAT") << "t\nx\n" << record10(channels, 2, 0) << "\nD01001.DAT\n";
  // Arrays longer than the frame show any write: each refusal leaves both untouched. The
  // last rows ask for more channels than the arrays hold (the caller's first 4 of 20).
  struct Case {
    int n1, n2;
    std::size_t array_size;
  };
  for (const Case c : {Case{1, 17, 20}, Case{0, 4, 20}, Case{5, 4, 20}, Case{1, 8, 4},
                       Case{3, 16, 4}}) {
    std::vector<double> i(20, -1), sigma(20, -1);
    std::string header = "D01000.DAT", title;
    int frame = 0, count = -1;
    double factor = 0;
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect console(in, out);
    const int status = kalread(unit, header, c.n1, c.n2, std::span(i).first(c.array_size),
                               std::span(sigma).first(c.array_size), title, frame, count, factor);
    EXPECT_EQ(status, kalread_bad_channels) << c.n1 << ".." << c.n2;
    EXPECT_EQ(std::vector<double>(20, -1), i) << c.n1 << ".." << c.n2;
    EXPECT_EQ(std::vector<double>(20, -1), sigma) << c.n1 << ".." << c.n2;
  }
}

TEST(Kalread, NormalisationCountBeyondTheFileIsMissing) {
  // A header that claims 99 999 999 factors per record (400 MB) over a file of 40 bytes: the
  // record is not there, so the factor is missing; nothing of that size is allocated.
  write_frames("E01001.DAT", 3, channels);
  write_frames("E01003.DAT", 1, 10);
  std::ofstream("E01000.DAT") << "t\nx\n" << record10(channels, 3, 1) << "\nE01001.DAT\n"
                              << record10(99999999, 1, 0) << "\nE01003.DAT\n";
  std::string header = "E01000.DAT";
  int frame = 0, count = -1;
  const Frame f = read_frame(header, frame, count);
  EXPECT_EQ(f.status, kalread_normalisation_missing);
  EXPECT_EQ(factor_of(f), 1.0);
  EXPECT_EQ(f.i[2], value(1, 3));
}

// kalwrite's pair: the data file of records of 4·N bytes, the header's four lines; the frame
// count stated as asked, at most three records written, a short name still cut at 4 to 6.
TEST(Kalwrite, FilePairOfAFrameSet) {
  std::vector<double> a(1024, 1.5), b(1024, 0.25);
  std::string name = "m01000.det";
  kalwrite(3, 1024, a, b, b, std::string(90, 't'), "short", name, 2);
  EXPECT_EQ(name, "m01000.det");
  EXPECT_EQ(std::filesystem::file_size("m01001.det"), 8192u);
  EXPECT_EQ(pelmo::testing::file_contents("m01000.det"), std::string(80, 't') + "\n" + "short" + std::string(75, ' ') + "\n" +
                                              "    1024       2       0       0       0       0       0       0       0       0\n"
                                              "m01001.det\n");
  // Five frames asked: three records, the header says 5; a short name is still cut at 4 to 6.
  name = "resp.det";
  kalwrite(3, 4, a, b, a, "t", "u", name, 5);
  EXPECT_EQ(std::filesystem::file_size("res001et"), 48u);
  EXPECT_EQ(pelmo::testing::file_lines("res000et")[2].substr(0, 16), "       4       5");
  EXPECT_EQ(pelmo::testing::file_lines("res000et")[3], "res001et  ");
  for (const char* file : {"m01000.det", "m01001.det", "res000et", "res001et"}) std::filesystem::remove(file);
}

}  // namespace
}  // namespace pelmo
