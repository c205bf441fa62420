// Listing and deleting files inside the process, for the places where the suite's programs
// once ran ls, dir /b, rm or del through the command interpreter: no file name ever reaches a
// shell this way.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// True when the name matches the wildcard pattern: "*" any run of characters, "?" any one.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The entries matching a pattern such as "*.dat" or "runs/a?.log" (wildcards in the last
// component only), sorted by name, each with the pattern's directory part in front; names
// beginning with "." only when the pattern does. A missing directory gives an empty list.
// Each file listed counts as named for the run (note_named_file).
std::vector<std::string> list_matching_files(std::string_view pattern);

// Removes exactly the named files (no wildcards, never a directory); a file already absent
// counts as removed. Returns 0, or the errno of the first file that could not be removed (the
// others are still tried).
int delete_files(std::span<const std::string> paths);

}  // namespace pelmo
