// guinfit's result files: the fresh temporary and the link rule of libpelmo's fresh_file, the
// input guard against the data files at the open and again when the result takes its name.
#include "output_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sys/fresh_file.hpp"  // for open_temporary_beside, foreign_link_owner

namespace pelmo::guinfit {
namespace {

// True when `name` leads to the file `input` names (any path, a symbolic or a hard link).
bool leads_to(const std::string& name, const std::string& input) {
  std::error_code ec;
  return std::filesystem::equivalent(name, input, ec) && !ec;
}

std::string system_reason(const char* fallback) {
  return errno != 0 ? std::strerror(errno) : fallback;
}

}  // namespace

OutputFile::OutputFile(const std::string& name, std::span<const std::string> inputs)
    : inputs_(inputs), name_(name) {
  namespace fs = std::filesystem;
  failure_ = refusal(name);
  if (!failure_.empty()) return;
  std::error_code ec;
  fs::path target = name;
  if (fs::is_symlink(target, ec)) target = fs::canonical(target, ec);
  const fs::file_status status = fs::status(target, ec);
  const bool regular_or_new = !fs::exists(status) || fs::is_regular_file(status);
  if (regular_or_new && !target.empty()) {
    final_name_ = target.string();
    temporary_ = open_temporary_beside(target, file_);
  }
  if (temporary_.empty()) {
    // A folder where no new file may be made, or a device: in place.
    file_ = std::fstream();
    errno = 0;
    file_.open(name, std::ios::out | std::ios::trunc);
  }
  if (!file_.is_open()) failure_ = system_reason("cannot open");
}

OutputFile::~OutputFile() {
  if (temporary_.empty()) return;
  file_.close();
  std::error_code ec;
  std::filesystem::remove(temporary_, ec);
}

std::string OutputFile::refusal(const std::string& name) const {
  if (foreign_link_owner(name)) return output_is_foreign_link;
  for (const std::string& input : inputs_) {
    if (leads_to(name, input)) return output_is_data;
  }
  return {};
}

bool OutputFile::close() {
  errno = 0;
  file_.close();
  if (file_.fail()) {
    failure_ = system_reason("write error");
    return false;
  }
  if (temporary_.empty()) return true;
  // The name is asked again at the moment it changes: a link or an input put there while the
  // run wrote is refused as at the open.
  failure_ = refusal(name_);
  if (!failure_.empty()) return false;
  std::error_code ec;
  std::filesystem::rename(temporary_, final_name_, ec);
  if (ec) {
    failure_ = ec.message();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace pelmo::guinfit
