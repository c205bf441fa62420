// The drivers' file handling: a missing file reads as an empty text and removing a missing
// file is no error, so that a run that left nothing is told by what it did not leave.
#include "tool_files.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/fixed_text.hpp"  // for significant_part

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

// On ext4 emptying a file whose blocks are on disk costs a truncation (about 0.4 ms) on every
// run, most of what writing the answers took; writing over it and cutting the rest does not.
bool write_answer_text(const std::string& name, const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_regular_file(name, error)) {
    std::ofstream out(name, std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
  }
  std::fstream out(name, std::ios::in | std::ios::out);
  out << text;
  const std::streamoff length = out.tellp();
  out.close();
  if (!out || length < 0) return false;
  if (fs::file_size(name, error) > static_cast<std::uintmax_t>(length))
    fs::resize_file(name, static_cast<std::uintmax_t>(length), error);
  return !error;
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace pelmo::modelbench
