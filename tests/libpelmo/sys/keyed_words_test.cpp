// The keyword finder (place and ordinal count) and the alternative-layout detector reader on
// files written here, with the channel geometry checked against arctan and sine directly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/keyed_words.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// Positions count from 1 and the word count is an ordinal. In "a.dat /NSIM 100" the name fills
// columns 1 to 5 and a blank column 6, so /NSIM starts at 7 as word 2. In "a,,b" the two commas
// enclose a word of no characters, which makes b word 3 at position 4. A key that is not a whole
// word gives position 0, count 0 and status -1; the lower statuses are for arguments that cannot
// be searched.
TEST(KeyedWords, FindsTheWordThatEqualsTheKey) {
  struct Case {
    const char* key;
    const char* text;
    const char* delimiters;
    int case_mode, position, count, status;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"/NSIM", "a.dat /NSIM 100", "", 0, 7, 2, 0, "documented: position 7, count 2"},
      {"/nsim", "a.dat /NSIM 100", " ", 0, 0, 0, -1, "documented: case as is"},
      {"/nsim", "a.dat /NSIM 100", " ", 1, 7, 2, 0, "documented: without regard to case"},
      {"NSIM", "a.dat /NSIM 100", " ", 1, 0, 0, -1, "documented: only inside a longer word"},
      {"b", "a,,b", " ,", 0, 4, 3, 0, "the empty word between two commas counts"},
      {"", "a b", " ", 0, 0, 0, -2, "empty key"},
      {"a", "   ", " ", 0, 0, 0, -3, "empty text"},
      {"abcdef", "abc", " ", 0, 0, 0, -4, "key longer than the text"},
  };
  for (const Case& c : cases) {
    // No row expects -9, so an output that r02wordn fails to set cannot pass for a result.
    int count = -9, status = -9;
    EXPECT_EQ(r02wordn(c.key, c.text, c.delimiters, c.case_mode, count, status), c.position)
        << c.source;
    EXPECT_EQ(count, c.count) << c.source;
    EXPECT_EQ(status, c.status) << c.source;
  }
}

// The starting n and status are values the tests never expect, so they show up if a reader returns
// without setting them.
struct DetectorRead {
  std::vector<double> s, intensity;
  int n = -1, status = -9;
  std::string title, messages;
};

// The signature both layout readers share.
using LayoutReader = void (*)(int, std::string_view, std::span<double>, std::span<double>, int,
                              int&, std::string&, int&);

DetectorRead read_detector_file(const std::string& content, const char* mode, int nmax,
                                std::size_t title_length = 60, LayoutReader reader = i05rsve) {
  // Named after the test: the tests of this folder run in parallel in one directory.
  const std::string path =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
  // The stream is a temporary that closes at the end of this statement, so the content is on disk
  // before open_unit opens the path. Later calls in the same test overwrite the file.
  std::ofstream(path) << content;
  DetectorRead read;
  read.s.assign(nmax, -1.0);
  read.intensity.assign(nmax, -1.0);
  // The reader fills a title of the caller's width. Starting from asterisks shows that the blanks
  // at its end were written by the reader.
  read.title.assign(title_length, '*');
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  // A fatal gtest assertion needs a function returning void, so a failed open is only recorded
  // here and the read still runs.
  EXPECT_EQ(open_unit(31, path, spec), 0);
  read.messages = console_text_of([&] {
    reader(31, mode, read.s, read.intensity, nmax, read.n, read.title, read.status);
  });
  // Each call uses unit 31 again, so it has to be free before the next file is opened.
  close_unit(31);
  return read;
}

// The intensities are split by blanks, a comma and line ends, which shows that the five values are
// read as one list whatever the line breaks.
TEST(AlternativeLayoutFile, ReadsChannelsAndTitle) {
  // Channels 1 to 5, beam at channel 3, 1000 mm distance, 1.5 Å, 1 mm channels.
  const std::string file =
      "600 1 5 Bo=3 L=1000 Lambda=1.5 W=1\nsample A\n10 20,30\n  40\n50\n";
  const DetectorRead read = read_detector_file(file, "s", 8);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.messages, "");
  ASSERT_EQ(read.n, 5);
  // The composed text is 39 characters long; 21 blanks fill it to the title length of 60.
  EXPECT_EQ(read.title, "600sec [1:5 Bo=3] 1000mm 1.5A  sample A" + std::string(21, ' '));
  const std::vector<double> intensities{10, 20, 30, 40, 50};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(read.intensity[k], intensities[k]);
    // For k = 0 the channel is 1 and the offset -2 mm, so the angle is arctan(-0.002) and s is
    // about -0.00838.
    const double offset = k - 2.0;  // channel k + 1 less the beam channel 3
    const double expected = 4 * M_PI * std::sin(std::atan(offset / 1000) / 2) / 1.5;
    EXPECT_NEAR(read.s[k], expected, 1e-15) << "s = 4π sin(θ)/λ, 2θ = arctan(w x / D)";
  }
  // Exact comparison is right here: a zero offset gives a zero angle and a zero sine without
  // rounding. The pair below may be exact too, since arctan and sine are odd functions.
  EXPECT_EQ(read.s[2], 0.0) << "the beam channel";
  EXPECT_EQ(read.s[0], -read.s[4]) << "channels below the beam give negative values";
}

