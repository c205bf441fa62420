// The drivers' file handling: a missing file reads as an empty text and removing a missing
// file is no error, so that a run that left nothing is told by what it did not leave.
#include "tool_files.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/fixed_text.hpp"   // for significant_part
#include "sys/result_text.hpp"  // for write_whole_text

namespace pelmo::modelbench {

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void remove_file(const std::string& name) {
  std::error_code error;
  std::filesystem::remove(std::string(significant_part(name)), error);
}

// The answers take the name only whole: a tool never reads half of them.
bool write_answer_text(const std::string& name, const std::string& text) {
  return write_whole_text(name, text);
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace pelmo::modelbench
