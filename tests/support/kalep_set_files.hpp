// KALEP sets written for tests: a header of "(10i8)" entries with their file names, and data
// files of little-endian float32 records through the library's record bytes.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sasdata/legacy_frames.hpp"  // for kalep_record_bytes

namespace pelmo::testing {

// One entry: items 1, 2, 9 and 10 (the others 0) and the file named below it.
struct TestEntry {
  int values = 0, records = 0, averaged = 0, link = 0;
  std::string file;
};

inline std::string entry_line(const TestEntry& e) {
  char line[81];
  std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", e.values, e.records, 0, 0,
                0, 0, 0, 0, e.averaged, e.link);
  return line;
}

// Writes a header: title, a blank second line, the entries, and a trailing line when given.
inline void write_test_header(const std::string& name, const std::string& title,
                              const std::vector<TestEntry>& entries,
                              const std::string& trailing = "") {
  std::ofstream out(name);
  out << title << "\n\n";
  for (const TestEntry& e : entries) out << entry_line(e) << '\n' << e.file << '\n';
  if (!trailing.empty()) out << trailing << '\n';
}

// Writes records of float32 values, little endian.
inline void write_test_records(const std::string& name,
                               const std::vector<std::vector<float>>& records) {
  std::ofstream out(name, std::ios::binary);
  for (const auto& r : records) {
    const std::vector<std::byte> bytes = kalep_record_bytes(r);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

// A one-frame axis set "<letter>00000.SAX" of n channels with axis(c) = a0 + step·(c − 1).
inline std::vector<float> write_test_axis(const std::string& header, int n, float a0,
                                          float step) {
  std::vector<float> axis;
  for (int c = 0; c < n; ++c) axis.push_back(a0 + step * static_cast<float>(c));
  std::string data = header;
  data[5] = '1';
  write_test_records(data, {axis});
  write_test_header(header, "     S-axis", {{n, 1, 0, 0, data}});
  return axis;
}

}  // namespace pelmo::testing
