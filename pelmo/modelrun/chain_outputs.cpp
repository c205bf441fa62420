// The earlier chain's files, found by their fixed names and by the alignment log's lines.
#include "chain_outputs.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "sys/fixed_text.hpp"  // for trimmed_text
#include "sys/run_inputs.hpp"  // for note_run_input

namespace pelmo::modelrun {
namespace {

// The mark after a moved model's name in the alignment log; the reference's line has another.
constexpr std::string_view moved_model_mark = " !! NSD = ";

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::vector<std::string> moved_models_listed(const std::string& log_path) {
  std::vector<std::string> moved;
  std::error_code error;
  if (!std::filesystem::is_regular_file(log_path, error)) return moved;
  std::ifstream log(log_path, std::ios::binary);
  if (!log) return moved;
  note_run_input(log_path);
  for (std::string line; std::getline(log, line);) {
    const std::size_t mark = line.find(moved_model_mark);
    if (mark == std::string::npos) continue;
    const std::string name(trimmed_text(std::string_view(line).substr(0, mark)));
    if (!name.empty()) moved.push_back(name);
  }
  return moved;
}

std::vector<std::string> earlier_chain_outputs(const std::vector<std::string>& names) {
  std::vector<std::string> outputs = chain_results;
  const std::vector<std::string> moved = moved_models_listed(alignment_log);
  outputs.insert(outputs.end(), moved.begin(), moved.end());
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const bool earlier = std::any_of(outputs.begin(), outputs.end(),
                                     [&name](const std::string& output) { return same_file(name, output); });
    if (earlier) found.push_back(name);
  }
  return found;
}

std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace pelmo::modelrun
