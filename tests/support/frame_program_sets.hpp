// The sets the frame programs' tests convert: an angular axis S00000.SAX of 50 channels and
// numbered data sets of a few frames (with or without their error file), whose frame f holds
// f·1000·exp(−0.05 c) + c in channel c.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "kalep_set_files.hpp"  // for write_test_axis, write_test_header, write_test_records

namespace pelmo::testing {

inline constexpr int frame_test_channels = 50;

inline float frame_test_value(int frame, int channel) {
  return static_cast<float>(frame * 1000.0 * std::exp(-0.05 * channel) + channel);
}

inline void write_frame_test_axis() { write_test_axis("S00000.SAX", frame_test_channels, 0.002f, 0.001f); }

// A data set "<header>" of `frames` frames (item 9 `averaged`), with an error file unless
// `without_errors`.
inline void write_frame_test_set(const std::string& header, int frames, int averaged = 0,
                                 bool without_errors = false) {
  std::vector<std::vector<float>> values, errors;
  for (int f = 1; f <= frames; ++f) {
    std::vector<float> v, e;
    for (int c = 1; c <= frame_test_channels; ++c) {
      v.push_back(frame_test_value(f, c));
      e.push_back(std::sqrt(v.back()));
    }
    values.push_back(v);
    errors.push_back(e);
  }
  std::string data = header, calibration = header, error = header;
  data[5] = '1';
  calibration[5] = '2';
  error[5] = '3';
  write_test_records(data, values);
  if (without_errors) {
    write_test_header(header, "set " + header, {{frame_test_channels, frames, averaged, 0, data}},
                      "trailing " + header);
    return;
  }
  write_test_records(calibration, {std::vector<float>(static_cast<std::size_t>(frames), 1.0f)});
  write_test_records(error, errors);
  write_test_header(header, "set " + header,
                    {{frame_test_channels, frames, averaged, 1, data},
                     {frames, 1, 0, 1, calibration},
                     {frame_test_channels, frames, 0, 0, error}});
}

}  // namespace pelmo::testing
