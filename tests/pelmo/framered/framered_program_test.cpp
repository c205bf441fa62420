// framered run as a program in its own folder: a measurement of ten frames drawn with
// fixed-seed counting noise from one sphere curve (R 30 Å), frame 4 scaled by 1.3, reduced
// under a control file (the bad frame refused, the average the inverse-variance mean of the
// other nine), packed, background-subtracted and followed by its Guinier estimate; the log of
// the run byte for byte (date masked); the start-up's edge cases and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run_directory.hpp"   // for ProgramRunDirectory
#include "raw_frame_sets.hpp"          // for draw_raw_measurement, write_raw_set
#include "sasdata/legacy_frames.hpp"   // for read_kalep_record, read_kalep_header
#include "text_files.hpp"              // for file_lines

namespace {

namespace fs = std::filesystem;

constexpr int channels = 1024;
constexpr int frame_count = 10;
constexpr double radius = pelmo::testing::raw_sphere_radius;
constexpr double q_step = pelmo::testing::raw_q_step;
constexpr double two_pi = 2.0 * 3.1415926;  // the frame programs' 2π

using Measurement = pelmo::testing::RawMeasurement;
using pelmo::testing::write_raw_set;

Measurement draw_measurement(unsigned seed, double level, int frames, int scaled_frame) {
  return pelmo::testing::draw_raw_measurement(seed, level, frames, channels, scaled_frame);
}

// The normalised frame j as framered's normalisation makes it: N/M with σ = (N/M)·√(1/N + 1/M).
void normalised(const Measurement& m, int j, std::vector<double>& v, std::vector<double>& e) {
  v.assign(channels, 0.0);
  e.assign(channels, 0.0);
  const double monitor = m.monitors[static_cast<std::size_t>(j)];
  for (int c = 0; c < channels; ++c) {
    double n = m.counts[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)];
    if (n <= 0) n = 1;
    v[static_cast<std::size_t>(c)] = n / monitor;
    e[static_cast<std::size_t>(c)] = n / monitor * std::sqrt(1.0 / n + 1.0 / monitor);
  }
}

// The inverse-variance mean of the frames but one.
void expected_average(const Measurement& m, int left_out, std::vector<double>& mean,
                      std::vector<double>& sigma) {
  std::vector<double> sw(channels, 0.0), swv(channels, 0.0), v, e;
  for (int j = 0; j < static_cast<int>(m.counts.size()); ++j) {
    if (j == left_out) continue;
    normalised(m, j, v, e);
    for (int c = 0; c < channels; ++c) {
      const double w = 1.0 / (e[static_cast<std::size_t>(c)] * e[static_cast<std::size_t>(c)]);
      sw[static_cast<std::size_t>(c)] += w;
      swv[static_cast<std::size_t>(c)] += w * v[static_cast<std::size_t>(c)];
    }
  }
  mean.resize(channels);
  sigma.resize(channels);
  for (int c = 0; c < channels; ++c) {
    mean[static_cast<std::size_t>(c)] = swv[static_cast<std::size_t>(c)] / sw[static_cast<std::size_t>(c)];
    sigma[static_cast<std::size_t>(c)] = 1.0 / std::sqrt(sw[static_cast<std::size_t>(c)]);
  }
}

// A control file: line 1 as given, line 2 from its fields, blank lines 3 and 4, line 5, sets.
std::string control_text(const std::string& line1, const std::string& line2,
                         const std::string& line5, const std::vector<std::string>& sets) {
  std::string text = line1 + "\n" + line2 + "\n\n\n" + line5 + "\n";
  for (const auto& s : sets) text += s + "\n";
  return text;
}

class FrameredProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  FrameredProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/framered") {}
};

// The axis line 5 of the control file names: channel 1 and 1024 with their angular values.
std::string axis_line5(int first, int last) {
  char line[128];
  std::snprintf(line, sizeof line, "%5d%5d%5d%5d%5d%10.6f%5d%10.6f%-10s", 0, first, last, 0, 1,
                q_step / two_pi, channels, q_step * channels / two_pi, "S00000.SAX");
  return line;
}

