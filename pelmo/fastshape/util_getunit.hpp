// Free unit numbers, flushing, and the file-status test that fastshape applies to its input.
#pragma once

#include <optional>
#include <string_view>

namespace pelmo::fastshape {

// The smallest unit number, counting from 1, that is not connected to a file.
int util_getunit();
// Flushes that unit, or, without one, the console and every open file unit.
void util_flush(std::optional<int> unit = std::nullopt);

// What the file system says of a path: any read, write bit (owner, group or other) and the
// directory type bit; all false when the path cannot be queried. Not checked against the user.
struct file_status_flags {
  bool readable = false;
  bool writable = false;
  bool directory = false;
};
// Queries the file system for the path (trailing blanks ignored).
file_status_flags file_status(std::string_view path);
// True when some read permission bit of the path is set.
bool is_readable(std::string_view path);
// True when the path is a directory.
bool is_directory(std::string_view path);

}  // namespace pelmo::fastshape
