// File identity by device and inode through std::filesystem::equivalent; the log check reads
// only the head of the file.
#include "file_identity.hpp"

#include <filesystem>
#include <fstream>
#include <optional>

#include "fixed_text.hpp"  // for significant_part, printable_text
#include "fresh_file.hpp"  // for foreign_link_owner

namespace pelmo {

namespace {

// How far into a file the head of a log is looked for: the programs write their start line
// first or after one empty line, so a handful of lines is enough.
constexpr int log_head_lines = 4;
// The head read to find those lines; a file without line ends (a binary file) is not read whole.
constexpr std::size_t log_head_bytes = 4096;

std::string_view without_leading_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (significant_part(a).empty() || significant_part(b).empty()) return false;
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) {
    const bool same = fs::equivalent(a, b, error);
    return same && !error;
  }
  const fs::path first = fs::absolute(a, error).lexically_normal();
  const fs::path second = fs::absolute(b, error).lexically_normal();
  return first == second;
}

std::string input_replaced_by(const std::string& output, std::span<const std::string> inputs) {
  for (const std::string& input : inputs) {
    if (same_file(output, input)) return input;
  }
  return {};
}

bool may_replace_log(const std::string& path, std::string_view start_text) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::exists(path, error)) return true;
  if (!fs::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string head(log_head_bytes, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  const bool whole_file = file.eof();
  const std::string_view wanted = without_leading_blanks(significant_part(start_text));
  std::string_view rest(head);
  for (int n = 0; n < log_head_lines && !rest.empty(); ++n) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view text = without_leading_blanks(line);
    if (text.empty()) continue;
    return text.substr(0, wanted.size()) == wanted;
  }
  // Nothing but blank lines in the whole file: no content a log could destroy.
  return whole_file && rest.empty();
}

std::string foreign_link_reason(const std::string& path) {
  const std::optional<uid_t> owner = foreign_link_owner(path);
  if (!owner) return {};
  return "a link of another user (uid " + std::to_string(*owner) +
         ") in a shared folder, not followed";
}

std::string log_name_refused_text(std::string_view path) {
  return " Error -- the file " + std::string(path) +
         " exists and is not a log of this program; it is kept";
}

std::string unopened_input_text(const std::string& path, std::string_view head) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  const std::string named = std::string(head) + printable_text(path) + ": ";
  if (!std::filesystem::exists(status)) return named + "no such file";
  if (std::filesystem::is_directory(status)) return named + "it is a folder";
  return named + "it cannot be read";
}

std::string unusable_input_text(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path)) {
    return unopened_input_text(path);
  }
  return " Error -- the file " + printable_text(path) + " cannot be used";
}

std::string input_replaced_text(std::string_view output, std::string_view input) {
  return " Error -- output file " + std::string(output) + " would replace the input file " +
         std::string(input);
}

}  // namespace pelmo
