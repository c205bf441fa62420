// The status file a refinement program leaves in the working directory when its run ends
// (rigidfit.err, linkfit.err): " Normal termination" after a normal end, or the program's
// fatal line and the prepared message after a fatal stop.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Unit the status file is written on.
inline constexpr int status_file_unit = 50;

// Creates or replaces the file with " Normal termination" and a blank line; false when it
// cannot be written.
bool write_normal_status(const std::string& path);
// Creates or replaces the file with " <program> --E- Fatal error running the program" and the
// message, its trailing blanks removed and cut to `width` characters (80 in rigidfit, 160 in
// domainlink); an empty message gives an empty line. False when it cannot be written.
bool write_fatal_status(const std::string& path, std::string_view program,
                        std::string_view message, std::size_t width);

}  // namespace pelmo
