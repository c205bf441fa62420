// A one-frame KALEP set written by the tests of peak: a line through a silver behenate ring.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sasdata/legacy_frames.hpp"  // for kalep_record_bytes

namespace pelmo::peak {

// A one-frame KALEP set of a line through a silver behenate ring: the frame and its errors
// (two records, so that the reader takes the second as the errors).
inline void write_behenate_set(const std::string& header, const std::string& data, double centre,
                        double order_distance, double sigma) {
  std::vector<float> intensity(1024), error(1024);
  std::mt19937 random(1234);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int ch = 1; ch <= 1024; ++ch) {
    const double background = 300.0 - 0.1 * ch;
    double value = background;
    for (int n = 1; n <= 3; ++n) {
      const double amplitude = 5000.0;
      for (double at : {centre - n * order_distance, centre + n * order_distance})
        value += amplitude * std::exp(-(ch - at) * (ch - at) / (2 * sigma * sigma));
    }
    // The noise is 2 % of the background level, the same on and off the peaks.
    intensity[ch - 1] = static_cast<float>(value + 0.02 * background * noise(random));
    error[ch - 1] = static_cast<float>(0.02 * background);
  }
  std::ofstream out(data, std::ios::binary);
  for (const auto* values : {&intensity, &error}) {
    const auto bytes = kalep_record_bytes(*values);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  char record[81];
  std::snprintf(record, sizeof record, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", 1024, 2, 0, 0, 0, 0, 0, 0,
                0, 0);
  std::ofstream(header) << "Silver behenate\nline through the ring\n" << record << "\n" << data << "\n";
}

}  // namespace pelmo::peak
