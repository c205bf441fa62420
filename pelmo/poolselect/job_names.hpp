// Names of a poolselect job's files: the job number as three digits, its folder GAnnn, the
// folder separator of the system block and the base of a file name (the name without its last
// four characters), from which the derived files are named.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::poolselect {

// Most jobs in one folder.
inline constexpr int max_jobs = 999;

// "/" when the system block's operating-system word is UNIX, "\" otherwise.
std::string folder_separator();
// The job number as three digits with leading zeros ("001").
std::string job_number_text(int job);
// The job folder "GA" + nnn.
std::string job_folder(std::string_view job_number);
// The job folder and the separator ("GA001/").
std::string job_prefix(std::string_view job_number);
// The name without its last four characters (lyz for lyz.dat); empty for a shorter name.
std::string name_base(std::string_view name);
// True when a file or folder of that name exists.
bool path_exists(const std::string& path);

}  // namespace pelmo::poolselect
