// The files of one framered data set: its header (two title lines, the data entry, the
// calibration entry, the trailing line), the records of its direct-access files, and the
// writers that put a rewritten file or header into place only once it is whole.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::framered {

// One header entry: the ten items of "(10i8)" and the file named on the next line (its ten
// columns).
struct SetEntry {
  std::array<int, 10> items{};
  std::string file;  // without its blanks
};

// A header as far as the reduction reads it.
struct SetHeader {
  std::string title, second_line;                  // 80 characters each
  SetEntry data;
  std::optional<SetEntry> calibration;             // when the data entry links on
  std::optional<std::string> trailing_line;        // the line after the calibration entry
};

// How a header read ended.
enum class HeaderRead { done, missing, unreadable };

// Reads the header file of a set through the library's KALEP header reader: lines 1 and 2, the
// data entry and its name, and (with calibration, when item 10 links on) the calibration entry,
// its name and the trailing line. unreadable when the file cannot be read, or a line the
// entries need is missing or its items do not convert.
HeaderRead read_set_header(const std::string& path, SetHeader& header, bool calibration = true);
// Reads at most `limit` lines of a text file; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> read_text_lines(const std::string& path,
                                                        std::size_t limit = 64);
// One entry line, ten items of eight columns.
std::string entry_line(const std::array<int, 10>& items);

// Reads `count` records of `length` values from a direct-access file (sizes checked against the
// file first); nullopt when the file cannot be read or is shorter.
std::optional<std::vector<std::vector<float>>> read_records(const std::string& path, int length,
                                                            int count);
// Writes the records (each `length` values, padded with zeros) under a temporary name beside
// the path and renames it into place; false when that fails (the old file then stands).
bool write_records(const std::string& path, int length,
                   const std::vector<std::vector<float>>& records);
// Writes text lines the same way.
bool write_text_lines(const std::string& path, const std::vector<std::string>& lines);

// The data-set line of a control file (columns 1-22 and, for the background phase, 23-68).
struct DataSetLine {
  std::string sample, background, result;  // 10 characters each, as read
  char sample_flag = ' ', background_flag = ' ';
  float concentration = 0, sample_factor = 0, background_factor = 0;
  bool complete = true;  // false when its numbers could not be read
};
// Reads the columns of a data-set line.
DataSetLine parse_data_set_line(std::string_view line);

}  // namespace pelmo::framered
