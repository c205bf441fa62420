// Raw KALEP measurements as framered reads them: a header with its processing mark, the data
// file of counts and the calibration file of monitors (record 1) and frame times (record 2),
// drawn with fixed-seed counting noise from one sphere curve (R 30 Å) or given outright.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalep_set_files.hpp"  // for write_test_records
#include "sasdata/legacy_frames.hpp"  // for read_kalep_record

namespace pelmo::testing {

inline constexpr double raw_sphere_radius = 30.0;  // Å
inline constexpr double raw_q_step = 0.0005;       // Å⁻¹ per channel

// Sphere form factor (forward value 10) with a flat background of 0.01, per monitor unit.
inline double raw_sphere_curve(int channel) {
  const double x = raw_q_step * channel * raw_sphere_radius;
  const double f = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return 10.0 * f * f + 0.01;
}

// A header line of ten items of eight columns (missing items 0).
inline std::string raw_items_line(std::vector<int> items) {
  items.resize(10, 0);
  std::string line;
  char field[16];
  for (int v : items) {
    std::snprintf(field, sizeof field, "%8d", v);
    line += field;
  }
  return line;
}

// Counts, monitors and frame times (ms) of a measurement.
struct RawMeasurement {
  std::vector<std::vector<float>> counts;
  std::vector<float> monitors, times;
};

// Frames of Poisson counts with mean monitor·level·curve(c), monitor 5000 + 10 j; the frame
// `scaled_frame` (from 1; 0 for none) is multiplied by 1.3.
inline RawMeasurement draw_raw_measurement(unsigned seed, double level, int frames, int channels,
                                           int scaled_frame = 0) {
  std::mt19937 random(seed);
  RawMeasurement m;
  for (int j = 1; j <= frames; ++j) {
    const float monitor = static_cast<float>(5000 + 10 * j);
    std::vector<float> frame;
    for (int c = 1; c <= channels; ++c) {
      std::poisson_distribution<int> counts(monitor * level * raw_sphere_curve(c));
      double n = counts(random);
      if (j == scaled_frame) n *= 1.3;
      frame.push_back(static_cast<float>(n));
    }
    m.counts.push_back(frame);
    m.monitors.push_back(monitor);
    m.times.push_back(1000.0f);
  }
  return m;
}

// Writes a raw set: the header (processing mark `mark`, a trailing line unless `six_lines`),
// its data file (character 6 "1") and calibration file (character 6 "2").
inline void write_raw_set(const std::string& header, const RawMeasurement& m, int mark = 1,
                          bool six_lines = false) {
  std::string data = header, calibration = header;
  data[5] = '1';
  calibration[5] = '2';
  const int frames = static_cast<int>(m.counts.size());
  const int channels = frames > 0 ? static_cast<int>(m.counts[0].size()) : 0;
  write_test_records(data, m.counts);
  write_test_records(calibration, {m.monitors, m.times});
  std::ofstream out(header);
  out << "raw " << header << "\n\n"
      << raw_items_line({channels, frames, mark, 0, 1, 0, 0, 0, 0, 1}) << '\n' << data << '\n'
      << raw_items_line({frames, 2}) << '\n' << calibration << '\n';
  if (!six_lines) out << "trailing line\n";
}

// Record `record` of a result file of `length` values (a failed read is a test failure).
inline std::vector<float> raw_record(const std::string& file, int length, int record) {
  std::vector<float> values;
  EXPECT_TRUE(read_kalep_record(7, file, length, record, values)) << file << " " << record;
  return values;
}

}  // namespace pelmo::testing
