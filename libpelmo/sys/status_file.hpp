// The status file a refinement program leaves in the working directory when its run ends
// (rigidfit.err, linkfit.err): " Normal termination" after a normal end, or the program's
// fatal line and the prepared message after a fatal stop.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// Unit the status file is written on.
inline constexpr int status_file_unit = 50;

// Creates or replaces the file with the given lines, one record each (the lines of a normal
// end); false when it cannot be written. A run one of whose files could not be written stops
// here instead (stop_if_a_file_was_not_written), and its fatal path writes the status file.
bool write_status_lines(const std::string& path, std::span<const std::string> lines);
// Creates or replaces the file with " Normal termination" and a blank line; false when it
// cannot be written. A run that could not write one of its files stops here as above.
bool write_normal_status(const std::string& path);
// Creates or replaces the file with " <program> --E- Fatal error running the program" and the
// message, its trailing blanks removed and cut to `width` characters (80 in rigidfit, 160 in
// domainlink); an empty message gives an empty line. False when it cannot be written.
bool write_fatal_status(const std::string& path, std::string_view program,
                        std::string_view message, std::size_t width);

// How the two fatal lines are laid out where a program writes them otherwise: as free-format
// records (one more blank before each line, the amplitude tools) and with the message kept at
// its full width, blank-padded (pairamp, homoamp).
struct FatalLayout {
  bool free_format = false;
  bool full_width = false;
};
// The same in that layout.
bool write_fatal_status(const std::string& path, std::string_view program,
                        std::string_view message, std::size_t width, const FatalLayout& layout);

}  // namespace pelmo