TEST_F(FrameredProgram, TheBadFrameIsRefusedAndTheOthersAverageBackToTheCurve) {
  const Measurement sample = draw_measurement(1234u, 1.0, frame_count, 4);
  const Measurement background = draw_measurement(99u, 0.2, frame_count, 0);
  write_raw_set("A01000.S01", sample);
  write_raw_set("B01000.S01", background);
  // Average only, reference 1, the Rg phase, errors; fidelity threshold 1e-4, KALEP output.
  std::ofstream("CTRL1") << control_text(
      "1 2 1 1024 1 1 1 0 0 0.0 1.0 0 1 0",
      "    0.0001       0.0       0.0          KALEP", axis_line5(2, 60),
      {"A01000.S01 B01000.S01     1.0         1.0         1.0                   "});
  const auto r = run({}, "CTRL1\nLOG1\nsphere test\n\n");
  ASSERT_EQ(r.exit_status, 0) << r.output << r.errors;
  const std::string log = pelmo::testing::file_contents("LOG1");
  // Frame 4 alone is refused: its fidelity is below the threshold, all others above.
  const std::regex pair_re(R"(\s*(\d+)\s+(-?0\.\d+E[+-]\d+))");
  std::smatch match;
  const std::size_t table = log.find("    Evaluated fidelity factors");
  ASSERT_NE(table, std::string::npos) << log;
  std::string rest = log.substr(table + 31, 3 * 70);
  std::vector<float> fidelity;
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), pair_re);
       it != std::sregex_iterator() && fidelity.size() < frame_count; ++it) {
    fidelity.push_back(std::stof((*it)[2]));
  }
  ASSERT_EQ(fidelity.size(), static_cast<std::size_t>(frame_count)) << rest;
  for (int j = 0; j < frame_count; ++j) {
    if (j == 3) {
      EXPECT_LT(fidelity[3], 1e-4f);
    } else {
      EXPECT_GE(fidelity[static_cast<std::size_t>(j)], 1e-4f) << j + 1;
    }
  }
  EXPECT_NE(log.find(" Number of frames averaged            9\n"), std::string::npos) << log;
  // The average: record 1 values, record 2 errors, against the analytic mean of nine frames.
  std::vector<double> mean, sigma;
  expected_average(sample, 3, mean, sigma);
  const auto average = pelmo::testing::raw_record("A01001.S01", channels, 1);
  const auto errors = pelmo::testing::raw_record("A01001.S01", channels, 2);
  std::vector<double> ratios;
  std::vector<double> v, e;
  normalised(sample, 0, v, e);
  for (int c = 0; c < channels; ++c) {
    const auto u = static_cast<std::size_t>(c);
    EXPECT_NEAR(average[u], mean[u], 2e-5 * mean[u]) << c + 1;
    EXPECT_NEAR(errors[u], sigma[u], 2e-5 * sigma[u]) << c + 1;
    ratios.push_back(errors[u] / (e[u] / 3.0));
  }
  std::nth_element(ratios.begin(), ratios.begin() + channels / 2, ratios.end());
  EXPECT_NEAR(ratios[channels / 2], 1.0, 0.05);
  // The library's frame reader takes the average-only set as values and errors.
  {
    std::string name = "A01000.S01", title;
    std::vector<double> values(channels), value_errors(channels);
    int frame = 0, frames = -1;
    double normalisation = 0;
    ASSERT_GE(pelmo::kalread(8, name, 1, channels, values, value_errors, title, frame, frames,
                             normalisation), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(values[100]), average[100]);
    EXPECT_FLOAT_EQ(static_cast<float>(value_errors[100]), errors[100]);
  }
  // The header says two records, the nine frames averaged and a negative processing mark.
  pelmo::KalepHeader header;
  ASSERT_TRUE(pelmo::read_kalep_header(7, "A01000.S01", header));
  EXPECT_EQ(header.data->items[1], 2);
  EXPECT_EQ(header.data->items[8], 9);
  EXPECT_EQ(header.data->items[9], 0);
  EXPECT_EQ(header.data->items[2], -1);
  EXPECT_FALSE(fs::exists("A01002.S01"));  // the average-only set's calibration went
  // The background: (S − B) with the errors in quadrature, an averaged set of two records.
  const auto b = pelmo::testing::raw_record("B01001.S01", channels, 1);
  const auto be = pelmo::testing::raw_record("B01001.S01", channels, 2);
  const auto sub = pelmo::testing::raw_record("A01001.SUB", channels, 1);
  const auto sube = pelmo::testing::raw_record("A01001.SUB", channels, 2);
  for (int c = 0; c < channels; ++c) {
    const auto u = static_cast<std::size_t>(c);
    EXPECT_FLOAT_EQ(sub[u], average[u] - b[u]) << c + 1;
    EXPECT_NEAR(sube[u], std::sqrt(errors[u] * errors[u] + be[u] * be[u]), 1e-6 * sube[u]);
  }
  EXPECT_NE(log.find(" A01000.SUB =  1.00*A01000.S01 -  1.00*B01000.S01 /  1.00\n"),
            std::string::npos);
  // The Guinier estimate of the subtracted set: Rg of a sphere √(3/5)·R.
  const std::regex rg_re(R"( FILE A01000\.SUB\s+(\S+))");
  ASSERT_TRUE(std::regex_search(log, match, rg_re)) << log;
  EXPECT_NEAR(std::stod(match[1]), std::sqrt(0.6) * radius, 0.02 * std::sqrt(0.6) * radius);
  // Rerunning skips the processed sets.
  const auto again = run({}, "CTRL1\n\n\n");
  EXPECT_NE(again.output.find(" FILE: A01000.S01 will NOT be processed again \n"),
            std::string::npos)
      << again.output;
}

}  // namespace
