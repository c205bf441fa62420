// Names of a job's files, composed from the job number and the system block's separator.
#include "job_names.hpp"

#include <filesystem>

#include "sys/format.hpp"      // for format_text
#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/sysinf.hpp"      // for sysinf

namespace pelmo::poolselect {

std::string folder_separator() {
  return significant_part(sysinf().osName) == "UNIX" ? "/" : "\\";
}

std::string job_number_text(int job) { return format_text("(I3.3)", {job}); }

std::string job_folder(std::string_view job_number) { return "GA" + std::string(job_number); }

std::string job_prefix(std::string_view job_number) {
  return job_folder(job_number) + folder_separator();
}

std::string name_base(std::string_view name) {
  return name.size() > 4 ? std::string(name.substr(0, name.size() - 4)) : std::string();
}

bool path_exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace pelmo::poolselect
