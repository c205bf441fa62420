// frameconv run offscreen with the console on standard input and output: the axis from the
// file dialog and from the typed question, one set, a series of frames of one set and a series
// of sets, the repeated series question, "Another set", a set missing from a series, an
// unreadable axis asked again, an axis set whose values are no axis refused, estimated errors
// for a set without them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frame_program_sets.hpp"  // for write_frame_test_axis, write_frame_test_set
#include "subprocess.hpp"          // for run_process
#include "text_files.hpp"          // for count_of, file_lines
#include "window_environment.hpp"  // for WindowEnvironment

namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::write_frame_test_axis;
using pelmo::testing::write_frame_test_set;
using pelmo::testing::write_test_axis;
using pelmo::testing::write_test_records;

class FrameconvProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/frameconv";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("frameconv_program", true);
    write_frame_test_axis();
  }
  void TearDown() override { environment_.reset(); }
  pelmo::testing::ProcessRun run(const std::string& script, const std::string& answers) {
    environment_->script(script);
    return pelmo::testing::run_process(program_, {}, {answers});
  }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

TEST_F(FrameconvProgram, OneSetWithTheTypedAxis) {
  write_frame_test_set("A01000.SAX", 3);
  const auto r = run("file -> cancel\nkey Enter\n", "S00000.SAX\n\nA01000.SAX\nN\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find(" ***   Transforms data from KALEP into ASCII format     *** \n"),
            std::string::npos);
  EXPECT_NE(r.output.find("    KALEP file name format: XNNNNN.XXX\n"), std::string::npos);
  EXPECT_NE(r.output.find(" Input file name, angular axis"), std::string::npos);
  EXPECT_NE(r.output.find(" A01001.SAX          Formatted. Output file : A01001.dat          \n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" Press CR to terminate the program"), std::string::npos);
  const auto lines = pelmo::testing::file_lines("A01001.dat");
  ASSERT_EQ(lines.size(), 3u + 50u);
  EXPECT_EQ(lines[0].substr(0, 65),
            " Angular axis S00000.SAX             Datafile A01001.SAX         ");
  EXPECT_EQ(lines[1], "set A01000.SAX" + std::string(64, ' '));
  // Channel 1 of frame 1: k = 0.002 × 2 × 3.1415926, I = 1000 e^−0.05 + 1, σ = sqrt(I).
  EXPECT_EQ(lines[3], "  0.125664E-01  0.952229E+03  0.308582E+02");
  EXPECT_EQ(count_of(r.output, "Formatted."), 1);
}

TEST_F(FrameconvProgram, FramesOfOneSetWithTheAxisFromTheDialog) {
  write_frame_test_set("A01000.SAX", 6);
  // The first last-file answer ends the series before it starts and is asked again.
  const std::string script = "file -> " + (environment_->dir() / "S00000.SAX").string() +
                             "\nkey Enter\n";
  const auto r = run(script, "10,40\nA01000.SAX/\n0,1\n5,1\nN\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_EQ(count_of(r.output, " Last file number, increment "), 2);
  for (int f = 1; f <= 5; ++f) {
    const std::string name = "A0100" + std::to_string(f) + ".dat";
    const auto lines = pelmo::testing::file_lines(name);
    ASSERT_EQ(lines.size(), 3u + 31u) << name;
  }
  EXPECT_FALSE(fs::exists("A01006.dat"));
  EXPECT_EQ(pelmo::testing::file_lines("A01005.dat")[1], "set A01000.SAX" + std::string(64, ' '));
}

TEST_F(FrameconvProgram, SeriesOfSetsAnotherSetAndAMissingSet) {
  for (const char* header : {"A01000.SAX", "A02000.SAX", "A04000.SAX", "A05000.SAX"}) {
    write_frame_test_set(header, 3);
  }
  write_frame_test_set("B01000.SAX", 2, 0, true);  // a short set: intensities and errors
  const auto r = run("file -> cancel\nfile -> cancel\nkey Enter\n",
                     "S00000.SAX\n\nA01000.SAX/\n5,1000\nY\nS00000.SAX\n1,20\nB01000.SAX\nN\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  for (const char* name : {"A01001.dat", "A02001.dat", "A04001.dat", "A05001.dat", "B01001.dat"}) {
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  EXPECT_FALSE(fs::exists("A03001.dat"));
  EXPECT_NE(r.output.find(" REAKALN: error opening or reading header file  A03000.SAX\n"),
            std::string::npos);
  EXPECT_NE(r.output.find(" FRAMECONV --- ERROR reading file A03000.SAX            frame"
                          "           1\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(pelmo::testing::file_lines("B01001.dat").size(), 3u + 20u);
}

TEST_F(FrameconvProgram, UnreadableAxisIsAskedAgainAndMissingErrorsAreEstimated) {
  std::ofstream("X00000.SAX") << "not a header\n";
  write_frame_test_set("C01000.SAX", 1, 0, true);  // one record, no errors
  const auto r = run("file -> cancel\nfile -> cancel\nkey Enter\n",
                     "X00000.SAX\nS00000.SAX\n\nC01000.SAX\nN\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find(" FRAMECONV  --- Wrong data file  \n"), std::string::npos);
  EXPECT_EQ(count_of(r.output, " Input file name, angular axis"), 2);
  const auto lines = pelmo::testing::file_lines("C01001.dat");
  ASSERT_EQ(lines.size(), 3u + 50u);
  // errest's estimates stand where the set had none.
  for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_NE(lines[i].substr(28), "  0.000000E+00");
}

// Values that are no angular axis (bytes of another file, a NaN, a channel that goes back or
// stands still) are refused, naming the set and the channel, and the axis is asked again.
TEST_F(FrameconvProgram, AnAxisSetWhoseValuesAreNoAxisIsRefused) {
  write_frame_test_set("A01000.SAX", 1);
  std::vector<float> rising(50);
  for (std::size_t c = 0; c < rising.size(); ++c) rising[c] = 0.002f + 0.001f * c;
  struct Case {
    std::vector<float> values;  // empty: 200 random bytes
    std::string channel;        // the channel named; empty for the random bytes
  } cases[] = {{{}, ""}, {rising, "7"}, {rising, "31"}, {rising, "12"}};
  cases[1].values[6] = std::nanf("");
  cases[2].values[30] = cases[2].values[28];  // goes back
  cases[3].values[11] = cases[3].values[10];  // stands still
  for (const Case& c : cases) {
    write_test_axis("R00000.SAX", 50, 0.002f, 0.001f);
    if (c.values.empty()) {
      std::mt19937 random(200);
      std::string bytes(200, '\0');
      for (char& b : bytes) b = static_cast<char>(random() & 0xff);
      std::ofstream("R00001.SAX", std::ios::binary) << bytes;
    } else {
      write_test_records("R00001.SAX", {c.values});
    }
    fs::remove("A01001.dat");
    const auto r = run("file -> cancel\nfile -> cancel\nkey Enter\n",
                       "R00000.SAX\nS00000.SAX\n\nA01000.SAX\nN\n");
    EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
    const std::string refusal =
        " FRAMECONV -E- Not an angular axis (finite values rising or falling from channel to "
        "channel): R00000.SAX, channel " + c.channel;
    EXPECT_NE(r.output.find(refusal + (c.channel.empty() ? "" : "\n")), std::string::npos)
        << c.channel << "\n" << r.output;
    EXPECT_EQ(count_of(r.output, " Input file name, angular axis"), 2) << c.channel;
    // The curve has the axis given next: channel 1 at k = 0.002 × 2π.
    const auto lines = pelmo::testing::file_lines("A01001.dat");
    ASSERT_EQ(lines.size(), 3u + 50u) << c.channel;
    EXPECT_EQ(lines[3].substr(0, 14), "  0.125664E-01") << c.channel;
  }
}

TEST_F(FrameconvProgram, AnIncrementBelowOneStepsByOne) {
  // An increment of 0 once ran the series for ever on its first frame.
  write_frame_test_set("A01000.SAX", 4);
  const auto r = run("file -> cancel\nkey Enter\n", "S00000.SAX\n\nA01000.SAX/\n3,0\nN\n");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_EQ(count_of(r.output, "Formatted."), 3);
  EXPECT_TRUE(fs::exists("A01003.dat"));
  EXPECT_FALSE(fs::exists("A01004.dat"));
}

TEST_F(FrameconvProgram, EndOfInputAtAQuestionEndsNormally) {
  const auto r = run("file -> cancel\n", "");
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
}

}  // namespace