TEST(AlternativeLayoutFile, DegreesLimitsAndFaults) {
  // Channel 13 lies ten 1 mm channels from the beam at 3, so at 1000 mm the tangent is 0.01. The
  // comment line is blank and still accepted. The title starts "1sec [13:13", which ten characters
  // cut after the first digit of the last channel.
  const DetectorRead degrees =
      read_detector_file("1 13 13 Bo=3 D=1000 l=1.5 w=1\n\n7\n", "Deg", 4, 10);
  EXPECT_EQ(degrees.status, 0);
  ASSERT_EQ(degrees.n, 1) << "one channel when first and last agree";
  EXPECT_NEAR(degrees.s[0], 0.5729386976834859, 1e-13) << "documented: arctan(0.01) in degrees";
  EXPECT_EQ(degrees.title, "1sec [13:1") << "a short title holds only the start";

  // Five channels for room of three is no error: the status stays 0, n is the limit and only a
  // warning is printed.
  const DetectorRead cut = read_detector_file("1 1 5 Bo=3 D=1 l=1 w=1\nc\n1 2 3 4 5\n", "s", 3);
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.n, 3);
  EXPECT_EQ(cut.messages, " I05RSVE --W- Exceeded number of points.\n");

  struct Fault {
    const char* file;
    const char* messages;
    const char* source;
  };
  // Blanks and equals signs both split the first line, so the value after w is word 11. A bad
  // distance or channel width is reported by the parameter reader, under its own name; the other
  // faults share one message from i05rsve.
  const std::vector<Fault> faults = {
      {"1 1 5 Bo\nc\n1\n", " I05RSVE --E- Data file read error.\n", "title words missing"},
      {"1 1 5 Bo=3 D=1 l=1 w\nc\n1\n", " GET_PARAM_MURL -E- Wrong first line format.\n",
       "word 11 missing"},
      {"1 1 5 Bo=3 D=x l=1 w=1\nc\n1\n", " GET_PARAM_MURL -E- Wrong first line format.\n",
       "a parameter that is no number"},
      {"1 1 5 Bo=3 D=1 l=1 w=1\nc\n1 2\n", " I05RSVE --E- Data file read error.\n",
       "fewer intensities than channels"},
      {"1 5 1 Bo=3 D=1 l=1 w=1\nc\n1 2\n", " I05RSVE --E- Data file read error.\n",
       "last channel before the first"},
      {"1 1 5 Bo=3 D=1 l=1 w=1\n", " I05RSVE --E- Data file read error.\n", "no line 2"},
  };
  for (const Fault& f : faults) {
    const DetectorRead read = read_detector_file(f.file, "s", 8);
    EXPECT_EQ(read.status, -1) << f.source;
    EXPECT_EQ(read.messages, f.messages) << f.source;
  }
}

TEST(AlternativeLayoutFile, PlotterReaderReadsAlikeWithItsOwnMessages) {
  const std::string file = "600 1 5 Bo=3 L=1000 Lambda=1.5 W=1\nsample A\n10 20,30\n  40\n50\n";
  const DetectorRead plotter = read_detector_file(file, "s", 8, 60, i05rod2);
  const DetectorRead alternative = read_detector_file(file, "s", 8, 60, i05rsve);
  EXPECT_EQ(plotter.status, 0);
  EXPECT_EQ(plotter.n, 5);
  // Both vectors are compared over all 8 entries, so the readers must also agree on the three
  // entries past the last channel.
  EXPECT_EQ(plotter.title, alternative.title);
  EXPECT_EQ(plotter.s, alternative.s);
  EXPECT_EQ(plotter.intensity, alternative.intensity);

  struct Fault {
    const char* file;
    int nmax, status;
    const char* messages;
    const char* source;
  };
  // This reader tells a fault in the two header lines from one in the intensities, where i05rsve
  // prints the same text for both. Being cut to the limit is again status 0 with a warning.
  const std::vector<Fault> faults = {
      {"1 1 5 Bo=3 D=1 l=1 w=1\nc\n1 2 3 4 5\n", 3, 0,
       " I05ROD2 --W- Exceeded number of points, truncated.\n", "cut to the caller's limit"},
      {"1 1 5 Bo\nc\n1\n", 8, -1,
       " I05ROD2 --E- Read failed. Check header lines structure.\n", "title words missing"},
      {"1 1 5 Bo=3 D=1 l=1 w=1\n", 8, -1,
       " I05ROD2 --E- Read failed. Check header lines structure.\n", "no line 2"},
      {"1 1 5 Bo=3 D=1 l=1 w=1\nc\n1 2\n", 8, -1,
       " I05ROD2 --E- Read failed. Check # of points & channels.\n",
       "end of file in the intensities"},
      {"1 1 5 Bo=3 D=1 l=1 w=1\nc\n1 2 x 4 5\n", 8, -1,
       " I05ROD2 --E- Read failed. Check # of points & channels.\n",
       "an intensity that is no number"},
  };
  for (const Fault& f : faults) {
    const DetectorRead read = read_detector_file(f.file, "s", f.nmax, 60, i05rod2);
    EXPECT_EQ(read.status, f.status) << f.source;
    EXPECT_EQ(read.messages, f.messages) << f.source;
  }
}

}  // namespace
}  // namespace pelmo
