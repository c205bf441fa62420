// framered's ASCII writers and its control-file lines 1 to 4: the parameters read, the mode
// flags, frame 3 and frame 12 names, new-only, the subdirectory made in-process (and refused
// when it is not one plain name), the average's fidelity table and last line, the packed start
// and the batch conversion of a control file with 3 % errors where a set holds none.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "text_files.hpp"       // for file_lines
#include "control_file.hpp"
#include "kalep_set_files.hpp"  // for write_test_axis, write_test_header, write_test_records
#include "reduced_curves.hpp"
#include "sys/units.hpp"

namespace pelmo::frames {
namespace {

using pelmo::testing::console_text_of;
namespace fs = std::filesystem;

const std::string control_lines =
    "2, 3, 5, 40, 0, 1, 0, 0, 1, 0.5, 2.0, 0, 1, 0\n"
    "      0.01    1.5e-3       0.0W00000.SAXDATANEW   work\n"
    "R00000.SAX\n"
    "\n";

TEST(ControlFile, LinesOneToFour) {
  std::ofstream("control.txt") << control_lines;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  ASSERT_EQ(open_unit(50, "control.txt", spec), io_success);
  ControlParameters p;
  ASSERT_TRUE(read_control_lines(50, p));
  close_unit(50);
  EXPECT_EQ(p.ion_channel, 2);
  EXPECT_EQ(p.time_channel, 3);
  EXPECT_EQ(p.first_channel, 5);
  EXPECT_EQ(p.last_channel, 40);
  EXPECT_FALSE(p.average_only());
  EXPECT_EQ(p.skip_background_switch, 1);
  EXPECT_EQ(p.offset, 0.5f);
  EXPECT_EQ(p.scale, 2.0f);
  EXPECT_EQ(p.packing, 1);
  EXPECT_TRUE(p.errors_wanted());
  EXPECT_EQ(p.fidelity_threshold, 0.01f);
  EXPECT_EQ(p.min_rel_error, 1.5e-3f);
  EXPECT_EQ(p.rejection_level, -1.0f);  // 0 means no bad-point search
  EXPECT_EQ(p.axis_name, "W00000.SAX");
  EXPECT_EQ(p.output_mode, "DATANEW   ");
  EXPECT_EQ(working_subdirectory(p.subdir), "work");
  EXPECT_EQ(p.response_name, "R00000.SAX");
  EXPECT_EQ(p.mask_name, std::string(10, ' '));
  // A line 1 that does not convert, and a file that ends early.
  for (const std::string& text : {std::string("2, x\n") + control_lines.substr(control_lines.find('\n') + 1),
                                  control_lines.substr(0, 60)}) {
    std::ofstream("control.txt") << text;
    ASSERT_EQ(open_unit(50, "control.txt", spec), io_success);
    EXPECT_FALSE(read_control_lines(50, p));
    close_unit(50);
  }
}

TEST(ControlFile, ModeFlagsAndSubdirectories) {
  struct Case {
    std::string mode;
    bool kalep, ascii, fresh;
  };
  for (const Case& c : std::vector<Case>{{"", true, false, false},
                                         {"KALEP", true, false, false},
                                         {"DATA", false, true, false},
                                         {"BOTH", true, true, false},
                                         {"DATANEW", false, true, true},
                                         {"BOTHNEW", true, true, true},
                                         {"data", true, false, false}}) {
    const OutputFlags f = output_flags(c.mode);
    EXPECT_EQ(f.kalep_out, c.kalep) << c.mode;
    EXPECT_EQ(f.ascii_out, c.ascii) << c.mode;
    EXPECT_EQ(f.new_only, c.fresh) << c.mode;
  }
  for (const char* none : {"", "   ", ".", "none"}) EXPECT_EQ(working_subdirectory(none), "");
  EXPECT_EQ(working_subdirectory("  out  "), "out");
}

// A 40-channel axis W00000.SAX and the run parameters of control_lines.
ReducedCurve reduced_curve(const std::string& header) {
  pelmo::testing::write_test_axis("W00000.SAX", 40, 0.001f, 0.001f);
  ReducedCurve c;
  c.axis_name = "W00000.SAX";
  c.header_name = header;
  c.titles = {"title one", "title two", "Channels from 5 to 40, Number of frames averaged = 12"};
  c.first = 5;
  c.last = 40;
  std::ofstream("control.txt") << control_lines;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  open_unit(50, "control.txt", spec);
  read_control_lines(50, c.run);
  close_unit(50);
  return c;
}

std::vector<double> frame_values(int n, double scale) {
  std::vector<double> v;
  for (int c = 1; c <= n; ++c) v.push_back(scale * (100.0 + c));
  return v;
}

TEST(ReducedCurves, OneFrameNamesNewOnlyAndSubdirectory) {
  pelmo::testing::write_test_header("A12000.SAX", "set title line", {{40, 12, 0, 0, "A12001.SAX"}});
  ReducedCurve c = reduced_curve("A12000.SAX");
  const std::vector<double> v = frame_values(40, 1.0), e = frame_values(40, 0.01);
  c.frame = 3;
  // The axis read reports its header on the terminal first.
  const std::string axis_lines =
      "      S-axis\n Header file W00000.SAX  Nchannels   40  Nframes    1\n";
  std::string screen = console_text_of([&] { frameconvsubnoave(6, c, v, e); });
  EXPECT_EQ(screen, axis_lines + " A12000.SAX          Formatted. Output file : A12003.dat          \n");
  const std::vector<std::string> lines = pelmo::testing::file_lines("A12003.dat");
  ASSERT_EQ(lines.size(), 4u + 36u + 9u);
  EXPECT_EQ(lines[0].substr(0, 46), " Angular axis W00000.SAX   Datafile A12000.SAX");
  EXPECT_EQ(lines[1], "title one" + std::string(69, ' '));
  EXPECT_EQ(lines[4], "  0.314159E-01  0.105000E+03  0.105000E+01");  // channel 5
  EXPECT_EQ(lines[40], "set title line" + std::string(66, ' '));
  EXPECT_EQ(lines[42], " Channels from            5  to           40  Angular axis file W00000.SAX");
  EXPECT_EQ(lines[43], " Datector response file R00000.SAX Mask file  = none");
  EXPECT_EQ(lines[44], " Calibration channel            2 Reference frame           1");
  EXPECT_EQ(lines[48], " Packing factor           1  Exp. errors T");
  c.frame = 12;
  console_text_of([&] { frameconvsubnoave(6, c, v, e); });
  EXPECT_TRUE(fs::exists("A12012.dat"));
  // New-only: an existing file is left as it is, without a word.
  std::ofstream("A12004.dat") << "kept";
  c.frame = 4;
  c.new_only = true;
  screen = console_text_of([&] { frameconvsubnoave(6, c, v, e); });
  EXPECT_EQ(screen, axis_lines);
  EXPECT_EQ(pelmo::testing::file_lines("A12004.dat"), std::vector<std::string>{"kept"});
  // The subdirectory is made in-process; one that is not a plain name is refused.
  c.new_only = false;
  c.subdir = "out";
  console_text_of([&] { frameconvsubnoave(6, c, v, e); });
  EXPECT_TRUE(fs::exists("out/A12004.dat"));
  c.subdir = "../out";
  screen = console_text_of([&] { frameconvsubnoave(6, c, v, e); });
  EXPECT_EQ(screen, axis_lines + " FRAMECONV --E- Not a plain file name: ../out\n");
}

TEST(ReducedCurves, AverageWithItsFidelityTable) {
  pelmo::testing::write_test_header("A15000.SAX", "average set", {{40, 12, 12, 0, "A15001.SAX"}});
  ReducedCurve c = reduced_curve("A15000.SAX");
  const std::vector<double> v = frame_values(40, 1.0), e = frame_values(40, 0.02);
  const std::vector<float> fidelity = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f};
  console_text_of([&] { frameconvsubave(6, c, v, e, fidelity); });
  const std::vector<std::string> lines = pelmo::testing::file_lines("A15000.dat");
  ASSERT_EQ(lines.size(), 3u + 36u + 1u + 8u + 1u + 2u + 1u);
  EXPECT_EQ(lines[2].substr(0, 22), "Channels from 5 to 40,");  // title line 3, not 2
  EXPECT_EQ(lines[39], " average set");
  EXPECT_EQ(lines[42], " Datector response file R00000.SAX Mask file = none");
  EXPECT_EQ(lines[48], "     Evaluated fidelity factors");
  EXPECT_EQ(lines[49], "    1  0.10000E+01    2  0.50000E+00    3  0.25000E+00    4  0.12500E+00");
  EXPECT_EQ(lines[50], "    5  0.62500E-01");
  EXPECT_EQ(lines[51], " Number of frames averaged = 12");
}

TEST(ReducedCurves, PackedFramesStartAtTheGroupOfTheFirstChannel) {
  pelmo::testing::write_test_header("A16000.SAX", "packed", {{20, 1, 0, 0, "A16001.SAX"}});
  ReducedCurve c = reduced_curve("A16000.SAX");
  c.run.packing = 4;
  c.first = 3;
  c.last = 18;
  c.frame = 1;
  // Packed points 1..5 hold 10, 20, ... ; channel 3 lies in packed point 1.
  const std::vector<double> v = {10, 20, 30, 40, 50}, e = {1, 1, 1, 1, 1};
  console_text_of([&] { frameconvsubnoave(6, c, v, e); });
  const std::vector<std::string> lines = pelmo::testing::file_lines("A16001.dat");
  // (18 − 3 + 4) div 4 = 4 points at k(3), k(7), k(11), k(15).
  EXPECT_EQ(lines[4], "  0.188496E-01  0.100000E+02  0.100000E+01");
  EXPECT_EQ(lines[7], "  0.942478E-01  0.400000E+02  0.100000E+01");
  EXPECT_EQ(lines[8], "packed" + std::string(74, ' '));  // the trailer follows the 4 points
}

TEST(ReducedCurves, BatchConversionOfAControlFile) {
  pelmo::testing::write_test_axis("W00000.SAX", 40, 0.001f, 0.001f);
  // Three frames without errors; the control file names the set twice over lines 6 and 7.
  std::vector<std::vector<float>> frames;
  for (int f = 1; f <= 3; ++f) {
    std::vector<float> r;
    for (int ch = 1; ch <= 40; ++ch) r.push_back(static_cast<float>(f * 100 + ch));
    frames.push_back(r);
  }
  pelmo::testing::write_test_records("B07001.SAX", frames);
  pelmo::testing::write_test_header("B07000.SAX", "batch set", {{40, 3, 0, 0, "B07001.SAX"}});
  std::ofstream("batch.ctl") << control_lines << "line five\nB07000.SAX\n";
  std::string screen = console_text_of([&] { frameconvsub(6, "batch.ctl   ", false, ""); });
  for (const char* name : {"B07001.dat", "B07002.dat", "B07003.dat"}) {
    EXPECT_TRUE(fs::exists(name)) << name << screen;
  }
  const std::vector<std::string> lines = pelmo::testing::file_lines("B07002.dat");
  EXPECT_EQ(lines[1], "batch set" + std::string(69, ' '));
  EXPECT_EQ(lines[3], "Channels from 5 to 40" + std::string(57, ' '));
  // Frame 2, channel 5: 205 with 3 % errors.
  EXPECT_EQ(lines[4], "  0.314159E-01  0.205000E+03  0.615000E+01");
  EXPECT_EQ(lines.back(), " Number of frames averaged =            0");
  // A control file that cannot be opened.
  screen = console_text_of([&] { frameconvsub(6, "missing.ctl", false, ""); });
  EXPECT_EQ(screen, " FRAMECONV  --- Wrong data file  \n");
}

}  // namespace
}  // namespace pelmo::frames
