// Small helpers of the program tests for the text files and console texts they check: the
// whole contents of a file, the lines of a file, a file written from a text, the count of a
// part in a text, and a caption line as the programs write it (label filled with dots to
// column 57, then ": " and the value).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelmo::testing {

// The bytes of the file as they stand (empty when it cannot be read).
inline std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
}

inline int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

inline std::string caption_line(const std::string& label, const std::string& value) {
  std::string line = label;
  line.resize(57, '.');
  return line + ": " + value;
}

}  // namespace pelmo::testing
